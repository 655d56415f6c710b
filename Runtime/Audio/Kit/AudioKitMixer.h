#pragma once

// The block mixer of an audio kit system, run on its mixer thread. At a
// block's start it takes the pending changes under the kit mutex and advances
// the clock past the block; it mixes without the mutex, holding a use count
// on every sound and DSP the block touches; at the block's end it publishes
// positions and ended channels under the mutex again. While the graph and the
// channels stay the same a block allocates nothing: the plans, buffers and
// volume records keep their memory from block to block.

#include "Runtime/Audio/Kit/AudioKitLimiter.h"
#include "Runtime/Audio/Kit/AudioKitPanner.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioKitDecoder;
class AudioKitDSP;
class AudioKitSFXReverb;
class AudioKitSound;
class AudioKitSystem;

class AudioKitMixer
{
public:
    // The largest step through a source per output frame (frequency ×
    // Doppler ÷ output rate), both ways: it bounds what one block reads.
    static constexpr double kMaxStep = 16.0;

    AudioKitMixer(AudioKitSystem& system, unsigned int blockFrames, int outputChannels, int rate);
    ~AudioKitMixer();
    // Mixes the next block into out (block frames × output channels floats).
    void MixBlock(float* out);

private:
    struct Voice
    {
        uint32_t generation = 0;
        double position = 0.0;
        int64_t startFrame = -1;
        bool haveGains = false;
        uint32_t gainsVersion = 0;
        float gains[kAudioKitMaxInputChannels][2] = {};
        // Sequential sources (streams, compressed samples, DSP channels): the
        // decoded frames [fifoBase, fifoBase + fifo frames).
        std::unique_ptr<AudioKitDecoder> decoder;
        bool decoderFailed = false;
        std::vector<float> fifo;
        uint64_t fifoBase = 0;
        bool sourceEnded = false;
        bool ended = false;
    };
    struct VoicePlan
    {
        uint32_t slot = 0;
        AudioKitSound* sound = nullptr;
        AudioKitDSP* dsp = nullptr;
        int group = 0;
        bool paused = false;
        bool loop = false;
        bool reset = false;
        double step = 1.0;
        uint64_t startFrame = 0;
        bool hasStart = false;
        bool positionPending = false;
        double pendingPosition = 0.0;
        bool mute = false;
        bool is3D = false;
        // Taken under the kit mutex: the sound's mode, whether a DSP channel's
        // DSP runs, how far a stream decodes ahead.
        uint32_t soundMode = 0;
        bool dspRuns = false;
        uint64_t streamAhead = 0;
        float volume = 1.0f;
        uint32_t gainsVersion = 0;
        float gains[kAudioKitMaxInputChannels][2] = {};
    };
    struct GroupPlan
    {
        uint32_t id = 0;
        int parent = -1;
        int depth = 0;
        bool heard = false;
        float volume = 1.0f;
        std::vector<AudioKitDSP*> chain;
    };

    // The volume a group's output last had, by group ID (IDs are never used
    // again): the next block ramps from it.
    struct GroupVolume
    {
        uint32_t id = 0;
        float volume = 1.0f;
    };

    void TakePending();
    void Publish();
    const GroupVolume* LastVolume(uint32_t id) const;
    // After a block's groups: the volumes of the groups that still exist.
    void KeepGroupVolumes();
    void ResetVoice(Voice& voice);
    void RenderVoice(Voice& voice, const VoicePlan& plan, float* target);
    // Sequential sources: makes the FIFO hold frames up to (not including)
    // frame end, or to the source's end.
    void FillFifo(Voice& voice, const VoicePlan& plan, uint64_t end);
    int SourceChannels(const VoicePlan& plan) const;
    void RunChain(GroupPlan& group, std::vector<float>& buffer);
    // Under the kit mutex: the blend of the 3D reverbs holding the listener.
    void Take3DReverb();
    // Adds the 3D reverb's wet sound of the 3D channels' sum to the master.
    void Mix3DReverb(float* master);

    AudioKitSystem& m_System;
    unsigned int m_BlockFrames;
    int m_OutputChannels;
    int m_Rate;
    uint64_t m_BlockStart = 0;
    std::vector<Voice> m_Voices;
    std::vector<VoicePlan> m_Plan;
    std::vector<GroupPlan> m_Groups;
    std::vector<int> m_GroupOrder;
    std::vector<std::vector<float>> m_GroupBuffers;
    std::vector<float> m_Scratch;
    std::vector<float> m_Silence;
    std::vector<uint8_t> m_Raw;
    // Sorted by ID; the second is the next block's, built from the first.
    std::vector<GroupVolume> m_GroupVolumes;
    std::vector<GroupVolume> m_NextGroupVolumes;
    std::vector<AudioKitSound*> m_UsedSounds;
    std::vector<AudioKitDSP*> m_UsedDSPs;
    // The 3D reverb: this block's summed weight (0: none) and parameters,
    // the 3D channels' sum and the reverb over it, made on first use.
    float m_ReverbWeight = 0.0f;
    float m_ReverbParameters[14] = {};
    std::vector<float> m_3DSum;
    std::vector<float> m_VoiceBuffer;
    std::vector<float> m_ReverbOut;
    std::unique_ptr<AudioKitSFXReverb> m_3DReverb;
    // Last on the master's output, after its DSP chain and volume.
    AudioKitLimiter m_Limiter;
};
