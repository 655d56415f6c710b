#pragma once

// The attenuation of point and spot lights over their range, as a function of
// the normalised squared distance x (squared distance / squared range):
// 1 / (1 + 25 x), faded linearly to 0 between x = 0.64 and x = 1, and 0
// beyond 1. The light attenuation lookup texture holds this curve.
float LightAttenuateNormalized(float x);
