#pragma once

// The audio kit's 2D and 3D gain formulas, computed on the main thread:
// OpenAL 1.1's inverse distance clamped, cone and Doppler, constant-power
// stereo panning from the listener-relative direction, pan level and spread.
// Every result is finite whatever the inputs.

#include "Runtime/Audio/Kit/AudioKitTypes.h"

struct AudioKitListener
{
    AudioKitVector position;
    AudioKitVector velocity;
    AudioKitVector forward{0.0f, 0.0f, 1.0f};
    AudioKitVector up{0.0f, 1.0f, 0.0f};
};

struct AudioKit3DSettings
{
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
};

struct AudioKitPanInput
{
    int channels = 1;
    bool is3D = false;
    float pan = 0.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float dopplerLevel = 1.0f;
    float coneInside = 360.0f;
    float coneOutside = 360.0f;
    float coneOutsideVolume = 1.0f;
    AudioKitVector position;
    AudioKitVector velocity;
    AudioKitVector coneOrientation{0.0f, 0.0f, 1.0f};
};

struct AudioKitPanResult
{
    // Left and right gain of each input channel, before the channel volume.
    float gains[kAudioKitMaxInputChannels][2] = {};
    float doppler = 1.0f;
};

class AudioKitPanner
{
public:
    // Speed of sound in distance units per second at distance factor 1.
    static constexpr float kSpeedOfSound = 343.3f;
    // The largest Doppler ratio: OpenAL 1.1's ratio grows without bound as a
    // source nears the speed of sound.
    static constexpr float kMaxDopplerRatio = 8.0f;
    // Within this distance a source has no direction: centred, no Doppler.
    static constexpr float kNoDirectionDistance = 1e-5f;

    static float Distance(const AudioKitVector& position, const AudioKitListener& listener);
    // OpenAL 1.1's inverse distance clamped, the minimum as reference; 1 where
    // the formula has no value (0 ÷ 0).
    static float InverseDistanceClamped(float distance, float minDistance, float maxDistance, float rolloff);
    static float ConeGain(const AudioKitPanInput& input, const AudioKitListener& listener);
    static float DopplerRatio(const AudioKitPanInput& input, const AudioKitListener& listener,
                              const AudioKit3DSettings& settings);
    // The listener-relative right-hand component of the direction to the
    // source, -1..1; 0 for a source at the listener.
    static float RightComponent(const AudioKitVector& position, const AudioKitListener& listener);
    // Constant power: L = cos((x + 1)π/4), R = sin((x + 1)π/4).
    static void PanConstantPower(float x, float* left, float* right);
    // Gains of a channel; distanceGain scales the whole channel of a 3D sound.
    static AudioKitPanResult Compute(const AudioKitPanInput& input, const AudioKitListener& listener,
                                     const AudioKit3DSettings& settings, float distanceGain);
    // A caller's value made safe: NaN becomes the default, anything else is
    // clamped to lo..hi.
    static float Sanitize(float value, float lo, float hi, float fallback);
    static AudioKitVector Sanitize(const AudioKitVector& value);
};
