/*
 * Acts as an output with a single stereo driver and holds its caller back by the clock. Open
 * settles the rate and restarts the count, Write adds a block's length and sleeps until the total
 * has elapsed, and Interrupt ends that sleep from another thread. Once interrupted, writes return
 * without waiting until Open is called again.
 */
#include "Runtime/Audio/Kit/AudioKitNoSoundOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

int AudioKitNoSoundOutput::GetNumDrivers(int* count)
{
    *count = 1;
    return kAudioKitOK;
}

int AudioKitNoSoundOutput::GetDriverName(int index, std::string* name)
{
    if (index != 0)
        return kAudioKitErrInvalidParameter;
    *name = "No Sound";
    return kAudioKitOK;
}

int AudioKitNoSoundOutput::GetDriverSpeakerMode(int index, int* speakerMode)
{
    if (index != 0)
        return kAudioKitErrInvalidParameter;
    *speakerMode = kAudioKitSpeakerModeStereo;
    return kAudioKitOK;
}

int AudioKitNoSoundOutput::Open(int, int, int, int* rate)
{
    if (*rate <= 0)
        *rate = 44100;
    m_Rate = *rate;
    m_FramesWritten = 0;
    m_Start = std::chrono::steady_clock::now();
    m_Interrupted = false;
    return kAudioKitOK;
}

int AudioKitNoSoundOutput::Write(const float*, int frames, float*)
{
    // Real-time pacing: the block is "played" when the clock reaches its end.
    m_FramesWritten += static_cast<uint64_t>(frames);
    // Timing from the running total keeps late wake-ups from adding up: at 44100 Hz, 88200 frames
    // are due 2 seconds after Open.
    const auto due = m_Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(m_FramesWritten) / m_Rate));
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Wake.wait_until(lock, due, [this] { return m_Interrupted; });
    return kAudioKitOK;
}

void AudioKitNoSoundOutput::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Interrupted = true;
    m_Wake.notify_all();
}
