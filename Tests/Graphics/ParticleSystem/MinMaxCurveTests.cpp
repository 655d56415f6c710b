#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.Assign(keys.begin(), keys.end());
}

// A curve state with the given max curve (and min curve) and scalar, built.
MinMaxCurve MakeCurve(int state, std::initializer_list<Keyframe> maxKeys, std::initializer_list<Keyframe> minKeys,
                      float scalar)
{
    MinMaxCurve curve;
    curve.SetMinMaxState(state);
    curve.SetScalar(scalar);
    SetKeys(curve.GetMaxCurve(), maxKeys);
    SetKeys(curve.GetMinCurve(), minKeys);
    curve.BuildCurves();
    return curve;
}

Keyframe Key(float time, float value, float inSlope = 0.0F, float outSlope = 0.0F)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
} // namespace

TEST(MinMaxCurve, DefaultIsOneForAnyTimeAndFactor)
{
    MinMaxCurve curve;
    EXPECT_TRUE(curve.IsOptimized());
    for (float t : {0.0F, 0.3F, 1.0F, 7.0F})
        for (float r : {0.0F, 0.5F, 1.0F})
        {
            EXPECT_EQ(curve.Evaluate(t, r), 1.0F);
            EXPECT_EQ(curve.EvaluateCurve(t, r), 1.0F);
        }
    // Every state of the default curves also gives 1 through the curve path.
    curve.SetMinMaxState(kMinMaxCurve);
    curve.BuildCurves();
    EXPECT_EQ(curve.Evaluate(0.4F, 0.2F), 1.0F);
}

TEST(MinMaxCurve, RandomBetweenConstantsReadsFirstKeys)
{
    MinMaxCurve curve = MakeCurve(kMinMaxRandomBetweenTwoConstants, {Key(0.0F, 6.0F), Key(1.0F, 100.0F)},
                                  {Key(0.0F, 2.0F), Key(1.0F, -100.0F)}, 0.5F);
    for (float r : {0.0F, 0.25F, 0.5F, 1.0F})
        EXPECT_FLOAT_EQ(curve.Evaluate(0.7F, r), 1.0F + 2.0F * r) << r;

    // A curve without keys gives 0 for its missing key.
    MinMaxCurve empty = MakeCurve(kMinMaxRandomBetweenTwoConstants, {Key(0.0F, 6.0F)}, {}, 0.5F);
    EXPECT_FLOAT_EQ(empty.Evaluate(0.0F, 0.0F), 0.0F);
    EXPECT_FLOAT_EQ(empty.Evaluate(0.0F, 1.0F), 3.0F);
}

TEST(MinMaxCurve, ThreeKeysSplitAtTheMiddleKey)
{
    MinMaxCurve curve =
        MakeCurve(kMinMaxCurve, {Key(0.0F, 0.0F, 0.0F, 1.0F), Key(0.5F, 2.0F, 3.0F, -1.0F), Key(1.0F, 1.0F)}, {}, 2.0F);
    ASSERT_TRUE(curve.IsOptimized());
    const PolynomialCurve& polynomial = curve.GetMaxPolynomial();
    EXPECT_EQ(polynomial.split, 0.5F);
    // Up to and including the split, segment 0 at x = t.
    const float* a = polynomial.segments[0];
    EXPECT_EQ(polynomial.Evaluate(0.5F), ((a[0] * 0.5F + a[1]) * 0.5F + a[2]) * 0.5F + a[3]);
    EXPECT_NEAR(polynomial.Evaluate(0.5F), 4.0F, 1e-5F);
    // Segment 1 at x = t - split; scaled once.
    const float* b = polynomial.segments[1];
    EXPECT_EQ(b[3], 4.0F);
    EXPECT_EQ(b[2], -2.0F);
}

