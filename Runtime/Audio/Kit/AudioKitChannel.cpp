/*
 * Controls a playing voice through a small handle that names a system and a slot; the voice's
 * state lives in that slot. A call locks the kit, looks the slot up again, then writes or copies
 * out fields, so a stale handle is reported before a bad argument is. Out-parameters stay
 * untouched on failure, so callers must check the result or preset them. Start-up order matters: a
 * voice's start frame can be chosen only until its first un-pause. Seeking is the one operation
 * that drops the lock midway, to call into a user sound.
 */
#include "Runtime/Audio/Kit/AudioKitChannel.h"

#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each operation finds its slot under the kit mutex; a handle whose voice is
// gone answers invalid handle. Settings that change the gains recompute them
// at once, on the calling thread.
#define AUDIO_KIT_CHANNEL_SLOT(slotName)                                                                               \
    if (m_System == nullptr)                                                                                           \
        return kAudioKitErrInvalidHandle;                                                                              \
    AudioKitLock kitLock(m_System);                                                                                    \
    AudioKitChannelSlot* slotName = m_System->FindSlot(*this);                                                         \
    if (slotName == nullptr)                                                                                           \
    return kAudioKitErrInvalidHandle

// Pausing only sets the flag, while un-pausing also recomputes the gains, even if the voice was
// not paused.
int AudioKitChannel::setPaused(bool paused)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->paused = paused;
    if (!paused)
    {
        // Nothing here clears this again: from the first un-pause on, setDelay no longer moves the
        // start, even if the voice is paused later.
        slot->everUnpaused = true;
        m_System->ComputeGains(m_Slot);
    }
    return kAudioKitOK;
}

int AudioKitChannel::getPaused(bool* paused) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (paused == nullptr)
        return kAudioKitErrInvalidParameter;
    *paused = slot->paused;
    return kAudioKitOK;
}

// Having a slot is what counts as playing, so a paused voice answers true as well. False is never
// written: a voice that has ended gives invalid handle and leaves the caller's bool as it was.
int AudioKitChannel::isPlaying(bool* playing) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    (void)slot;
    if (playing == nullptr)
        return kAudioKitErrInvalidParameter;
    *playing = true;
    return kAudioKitOK;
}

// Gives the slot back at once. The handle is stale afterwards, so a second stop returns invalid
// handle, which callers can ignore.
int AudioKitChannel::stop()
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    (void)slot;
    m_System->FreeSlot(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::setDelay(unsigned int clockHigh, unsigned int clockLow)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // The two halves form one 64-bit frame number: high 1 and low 5 give 4294967301. The cast must
    // come before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t frame = (static_cast<uint64_t>(clockHigh) << 32) | clockLow;
    // Once un-paused the voice has its start: the delay is only stored.
    if (slot->everUnpaused)
    {
        slot->storedDelay = frame;
        return kAudioKitOK;
    }
    slot->hasStart = true;
    slot->startFrame = frame;
    return kAudioKitOK;
}

// Seeks in two locked stages with the user callback between them. The first converts the position
// to a frame and checks it, and the second stores it in the slot. A refused position therefore
// reaches neither the callback nor the voice.
int AudioKitChannel::setPosition(unsigned int position, unsigned int timeUnit)
{
    AudioKitSound* sound = nullptr;
    uint64_t frame = 0;
    {
        // The inner braces end this lock before the callback mutex is taken below; widening the
        // scope would reverse the lock order.
        AUDIO_KIT_CHANNEL_SLOT(slot);
        sound = slot->sound;
        if (sound == nullptr)
            return kAudioKitErrInvalidParameter;
        // Bytes in one frame across the sound's channels. The floor of 1 keeps a format that
        // reports no whole bytes per sample from zeroing the divisor used for byte positions.
        const int frameBytes = sound->m_Channels * std::max(1, AudioKitPCM::BytesPerSample(sound->m_Format));
        switch (timeUnit)
        {
        case kAudioKitTimeUnitPCM:
            frame = position;
            break;
        case kAudioKitTimeUnitMS:
            // Computed in double and truncated: 1500 ms at 44100 Hz is frame 66150.
            frame = static_cast<uint64_t>(static_cast<double>(position) * sound->m_Frequency / 1000.0);
            break;
        case kAudioKitTimeUnitPCMBytes:
            // Rounds down to a whole frame: with 4-byte frames, byte 4099 gives frame 1024.
            frame = position / static_cast<unsigned int>(frameBytes);
            break;
        default:
            return kAudioKitErrInvalidParameter;
        }
        // The last valid frame is the length minus one: a 1000-frame sound takes 999 and refuses
        // 1000. A length of 0 turns the check off.
        if (frame >= sound->m_LengthFrames && sound->m_LengthFrames > 0)
            return kAudioKitErrInvalidParameter;
    }
    // A user sound hears of the move on this thread, under the callback mutex
    // and without the kit mutex (the lock order is callback, then kit).
    if ((sound->m_Mode & kAudioKitOpenUser) != 0 && sound->m_Info.pcmSetPositionCallback != nullptr &&
        sound->m_Kind == AudioKitSound::kStream)
    {
        // The mutex is recursive, so a thread that already holds it can seek without deadlocking
        // itself.
        std::lock_guard<std::recursive_mutex> callbackLock(m_System->m_CallbackMutex);
        sound->m_Info.pcmSetPositionCallback(sound, 0, static_cast<unsigned int>(frame), kAudioKitTimeUnitPCM);
    }
    // The slot must be found anew, because the voice may have ended while the kit was unlocked.
    // The call then returns invalid handle although the callback has already run.
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Both positions are set, so getPosition reports the new frame whether or not the seek is
    // still pending.
    slot->positionPending = true;
    slot->pendingPosition = static_cast<double>(frame);
    slot->mixedPosition = static_cast<double>(frame);
    return kAudioKitOK;
}

