/*
 * Mixes one block per MixBlock call. Under the kit mutex it copies channel, group and reverb state
 * into plans and counts a use on the sounds and DSPs it will touch. With the mutex free it renders
 * voices into group buffers, runs chains and volumes from the deepest groups up to the master, and
 * limits the result. Then it drops the uses and takes the mutex again to publish positions and
 * free ended channels. Voices, group volumes, reverb and limiter keep state between blocks, so
 * calls must not overlap.
 */
#include "Runtime/Audio/Kit/AudioKitMixer.h"

#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitReverb.h"
#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Audio/Kit/AudioKitVoiceMix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Frames decoded per decoder read.
constexpr int kMixerDecodeChunk = 4096;

// to[i] += from[i]. Eight at a time where it can: the compiler adds those as
// vectors, each lane as the single add would.
void AddSamples(float* __restrict to, const float* __restrict from, size_t count)
{
    // The two buffers must not overlap (__restrict). With 20 samples the first loop adds 0 to 15
    // in two runs, the second 16 to 19.
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (size_t k = 0; k < 8; ++k)
            to[i + k] += from[i + k];
    for (; i < count; ++i)
        to[i] += from[i];
}

// The frames a stream decodes ahead of its position.
uint64_t StreamAheadFrames(unsigned int size, unsigned int unit, int format, int channels, int rate)
{
    // At least 1, since a format whose bytes per sample come out as 0 would divide by zero below.
    // For 16-bit stereo, 16384 bytes are 4096 frames.
    const uint64_t frameBytes = static_cast<uint64_t>(std::max(1, AudioKitPCM::BytesPerSample(format) * channels));
    switch (unit)
    {
    case kAudioKitTimeUnitMS:
        return static_cast<uint64_t>(size) * static_cast<uint64_t>(rate) / 1000;
    case kAudioKitTimeUnitPCM:
        return size;
    default:
        return size / frameBytes;
    }
}
} // namespace

AudioKitMixer::AudioKitMixer(AudioKitSystem& system, unsigned int blockFrames, int outputChannels, int rate)
    : m_System(system), m_BlockFrames(blockFrames), m_OutputChannels(outputChannels), m_Rate(rate),
      m_Limiter(outputChannels, rate)
{
    // Voices are found by slot number and sized here once, so the number of slots must not grow
    // while the mixer lives.
    m_Voices.resize(system.m_Slots.size());
    m_Silence.assign(static_cast<size_t>(blockFrames) * outputChannels, 0.0f);
}

AudioKitMixer::~AudioKitMixer() = default;

void AudioKitMixer::ResetVoice(Voice& voice)
{
    voice = Voice();
}

// A DSP channel has the output's channel count, a sound its own. The fifo, the gains and the
// decoder check all build on this number. A plan without a DSP must have a sound.
int AudioKitMixer::SourceChannels(const VoicePlan& plan) const
{
    if (plan.dsp != nullptr)
        return m_OutputChannels;
    return plan.sound->m_Channels;
}