TEST(MinMaxCurve, CurvesThatDoNotSpanZeroToOneKeepTheExactPath)
{
    // Keys at 0 and 0.9: not optimised, and the wrap mode holds beyond 0.9.
    MinMaxCurve curve = MakeCurve(kMinMaxCurve, {Key(0.0F, 0.0F), Key(0.9F, 3.0F)}, {}, 1.0F);
    EXPECT_FALSE(curve.IsOptimized());
    EXPECT_EQ(curve.Evaluate(0.95F, 0.5F), 3.0F);
    curve.GetMaxCurve().SetPostWrapMode(kWrapModeRepeat);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.95F, 0.5F), curve.GetMaxCurve().Evaluate(0.95F));
    EXPECT_LT(curve.Evaluate(0.95F, 0.5F), 3.0F);

    // Four keys are never optimised, however they lie.
    MinMaxCurve four =
        MakeCurve(kMinMaxCurve, {Key(0.0F, 0.0F), Key(0.3F, 1.0F), Key(0.6F, 0.0F), Key(1.0F, 1.0F)}, {}, 1.0F);
    EXPECT_FALSE(four.IsOptimized());
    // A min curve that does not qualify turns the whole curve exact.
    MinMaxCurve mixed = MakeCurve(kMinMaxRandomBetweenTwoCurves, {Key(0.0F, 1.0F), Key(1.0F, 2.0F)},
                                  {Key(0.0F, 0.0F), Key(0.5F, 1.0F)}, 1.0F);
    EXPECT_FALSE(mixed.IsOptimized());
}

TEST(MinMaxCurve, BuildRefusalLeavesThePolynomialAsItWas)
{
    PolynomialCurve polynomial;
    AnimationCurve simple;
    SetKeys(simple, {Key(0.0F, 2.0F), Key(1.0F, 4.0F)});
    ASSERT_TRUE(polynomial.Build(simple, 1.0F));
    const PolynomialCurve before = polynomial;
    AnimationCurve late;
    SetKeys(late, {Key(0.00011F, 2.0F), Key(1.0F, 4.0F)});
    EXPECT_FALSE(polynomial.Build(late, 1.0F));
    EXPECT_EQ(std::memcmp(&before, &polynomial, sizeof(PolynomialCurve)), 0);
    // Within the tolerance counts.
    AnimationCurve near;
    SetKeys(near, {Key(0.00009F, 2.0F), Key(0.99991F, 4.0F)});
    EXPECT_TRUE(polynomial.Build(near, 1.0F));
    // One key: its value times the scale in both segments.
    AnimationCurve one;
    SetKeys(one, {Key(0.4F, 3.0F)});
    ASSERT_TRUE(polynomial.Build(one, 2.0F));
    EXPECT_EQ(polynomial.Evaluate(0.2F), 6.0F);
    EXPECT_EQ(polynomial.Evaluate(0.9F), 6.0F);
    EXPECT_EQ(polynomial.split, 1.0F);
    // No keys: 0.
    ASSERT_TRUE(polynomial.Build(AnimationCurve(), 2.0F));
    EXPECT_EQ(polynomial.Evaluate(0.5F), 0.0F);
}

TEST(MinMaxCurve, PolynomialMatchesTheCurveItWasBuiltFrom)
{
    struct Case
    {
        std::initializer_list<Keyframe> keys;
        float scale;
    };
    const Case cases[] = {
        {{Key(0.0F, 0.0F, 0.0F, 2.0F), Key(1.0F, 1.0F, -1.0F, 0.0F)}, 1.0F},
        {{Key(0.0F, 1.0F, 0.0F, -3.0F), Key(0.4F, 0.2F, 0.5F, 0.5F), Key(1.0F, 2.0F, 4.0F, 0.0F)}, 3.0F},
        // A stepped segment: the +infinity slope holds the left value.
        {{Key(0.0F, 1.0F, 0.0F, INFINITY), Key(0.5F, 3.0F), Key(1.0F, 0.0F)}, 1.0F},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        SetKeys(curve, c.keys);
        PolynomialCurve polynomial;
        ASSERT_TRUE(polynomial.Build(curve, c.scale));
        // Between the sample points of a hundredth, and the ends. At the
        // middle key itself a stepped curve jumps; the split time belongs to
        // segment 0 (the value on its left).
        for (int k = -1; k <= 100; ++k)
        {
            const float t = k < 0 ? 0.0F : (k == 100 ? 1.0F : (float(k) + 0.5F) / 100.0F);
            EXPECT_NEAR(polynomial.Evaluate(t), c.scale * curve.Evaluate(t), 1e-5F) << t;
        }
    }
}

