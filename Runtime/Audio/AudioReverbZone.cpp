/*
 * Creates, places and frees the one kit reverb of a zone. Activate makes the reverb on first use
 * and then calls UpdateReverb, which sends position, distances and properties afresh on each call.
 * ReleaseReverb forgets the pointer, so a later Activate makes a new reverb. A null m_KitReverb is
 * the one sign that there is nothing to update or release.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/Kit/AudioKitReverb.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"

AudioReverbZone::~AudioReverbZone()
{
    // The zone leaves the manager's list first, so that the manager keeps no pointer to a
    // destroyed zone.
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveReverbZone(*this);
    ReleaseReverb();
}

void AudioReverbZone::Activate()
{
    if (m_KitReverb == nullptr)
    {
        AudioManager* manager = GetAudioManagerIfExists();
        AudioKitSystem* system = manager != nullptr ? manager->GetSystem() : nullptr;
        if (system == nullptr || !CheckAudioKitResult(system->createReverb(&m_KitReverb)))
        {
            // Drops whatever the failed call left in the pointer, since the other methods use any
            // non-null value.
            m_KitReverb = nullptr;
            return;
        }
    }
    m_KitReverb->setActive(true);
    UpdateReverb();
}

void AudioReverbZone::UpdateReverb()
{
    if (m_KitReverb == nullptr)
        return;
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (const Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr)
        position = transform->GetPosition();
    const AudioKitVector at{position.x, position.y, position.z};
    m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
    const AudioKitReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->setProperties(&properties);
}

AudioKitReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (const AudioKitReverbProperties* row = GetAudioReverbPreset(preset))
        return *row;
    // Row 0 serves as the base record, supplying any field that the zone's own settings below do
    // not replace.
    AudioKitReverbProperties properties = *GetAudioReverbPreset(0);
    properties.room = m_Room;
    properties.roomHF = m_RoomHF;
    properties.roomLF = m_RoomLF;
    properties.decayTime = m_DecayTime;
    properties.decayHFRatio = m_DecayHFRatio;
    properties.reflections = m_Reflections;
    properties.reflectionsDelay = m_ReflectionsDelay;
    properties.reverb = m_Reverb;
    properties.reverbDelay = m_ReverbDelay;
    properties.hfReference = m_HFReference;
    properties.lfReference = m_LFReference;
    properties.diffusion = m_Diffusion;
    properties.density = m_Density;
    return properties;
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb == nullptr)
        return;
    m_KitReverb->release();
    m_KitReverb = nullptr;
}
