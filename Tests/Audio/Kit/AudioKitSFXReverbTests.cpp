#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"
#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr unsigned int kBlock = 1024;

// An impulse at frame 0 of the first of blocks stereo blocks, through a
// reverb with the parameters set as given (index, value).
std::vector<float> ImpulseResponse(const std::vector<std::pair<int, float>>& parameters, int blocks)
{
    AudioKitSFXReverb reverb(44100);
    for (const auto& [index, value] : parameters)
        reverb.SetParameter(index, value);
    std::vector<float> response;
    std::vector<float> in(kBlock * 2, 0.0f);
    std::vector<float> out(kBlock * 2, 0.0f);
    in[0] = in[1] = 1.0f;
    for (int block = 0; block < blocks; ++block)
    {
        EXPECT_TRUE(reverb.Process(in.data(), out.data(), kBlock, 2));
        response.insert(response.end(), out.begin(), out.end());
        in[0] = in[1] = 0.0f;
    }
    return response;
}

double Energy(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// The ARENA environment's levels and times.
const std::vector<std::pair<int, float>> kArena = {{1, -1000.0f}, {2, -698.0f},  {3, 7.24f},   {4, 0.33f},
                                                   {5, -1166.0f}, {6, 0.02f},    {7, 16.0f},   {8, 0.03f},
                                                   {9, 100.0f},   {10, 100.0f},  {11, 5000.0f}, {12, 0.0f},
                                                   {13, 250.0f}};
} // namespace

// The dry impulse comes back at frame 0, unchanged; the reverb follows it, the
// same from run to run; a dry level of -10000 mB takes the dry path away.
TEST(AudioKitSFXReverb, KeepsTheDryImpulseInStepAndAddsARepeatableTail)
{
    const std::vector<float> response = ImpulseResponse(kArena, 8);
    EXPECT_FLOAT_EQ(response[0], 1.0f);
    EXPECT_FLOAT_EQ(response[1], 1.0f);
    // Nothing before the first reflection (20 ms): only the dry frame.
    EXPECT_LT(Energy(response, 2, 2 * 800), 1e-9);
    EXPECT_GT(Energy(response, 2 * 800, response.size()), 1e-4);
    EXPECT_EQ(ImpulseResponse(kArena, 8), response);

    std::vector<std::pair<int, float>> dryless = kArena;
    dryless.push_back({0, -10000.0f});
    const std::vector<float> wet = ImpulseResponse(dryless, 8);
    EXPECT_NEAR(wet[0], 0.0f, 1e-6f);
    EXPECT_GT(Energy(wet, 2 * 800, wet.size()), 1e-4);

    // No reverb at all: the block passes unchanged.
    const std::vector<float> off = ImpulseResponse({{1, -10000.0f}, {5, -10000.0f}, {7, -10000.0f}}, 2);
    EXPECT_FLOAT_EQ(off[0], 1.0f);
    EXPECT_LT(Energy(off, 2, off.size()), 1e-9);
}

// Levels become gains and every value lands inside the EAX reverb's range.
TEST(AudioKitSFXReverb, ConvertsAndClampsTheParameters)
{
    struct Case
    {
        int index;
        float value;
        float efx;
    };
    const Case cases[] = {
        {0, -2000.0f, 0.1f},   {1, 0.0f, 1.0f},      {1, 500.0f, 1.0f},       {5, 1000.0f, 3.16f},
        {7, 2000.0f, 10.0f},   {3, 0.05f, 0.1f},     {3, 25.0f, 20.0f},       {6, 0.5f, 0.3f},
        {8, 0.2f, 0.1f},       {9, 50.0f, 0.5f},     {10, 150.0f, 1.0f},      {11, 20.0f, 1000.0f},
        {13, 10000.0f, 1000.0f}, {12, -10000.0f, 1e-5f}, {4, std::nanf(""), 0.1f},
    };
    for (const Case& test : cases)
        EXPECT_NEAR(AudioKitSFXReverb::ToEFX(test.index, test.value), test.efx, 1e-5f)
            << test.index << " " << test.value;
    EXPECT_STREQ(AudioKitSFXReverb::GetParameterName(0), "Dry Level");
    EXPECT_STREQ(AudioKitSFXReverb::GetParameterName(13), "LF Reference");
}

// The system makes the reverb by its type, with fourteen parameters.
TEST_F(AudioKitLoopbackTest, MakesTheSFXReverbByItsType)
{
    AudioKitDSP* dsp = nullptr;
    ASSERT_EQ(m_System->createDSPByType(17, &dsp), 0);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->GetType(), 17);
    void* userData = &dsp;
    dsp->getUserData(&userData);
    EXPECT_EQ(userData, nullptr);
    EXPECT_EQ(dsp->setParameter(13, 300.0f), 0);
    float value = 0.0f;
    EXPECT_EQ(dsp->getParameter(13, &value), 0);
    EXPECT_EQ(value, 300.0f);
    EXPECT_NE(dsp->setParameter(14, 0.0f), 0);
    EXPECT_EQ(dsp->release(), 0);
}
