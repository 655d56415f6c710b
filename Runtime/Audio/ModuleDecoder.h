#pragma once

// Tracker modules, Impulse Tracker (10), MOD (12), Scream Tracker 3 (17) and
// FastTracker XM (21), through libopenmpt: rendered as 16-bit stereo at the
// module rate (AudioDecoders::GetModuleRate), played once without the
// module's own repeats. The length is the module's duration at that rate.

#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include <memory>
#include <vector>

class ModuleDecoder : public AudioKitDecoder
{
public:
    ~ModuleDecoder() override;
    static std::unique_ptr<AudioKitDecoder> Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes, int* result);
    // 10, 12, 17 or 21 for a module of those formats that libopenmpt takes,
    // 0 for anything else (the header is probed, nothing is loaded).
    static int Probe(const uint8_t* data, size_t size);

    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    ModuleDecoder() = default;

    AudioKitPCMFormat m_Format;
    // libopenmpt's module (openmpt_module*).
    void* m_Module = nullptr;
    int m_Rate = 44100;
};
