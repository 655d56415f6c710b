// The material effect components in the bench, on objects drawn with the
// bench data's effect material: the effect shader on both devices, the
// flipbook's cells over game times, the ramp, envelope and scroller over
// half-second frames (the envelope at its phase boundaries), the oscillator
// between equal bounds, a scroller of a slot its renderer lacks, random tints
// of both modes and a tint fader with a fade-in of 0.
#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Parser/ParserShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// OpenGL ES 1.1 and 2.0, as the shader parser names the devices.
const int kGLES11 = 7;
const int kGLES20 = 8;

struct Rgba
{
    float r;
    float g;
    float b;
    float a;
};

struct OscillatorState
{
    float value;
    int rising;
    float speed;
    float written;
};

Rgba ColorOf(GameBench& bench, const char* method, const std::string& name)
{
    return bench.Value<Rgba>("EffectChecks", method, {GameBench::String(name)});
}

// The game's three effect property names are properties the effect shader
// declares, and its text parses without a message for both devices.
TEST(MaterialEffectTest, TheEffectShaderParsesForBothDevicesAndDeclaresTheAnimatedProperties)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            Orvex::Material* material =
                ScriptingObjectToObject<Orvex::Material>(bench.Call("EffectChecks", "SharedMaterial"));
            ASSERT_NE(material, nullptr);
            Shader* shader = material->GetShader();
            ASSERT_NE(shader, nullptr);
            EXPECT_TRUE(shader->IsSupported());
            for (int device : {kGLES11, kGLES20})
            {
                ShaderErrors errors;
                std::unique_ptr<Glimmer::ParserShader> parsed;
                std::unique_ptr<Glimmer::IntShader> built(Glimmer::ParseShader(
                    shader->GetScript().data(), shader->GetScript().size(), parsed, errors, device));
                ASSERT_NE(built, nullptr) << device;
                EXPECT_EQ(errors.GetCount(), 0) << device;
                Glimmer::PropertySheet* defaults = built->MakeProperties();
                ASSERT_NE(defaults, nullptr);
                for (const char* method : {"TextureProperty", "ValueProperty", "TintProperty"})
                    EXPECT_TRUE(defaults->HasProperty(FastPropertyName(bench.Text("EffectChecks", method).c_str())))
                        << method;
                defaults->Release();
            }
        });
}

struct FlipbookRow
{
    // Game time of the frame: away from frame changes, so that the float
    // time falls in the same frame.
    double time;
    // A grid of 4 × 2 at 8 frames a second: frame floor(8 t) mod 8.
    const char* grid;
};

TEST(MaterialEffectTest, TheFlipbookShowsEachFramesCellRowsFromTheTopAndAtFrameRateZeroTheFirst)
{
    const FlipbookRow rows[] = {
        {10.7, "offset=(0.25, 0) scale=(0.25, 0.5)"},  // frame 5
        {11.05, "offset=(0, 0.5) scale=(0.25, 0.5)"},  // frame 0
        {11.3, "offset=(0.5, 0.5) scale=(0.25, 0.5)"}, // frame 2
        {11.9, "offset=(0.75, 0) scale=(0.25, 0.5)"},  // frame 7
        {12.45, "offset=(0.75, 0.5) scale=(0.25, 0.5)"}, // frame 99 = 3 + 8 × 12
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            int columns = 4;
            int gridRows = 2;
            float framesPerSecond = 8.0F;
            float still = 0.0F;
            bench.Call("EffectChecks", "MakeFlipbook",
                       {GameBench::String("Grid"), &columns, &gridRows, &framesPerSecond});
            bench.Call("EffectChecks", "MakeFlipbook", {GameBench::String("Still"), &columns, &gridRows, &still});
            for (const FlipbookRow& row : rows)
            {
                SCOPED_TRACE(row.time);
                bench.StepFrameLasting(row.time - GetTimeManager().GetCurTime());
                EXPECT_NEAR(bench.Value<float>("EffectChecks", "GameTime"), row.time, 1e-5);
                int slot = 0;
                EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Grid"), &slot}), row.grid);
                EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Still"), &slot}),
                          "offset=(0, 0.5) scale=(0.25, 0.5)");
            }
            EXPECT_EQ(bench.Text("EffectChecks", "SharedState"), "value=0 offset=(0, 0)");
        });
}

struct DriverRow
{
    // Seconds since the drivers started.
    double elapsed;
    // "<ramp value>/<its material's> <envelope value>/<its material's>".
    const char* values;
    // The scroller's texture.
    const char* scrolled;
};

