#include "Runtime/Camera/LightAttenuation.h"

#include <gtest/gtest.h>

namespace
{
TEST(LightAttenuateNormalized, CurveFadesToZeroBetweenPointSixFourAndOne)
{
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        {0.0F, 1.0F},
        {0.5F, 1.0F / 13.5F},
        // The fade starts at 0.64 with the curve's own value.
        {0.64F, 1.0F / 17.0F},
        // Half-way through the fade: half the curve.
        {0.82F, 0.5F / (1.0F + 25.0F * 0.82F)},
        {1.0F, 0.0F},
        {1.5F, 0.0F},
        {1000.0F, 0.0F},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LightAttenuateNormalized(c.x), c.expected, 1e-6F) << c.x;

    // Falls monotonically over the whole range.
    float previous = LightAttenuateNormalized(0.0F);
    for (int i = 1; i <= 1024; ++i)
    {
        const float value = LightAttenuateNormalized(float(i) / 1024.0F);
        EXPECT_LE(value, previous) << i;
        previous = value;
    }
}
} // namespace