// Copies what rendering needs, because slots and groups may change once MixBlock lets the mutex
// go. Sounds and DSPs stay pointers, held by their use counts until the block is done.
void AudioKitMixer::TakePending()
{
    AudioKitSystem& system = m_System;
    // The clock moves on before the block is rendered: at 4096 with blocks of 1024, this block
    // covers frames 4096 to 5119 while the clock already reads 5120.
    m_BlockStart = system.m_Clock.load();
    system.m_Clock.store(m_BlockStart + m_BlockFrames);

    // Groups: the master first. Each group notes its index in this block's
    // plan (a field only the mixer uses, under the kit mutex) for its children
    // and channels to find; a channel's group and a group's parent are live
    // groups of the list. The plan's entries and their chains keep their
    // memory from block to block.
    const size_t groupCount = system.m_Groups.size();
    m_Groups.resize(groupCount);
    for (size_t i = 0; i < groupCount; ++i)
    {
        AudioKitChannelGroup* group = system.m_Groups[i];
        group->m_MixIndex = static_cast<int>(i);
        GroupPlan& plan = m_Groups[i];
        plan.id = group->m_ID;
        plan.volume = group->m_Volume;
        plan.chain.clear();
        // Whether a DSP runs is settled here for the whole block; one switched on or bypassed
        // during the mix follows from the next block.
        for (AudioKitDSP* dsp : group->m_Chain)
            if (dsp->m_Active && !dsp->m_Bypass && dsp->m_Description.read != nullptr)
            {
                plan.chain.push_back(dsp);
                dsp->m_UseCount.fetch_add(1);
                m_UsedDSPs.push_back(dsp);
            }
    }
    int deepest = 0;
    // A loop of its own: a parent may stand later in the list than its child, so all indices must
    // be set before one is looked up.
    for (size_t i = 0; i < groupCount; ++i)
    {
        const AudioKitChannelGroup* parent = system.m_Groups[i]->m_Parent;
        m_Groups[i].parent = parent != nullptr ? parent->m_MixIndex : -1;
    }
    for (size_t i = 0; i < groupCount; ++i)
    {
        int depth = 0;
        int at = static_cast<int>(i);
        // Counts the steps up to the root. The limit on depth ends the walk if parents form a
        // cycle: with three groups it stops at 4. A group whose walk does not end at index 0 is
        // not heard.
        while (m_Groups[static_cast<size_t>(at)].parent >= 0 && depth <= static_cast<int>(groupCount))
        {
            at = m_Groups[static_cast<size_t>(at)].parent;
            ++depth;
        }
        m_Groups[i].depth = depth;
        m_Groups[i].heard = at == 0;
        deepest = std::max(deepest, depth);
    }
    // Deepest first, in list order within a depth.
    m_GroupOrder.clear();
    // A heard child is deeper than its parent, so its output is already in the parent's buffer
    // when the parent's chain runs.
    for (int depth = deepest; depth >= 0; --depth)
        for (size_t i = 0; i < groupCount; ++i)
            if (m_Groups[i].depth == depth)
                m_GroupOrder.push_back(static_cast<int>(i));

    // Voices.
    m_Plan.clear();
    for (uint32_t slotIndex = 0; slotIndex < system.m_Slots.size(); ++slotIndex)
    {
        AudioKitChannelSlot& slot = system.m_Slots[slotIndex];
        Voice& voice = m_Voices[slotIndex];
        if (!slot.active)
        {
            if (voice.generation != 0)
                ResetVoice(voice);
            continue;
        }
        VoicePlan plan;
        plan.slot = slotIndex;
        // A slot number alone cannot tell a new channel from the last one in that slot. A changed
        // generation means the slot was reused, so position, gains, fifo and decoder start afresh.
        if (voice.generation != slot.generation)
        {
            ResetVoice(voice);
            voice.generation = slot.generation;
            plan.reset = true;
        }
        plan.sound = slot.sound;
        plan.dsp = slot.dsp;
        plan.group = slot.group != nullptr ? slot.group->m_MixIndex : 0;
        plan.paused = slot.paused;
        plan.loop = (slot.mode & kAudioKitLoopNormal) != 0;
        const bool is3D = (slot.mode & kAudioKit3D) != 0;
        plan.is3D = is3D;
        // Source frames per output frame: 22050 Hz at a mixer rate of 44100 gives 0.5, and a 3D
        // doppler of 1.2 makes it 0.6. NaN is replaced first because clamp would let it through.
        double step = static_cast<double>(slot.frequency) * (is3D ? slot.gains.doppler : 1.0) / m_Rate;
        if (std::isnan(step))
            step = 0.0;
        plan.step = std::clamp(step, -kMaxStep, kMaxStep);
        plan.hasStart = slot.hasStart;
        plan.startFrame = slot.startFrame;
        plan.positionPending = slot.positionPending;
        plan.pendingPosition = slot.pendingPosition;
        // The request now belongs to this block; a flag that Publish finds set is a newer one.
        slot.positionPending = false;
        plan.mute = slot.mute;
        plan.volume = slot.volume;
        plan.gainsVersion = slot.gainsVersion;
        std::memcpy(plan.gains, slot.gains.gains, sizeof(plan.gains));
        if (plan.sound != nullptr)
        {
            plan.soundMode = plan.sound->m_Mode;
            if (plan.sound->m_Kind == AudioKitSound::kStream)
                plan.streamAhead = StreamAheadFrames(system.m_StreamBufferSize, system.m_StreamBufferUnit,
                                                     plan.sound->m_Format, plan.sound->m_Channels, m_Rate);
            // One use per plan, with one list entry: a sound playing on three channels is counted
            // three times and given back three times.
            plan.sound->m_UseCount.fetch_add(1);
            m_UsedSounds.push_back(plan.sound);
        }
        if (plan.dsp != nullptr)
        {
            plan.dspRuns = plan.dsp->m_Active && !plan.dsp->m_Bypass && plan.dsp->m_Description.read != nullptr;
            plan.dsp->m_UseCount.fetch_add(1);
            m_UsedDSPs.push_back(plan.dsp);
        }
        m_Plan.push_back(plan);
    }
    Take3DReverb();
}

