/*
 * Needs no device: the start time and the running frame total fix when a block is over, and a
 * condition variable lets another thread cut the wait short.
 */
#pragma once

// Output type 2: blocks are mixed at the pace of the clock and dropped.

#include "Runtime/Audio/Kit/AudioKitOutput.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AudioKitNoSoundOutput : public AudioKitOutput
{
public:
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float* block, int frames, float* rendered) override;
    void Interrupt() override;
    void Close() override {}

private:
    int m_Rate = 44100;
    uint64_t m_FramesWritten = 0;
    std::chrono::steady_clock::time_point m_Start;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    // Guarded by m_Mutex in Write and Interrupt; it stays set until the next Open.
    bool m_Interrupted = false;
};