// Frames of half a second. The ramp falls by 6 a second for good; the
// envelope rises for 1 s, holds for 1 s and falls by 1 a second, and writes
// its previous value again at exactly 1 s and 2 s; the scroller's offsets
// grow past 1 without wrapping.
TEST(MaterialEffectTest, TheRampEnvelopeAndScrollerFollowTheirFramesAndTheEnvelopeRepeatsItselfAtThePhaseBoundaries)
{
    const DriverRow rows[] = {
        {0.5, "-1/-1 0.5/0.5", "offset=(0.125, 0.25) scale=(1, 1)"},
        {1.0, "-4/-4 0.5/0.5", "offset=(0.25, 0.5) scale=(1, 1)"},
        {1.5, "-7/-7 1/1", "offset=(0.375, 0.75) scale=(1, 1)"},
        {2.0, "-10/-10 1/1", "offset=(0.5, 1) scale=(1, 1)"},
        {2.5, "-13/-13 0.5/0.5", "offset=(0.625, 1.25) scale=(1, 1)"},
        {3.0, "-16/-16 0/0", "offset=(0.75, 1.5) scale=(1, 1)"},
        {3.5, "-19/-19 -0.5/-0.5", "offset=(0.875, 1.75) scale=(1, 1)"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("EffectChecks", "MakeValueDrivers");
            for (const DriverRow& row : rows)
            {
                SCOPED_TRACE(row.elapsed);
                bench.StepFrameLasting(0.5);
                EXPECT_EQ(bench.Text("EffectChecks", "DriverValues"), row.values);
                int slot = 0;
                EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Scroller"), &slot}),
                          row.scrolled);
            }
            EXPECT_EQ(bench.Text("EffectChecks", "SharedState"), "value=0 offset=(0, 0)");
        });
}

// Between equal bounds the value is outside them in every frame after the
// first: each such frame turns it back towards them and picks a new speed.
TEST(MaterialEffectTest, TheOscillatorBetweenEqualBoundsTurnsBackAndPicksASpeedInEveryFrameItIsOutside)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            GetScriptRand().SetSeed(144);
            float bound = 1.0F;
            float minSpeed = 1.0F;
            float maxSpeed = 3.0F;
            bench.Call("EffectChecks", "MakeOscillator", {&bound, &bound, &minSpeed, &maxSpeed});
            bench.StepFrames(1);
            OscillatorState before = bench.Value<OscillatorState>("EffectChecks", "Oscillator");
            // The first frame rises from the bound at the speed picked at start.
            EXPECT_EQ(before.rising, 1);
            EXPECT_GT(before.value, bound);
            int picks = 0;
            int turnsUp = 0;
            for (int frame = 0; frame < 60; ++frame)
            {
                SCOPED_TRACE(frame);
                bench.StepFrames(1);
                const OscillatorState now = bench.Value<OscillatorState>("EffectChecks", "Oscillator");
                const float step = float(GameBench::kFrameSeconds) * now.speed;
                ASSERT_NE(before.value, bound);
                EXPECT_EQ(now.rising, before.value < bound ? 1 : 0);
                EXPECT_NE(now.speed, before.speed);
                EXPECT_GE(now.speed, minSpeed);
                EXPECT_LE(now.speed, maxSpeed);
                EXPECT_NEAR(now.value, now.rising ? before.value + step : before.value - step, 1e-5);
                EXPECT_EQ(now.written, now.value);
                picks += now.speed != before.speed ? 1 : 0;
                turnsUp += now.rising;
                before = now;
            }
            EXPECT_EQ(picks, 60);
            EXPECT_GT(turnsUp, 0);
            EXPECT_LT(turnsUp, 60);
        });
}

// A slot the renderer lacks stops every frame at the look-up, with an index
// error logged; no material moves. Slot 1 of two scrolls that slot alone.
TEST(MaterialEffectTest, AScrollerOfASlotTheRendererLacksLogsAnIndexErrorEachFrameAndScrollsNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Log().Expect("IndexOutOfRangeException");
            bench.Call("EffectChecks", "MakeScrollersOfSlotOne");
            bench.StepFrameLasting(0.5);
            bench.StepFrameLasting(0.5);
            bench.StepFrameLasting(0.5);
            EXPECT_EQ(bench.Log().CountFailures("IndexOutOfRangeException"), 3);
            int first = 0;
            int second = 1;
            EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Stuck"), &first}),
                      "offset=(0, 0) scale=(1, 1)");
            EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Second"), &first}),
                      "offset=(0, 0) scale=(1, 1)");
            EXPECT_EQ(bench.Text("EffectChecks", "TextureOf", {GameBench::String("Second"), &second}),
                      "offset=(0, 0.75) scale=(1, 1)");
            EXPECT_EQ(bench.Text("EffectChecks", "SharedState"), "value=0 offset=(0, 0)");
        });
}

