#pragma once

#include "Runtime/Audio/Kit/AudioKitReverbProperties.h"

// The 27 reverb presets the reverb filter and the reverb zones select by
// number: row 0 is "off", row r the standard environment r - 1 (generic,
// padded cell, room, ..., dizzy, psychotic).
constexpr int kAudioReverbPresetCount = 27;

// The row, or null outside 0..26.
const AudioKitReverbProperties* GetAudioReverbPreset(int preset);
