#pragma once

// The OpenAL Soft device: one streaming source with direct channels, fed
// float blocks, four in flight. OpenAL Soft 1.19 has no buffer callback, so
// Write polls for a played buffer with sleeps of a quarter block: real-time
// pacing of the mixer thread. The device mixes on a thread of its own, so
// Write holds the source (paused) while it takes back the played buffers and
// queues the block: a source that ran dry meanwhile never restarts from blocks
// it already played. A mix that falls inside that hold leaves a mixing period
// of silence, never a repeat.

#include "Runtime/Audio/Kit/AudioKitOpenALStream.h"
#include "Runtime/Audio/Kit/AudioKitOutput.h"

#include <atomic>
#include <string>
#include <vector>

class AudioKitDeviceOutput : public AudioKitOutput
{
public:
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float* block, int frames, float* rendered) override;
    void Interrupt() override { m_Interrupted = true; }
    void Close() override { m_Stream.Close(); }

private:
    std::vector<std::string> ReadDeviceList();

    AudioKitOpenALStream m_Stream;
    int m_Rate = 44100;
    int m_BlockFrames = 1024;
    std::atomic<bool> m_Interrupted{false};
};