TEST(MaterialEffectTest, RandomTintsStayWithinTheirBoundsGreyWithOneSharedFactorAndApartWithout)
{
    const int kTints = 20;
    RunInGameBench(
        [&](GameBench& bench)
        {
            GetScriptRand().SetSeed(144);
            int count = kTints;
            bench.Call("EffectChecks", "MakeTints", {&count});
            bench.StepFrames(1);
            int unevenFactors = 0;
            for (int index = 0; index < kTints; ++index)
            {
                SCOPED_TRACE(index);
                const std::string shared = "Shared" + std::to_string(index);
                const Rgba grey = ColorOf(bench, "TintResult", shared);
                EXPECT_GE(grey.r, 0.4F);
                EXPECT_LE(grey.r, 0.6F);
                EXPECT_EQ(grey.g, grey.r);
                EXPECT_EQ(grey.b, grey.r);
                EXPECT_EQ(grey.a, 1.0F);
                const Rgba shown = ColorOf(bench, "MainColorOf", shared);
                EXPECT_EQ(shown.r, grey.r);
                EXPECT_EQ(shown.a, grey.a);

                const std::string apart = "Apart" + std::to_string(index);
                const Rgba color = ColorOf(bench, "TintResult", apart);
                const float low[] = {0.2F, 0.4F, 0.1F, 0.5F};
                const float high[] = {0.8F, 0.5F, 0.6F, 1.0F};
                const float channels[] = {color.r, color.g, color.b, color.a};
                std::vector<float> factors;
                for (int channel = 0; channel < 4; ++channel)
                {
                    EXPECT_GE(channels[channel], low[channel]) << channel;
                    EXPECT_LE(channels[channel], high[channel]) << channel;
                    factors.push_back((channels[channel] - low[channel]) / (high[channel] - low[channel]));
                }
                unevenFactors += std::abs(factors[0] - factors[1]) > 0.01F ? 1 : 0;
                const Rgba applied = ColorOf(bench, "MainColorOf", apart);
                EXPECT_EQ(applied.g, color.g);
                EXPECT_EQ(applied.b, color.b);
            }
            // Independent draws: the channels sit at different points of
            // their ranges.
            EXPECT_GT(unevenFactors, kTints / 2);
        });
}

struct FadeRow
{
    // Game time runs at this rate of the clock's (a frame of the player
    // lasts at least its vertical sync's 1/60 s).
    float timeScale;
    double frameSeconds;
    // The tint's alpha after the frame (grey 0.5 throughout).
    float alpha;
};

// A fade-in of 0 becomes 0.01 s: alpha 0.4 after 4 ms of game time, 0.8 after
// 8 ms; held at 1 until 0.51 s, then falling over 0.4 s by the time spent
// fading out; once past the fade-out the last tint stays.
TEST(MaterialEffectTest, ATintFaderWithAFadeInOfZeroFadesInOverAHundredthOfASecondAndWritesNothingAfterItsFadeOut)
{
    // 0.12 of a thirtieth of a second: 4 ms.
    const float kSlow = 0.12F;
    const FadeRow rows[] = {
        {kSlow, GameBench::kFrameSeconds, 0.4F}, {kSlow, GameBench::kFrameSeconds, 0.8F},
        {kSlow, GameBench::kFrameSeconds, 1.0F}, {1.0F, 0.25, 1.0F},
        {1.0F, 0.25, 0.375F},                    {1.0F, 0.5, 0.375F},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            float fadeIn = 0.0F;
            float hold = 0.5F;
            float fadeOut = 0.4F;
            bench.Call("EffectChecks", "MakeFader", {&fadeIn, &hold, &fadeOut});
            for (const FadeRow& row : rows)
            {
                SCOPED_TRACE(&row - rows);
                GetTimeManager().SetTimeScale(row.timeScale);
                bench.StepFrameLasting(row.frameSeconds);
                const Rgba tint = bench.Value<Rgba>("EffectChecks", "Tint");
                EXPECT_NEAR(tint.a, row.alpha, 1e-5);
                EXPECT_EQ(tint.r, 0.5F);
                EXPECT_EQ(tint.g, 0.5F);
                EXPECT_EQ(tint.b, 0.5F);
            }
            EXPECT_EQ(bench.Text("EffectChecks", "FaderFields"), "fadeIn=0.01 alpha=0.375");
        });
}
} // namespace
