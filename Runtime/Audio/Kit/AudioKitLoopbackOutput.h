#pragma once

// OpenAL Soft's loopback device (float32, HRTF off, output limiter off): each
// block goes through a source with direct channels and the caller gets what
// OpenAL Soft rendered. The mixer mixes only on request.

#include "Runtime/Audio/Kit/AudioKitOutput.h"

class AudioKitLoopbackOutput : public AudioKitOutput
{
public:
    ~AudioKitLoopbackOutput() override;
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float* block, int frames, float* rendered) override;
    void Close() override;
    bool MixesOnRequest() const override { return true; }

private:
    void* m_Device = nullptr;
    void* m_Context = nullptr;
    unsigned int m_Source = 0;
    unsigned int m_Buffers[2] = {};
    int m_Next = 0;
    int m_Channels = 2;
    int m_Rate = 44100;
};
