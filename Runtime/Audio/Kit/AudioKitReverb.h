#pragma once

// A 3D reverb of the audio kit: a sphere around a position whose properties
// the listener hears on the 3D channels. The system runs one EAX reverb over
// the sum of its 3D channels; each block it takes the properties of the
// active reverbs that hold the listener, each weighted 1 within its minimum
// distance and falling linearly to 0 at its maximum. The blend averages the
// properties by weight and plays the reverb's wet sound at the summed weight
// (at most 1); outside every reverb there is none. Owned by its system until
// release or close.

#include "Runtime/Audio/Kit/AudioKitReverbProperties.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

class AudioKitSystem;

class AudioKitReverb
{
public:
    int setProperties(const AudioKitReverbProperties* properties);
    int getProperties(AudioKitReverbProperties* properties) const;
    int set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance);
    int get3DAttributes(AudioKitVector* position, float* minDistance, float* maxDistance) const;
    int setActive(bool active);
    int getActive(bool* active) const;
    int release();

    // The reverb's weight for a listener at position (0..1).
    float Weight(const AudioKitVector& listener) const;

private:
    friend class AudioKitSystem;
    friend class AudioKitMixer;
    explicit AudioKitReverb(AudioKitSystem* system);

    AudioKitSystem* m_System;
    AudioKitReverbProperties m_Properties;
    AudioKitVector m_Position;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    bool m_Active = false;
};