void AudioKitMixer::Take3DReverb()
{
    // Properties averaged by weight over the reverbs that hold the listener;
    // the wet sound plays at the summed weight, at most 1.
    double total = 0.0;
    double sums[14] = {};
    for (const AudioKitReverb* reverb : m_System.m_Reverbs)
    {
        if (!reverb->m_Active)
            continue;
        const float weight = reverb->Weight(m_System.m_Listener.position);
        if (weight <= 0.0f)
            continue;
        const AudioKitReverbProperties& p = reverb->m_Properties;
        // In the SFX reverb's parameter order; the direct path stays whole.
        const float values[14] = {0.0f,
                                  static_cast<float>(p.room),
                                  static_cast<float>(p.roomHF),
                                  p.decayTime,
                                  p.decayHFRatio,
                                  static_cast<float>(p.reflections),
                                  p.reflectionsDelay,
                                  static_cast<float>(p.reverb),
                                  p.reverbDelay,
                                  p.diffusion,
                                  p.density,
                                  p.hfReference,
                                  static_cast<float>(p.roomLF),
                                  p.lfReference};
        for (int i = 0; i < 14; ++i)
            sums[i] += static_cast<double>(weight) * values[i];
        total += weight;
    }
    // Reverbs of weight 0.5 and 1 with decay times 1 and 4 average to 3, and their summed weight
    // of 1.5 is held at 1. With no weight the parameters keep their old values, unused, since
    // MixBlock then skips the reverb.
    m_ReverbWeight = static_cast<float>(std::min(total, 1.0));
    if (total > 0.0)
        for (int i = 0; i < 14; ++i)
            m_ReverbParameters[i] = static_cast<float>(sums[i] / total);
}

void AudioKitMixer::Mix3DReverb(float* master)
{
    static_assert(AudioKitSFXReverb::kParameterCount == 14);
    // Made by the first block whose reverb weight is above 0 and kept from then on, so its state
    // carries from one such block to the next.
    if (!m_3DReverb)
        m_3DReverb = std::make_unique<AudioKitSFXReverb>(m_Rate);
    for (int i = 0; i < AudioKitSFXReverb::kParameterCount; ++i)
        if (m_3DReverb->GetParameter(i) != m_ReverbParameters[i])
            m_3DReverb->SetParameter(i, m_ReverbParameters[i]);
    m_ReverbOut.resize(m_3DSum.size());
    // On failure the master keeps just the dry sound. Otherwise a sum of 0.2 that comes back as
    // 0.5 adds 0.15 at a weight of 0.5.
    if (!m_3DReverb->Process(m_3DSum.data(), m_ReverbOut.data(), m_BlockFrames, m_OutputChannels))
        return;
    // The dry path comes back unchanged and in step: the rest is the reverb.
    for (size_t i = 0; i < m_3DSum.size(); ++i)
        master[i] += m_ReverbWeight * (m_ReverbOut[i] - m_3DSum[i]);
}

void AudioKitMixer::Publish()
{
    AudioKitSystem& system = m_System;
    for (const VoicePlan& plan : m_Plan)
    {
        AudioKitChannelSlot& slot = system.m_Slots[plan.slot];
        Voice& voice = m_Voices[plan.slot];
        // The mutex was free during the mix, so the slot may have been stopped or reused. A new
        // channel must not get this voice's position, nor be freed because this voice ended.
        if (!slot.active || slot.generation != voice.generation)
            continue;
        slot.mixStartFrame = voice.startFrame;
        double position = voice.position;
        const uint64_t length = plan.sound != nullptr ? plan.sound->m_LengthFrames : 0;
        // Sequential sources count on through their loops, so the position can pass the length:
        // 2500 in a sound of 1000 frames is published as 500. The voice keeps its own unwrapped
        // count.
        if (length > 0 && position >= static_cast<double>(length))
            position = std::fmod(position, static_cast<double>(length));
        // A position requested during the mix is newer than the one the mix reached, so it must
        // not be overwritten.
        if (!slot.positionPending)
            slot.mixedPosition = position;
        if (voice.ended)
            system.FreeSlot(plan.slot);
    }
}

