#include "Runtime/Camera/LightAttenuation.h"

namespace
{
// Where the fade to zero starts, and its length up to x = 1.
constexpr float kFadeStart = 0.64F;
constexpr float kFadeLength = 1.0F - kFadeStart;
} // namespace

float LightAttenuateNormalized(float x)
{
    if (x > 1.0F)
        return 0.0F;
    float attenuation = 1.0F / (1.0F + 25.0F * x);
    if (x > kFadeStart)
        attenuation *= 1.0F - (x - kFadeStart) / kFadeLength;
    return attenuation;
}