TEST(MinMaxCurve, EvaluateCurveSkipsTheConstantRules)
{
    MinMaxCurve curve = MakeCurve(kMinMaxConstant, {Key(0.0F, 0.0F), Key(1.0F, 4.0F)}, {}, 2.0F);
    EXPECT_EQ(curve.Evaluate(0.5F, 0.5F), 2.0F);
    EXPECT_FLOAT_EQ(curve.EvaluateCurve(0.5F, 0.5F), 4.0F);
    curve.SetMinMaxState(kMinMaxRandomBetweenTwoConstants);
    EXPECT_EQ(curve.Evaluate(0.5F, 1.0F), 0.0F);

    // State 2 on the exact path blends by r.
    MinMaxCurve exact = MakeCurve(kMinMaxRandomBetweenTwoCurves, {Key(0.0F, 2.0F), Key(0.5F, 2.0F)},
                                  {Key(0.0F, 0.0F), Key(0.5F, 0.0F)}, 1.0F);
    ASSERT_FALSE(exact.IsOptimized());
    EXPECT_FLOAT_EQ(exact.EvaluateCurve(0.2F, 0.25F), 0.5F);
}

TEST(MinMaxGradient, StatesGiveTheirColours)
{
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(0, 100, 200, 255);
    gradient.maxColor = ColorRGBA32(255, 0, 200, 51);
    // State 0: the colour as bytes / 255.
    EXPECT_EQ(gradient.Evaluate(0.3F, 0.9F), ColorRGBAf(gradient.maxColor));

    // State 1: the max gradient at t.
    gradient.SetMinMaxState(kMinMaxGradientGradient);
    gradient.maxGradient.key[0] = ColorRGBA32(0, 0, 0, 255);
    gradient.maxGradient.key[1] = ColorRGBA32(255, 255, 255, 255);
    EXPECT_EQ(gradient.Evaluate(0.5F, 0.0F), ColorRGBAf(gradient.maxGradient.Evaluate(0.5F)));
    EXPECT_EQ(gradient.Evaluate(0.0F, 0.7F), ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F));

    // State 3: the float blend of the two gradients by r.
    gradient.SetMinMaxState(kMinMaxGradientRandomBetweenTwoGradients);
    const ColorRGBAf min(gradient.minGradient.Evaluate(0.0F));
    const ColorRGBAf max(gradient.maxGradient.Evaluate(0.0F));
    const ColorRGBAf blend = gradient.Evaluate(0.0F, 0.25F);
    EXPECT_FLOAT_EQ(blend.r, min.r * 0.75F + max.r * 0.25F);
    EXPECT_FLOAT_EQ(blend.a, 1.0F);
}

TEST(MinMaxGradient, RandomBetweenColoursIsTheByteBlend)
{
    MinMaxGradient gradient;
    gradient.SetMinMaxState(kMinMaxGradientRandomBetweenTwoColors);
    gradient.minColor = ColorRGBA32(10, 200, 0, 255);
    gradient.maxColor = ColorRGBA32(250, 0, 255, 0);
    // r = 0 gives exactly the min colour.
    EXPECT_EQ(gradient.Evaluate32(0.3F, 0.0F), gradient.minColor);
    // r just below 1: weight 255 of 256, one step short of max where the
    // channels differ.
    const ColorRGBA32 nearMax = gradient.Evaluate32(0.3F, 0.999F);
    EXPECT_EQ(nearMax, LerpColorRGBA32(gradient.minColor, gradient.maxColor, 255));
    EXPECT_NE(nearMax, gradient.maxColor);
    EXPECT_EQ(nearMax.r, (256 * 10 + 255 * 240) >> 8);
    // The weight is r x 255 rounded.
    EXPECT_EQ(gradient.Evaluate32(0.0F, 0.5F), LerpColorRGBA32(gradient.minColor, gradient.maxColor, 128));
    // A weight beyond the range saturates.
    EXPECT_EQ(gradient.Evaluate32(0.0F, NAN), gradient.minColor);
    EXPECT_EQ(gradient.Evaluate32(0.0F, 7.0F), nearMax);
}

TEST(ColorRGBA32, ProductTruncates)
{
    EXPECT_EQ(ColorRGBA32(255, 128, 3, 0) * ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 128, 3, 0));
    EXPECT_EQ(ColorRGBA32(128, 128, 200, 255) * ColorRGBA32(128, 2, 100, 0), ColorRGBA32(64, 1, 78, 0));
}
