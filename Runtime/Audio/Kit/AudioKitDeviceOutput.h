#pragma once

// The OpenAL Soft device: one streaming source with direct channels, fed
// float blocks, four in flight. OpenAL Soft 1.19 has no buffer callback, so
// Write polls for a processed buffer with sleeps of a quarter block: real-time
// pacing of the mixer thread.

#include "Runtime/Audio/Kit/AudioKitOutput.h"

#include <atomic>
#include <string>
#include <vector>

class AudioKitDeviceOutput : public AudioKitOutput
{
public:
    ~AudioKitDeviceOutput() override;
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float* block, int frames, float* rendered) override;
    void Interrupt() override { m_Interrupted = true; }
    void Close() override;

private:
    std::vector<std::string> ReadDeviceList();
    bool MakeSource();
    // Unqueues the buffers the device has played into the free list.
    void ReclaimProcessed();

    void* m_Device = nullptr;
    void* m_Context = nullptr;
    unsigned int m_Source = 0;
    unsigned int m_Buffers[4] = {};
    std::vector<unsigned int> m_FreeBuffers;
    int m_Channels = 2;
    int m_Rate = 44100;
    int m_BlockFrames = 1024;
    std::atomic<bool> m_Interrupted{false};
};