// Appends interleaved floats until the fifo reaches frame number end or the source runs out. Frame
// numbers are absolute: a base of 3000 with 2048 stereo samples held ends at 4024. Called without
// the kit mutex.
void AudioKitMixer::FillFifo(Voice& voice, const VoicePlan& plan, uint64_t end)
{
    const int channels = SourceChannels(plan);
    auto fifoEnd = [&] { return voice.fifoBase + voice.fifo.size() / static_cast<size_t>(channels); };
    if (plan.dsp != nullptr)
    {
        // A DSP channel: the DSP's output over silence, a block at a time.
        AudioKitDSP* dsp = plan.dsp;
        // The DSP is asked for whole blocks even when fewer frames are missing, so the fifo may
        // pass end. A DSP that does not run leaves the zeros from resize, and the channel goes on
        // in silence.
        while (fifoEnd() < end)
        {
            const size_t at = voice.fifo.size();
            voice.fifo.resize(at + m_Silence.size(), 0.0f);
            if (plan.dspRuns)
            {
                // Cleared before each read, since the callback gets a writable pointer and may
                // have left something in the buffer.
                std::fill(m_Silence.begin(), m_Silence.end(), 0.0f);
                dsp->m_Description.read(&dsp->m_State, m_Silence.data(), voice.fifo.data() + at, m_BlockFrames,
                                        channels, channels);
            }
        }
        return;
    }
    AudioKitSound* sound = plan.sound;
    AudioKitDecoder* decoder = voice.decoder.get();
    // A stream is read through the one decoder its sound owns. Other kinds get a decoder per
    // voice, so several channels can play one sound at different places.
    if (sound->m_Kind == AudioKitSound::kStream)
        decoder = sound->m_StreamDecoder.get();
    else if (decoder == nullptr && !voice.decoderFailed)
    {
        int result = 0;
        voice.decoder = AudioKitDecoder::Create(sound->m_Bytes, sound->m_Info, plan.soundMode, &result);
        // Remembered so that a sound that cannot be decoded is not tried again at each block.
        voice.decoderFailed = voice.decoder == nullptr;
        decoder = voice.decoder.get();
    }
    if (decoder == nullptr)
    {
        voice.sourceEnded = true;
        return;
    }
    const AudioKitPCMFormat& format = decoder->Format();
    const int frameBytes = AudioKitPCM::BytesPerSample(format.format) * channels;
    // The fifo is laid out by SourceChannels; a decoder with another channel count would mix up
    // the channels, so the source ends instead.
    if (frameBytes == 0 || format.channels != channels)
    {
        voice.sourceEnded = true;
        return;
    }
    bool wrapped = false;
    while (!voice.sourceEnded && fifoEnd() < end)
    {
        // If each read is full, 10000 missing frames come as 4096, 4096 and 1808. A short read is
        // no end; the loop asks again.
        const int want = static_cast<int>(std::min<uint64_t>(end - fifoEnd(), kMixerDecodeChunk));
        m_Raw.resize(static_cast<size_t>(want) * frameBytes);
        const int got = decoder->Read(m_Raw.data(), want);
        if (got > 0)
        {
            const size_t at = voice.fifo.size();
            // Capped at want, because a larger answer from the decoder would make the conversion
            // read past m_Raw.
            const size_t samples = static_cast<size_t>(std::min(got, want)) * channels;
            voice.fifo.resize(at + samples);
            AudioKitPCM::ToFloats(m_Raw.data(), samples, format.format, voice.fifo.data() + at);
            wrapped = false;
            continue;
        }
        // A decoder failure ends this channel's source, looping or not.
        if (got < 0)
        {
            voice.sourceEnded = true;
            break;
        }
        // The source's end: a looping sound starts again (once without a
        // frame in between: an empty source ends).
        if (plan.loop && !wrapped && decoder->Seek(0))
        {
            wrapped = true;
            // A user-fed sound is also told to go back to 0, after the decoder's own seek has
            // worked. The callback runs under the callback mutex, with the kit mutex not held.
            if (sound->m_Info.pcmSetPositionCallback != nullptr && (plan.soundMode & kAudioKitOpenUser) != 0)
            {
                std::lock_guard<std::recursive_mutex> lock(m_System.m_CallbackMutex);
                sound->m_Info.pcmSetPositionCallback(sound, 0, 0, kAudioKitTimeUnitPCM);
            }
            continue;
        }
        voice.sourceEnded = true;
    }
}

