#pragma once

// The inner loop of the audio kit's mixer: one voice's frames of one block,
// read from its source (a sample's bytes in their own format, or a sequential
// source's decoded floats), interpolated linearly at its stepped position and
// added into the block with each source channel's left and right gain. The
// sample format, the channel layout (mono or stereo into stereo, any other)
// and whether the gains ramp are chosen once per call; every layout computes
// each frame with the same operations in the same order, so all give the
// same bits.

#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <cstdint>

// A voice's gains over a block: frame by frame each gain steps by its delta
// before it is used (a ramp from the last block's gains to this block's).
struct AudioKitVoiceGains
{
    float gain[kAudioKitMaxInputChannels][2] = {};
    float delta[kAudioKitMaxInputChannels][2] = {};
};

struct AudioKitVoiceBlock
{
    // Source channels (1..6) and output channels (1 or 2), interleaved.
    int channels = 1;
    int outputs = 2;
    // The frames [first, frames) of target are mixed.
    unsigned int first = 0;
    unsigned int frames = 0;
    float* target = nullptr;
    // Source frames per output frame, and the position in the source (in and
    // out).
    double step = 1.0;
    double position = 0.0;

    // A sample: its bytes in its format (1..5), its length in frames and
    // whether it loops (it wraps at either end; otherwise it ends there).
    const uint8_t* data = nullptr;
    int format = 0;
    uint64_t length = 0;
    bool loop = false;

    // A sequential source (fifo not null): the decoded frames [fifoBase,
    // fifoEnd) as floats; the block stops at the first frame past them.
    const float* fifo = nullptr;
    uint64_t fifoBase = 0;
    uint64_t fifoEnd = 0;

    // Out: a sample that does not loop ran past an end, or a sequential
    // source ran out of decoded frames.
    bool ended = false;
};

// Mixes the block's frames of one voice into its target and leaves the new
// position (and whether it ended) in block. A sample's format other than
// 1..5 reads as silence.
void MixVoiceBlock(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains);
