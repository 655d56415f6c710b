#pragma once

// A reverb zone: a sphere of the world around a game object that gives the
// 3D channels a kit reverb, from a preset row or from its own settings. There
// is no zone component: a zone is this record, which the audio manager
// activates, updates every frame and releases with the kit once it has
// joined the manager's list (AudioManager::AddReverbZone); it leaves the list
// when destroyed.

#include "Runtime/Audio/Kit/AudioKitReverbProperties.h"

namespace Orvex
{
class GameObject;
}
class AudioKitReverb;

class AudioReverbZone
{
public:
    AudioReverbZone() = default;
    ~AudioReverbZone();
    AudioReverbZone(const AudioReverbZone&) = delete;
    AudioReverbZone& operator=(const AudioReverbZone&) = delete;

    // Makes the reverb once (a failure is logged with the kit's text and
    // leaves the zone without one), makes it active and updates it.
    void Activate();
    // The game object's position, the two distances and the properties.
    void UpdateReverb();
    // A copy of the preset row for 0..26; otherwise the "off" record with the
    // zone's own settings.
    AudioKitReverbProperties GetReverbProperties(int preset) const;
    void ReleaseReverb();

    AudioKitReverb* GetReverb() const { return m_KitReverb; }

    // The object whose position the reverb takes (the origin without one).
    Orvex::GameObject* m_GameObject = nullptr;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = -10000;
    int m_RoomHF = -10000;
    int m_RoomLF = 0;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 1.0f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_Diffusion = 0.0f;
    float m_Density = 0.0f;

private:
    AudioKitReverb* m_KitReverb = nullptr;
};