// Answers in PCM frames only, though setPosition takes other units too. A pending seek wins over
// the mixed position, and the fraction of a frame is cut off.
int AudioKitChannel::getPosition(unsigned int* position, unsigned int timeUnit) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (position == nullptr || timeUnit != kAudioKitTimeUnitPCM)
        return kAudioKitErrInvalidParameter;
    *position = static_cast<unsigned int>(slot->positionPending ? slot->pendingPosition : slot->mixedPosition);
    return kAudioKitOK;
}

int AudioKitChannel::setMode(uint32_t mode)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Looping and 2D/3D are two separate pairs of exclusive bits. A pair with neither bit given
    // keeps its setting, and if both are given, normal looping and 3D win. Other bits in the
    // argument are ignored.
    if ((mode & kAudioKitLoopNormal) != 0)
        slot->mode = (slot->mode & ~kAudioKitLoopOff) | kAudioKitLoopNormal;
    else if ((mode & kAudioKitLoopOff) != 0)
        slot->mode = (slot->mode & ~kAudioKitLoopNormal) | kAudioKitLoopOff;
    if ((mode & kAudioKit3D) != 0)
        slot->mode = (slot->mode & ~kAudioKit2D) | kAudioKit3D;
    else if ((mode & kAudioKit2D) != 0)
        slot->mode = (slot->mode & ~kAudioKit3D) | kAudioKit2D;
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::getMode(uint32_t* mode) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (mode == nullptr)
        return kAudioKitErrInvalidParameter;
    *mode = slot->mode;
    return kAudioKitOK;
}

int AudioKitChannel::setVolume(float volume)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Stored without recomputing the gains, unlike the pan and 3D settings.
    slot->volume = AudioKitPanner::Sanitize(volume, 0.0f, 1.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitChannel::getVolume(float* volume) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (volume == nullptr)
        return kAudioKitErrInvalidParameter;
    *volume = slot->volume;
    return kAudioKitOK;
}

int AudioKitChannel::setPan(float pan)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->pan.pan = AudioKitPanner::Sanitize(pan, -1.0f, 1.0f, 0.0f);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::setFrequency(float frequency)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // An unusable frequency falls back to the sound's own rate, or to the system's rate when the
    // slot has no sound. Negative values are within the accepted range.
    const float fallback = slot->sound != nullptr ? slot->sound->m_Frequency : static_cast<float>(m_System->m_Rate);
    slot->frequency = AudioKitPanner::Sanitize(frequency, -1e9f, 1e9f, fallback);
    return kAudioKitOK;
}

int AudioKitChannel::getFrequency(float* frequency) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (frequency == nullptr)
        return kAudioKitErrInvalidParameter;
    *frequency = slot->frequency;
    return kAudioKitOK;
}

int AudioKitChannel::setMute(bool mute)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->mute = mute;
    return kAudioKitOK;
}

int AudioKitChannel::setPriority(int priority)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Out-of-range values are refused, not clamped: 0 and 256 pass, while -1 and 257 leave the old
    // priority.
    if (priority < 0 || priority > 256)
        return kAudioKitErrInvalidParameter;
    slot->priority = priority;
    return kAudioKitOK;
}

int AudioKitChannel::setChannelGroup(AudioKitChannelGroup* group)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // The pointer is only compared with the system's list and not dereferenced, so a group that is
    // no longer listed is refused. Null cannot be used to detach a voice.
    const auto& groups = m_System->m_Groups;
    if (group == nullptr || std::find(groups.begin(), groups.end(), group) == groups.end())
        return kAudioKitErrInvalidParameter;
    slot->group = group;
    return kAudioKitOK;
}

int AudioKitChannel::getChannelGroup(AudioKitChannelGroup** group) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (group == nullptr)
        return kAudioKitErrInvalidParameter;
    *group = slot->group;
    return kAudioKitOK;
}

