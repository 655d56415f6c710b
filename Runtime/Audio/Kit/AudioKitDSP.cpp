/*
 * Holds a DSP's settings and takes it out of use. Setters change state under the kit lock, and
 * setParameter also hands the value to the built-in reverb when there is one. Freeing goes in two
 * steps: unlink under the lock, then wait for the mixer without it.
 */
#include "Runtime/Audio/Kit/AudioKitDSP.h"

#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <algorithm>

// The parameter count fixes the valid indices: with 3 parameters, 0 to 2 are accepted, and each
// starts at 0.
AudioKitDSP::AudioKitDSP(AudioKitSystem* system, const AudioKitDSPDescription& description, int type,
                         int parameterCount)
    : m_System(system), m_Description(description), m_Type(type), m_UserData(description.userData),
      m_Parameters(static_cast<size_t>(parameterCount), 0.0f)
{
    // A static read callback receives only the state, and ReverbRead finds its DSP through this
    // pointer.
    m_State.instance = this;
}

AudioKitDSP::~AudioKitDSP() = default;

int AudioKitDSP::ReverbRead(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int inChannels, int)
{
    // A block the reverb cannot take passes as the kit copied it.
    state->instance->m_Reverb->Process(in, out, frames, inChannels);
    return kAudioKitOK;
}

int AudioKitDSP::setBypass(bool bypass)
{
    AudioKitLock kitLock(m_System);
    m_Bypass = bypass;
    // Logged under the lock, so entries keep the order in which calls took effect. A call that
    // repeats the current value is logged too.
    if (m_ChangeLog != nullptr)
        m_ChangeLog->push_back({AudioKitDSPChange::kBypass, 0, bypass ? 1.0f : 0.0f});
    return kAudioKitOK;
}

int AudioKitDSP::getBypass(bool* bypass) const
{
    if (bypass == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *bypass = m_Bypass;
    return kAudioKitOK;
}

int AudioKitDSP::setActive(bool active)
{
    AudioKitLock kitLock(m_System);
    m_Active = active;
    return kAudioKitOK;
}

int AudioKitDSP::setParameter(int index, float value)
{
    AudioKitLock kitLock(m_System);
    if (index < 0 || index >= static_cast<int>(m_Parameters.size()))
        return kAudioKitErrInvalidParameter;
    // Stored as given, with no clamping here. The index check comes before the store, so a refused
    // call changes nothing and leaves no log entry.
    m_Parameters[static_cast<size_t>(index)] = value;
    if (m_Reverb)
        m_Reverb->SetParameter(index, value);
    if (m_ChangeLog != nullptr)
        m_ChangeLog->push_back({AudioKitDSPChange::kParameter, index, value});
    return kAudioKitOK;
}

void AudioKitDSP::SetChangeLog(std::vector<AudioKitDSPChange>* log)
{
    AudioKitLock kitLock(m_System);
    // The log stays the caller's: it must live until another log or null replaces it.
    m_ChangeLog = log;
}

int AudioKitDSP::getParameter(int index, float* value) const
{
    AudioKitLock kitLock(m_System);
    if (value == nullptr || index < 0 || index >= static_cast<int>(m_Parameters.size()))
        return kAudioKitErrInvalidParameter;
    *value = m_Parameters[static_cast<size_t>(index)];
    return kAudioKitOK;
}

int AudioKitDSP::remove()
{
    AudioKitLock kitLock(m_System);
    m_System->RemoveDSPFromGraph(this);
    return kAudioKitOK;
}

int AudioKitDSP::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kAudioKitErrInvalidParameter;
    *userData = m_UserData.load();
    return kAudioKitOK;
}

int AudioKitDSP::release()
{
    AudioKitSystem* system = m_System;
    // Waiting for the mixer under the kit mutex, or on the mixer thread
    // inside a block that uses this DSP, would never end.
    if (system->HeldByCaller() || std::this_thread::get_id() == system->m_MixerThreadID.load())
        return kAudioKitErrLockedByCaller;
    {
        // This scope ends the lock before the wait, and unlinking comes first so that the wait
        // concerns only blocks that already took the DSP.
        AudioKitLock kitLock(system);
        system->RemoveDSPFromGraph(this);
        auto& dsps = system->m_DSPs;
        dsps.erase(std::remove(dsps.begin(), dsps.end(), this), dsps.end());
    }
    system->WaitForIdle(m_UseCount);
    // Only now may the object go: a callback still running would reach it through
    // m_State.instance.
    delete this;
    return kAudioKitOK;
}
