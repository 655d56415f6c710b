#pragma once

// The kit's SFX reverb DSP (built-in type 17): OpenAL Soft's EAX reverb on a
// loopback device of its own. Each block is queued on a source with direct
// channels and a send to the reverb's effect slot, and as many frames are
// rendered back, so the dry path comes back unchanged and in step.
//
// Parameters (set on the main thread, read by the mixer thread at the next
// block): 0 "Dry Level", 1 "Room", 2 "Room HF", 3 "Decay Time",
// 4 "Decay HF Ratio", 5 "Reflections", 6 "Reflect Delay", 7 "Reverb",
// 8 "Reverb Delay", 9 "Diffusion", 10 "Density", 11 "HF Reference",
// 12 "Room LF", 13 "LF Reference". Levels are millibels, times seconds,
// diffusion and density percent, references hertz; every value is clamped to
// the EAX reverb's range.

#include <atomic>
#include <memory>

struct AudioKitSFXReverbState;

class AudioKitSFXReverb
{
public:
    static constexpr int kDSPType = 17;
    static constexpr int kParameterCount = 14;

    explicit AudioKitSFXReverb(int rate);
    ~AudioKitSFXReverb();
    AudioKitSFXReverb(const AudioKitSFXReverb&) = delete;
    AudioKitSFXReverb& operator=(const AudioKitSFXReverb&) = delete;

    // Main thread.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    static const char* GetParameterName(int index);
    // The value the kit hands OpenAL Soft for a parameter (a gain for a
    // level, 0..1 for a percentage), clamped to its EFX range.
    static float ToEFX(int index, float value);

    // Mixer thread: out = the block with its reverb (frames × channels
    // floats). Channel counts OpenAL Soft cannot render pass unchanged. False
    // when the device could not be made (out is left as it is).
    bool Process(const float* in, float* out, unsigned int frames, int channels);

private:
    bool Open(int channels);
    void Apply();

    int m_Rate;
    std::atomic<float> m_Values[kParameterCount];
    std::atomic<unsigned int> m_Version{1};
    unsigned int m_AppliedVersion = 0;
    std::unique_ptr<AudioKitSFXReverbState> m_State;
};
