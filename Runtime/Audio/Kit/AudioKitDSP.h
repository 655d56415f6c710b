#pragma once

// A DSP unit of the audio kit: a read callback run on the mixer thread for
// every block, in a group's chain or as the input of a channel (playDSP).
// Owned by its system until release.

#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <atomic>
#include <memory>
#include <vector>

class AudioKitChannelGroup;
class AudioKitSFXReverb;

// One setParameter or setBypass call, as a DSP's change log keeps it.
struct AudioKitDSPChange
{
    enum Kind
    {
        kParameter,
        kBypass
    };
    Kind kind;
    // The parameter's index (0 for the bypass).
    int index;
    // The parameter's value, or 1 and 0 for bypass on and off.
    float value;
    bool operator==(const AudioKitDSPChange&) const = default;
};

class AudioKitDSP
{
public:
    int setBypass(bool bypass);
    int getBypass(bool* bypass) const;
    int setActive(bool active);
    int setParameter(int index, float value);
    int getParameter(int index, float* value) const;
    // Takes the DSP out of its chain, or off the channel that plays it.
    int remove();
    // Lock-free: read callbacks ask it on the mixer thread.
    int getUserData(void** userData) const;
    // Takes the DSP out of the graph, waits until no block uses it (a
    // running read callback finishes first), then frees it.
    int release();

    // The built-in type, 0 for a DSP of a description.
    int GetType() const { return m_Type; }
    // From now on every accepted setParameter and setBypass is appended to
    // the log, in call order, until a null log is set: what a caller pushed,
    // and in which order, for tests.
    void SetChangeLog(std::vector<AudioKitDSPChange>* log);

private:
    friend class AudioKitSystem;
    friend class AudioKitMixer;
    friend class AudioKitChannelGroup;
    AudioKitDSP(AudioKitSystem* system, const AudioKitDSPDescription& description, int type, int parameterCount);
    ~AudioKitDSP();
    // The read callback of the built-in SFX reverb.
    static int ReverbRead(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int inChannels,
                          int outChannels);

    AudioKitSystem* m_System;
    AudioKitDSPDescription m_Description;
    int m_Type;
    AudioKitDSPState m_State;
    std::atomic<void*> m_UserData;
    bool m_Bypass = false;
    bool m_Active = true;
    std::vector<float> m_Parameters;
    // The processing of a built-in SFX reverb (type 17).
    std::unique_ptr<AudioKitSFXReverb> m_Reverb;
    // The group whose chain holds it, if any.
    AudioKitChannelGroup* m_Group = nullptr;
    // Blocks being mixed that use it.
    std::atomic<int> m_UseCount{0};
    // Under the kit lock.
    std::vector<AudioKitDSPChange>* m_ChangeLog = nullptr;
};
