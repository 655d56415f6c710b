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
