// ScalarMath, Color and Color32 run in the engine's runtime, compared bit for
// bit.
#include "Runtime/Math/Color.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// The pairs bracket the tolerance. Near 1, a difference of about 1.2e-7 passes and 1e-5 does not;
// against 0, where a relative tolerance would shrink to nothing, 1e-38 still passes and 1e-37 does
// not. NaN is not nearly equal even to itself.
TEST(ScalarMathTest, NearlyEqualUsesARelativeToleranceWithAFloor)
{
    struct Case
    {
        float a;
        float b;
        bool expected;
    };
    const Case cases[] = {
        {1, 1.0000001F, true}, {0, 1e-37F, false}, {0, 1e-38F, true}, {kNaN, kNaN, false}, {1, 1.00001F, false},
    };
    // Copied per case, because the arguments are passed as non-const pointers and the table is
    // const.
    for (Case c : cases)
        EXPECT_EQ(CallBool("ScalarMath:NearlyEqual(single,single)", nullptr, {&c.a, &c.b}), c.expected)
            << c.a << " ~ " << c.b;
}

// Halves go to the even neighbour (2.5 to 2, 3.5 to 4). Values beyond the int range, such as 3e9
// or infinity, stop at its nearest end, and NaN becomes 0.
TEST(ScalarMathTest, IntegerConversionsRoundHalvesToEvenAndSaturate)
{
    struct Case
    {
        const char* operation;
        float x;
        int expected;
    };
    const Case cases[] = {
        {"RoundToInteger", 2.5F, 2},
        {"RoundToInteger", 3.5F, 4},
        {"RoundToInteger", -2.5F, -2},
        {"CeilingToInteger", -0.5F, 0},
        {"FloorToInteger", -0.5F, -1},
        {"FloorToInteger", 3e9F, std::numeric_limits<int>::max()},
        {"CeilingToInteger", -3e9F, std::numeric_limits<int>::min()},
        {"RoundToInteger", std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
        {"RoundToInteger", kNaN, 0},
    };
    for (Case c : cases)
        EXPECT_EQ(Unboxed<int>(InvokeEngine(std::string("ScalarMath:") + c.operation + "(single)", nullptr, {&c.x})),
                  c.expected)
            << c.operation << "(" << c.x << ")";
    // The variant that returns a float rounds halves the same way.
    float half = 2.5F;
    EXPECT_EQ(CallEngine<float>("ScalarMath:RoundOf(single)", nullptr, {&half}), 2.0F);
}

// These results depend on how comparisons with NaN fall. Minimum and Maximum return their second
// argument when either is NaN, so swapping the arguments changes the result; the clamps pass NaN
// through, and SignOf gives -1 for it.
TEST(ScalarMathTest, SignsMinimaClampsAndBlendWithNaNAndSignedZeros)
{
    struct Case
    {
        const char* description;
        float a;
        float b;
        float c;
        float expected;
    };
    // Arguments that an operation does not take are left as 0 and are not passed.
    const Case cases[] = {
        {"SignOf(single)", 0, 0, 0, 1},
        {"SignOf(single)", -0.0F, 0, 0, 1},
        {"SignOf(single)", kNaN, 0, 0, -1},
        {"Absolute(single)", -0.0F, 0, 0, -0.0F},
        {"Absolute(single)", -3, 0, 0, 3},
        {"Minimum(single,single)", kNaN, 1, 0, 1},
        {"Minimum(single,single)", 1, kNaN, 0, kNaN},
        {"Maximum(single,single)", kNaN, 1, 0, 1},
        {"Maximum(single,single)", 1, kNaN, 0, kNaN},
        {"Clamp(single,single,single)", kNaN, 0, 1, kNaN},
        {"Clamp(single,single,single)", -5, 0, 1, 0},
        {"ClampUnit(single)", kNaN, 0, 0, kNaN},
        {"ClampUnit(single)", 7, 0, 0, 1},
        // Rounded at stores.
        {"Blend(single,single,single)", FloatOfBits(0xBFDDD359), FloatOfBits(0x3D36817B), FloatOfBits(0x3F2B0773),
         FloatOfBits(0xBF0BA293)},
        {"Blend(single,single,single)", 1, 3, 2, 3},
    };
    for (Case c : cases)
    {
        float a = c.a, b = c.b, third = c.c;
        const std::string description = std::string("ScalarMath:") + c.description;
        // One more than the commas in the signature: "Clamp(single,single,single)" has two, so
        // three arguments are passed.
        const int count = int(std::count(description.begin(), description.end(), ',')) + 1;
        MonoObject* result = count == 1   ? InvokeEngine(description, nullptr, {&a})
                             : count == 2 ? InvokeEngine(description, nullptr, {&a, &b})
                                          : InvokeEngine(description, nullptr, {&a, &b, &third});
        // Compared as bits, since == would treat -0 and 0 as equal and would fail for an expected
        // NaN.
        EXPECT_EQ(BitsOf(Unboxed<float>(result)), BitsOf(c.expected)) << c.description << " " << a << ", " << b;
    }
}

TEST(ColorTest, ConversionBlendGrayscaleAndInequality)
{
    ColorRGBAf color(1, 0.5F, -1, 2);
    // Components are limited to 0 to 1 and scaled by 255, and the fraction is dropped: 0.5 gives
    // 127.5 and so 127, -1 gives 0 and 2 gives 255.
    const ColorRGBA32 bytes = Unboxed<ColorRGBA32>(InvokeConversion("Color", "Color32", &color));
    EXPECT_EQ(int(bytes.r), 255);
    EXPECT_EQ(int(bytes.g), 127);
    EXPECT_EQ(int(bytes.b), 0);
    EXPECT_EQ(int(bytes.a), 255);

    ColorRGBAf a(0.25F, 0.5F, 0.75F, 1), b(1, 0, 0.5F, 0);
    // Factors outside 0 to 1 are limited, so 2 gives exactly b and -1 exactly a.
    for (float t : {2.0F, -1.0F})
    {
        const ColorRGBAf blended =
            CallEngine<ColorRGBAf>("Color:Blend(OrvexEngine.Color,OrvexEngine.Color,single)", nullptr, {&a, &b, &t});
        EXPECT_EQ(HexOf(blended), HexOf(t > 1 ? b : a));
    }

    // Rounded at stores: the three products are summed before rounding.
    ColorRGBAf gray(FloatOfBits(0x3F3ED13E), FloatOfBits(0xBF94334A), FloatOfBits(0x3D8FAAFC), 1);
    EXPECT_EQ(BitsOf(CallEngine<float>("Color:get_Grayscale()", &gray, {})), 0xBEE5C568U);

    // Green differs by about 1e-6, which the operators count as equal; they compare with a
    // tolerance.
    ColorRGBAf near(0.25F, 0.500001F, 0.75F, 1);
    EXPECT_FALSE(CallBool("Color:op_Inequality(OrvexEngine.Color,OrvexEngine.Color)", nullptr, {&a, &near}));
    EXPECT_TRUE(CallBool("Color:op_Inequality(OrvexEngine.Color,OrvexEngine.Color)", nullptr, {&a, &b}));
    // With a NaN component both operators return false, so inequality is not simply the opposite
    // of equality.
    ColorRGBAf nan(kNaN, 0, 0, 0);
    EXPECT_FALSE(CallBool("Color:op_Inequality(OrvexEngine.Color,OrvexEngine.Color)", nullptr, {&a, &nan}));
    EXPECT_FALSE(CallBool("Color:op_Equality(OrvexEngine.Color,OrvexEngine.Color)", nullptr, {&a, &nan}));

    // Equals goes by other rules than the operators: a color holding NaN equals a boxed copy of
    // itself.
    EXPECT_TRUE(CallBool("Color:Equals(object)", &nan, {Boxed("Color", &nan)}));
    // The same four floats boxed as a Vector4 are not equal, because the type differs; yet the
    // hashes below agree for both types.
    EXPECT_FALSE(CallBool("Color:Equals(object)", &a, {Boxed("Vector4", &a)}));
    EXPECT_EQ(Unboxed<int>(InvokeEngine("Color:GetHashCode()", &a, {})),
              Unboxed<int>(InvokeEngine("Vector4:GetHashCode()", &a, {})));
}
} // namespace