void AudioKitMixer::RenderVoice(Voice& voice, const VoicePlan& plan, float* target)
{
    // Samples in memory can be read at any position and in both directions. Everything else comes
    // forward only, through the fifo, and jumps only by a seek.
    const bool sequential = plan.dsp != nullptr || plan.sound->m_Kind != AudioKitSound::kSample;
    // The decoder belongs to the sound and may stand where an earlier channel left it. This comes
    // before the pending position, which would otherwise be undone.
    if (plan.reset && plan.sound != nullptr && plan.sound->m_Kind == AudioKitSound::kStream &&
        plan.sound->m_StreamDecoder)
        plan.sound->m_StreamDecoder->Seek(0);
    if (plan.positionPending)
    {
        voice.position = plan.pendingPosition;
        voice.ended = false;
        if (sequential)
        {
            voice.fifo.clear();
            // The fifo was emptied, so its base must name the frame that comes next. The fraction
            // is dropped because decoders seek to whole frames: 1500.7 becomes 1500.
            voice.fifoBase = static_cast<uint64_t>(plan.pendingPosition);
            voice.position = static_cast<double>(voice.fifoBase);
            voice.sourceEnded = false;
            if (plan.sound != nullptr)
            {
                AudioKitDecoder* decoder = plan.sound->m_Kind == AudioKitSound::kStream
                                               ? plan.sound->m_StreamDecoder.get()
                                               : voice.decoder.get();
                if (decoder != nullptr && !decoder->Seek(voice.fifoBase))
                    voice.sourceEnded = true;
            }
        }
    }
    // Tested after the position is taken, so a paused voice still moves to it and an ended one can
    // play again. Gains and start frame stay as they were.
    if (voice.ended || plan.paused)
        return;
    unsigned int offset = 0;
    // In a block of 1024 frames from 4096, a start at 4500 gives an offset of 404. A start at 5120
    // or later waits for its block; one already past begins at once.
    if (plan.hasStart && plan.startFrame > m_BlockStart)
    {
        if (plan.startFrame - m_BlockStart >= m_BlockFrames)
            return;
        offset = static_cast<unsigned int>(plan.startFrame - m_BlockStart);
    }
    // Below 0 means not started yet. The clock frame of the first sound is noted once and handed
    // to the slot by Publish.
    if (voice.startFrame < 0)
        voice.startFrame = static_cast<int64_t>(m_BlockStart + offset);

    const int channels = SourceChannels(plan);
    // Gains: this block ramps from the last block's to the new ones; the
    // first block uses the new ones.
    float goal[kAudioKitMaxInputChannels][2];
    for (int c = 0; c < kAudioKitMaxInputChannels; ++c)
        for (int o = 0; o < 2; ++o)
            goal[c][o] = plan.mute ? 0.0f : plan.volume * plan.gains[c][o];
    if (!voice.haveGains)
    {
        std::memcpy(voice.gains, goal, sizeof(goal));
        voice.haveGains = true;
    }
    // At least 1, as the offset is below the block length. A gain going from 0.2 to 0.7 over 500
    // frames changes by 0.001 per frame.
    const float span = static_cast<float>(m_BlockFrames - offset);
    AudioKitVoiceGains gains;
    for (int c = 0; c < channels; ++c)
        for (int o = 0; o < 2; ++o)
        {
            gains.gain[c][o] = voice.gains[c][o];
            gains.delta[c][o] = (goal[c][o] - gains.gain[c][o]) / span;
        }
    // The goal itself is kept, not a sum of steps, so rounding does not pile up from block to
    // block.
    std::memcpy(voice.gains, goal, sizeof(goal));

    AudioKitVoiceBlock block;
    block.channels = channels;
    block.outputs = m_OutputChannels;
    block.first = offset;
    block.frames = m_BlockFrames;
    block.step = plan.step;
    block.position = voice.position;
    block.target = target;

    if (!sequential)
    {
        AudioKitSound* sound = plan.sound;
        if (sound->m_LengthFrames == 0)
        {
            voice.ended = true;
            return;
        }
        block.data = sound->m_Bytes->data();
        block.format = sound->m_Format;
        block.length = sound->m_LengthFrames;
        block.loop = plan.loop;
        MixVoiceBlock(block, gains);
        voice.position = block.position;
        voice.ended = block.ended;
        return;
    }

    // Sequential sources cannot be read backwards: they hold and are silent.
    if (plan.step < 0.0)
        return;
    // From position 100.5 at step 1.5, 1024 frames end at 1636.5, so need is 1638: two frames of
    // margin past the truncated end.
    uint64_t need = static_cast<uint64_t>(block.position + plan.step * (m_BlockFrames - offset)) + 2;
    // At position 1000 with 16384 frames ahead a stream fills up to 17384. Those frames stay in
    // the fifo, so later blocks only top it up.
    if (plan.sound != nullptr && plan.sound->m_Kind == AudioKitSound::kStream)
        need = std::max(need, static_cast<uint64_t>(block.position) + plan.streamAhead);
    FillFifo(voice, plan, need);
    const uint64_t available = voice.fifo.size() / static_cast<size_t>(channels);
    const uint64_t fifoEnd = voice.fifoBase + available;
    block.fifo = voice.fifo.data();
    block.fifoBase = voice.fifoBase;
    block.fifoEnd = fifoEnd;
    MixVoiceBlock(block, gains);
    // Running out of fifo frames ends the voice only when the source is at its end too.
    if (block.ended)
        voice.ended = voice.sourceEnded;
    const double position = block.position;
    if (static_cast<uint64_t>(position) >= fifoEnd && voice.sourceEnded)
        voice.ended = true;
    voice.position = position;
    // Drop the frames behind the position.
    const uint64_t keepFrom = std::min<uint64_t>(static_cast<uint64_t>(position), fifoEnd);
    // With stereo, base 3000 and position 4023.5, frames 3000 to 4022 go (2046 floats) and the
    // base becomes 4023. The limit at fifoEnd keeps the erase inside the vector when the position
    // has run past it.
    if (keepFrom > voice.fifoBase)
    {
        voice.fifo.erase(voice.fifo.begin(),
                         voice.fifo.begin() + static_cast<std::ptrdiff_t>((keepFrom - voice.fifoBase) * channels));
        voice.fifoBase = keepFrom;
    }
}