int AudioKitChannel::set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Either pointer may be null, which keeps that part as it was; the gains are recomputed in any
    // case.
    if (position != nullptr)
        slot->pan.position = AudioKitPanner::Sanitize(*position);
    if (velocity != nullptr)
        slot->pan.velocity = AudioKitPanner::Sanitize(*velocity);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->minDistance = AudioKitPanner::Sanitize(minDistance, 0.0f, 1e15f, 1.0f);
    slot->maxDistance = AudioKitPanner::Sanitize(maxDistance, 0.0f, 1e15f, 10000.0f);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->pan.coneInside = AudioKitPanner::Sanitize(insideAngle, 0.0f, 360.0f, 360.0f);
    slot->pan.coneOutside = AudioKitPanner::Sanitize(outsideAngle, 0.0f, 360.0f, 360.0f);
    slot->pan.coneOutsideVolume = AudioKitPanner::Sanitize(outsideVolume, 0.0f, 1.0f, 1.0f);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DConeOrientation(const AudioKitVector* orientation)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (orientation == nullptr)
        return kAudioKitErrInvalidParameter;
    slot->pan.coneOrientation = AudioKitPanner::Sanitize(*orientation);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DPanLevel(float level)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->pan.panLevel = AudioKitPanner::Sanitize(level, 0.0f, 1.0f, 1.0f);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DSpread(float degrees)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->pan.spread = AudioKitPanner::Sanitize(degrees, 0.0f, 360.0f, 0.0f);
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::set3DDopplerLevel(float level)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    slot->pan.dopplerLevel = AudioKitPanner::Sanitize(level, 0.0f, 5.0f, 1.0f);
    // Needed because the Doppler factor is kept with the computed gains, where getMixGains reads
    // it.
    m_System->ComputeGains(m_Slot);
    return kAudioKitOK;
}

int AudioKitChannel::setUserData(void* userData)
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Kept exactly as given, low bit included; AudioSource relies on that bit to tell a one-shot
    // record from a source.
    slot->userData = userData;
    return kAudioKitOK;
}

int AudioKitChannel::getUserData(void** userData) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (userData == nullptr)
        return kAudioKitErrInvalidParameter;
    *userData = slot->userData;
    return kAudioKitOK;
}

// The read-only getters: one slot field each.
#define AUDIO_KIT_CHANNEL_GETTER(name, Type, expression)                                                               \
    int AudioKitChannel::name(Type* value) const                                                                       \
    {                                                                                                                  \
        AUDIO_KIT_CHANNEL_SLOT(slot);                                                                                  \
        if (value == nullptr)                                                                                          \
            return kAudioKitErrInvalidParameter;                                                                       \
        *value = (expression);                                                                                         \
        return kAudioKitOK;                                                                                            \
    }

// These getters refuse a null pointer, whereas get3DAttributes and get3DMinMaxDistance skip a null
// output and still succeed.
AUDIO_KIT_CHANNEL_GETTER(get3DConeOrientation, AudioKitVector, slot->pan.coneOrientation)
AUDIO_KIT_CHANNEL_GETTER(get3DPanLevel, float, slot->pan.panLevel)
AUDIO_KIT_CHANNEL_GETTER(get3DSpread, float, slot->pan.spread)
AUDIO_KIT_CHANNEL_GETTER(get3DDopplerLevel, float, slot->pan.dopplerLevel)
AUDIO_KIT_CHANNEL_GETTER(getPan, float, slot->pan.pan)
AUDIO_KIT_CHANNEL_GETTER(getMute, bool, slot->mute)
AUDIO_KIT_CHANNEL_GETTER(getPriority, int, slot->priority)

int AudioKitChannel::get3DAttributes(AudioKitVector* position, AudioKitVector* velocity) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (position != nullptr)
        *position = slot->pan.position;
    if (velocity != nullptr)
        *velocity = slot->pan.velocity;
    return kAudioKitOK;
}

int AudioKitChannel::get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    if (minDistance != nullptr)
        *minDistance = slot->minDistance;
    if (maxDistance != nullptr)
        *maxDistance = slot->maxDistance;
    return kAudioKitOK;
}

int AudioKitChannel::getStartFrame(int64_t* frame) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // Reads the mixer's start frame, a different field from the one setDelay fills.
    if (frame == nullptr)
        return kAudioKitErrInvalidParameter;
    *frame = slot->mixStartFrame;
    return kAudioKitOK;
}

// Copies the gains as last computed, without recomputing them. Either output may be null.
int AudioKitChannel::getMixGains(float gains[kAudioKitMaxInputChannels][2], float* doppler) const
{
    AUDIO_KIT_CHANNEL_SLOT(slot);
    // The size is taken from the slot's member because the array parameter is really a pointer.
    // The caller's array must hold the full kAudioKitMaxInputChannels rows, however many channels
    // the sound has.
    if (gains != nullptr)
        std::memcpy(gains, slot->gains.gains, sizeof(slot->gains.gains));
    if (doppler != nullptr)
        *doppler = slot->gains.doppler;
    return kAudioKitOK;
}
