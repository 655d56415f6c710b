/*
 * Pins down the conversions between float and 8-bit colors, the names and packed word they
 * serialize to, the integer blend and the process-wide color space setting. The float to byte
 * direction clamps, scales by 255 and rounds, and the expected values are chosen around those
 * steps. The transfer tests use a recorder that both notes what it is given and can hand back a
 * replacement value.
 */
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Tests/Math/TransferRecorder.h"

#include <gtest/gtest.h>

TEST(Color, FromColorRGBAfClampsScalesAndRounds)
{
    struct Case
    {
        ColorRGBAf color;
        ColorRGBA32 expected;
    };
    // Clamping comes before scaling, so 1.5 gives 255 and -0.2 gives 0. 0.003 * 255 + 0.5 = 1.265
    // truncates to 1, and NaN has to end up as 0.
    const Case cases[] = {
        {ColorRGBAf(1.5F, -0.2F, 0.5F, 1.0F), ColorRGBA32(255, 0, 128, 255)},
        {ColorRGBAf(0.0F, 1.0F, 0.2F, 0.0F), ColorRGBA32(0, 255, 51, 0)},
        // 0.499 * 255 + 0.5 = 127.745 truncates to 127.
        {ColorRGBAf(0.499F, 0.001F, 0.003F, 0.999F), ColorRGBA32(127, 0, 1, 255)},
        {ColorRGBAf(NAN, INFINITY, -INFINITY, 0.5F), ColorRGBA32(0, 255, 0, 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(c.color), c.expected);
}

TEST(Color, EveryByteSurvivesTheRoundTrip)
{
    for (int value = 0; value < 256; ++value)
    {
        // Dividing by 255 is inexact for many bytes; the rounding on the way back absorbs that
        // error.
        const uint8_t byte = static_cast<uint8_t>(value);
        const ColorRGBAf color(ColorRGBA32(byte, byte, byte, byte));
        EXPECT_EQ(color.r, static_cast<float>(value) / 255.0F);
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(color), ColorRGBA32(byte, byte, byte, byte));
    }
    const ColorRGBAf white(ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(white, ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F));
}

TEST(Color, ColorRGBA32SerializesAsOnePackedWord)
{
    static_assert(sizeof(ColorRGBA32) == 4 && sizeof(ColorRGBAf) == 16);
    ColorRGBA32 color(0x11, 0x22, 0x33, 0x44);
    TransferRecorder recorder;
    // The recorder notes the old value and then supplies this one, so a single call tests reading
    // and writing. Red is the lowest byte of the word, and a double holds any 32-bit integer
    // exactly.
    recorder.m_Replacements["rgba"] = static_cast<double>(0xA4B3C2D1U);
    color.Transfer(recorder);
    ASSERT_EQ(recorder.m_Names.size(), 1U);
    EXPECT_EQ(recorder.m_Names[0], "rgba");
    EXPECT_EQ(recorder.m_Values[0], static_cast<double>(0x44332211U));
    EXPECT_EQ(color, ColorRGBA32(0xD1, 0xC2, 0xB3, 0xA4));

    ColorRGBAf floatColor;
    TransferRecorder floatRecorder;
    floatColor.Transfer(floatRecorder);
    EXPECT_EQ(floatRecorder.m_Names, (std::vector<std::string>{"r", "g", "b", "a"}));
    EXPECT_STREQ(ColorRGBAf::GetTypeString(), "ColorRGBA");
    EXPECT_STREQ(ColorRGBA32::GetTypeString(), "ColorRGBA");
}

TEST(ColorSpace, ActiveColorSpaceIsProcessWide)
{
    // The setting outlives this test, so it is put back for tests that run later in the process.
    const int previous = GetActiveColorSpace();
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    SetActiveColorSpace(kGammaColorSpace);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    SetActiveColorSpace(previous);
}

TEST(Color, LerpColorRGBA32BlendsEachChannelInIntegers)
{
    const ColorRGBA32 from(0, 255, 10, 200);
    const ColorRGBA32 to(255, 0, 10, 100);
    // The weights are out of 256 while t stops at 255: the rising channel ends at 255 * 255 / 256
    // = 254, just short of its target.
    struct Case
    {
        int t;
        ColorRGBA32 expected;
    };
    // Rising channels round down, falling ones too (the shift floors a non-negative sum).
    const Case cases[] = {
        {0, ColorRGBA32(0, 255, 10, 200)},
        {128, ColorRGBA32(127, 127, 10, 150)},
        {255, ColorRGBA32(254, 0, 10, 100)},
        {1, ColorRGBA32(0, 254, 10, 199)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LerpColorRGBA32(from, to, c.t), c.expected) << "t = " << c.t;
}
