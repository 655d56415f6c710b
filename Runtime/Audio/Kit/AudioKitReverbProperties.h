#pragma once

// The audio kit's reverb-properties record: an environment's levels
// (millibels), times (seconds), references (hertz) and percentages, as the
// reverb presets and the 3D reverbs use them. Flags 0x1f, plus 0x20 when the
// high-frequency decay is limited.
struct AudioKitReverbProperties
{
    int instance;
    int environment;
    float envDiffusion;
    int room;
    int roomHF;
    int roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    unsigned int flags;
};

// "Off": no room level, no high frequencies. A new 3D reverb starts with it;
// it is also reverb preset 0.
inline constexpr AudioKitReverbProperties kAudioKitReverbOff = {
    0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f,
    0.0f, 0.0f, 0x33f};
