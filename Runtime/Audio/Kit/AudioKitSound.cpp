/*
 * Answers questions about a loaded sound, opens its sample data for editing and takes it out of
 * the system. AudioKitSystem fills the fields before the sound becomes visible, and most queries
 * simply convert them. Release is the delicate path: it detaches the sound under the kit lock,
 * drops the lock, waits until no block uses the sound and only then deletes it.
 */
#include "Runtime/Audio/Kit/AudioKitSound.h"

#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <algorithm>

AudioKitSound::AudioKitSound(AudioKitSystem* system) : m_System(system)
{
}

AudioKitSound::~AudioKitSound() = default;

int AudioKitSound::getFormat(int* soundType, int* format, int* channels, int* bitsPerSample) const
{
    if (soundType != nullptr)
        *soundType = m_SoundType;
    if (format != nullptr)
        *format = m_Format;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bitsPerSample != nullptr)
        *bitsPerSample = AudioKitPCM::BytesPerSample(m_Format) * 8;
    return kAudioKitOK;
}

int AudioKitSound::getDefaults(float* frequency, int* priority) const
{
    if (frequency != nullptr)
        *frequency = m_Frequency;
    if (priority != nullptr)
        *priority = 128;
    return kAudioKitOK;
}

int AudioKitSound::getMode(uint32_t* mode) const
{
    if (mode == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *mode = m_Mode;
    return kAudioKitOK;
}

// Normal wins when both loop bits are given, and a mode with neither changes nothing. StartChannel
// copies the mode into the channel's slot when playback begins.
int AudioKitSound::setMode(uint32_t mode)
{
    AudioKitLock kitLock(m_System);
    if ((mode & kAudioKitLoopNormal) != 0)
        m_Mode = (m_Mode & ~kAudioKitLoopOff) | kAudioKitLoopNormal;
    else if ((mode & kAudioKitLoopOff) != 0)
        m_Mode = (m_Mode & ~kAudioKitLoopNormal) | kAudioKitLoopOff;
    return kAudioKitOK;
}

// Results above 32 bits are cut to 0xffffffff rather than wrapped.
int AudioKitSound::getLength(unsigned int* length, unsigned int timeUnit) const
{
    if (length == nullptr)
        return kAudioKitErrInvalidParameter;
    const uint64_t frameBytes = static_cast<uint64_t>(AudioKitPCM::BytesPerSample(m_Format)) * m_Channels;
    uint64_t value = 0;
    switch (timeUnit)
    {
    case kAudioKitTimeUnitPCM:
        value = m_LengthFrames;
        break;
    case kAudioKitTimeUnitMS:
        // The cast truncates: 44100 frames at 48000 Hz last 918.75 ms and give 918.
        value =
            m_Frequency > 0.0f ? static_cast<uint64_t>(static_cast<double>(m_LengthFrames) * 1000.0 / m_Frequency) : 0;
        break;
    case kAudioKitTimeUnitPCMBytes:
        value = m_LengthFrames * frameBytes;
        break;
    case kAudioKitTimeUnitRawBytes:
        // For compressed samples and streams this is the encoded size. A user stream has an empty
        // buffer and reports 0.
        value = m_Kind == kSample ? m_LengthFrames * frameBytes : (m_Bytes ? m_Bytes->size() : 0);
        break;
    default:
        return kAudioKitErrInvalidParameter;
    }
    *length = static_cast<unsigned int>(std::min<uint64_t>(value, 0xffffffffu));
    return kAudioKitOK;
}

int AudioKitSound::getMemoryInfo(unsigned int* bytes) const
{
    if (bytes == nullptr)
        return kAudioKitErrInvalidParameter;
    // Counts the buffer's capacity, not its size, since that is what is allocated. Decoders are
    // not included.
    const size_t held = sizeof(*this) + (m_Bytes ? m_Bytes->capacity() : 0);
    *bytes = static_cast<unsigned int>(std::min<size_t>(held, 0xffffffffu));
    return kAudioKitOK;
}

int AudioKitSound::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kAudioKitErrInvalidParameter;
    *userData = m_UserData.load();
    return kAudioKitOK;
}

// With a sample of 100 bytes, offset 80 and length 50, the first region is the 20 bytes at 80 and
// the second the 30 bytes from the start. Without a wrap the second region is null with length 0.
int AudioKitSound::lock(unsigned int offset, unsigned int length, void** region1, void** region2, unsigned int* length1,
                        unsigned int* length2)
{
    AudioKitLock kitLock(m_System);
    if (m_Kind != kSample)
        return kAudioKitErrNeedsSample;
    if (region1 == nullptr || region2 == nullptr || length1 == nullptr || length2 == nullptr)
        return kAudioKitErrInvalidParameter;
    const size_t total = m_Bytes ? m_Bytes->size() : 0;
    if (offset >= total)
        return kAudioKitErrInvalidParameter;
    // The two regions together never exceed the sample.
    const size_t asked = std::min<size_t>(length, total);
    const size_t first = std::min(asked, total - offset);
    // The vectors are created non-const and only viewed as const, so casting the qualifier away is
    // valid here.
    uint8_t* data = const_cast<uint8_t*>(m_Bytes->data());
    *region1 = data + offset;
    *length1 = static_cast<unsigned int>(first);
    *region2 = asked > first ? data : nullptr;
    *length2 = static_cast<unsigned int>(asked - first);
    m_Locked = true;
    return kAudioKitOK;
}

int AudioKitSound::unlock(void*, void*, unsigned int, unsigned int)
{
    // The regions point straight into the sample, so there is nothing to copy back and the
    // arguments are ignored.
    AudioKitLock kitLock(m_System);
    if (m_Kind != kSample)
        return kAudioKitErrNeedsSample;
    m_Locked = false;
    return kAudioKitOK;
}

int AudioKitSound::release()
{
    AudioKitSystem* system = m_System;
    // Waiting for the mixer under the kit mutex, or on the mixer thread
    // inside a block that uses this sound, would never end.
    if (system->HeldByCaller() || std::this_thread::get_id() == system->m_MixerThreadID.load())
        return kAudioKitErrLockedByCaller;
    {
        // Freeing the slots and leaving the list under one lock means StartChannel can no longer
        // find this sound when the wait below begins.
        AudioKitLock kitLock(system);
        for (uint32_t i = 0; i < system->m_Slots.size(); ++i)
            if (system->m_Slots[i].active && system->m_Slots[i].sound == this)
                system->FreeSlot(i);
        auto& sounds = system->m_Sounds;
        sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
    }
    // The kit lock has been dropped here, because the mixer may need it to finish the block being
    // waited for.
    system->WaitForIdle(m_UseCount);
    delete this;
    return kAudioKitOK;
}