void AudioKitMixer::RunChain(GroupPlan& group, std::vector<float>& buffer)
{
    for (AudioKitDSP* dsp : group.chain)
    {
        // The copy gives the scratch buffer its size. After the swap the next DSP reads this one's
        // output, and the last output ends up in buffer.
        m_Scratch = buffer;
        dsp->m_Description.read(&dsp->m_State, buffer.data(), m_Scratch.data(), m_BlockFrames, m_OutputChannels,
                                m_OutputChannels);
        buffer.swap(m_Scratch);
    }
}

// Binary search, so m_GroupVolumes must be sorted by ID, which KeepGroupVolumes sees to. Null for
// a group not heard so far; the pointer holds until the next swap of the lists.
const AudioKitMixer::GroupVolume* AudioKitMixer::LastVolume(uint32_t id) const
{
    auto found = std::lower_bound(m_GroupVolumes.begin(), m_GroupVolumes.end(), id,
                                  [](const GroupVolume& entry, uint32_t key) { return entry.id < key; });
    return found != m_GroupVolumes.end() && found->id == id ? &*found : nullptr;
}

void AudioKitMixer::KeepGroupVolumes()
{
    // A group heard in this block keeps the volume it reached; one not heard
    // keeps the last it had; a group gone (its ID never comes back) drops out.
    m_NextGroupVolumes.clear();
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const GroupPlan& group = m_Groups[i];
        if (group.heard)
            m_NextGroupVolumes.push_back({group.id, group.volume});
        else if (const GroupVolume* last = LastVolume(group.id))
            m_NextGroupVolumes.push_back(*last);
    }
    auto byID = [](const GroupVolume& a, const GroupVolume& b) { return a.id < b.id; };
    if (!std::is_sorted(m_NextGroupVolumes.begin(), m_NextGroupVolumes.end(), byID))
        std::sort(m_NextGroupVolumes.begin(), m_NextGroupVolumes.end(), byID);
    // The old list had to stay whole until here, as LastVolume searches it in the loop above.
    // Swapping also keeps the memory of both.
    m_GroupVolumes.swap(m_NextGroupVolumes);
}

