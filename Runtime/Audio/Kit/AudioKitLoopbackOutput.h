#pragma once

// OpenAL Soft's loopback device (float32, HRTF off, output limiter off): each
// block goes through a source with direct channels and the caller gets what
// OpenAL Soft rendered. The mixer mixes only on request.

#include "Runtime/Audio/Kit/AudioKitOpenALStream.h"
#include "Runtime/Audio/Kit/AudioKitOutput.h"

class AudioKitLoopbackOutput : public AudioKitOutput
{
public:
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float* block, int frames, float* rendered) override;
    void Close() override { m_Stream.Close(); }
    bool MixesOnRequest() const override { return true; }

private:
    AudioKitOpenALStream m_Stream;
};
