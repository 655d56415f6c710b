/*
 * Exercises a gradient with eight key slots whose RGB and alpha are interpolated independently.
 * Both read the same key array, but colour uses ctime and m_NumColorKeys while alpha uses atime
 * and m_NumAlphaKeys. Key times are 16-bit, with 65535 standing for t = 1. The tests edit these
 * fields directly and then call Evaluate, which holds the end keys outside the range they cover.
 */
#include "Runtime/Math/GradientNEW.h"
#include "Tests/Math/TransferRecorder.h"

#include <gtest/gtest.h>

namespace
{
const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// Changes just the first two keys and their colour times. The key counts and the alpha times stay
// at the defaults of a new gradient, and callers pass the times in ascending order.
GradientNEW TwoColorKeys(ColorRGBA32 first, uint16_t firstTime, ColorRGBA32 second, uint16_t secondTime)
{
    GradientNEW gradient;
    gradient.key[0] = first;
    gradient.key[1] = second;
    gradient.ctime[0] = firstTime;
    gradient.ctime[1] = secondTime;
    return gradient;
}
} // namespace

TEST(GradientNEW, NewGradientIsOpaqueWhiteEverywhere)
{
    const GradientNEW gradient;
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.ctime[1], 65535);
    // An unused slot is transparent black, so any use of it would show up in the white result.
    EXPECT_EQ(gradient.key[2], ColorRGBA32(0, 0, 0, 0));
    for (float t : {-1.0F, 0.0F, 0.3F, 0.5F, 1.0F, 7.0F})
        EXPECT_EQ(gradient.Evaluate(t), kOpaqueWhite) << t;
}

TEST(GradientNEW, InterpolatesColourBetweenKeys)
{
    const GradientNEW gradient = TwoColorKeys(ColorRGBA32(255, 0, 0, 255), 0, ColorRGBA32(0, 0, 255, 255), 65535);
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    // At 0.25, red is 255 * 0.75 = 191.25 and blue 63.75, giving 191 and 64: channels round to
    // nearest.
    const Case cases[] = {
        {0.5F, ColorRGBA32(128, 0, 128, 255)}, {0.0F, ColorRGBA32(255, 0, 0, 255)},
        {1.0F, ColorRGBA32(0, 0, 255, 255)},   {0.25F, ColorRGBA32(191, 0, 64, 255)},
        {-3.0F, ColorRGBA32(255, 0, 0, 255)},  {3.0F, ColorRGBA32(0, 0, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gradient.Evaluate(c.t), c.expected) << c.t;
}

TEST(GradientNEW, HoldsFirstAndLastKeysOutsideTheirRange)
{
    // The three times are about 0.25, 0.75 and 0.875 of the range, so 0.1 lies before the first
    // key and 0.95 after the last.
    GradientNEW gradient = TwoColorKeys(ColorRGBA32(0, 255, 0, 255), 16384, ColorRGBA32(0, 0, 255, 255), 49152);
    gradient.m_NumColorKeys = 3;
    gradient.key[2] = ColorRGBA32(255, 255, 255, 255);
    gradient.ctime[2] = 57344;
    EXPECT_EQ(gradient.Evaluate(0.1F), ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(gradient.Evaluate(0.95F), kOpaqueWhite);

    // Halfway between the first two keys, then between the last two.
    const ColorRGBA32 middle = gradient.Evaluate(0.5F);
    EXPECT_EQ(middle.r, 0);
    // 0.5 is 32767.5 in key time, slightly short of the midpoint 32768, hence the tolerance of one
    // step.
    EXPECT_NEAR(middle.g, 128, 1);
    EXPECT_NEAR(middle.b, 128, 1);
    // 0.8125 is midway between 0.75 and 0.875. Blue is 255 in both keys and so stays exact.
    const ColorRGBA32 late = gradient.Evaluate(0.8125F);
    EXPECT_NEAR(late.r, 128, 1);
    EXPECT_NEAR(late.g, 128, 1);
    EXPECT_EQ(late.b, 255);
}

TEST(GradientNEW, InterpolatesAlphaSeparately)
{
    GradientNEW gradient;
    gradient.key[0].a = 0;
    gradient.key[1].a = 255;
    EXPECT_EQ(gradient.Evaluate(0.25F), ColorRGBA32(255, 255, 255, 64));
    EXPECT_EQ(gradient.Evaluate(0.0F).a, 0);
    EXPECT_EQ(gradient.Evaluate(1.0F).a, 255);

    // Alpha keys have their own times.
    gradient.atime[0] = 32768;
    // The first alpha key now sits near 0.5, so 0.25 comes before it and takes its alpha of 0
    // unblended.
    EXPECT_EQ(gradient.Evaluate(0.25F).a, 0);
}

TEST(GradientNEW, KeysAtTheSameTimeDoNotDivideByZero)
{
    // Both keys sit at about 0.458, so the interval between them has no length. Times before it
    // take the first colour; the shared time itself and later ones take the second.
    const GradientNEW gradient = TwoColorKeys(ColorRGBA32(255, 0, 0, 255), 30000, ColorRGBA32(0, 255, 0, 255), 30000);
    EXPECT_EQ(gradient.Evaluate(0.2F), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(gradient.Evaluate(30000.0F / 65535.0F), ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(gradient.Evaluate(0.9F), ColorRGBA32(0, 255, 0, 255));
}

TEST(GradientNEW, NoKeysGiveWhiteAndOpaque)
{
    GradientNEW gradient;
    gradient.key[0] = ColorRGBA32(10, 20, 30, 40);
    gradient.key[1] = ColorRGBA32(10, 20, 30, 40);
    gradient.m_NumColorKeys = 0;
    // RGB falls back to white although the slots still hold 10, 20, 30; alpha is still read from
    // the keys.
    EXPECT_EQ(gradient.Evaluate(0.5F), ColorRGBA32(255, 255, 255, 40));
    gradient.m_NumAlphaKeys = 0;
    EXPECT_EQ(gradient.Evaluate(0.5F), kOpaqueWhite);
}

TEST(GradientNEW, KeyCountsBeyondEightStayInsideTheKeys)
{
    GradientNEW gradient;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        gradient.key[i] = ColorRGBA32(static_cast<uint8_t>(i * 10), 0, 0, 255);
        gradient.ctime[i] = static_cast<uint16_t>(i * 1000);
        gradient.atime[i] = static_cast<uint16_t>(i * 1000);
    }
    gradient.m_NumColorKeys = 200;
    gradient.m_NumAlphaKeys = 200;
    // The last slot is key 7, with red 7 * 10 = 70 at time 7000. t = 1 lies beyond it, so that key
    // is held.
    EXPECT_EQ(gradient.Evaluate(1.0F), ColorRGBA32(70, 0, 0, 255));
}

TEST(GradientNEW, TransferNamesEveryFieldThenAligns)
{
    GradientNEW gradient;
    TransferRecorder recorder;
    gradient.Transfer(recorder);
    // The list fixes the order as well as the names: each key is followed by the packed word of
    // its colour, colour times precede alpha times, and the alignment comes after both counts.
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back("key" + std::to_string(i));
        expected.push_back("rgba");
    }
    for (int i = 0; i < 8; ++i)
        expected.push_back("ctime" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        expected.push_back("atime" + std::to_string(i));
    expected.push_back("m_NumColorKeys");
    expected.push_back("m_NumAlphaKeys");
    expected.push_back("<align>");
    EXPECT_EQ(recorder.m_Names, expected);
    EXPECT_STREQ(GradientNEW::GetTypeString(), "GradientNEW");
}
