#pragma once

// The main-thread record of one channel slot of an audio kit system, guarded
// by the system's kit mutex. The mixer copies what it needs at the start of a
// block and publishes positions and ends at the block's end.

#include "Runtime/Audio/Kit/AudioKitPanner.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <cstdint>

class AudioKitChannelGroup;

struct AudioKitChannelSlot
{
    uint32_t generation = 1;
    bool active = false;
    AudioKitSound* sound = nullptr;
    AudioKitDSP* dsp = nullptr;
    AudioKitChannelGroup* group = nullptr;
    bool paused = true;
    // Set once un-paused: a delay set afterwards is stored without effect.
    bool everUnpaused = false;
    bool mute = false;
    uint32_t mode = 0;
    float volume = 1.0f;
    float frequency = 44100.0f;
    int priority = 128;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    AudioKitPanInput pan;
    void* userData = nullptr;
    // Start frame on the sample clock, when set while paused.
    bool hasStart = false;
    uint64_t startFrame = 0;
    uint64_t storedDelay = 0;
    // A position for the mixer to take at its next block.
    bool positionPending = false;
    double pendingPosition = 0.0;
    // Order of starts, for stealing the oldest.
    uint64_t sequence = 0;
    // Computed gains and Doppler ratio.
    AudioKitPanResult gains;
    // Changes since the mixer last took the gains: it ramps to the new ones.
    uint32_t gainsVersion = 0;
    // Published by the mixer.
    int64_t mixStartFrame = -1;
    double mixedPosition = 0.0;
};