// Needs room in out for m_BlockFrames times m_OutputChannels floats, and the kit mutex is taken
// and released twice inside.
void AudioKitMixer::MixBlock(float* out)
{
    m_UsedSounds.clear();
    m_UsedDSPs.clear();
    m_System.Lock();
    TakePending();
    m_System.Unlock();

    const size_t samples = static_cast<size_t>(m_BlockFrames) * m_OutputChannels;
    m_GroupBuffers.resize(m_Groups.size());
    // Unheard groups get a buffer too: their voices still render, so they move on in time although
    // nothing is passed up.
    for (std::vector<float>& buffer : m_GroupBuffers)
        buffer.assign(samples, 0.0f);
    const bool reverb = m_ReverbWeight > 0.0f;
    if (reverb)
        m_3DSum.assign(samples, 0.0f);
    for (const VoicePlan& plan : m_Plan)
    {
        float* target = m_GroupBuffers[static_cast<size_t>(plan.group)].data();
        if (!reverb || !plan.is3D)
        {
            RenderVoice(m_Voices[plan.slot], plan, target);
            continue;
        }
        // A 3D channel under a reverb is heard in its group and feeds the sum.
        m_VoiceBuffer.assign(samples, 0.0f);
        // Rendered once and added twice, since a second RenderVoice would move the voice on by
        // another block.
        RenderVoice(m_Voices[plan.slot], plan, m_VoiceBuffer.data());
        AddSamples(target, m_VoiceBuffer.data(), samples);
        AddSamples(m_3DSum.data(), m_VoiceBuffer.data(), samples);
    }
    // Added before the groups run, so the master's chain and volume act on the reverb as well. The
    // sum itself was taken ahead of the groups' chains and volumes.
    if (reverb)
        Mix3DReverb(m_GroupBuffers[0].data());

    // Groups bottom up: chain, volume (ramped after a change), then the parent.
    for (int index : m_GroupOrder)
    {
        GroupPlan& group = m_Groups[static_cast<size_t>(index)];
        if (!group.heard)
            continue;
        std::vector<float>& buffer = m_GroupBuffers[static_cast<size_t>(index)];
        RunChain(group, buffer);
        // A group with no earlier volume starts at its own, without a ramp.
        const GroupVolume* last = LastVolume(group.id);
        const float from = last != nullptr ? last->volume : group.volume;
        // A steady unit volume leaves the buffer as it is: skip the pass.
        if (from != 1.0f || group.volume != 1.0f)
        {
            // The step is added before the multiply: from 1 to 0.5 over 1000 frames, the first
            // frame gets 0.9995 and the last reaches 0.5.
            const float step = (group.volume - from) / static_cast<float>(m_BlockFrames);
            float volume = from;
            for (unsigned int i = 0; i < m_BlockFrames; ++i)
            {
                volume += step;
                for (int o = 0; o < m_OutputChannels; ++o)
                    buffer[static_cast<size_t>(i) * m_OutputChannels + o] *= volume;
            }
        }
        // A heard group's parents lead to the master: never to itself.
        if (group.parent >= 0)
            AddSamples(m_GroupBuffers[static_cast<size_t>(group.parent)].data(), buffer.data(), samples);
    }
    // Index 0 is the master. Limiting comes after its chain and volume, so nothing in the mixer
    // can raise a peak again.
    m_Limiter.Process(m_GroupBuffers[0].data(), m_BlockFrames);
    std::memcpy(out, m_GroupBuffers[0].data(), samples * sizeof(float));
    // Must follow the group loop, whose ramps start from the last block's volumes.
    KeepGroupVolumes();

    // Uses end before the mutex is taken again: a release waiting for them
    // does not hold it.
    {
        // Lowering the counts under m_UseMutex keeps a thread that checks them under the same
        // mutex from missing the notification between its check and its wait.
        std::lock_guard<std::mutex> lock(m_System.m_UseMutex);
        for (AudioKitSound* sound : m_UsedSounds)
            sound->m_UseCount.fetch_sub(1);
        for (AudioKitDSP* dsp : m_UsedDSPs)
            dsp->m_UseCount.fetch_sub(1);
    }
    m_System.m_UseReleased.notify_all();

    m_System.Lock();
    Publish();
    m_System.Unlock();
}
