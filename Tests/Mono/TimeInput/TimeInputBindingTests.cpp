// The Time, Random and Input bindings called from C# in a running player:
// the values scripts read, the exceptions they get and what the calls change.
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Mono/ScriptChecks.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/RandStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <ctime>
#include <functional>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
const char kScripts[] = "TimeInputScripts.dll";

// Starts the player in a child process of its own on a manual clock (or the
// system clock, for work that waits on other threads), with the platform's
// touch table behind the engine's touch slots, then runs body.
void RunInPlayer(const std::function<void(ManualPlatformClock&)>& body, bool manualClock = true)
{
    // Each test gets a process of its own, so seams, generators and input state that it changes
    // cannot reach the next test.
    RunInFreshProcess(
        [&]
        {
            ManualPlatformClock clock;
            // The clock is set and installed before StartPlayer, so the player starts at 50 s and
            // moves on only when body advances it. With manualClock false the scope's clock is
            // taken out again before the start; body still receives the object, but advancing it
            // then moves nothing.
            clock.SetTime(50.0);
            ScopedPlatformClock scope(clock);
            if (!manualClock)
                SetPlatformClock(nullptr);
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/TimeInput/Data/ScriptTimeInput"));
            InitPlatformInput();
            // These three join the engine to the platform's touch table. Without them the events
            // that Send puts into the table would not show up in what the scripts read. A test may
            // replace one later to act out a failure.
            GetEngineSeams().getActiveTouchCount = &GetActiveTouchCount;
            GetEngineSeams().getTouch = &GetTouch;
            GetEngineSeams().resetPlatformInput = &ResetPlatformInput;
            body(clock);
        });
}

const ScriptChecks gChecks(kScripts);

// A float as the hex digits of its bits, as the scripts write it.
std::string F(float value)
{
    // Comparing bits keeps decimal rounding out of the checks and tells -0 from 0. 1.0F gives
    // "3f800000": eight digits and the terminator fit the 16 bytes, and the zero padding keeps the
    // width fixed.
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", std::bit_cast<unsigned>(value));
    return text;
}

float FromF(const std::string& text)
{
    // The reverse of F. stoul returns unsigned long, which may be wider than a float, so it is
    // narrowed first: bit_cast needs both types to have the same size.
    return std::bit_cast<float>(unsigned(std::stoul(text, nullptr, 16)));
}

TEST(TimeBindingTest, TimeScaleBelowOneHundredIsTakenElseRefusedWithItsMessage)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            const char kRefused[] = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";
            struct Case
            {
                float scale;
                float expected;
                int errors;
            };
            // The rows run in order on one time manager, and a refused value leaves the scale as
            // it was. So 100 expects the 99.9 of the row before it, and 1000 expects the 1 set
            // just before. Zero and a negative scale are taken without an error.
            const Case cases[] = {{0.0F, 0.0F, 0},    {-1.0F, -1.0F, 0}, {99.9F, 99.9F, 0},
                                  {100.0F, 99.9F, 1}, {1.0F, 1.0F, 0},   {1000.0F, 1.0F, 1}};
            for (const Case& c : cases)
            {
                // A log for each case, so that the count covers this one call and not the refusals
                // of earlier rows.
                ErrorLog log;
                float scale = c.scale;
                gChecks.Call("SetTimeScale", {&scale});
                EXPECT_EQ(GetTimeManager().GetTimeScale(), c.expected) << c.scale;
                EXPECT_EQ(log.Count(kRefused), c.errors) << c.scale;
            }
        });
}

TEST(TimeBindingTest, GettersReadTheFixedClockInsideAFixedStepAndTheFrameClockOutside)
{
    RunInPlayer(
        [](ManualPlatformClock& clock)
        {
            TimeManager& time = GetTimeManager();
            const auto expected = [&time]
            {
                // The order has to match the fields of the script's Clock text: time, delta,
                // smooth delta, fixed delta, time since level load, real time. The getters are
                // read anew on each call, so the same lambda serves both clocks. Doubles are
                // narrowed to float here because the script's values are floats.
                return F(float(time.GetCurTime())) + " " + F(time.GetDeltaTime()) + " " + F(time.GetSmoothDeltaTime()) +
                       " " + F(time.GetFixedDeltaTime()) + " " + F(float(time.GetTimeSinceLevelLoad())) + " " +
                       F(float(time.GetRealtime()));
            };
            // Without this flag the test would pass even if no fixed step ever came due and the
            // checks inside the inner loop never ran.
            bool sawFixedStep = false;
            for (int frame = 0; frame < 6; ++frame)
            {
                clock.Advance(0.037);
                time.Update();
                EXPECT_EQ(gChecks.Text("Clock"), expected());
                const double frameTime = time.GetCurTime();
                // While StepFixedTime returns true the manager answers with the fixed clock. The
                // call that returns false puts the frame clock back, which is why the time must
                // equal frameTime again after the loop.
                while (time.StepFixedTime())
                {
                    sawFixedStep = true;
                    // Fixed time trails the frame and steps by the fixed step.
                    EXPECT_LE(time.GetCurTime(), frameTime);
                    EXPECT_EQ(time.GetDeltaTime(), time.GetFixedDeltaTime());
                    EXPECT_EQ(gChecks.Text("Clock"), expected());
                }
                EXPECT_EQ(time.GetCurTime(), frameTime);
                EXPECT_EQ(gChecks.Text("Clock"), expected());
            }
            EXPECT_TRUE(sawFixedStep);
        });
}

TEST(TimeBindingTest, TimeSinceLevelLoadSubtractsInDoubleBeforeRounding)
{
    RunInPlayer(
        [](ManualPlatformClock& clock)
        {
            // Run game time far out, where a float's step is 1/128 s, then
            // start a level there and move a little further.
            TimeManager& time = GetTimeManager();
            // 99 stays just under the refused 100 and gets to 100000 s in few updates. The loop
            // tests the game time itself, so it does not depend on how much one update adds.
            // Between 65536 and 131072 a float's 23 fraction bits leave steps of 2^16 / 2^23 =
            // 1/128 s.
            time.SetTimeScale(99.0F);
            while (time.GetCurTime() < 100000.0)
            {
                clock.Advance(1.0);
                time.Update();
            }
            time.DidLoadLevel();
            // Back to normal speed, so that the next advances stay small. 0.0123 s is about 1.57
            // steps of 1/128 s, which a float cannot hold this far out but a double can.
            time.SetTimeScale(1.0F);
            clock.Advance(0.25);
            time.Update();
            clock.Advance(0.0123);
            time.Update();
            const double now = time.GetCurTime();
            const double sinceLoad = time.GetTimeSinceLevelLoad();
            std::istringstream fields(gChecks.Text("Clock"));
            std::string skip;
            std::string value;
            // Four skips pass time, delta, smooth delta and fixed delta; the fifth field is the
            // time since the level load.
            fields >> skip >> skip >> skip >> skip >> value;
            EXPECT_EQ(value, F(float(sinceLoad)));
            // Rounding each side first would have lost the small part.
            EXPECT_NE(value, F(float(now) + float(sinceLoad - now)));
        });
}

TEST(RandomBindingTest, UnitValueRangesAndIntegerRangesOverAFixedState)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            Rand& generator = GetScriptRand();
            struct Case
            {
                UInt32 nextOutput;
                float value;
                float range0To10;
            };
            // All 23 low bits set: r = 1 exactly; all clear: r = 0. The high
            // bits take no part.
            const Case cases[] = {{0x7FFFFFU, 1.0F, 0.0F}, {0U, 0.0F, 10.0F}, {0xFF800000U, 0.0F, 10.0F}};
            for (const Case& c : cases)
            {
                const std::array<UInt32, 4> state = RandStateWhoseNextOutputIs(c.nextOutput);
                generator.SetState(state);
                EXPECT_EQ(gChecks.Value<float>("Value"), c.value) << std::hex << c.nextOutput;
                EXPECT_EQ(RandDrawsSince(state, generator), 1);
                // The Value call has used up the prepared output. Without setting the state again
                // FloatRange would work from the output after it.
                generator.SetState(state);
                float min = 0.0F;
                float max = 10.0F;
                EXPECT_EQ(gChecks.Value<float>("FloatRange", {&min, &max}), c.range0To10) << std::hex << c.nextOutput;
            }

            struct IntCase
            {
                int min;
                int max;
                std::vector<int> allowed; // empty: any value in [min, max]
                int draws;
            };
            // Equal bounds return the bound without a draw, while {0, 1} draws although only 0 is
            // possible. Reversed bounds count down from min and still leave max out: {5, 2} gives
            // 5, 4 or 3. The last two rows span 2^32 - 1 values, more than an int holds, so there
            // only the excluded max is checked.
            const IntCase intCases[] = {
                {3, 3, {3}, 0},
                {0, 1, {0}, 1},
                {5, 2, {5, 4, 3}, 1},
                {INT_MIN, INT_MAX, {}, 1},
                {INT_MAX, INT_MIN, {}, 1},
            };
            // A fixed seed makes the 50 tries per row the same in every run, so a failure can be
            // repeated.
            generator.SetSeed(77);
            for (const IntCase& c : intCases)
            {
                for (int i = 0; i < 50; ++i)
                {
                    // The state is taken before each call and not put back, so every try continues
                    // the sequence and its draws are counted on their own.
                    const std::array<UInt32, 4> before = generator.GetState();
                    int min = c.min;
                    int max = c.max;
                    const int value = gChecks.Value<int>("IntRange", {&min, &max});
                    if (c.allowed.empty())
                        EXPECT_NE(value, c.max) << c.min << ", " << c.max;
                    else
                        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), value), c.allowed.end())
                            << c.min << ", " << c.max << ": " << value;
                    EXPECT_EQ(RandDrawsSince(before, generator), c.draws) << c.min << ", " << c.max;
                }
            }
        });
}

TEST(RandomBindingTest, OnUnitSphereTakesTwoDrawsAndTheSameSeedGivesTheSameSequence)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            Rand& generator = GetScriptRand();
            generator.SetSeed(12345);
            for (int i = 0; i < 20; ++i)
            {
                const std::array<UInt32, 4> before = generator.GetState();
                std::istringstream fields(gChecks.Text("OnUnitSphere"));
                std::string xs;
                std::string ys;
                std::string zs;
                fields >> xs >> ys >> zs;
                const float x = FromF(xs);
                const float y = FromF(ys);
                const float z = FromF(zs);
                EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0F, 1e-6F);
                // Exactly two draws for each of the 20 points rules out a method that rejects
                // points and tries again, whose count would vary.
                EXPECT_EQ(RandDrawsSince(before, generator), 2);
            }

            // Two starts within one calendar second draw the same numbers.
            std::vector<float> sequences[2];
            for (std::vector<float>& sequence : sequences)
            {
                SeedScriptRand(
                    [](std::time_t* out)
                    {
                        const std::time_t fixed = 1700000000;
                        if (out != nullptr)
                            *out = fixed;
                        return fixed;
                    });
                EXPECT_EQ(generator.GetState(), Rand(1700000000U).GetState());
                for (int i = 0; i < 8; ++i)
                    sequence.push_back(gChecks.Value<float>("Value"));
            }
            EXPECT_EQ(sequences[0], sequences[1]);
        });
}

TEST(RandomBindingTest, AReplacingLevelLoadSeedsTheProcessGeneratorAndLeavesTheScriptsOne)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            Rand& scripts = GetScriptRand();
            scripts.SetSeed(9);
            gChecks.Value<float>("Value");
            const std::array<UInt32, 4> scriptState = scripts.GetState();
            // These draws and the check after them make sure the process generator is not already
            // in the state of seed 1. If it were, the comparison after the load would pass without
            // the load having seeded anything.
            GetGlobalRand().Get();
            GetGlobalRand().Get();
            ASSERT_NE(GetGlobalRand().GetState(), Rand(1).GetState());

            PreloadLevelOperation* operation = LoadLevelAsync("", 0, false, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            operation->Release();

            // The whole state is compared, so a stray draw after seeding would show here, and on
            // the scripts' generator both a new seed and a single draw would.
            EXPECT_EQ(GetGlobalRand().GetState(), Rand(1).GetState());
            EXPECT_EQ(scripts.GetState(), scriptState);
        },
        false);
}

// A finger's platform events for the touch table.
void Send(PlatformTouch& touch, int phase, const PlatformTouchSet& all)
{
    touch.phase = phase;
    // Both locations are made equal, so the event carries no movement of its own.
    touch.previousLocation = touch.location;
    ProcessTouches(PlatformTouchSet{&touch}, all);
}

TEST(InputBindingTest, TouchesComeInTableOrderAndBadIndexesRaise)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            EXPECT_EQ(gChecks.Text("Touches"), "0");
            int index = 0;
            EXPECT_EQ(gChecks.Text("TouchAt", {&index}), "OrvexException(Index out of bounds.)");

            // Three fingers; the first lifts, so two touches remain while the
            // table's slot 0 is empty.
            PlatformTouch fingers[3];
            const PlatformTouchSet all = {&fingers[0], &fingers[1], &fingers[2]};
            for (int i = 0; i < 3; ++i)
            {
                fingers[i].location = Vector2f(10.0F * float(i + 1), 5.0F);
                Send(fingers[i], kTouchBegan, all);
            }
            BeginTouchFrame();
            Send(fingers[0], kTouchEnded, all);
            // By the second of these frame starts the lifted finger no longer counts, and the
            // other two, which sent nothing since they began, read as Stationary.
            BeginTouchFrame();
            BeginTouchFrame();
            ASSERT_EQ(GetActiveTouchCount(), 2U);
            // The script's index 0 is now the finger with id 1: ids stay with the finger while
            // indexes close up over the empty slot. The locations were 20 and 30 across and 5
            // down; y comes back with its sign turned, as -5.
            EXPECT_EQ(gChecks.Text("Touches"),
                      "2 1:Stationary@" + F(20.0F) + "," + F(-5.0F) + " 2:Stationary@" + F(30.0F) + "," + F(-5.0F));
            index = 1;
            EXPECT_EQ(gChecks.Text("TouchAt", {&index}), "ok:2:Stationary");
            // With two touches 2 is the first index past the end. The seam takes an unsigned
            // index, where -1 would turn into 4294967295, so negative indexes have to raise as
            // well.
            for (int bad : {2, -1, INT_MIN, INT_MAX})
            {
                index = bad;
                EXPECT_EQ(gChecks.Text("TouchAt", {&index}), "OrvexException(Index out of bounds.)") << bad;
            }

            // The record arrives whole: every field where the table has it.
            Touch native;
            ASSERT_TRUE(GetTouch(1, native));
            // The loop above left INT_MAX in index. It has to name the same touch as the native
            // read, or the two records would differ.
            index = 1;
            EXPECT_EQ(gChecks.Text("RawTouch", {&index}),
                      std::to_string(native.fingerId) + " " + F(native.position.x) + "," + F(native.position.y) + " " +
                          F(native.deltaPosition.x) + "," + F(native.deltaPosition.y) + " " + F(native.deltaTime) +
                          " " + std::to_string(native.tapCount) + " " + std::to_string(native.phase));

            // A table that counts a touch it cannot find.
            GetEngineSeams().getTouch = [](unsigned, Touch&) { return false; };
            // The count still says two, so index 0 passes the range check and the failure comes
            // from the fetch, which raises with a message of its own.
            index = 0;
            EXPECT_EQ(gChecks.Text("TouchAt", {&index}), "OrvexException(Internal error.)");
        });
}

// Without a touch every read of the touches gives one shared empty array
// (a frame without input makes no garbage); with touches each read gives a
// new array.
TEST(InputBindingTest, NoTouchGivesOneSharedEmptyArrayAndTouchesAFreshOne)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            EXPECT_EQ(gChecks.Text("TouchArrays"), "0 shared");
            PlatformTouch finger;
            finger.location = Vector2f(10.0F, 5.0F);
            Send(finger, kTouchBegan, PlatformTouchSet{&finger});
            BeginTouchFrame();
            EXPECT_EQ(gChecks.Text("TouchArrays"), "1 fresh");
        });
}

TEST(InputBindingTest, KeysMouseButtonsAndNamedButtons)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            InputManager& input = GetInputManager();
            input.SetKeyState(32, true);
            struct KeyCase
            {
                int key;
                const char* outcome;
            };
            // Key codes run from 0 to 569. Code 0 is accepted and reads as not pressed, and 570 is
            // the first one refused.
            const KeyCase keys[] = {
                {0, "ok:False"},
                {32, "ok:True"},
                {569, "ok:False"},
                {570, "OrvexException(Invalid KeyCode enum.)"},
                {-1, "OrvexException(Invalid KeyCode enum.)"},
                {INT_MIN, "OrvexException(Invalid KeyCode enum.)"},
            };
            for (const KeyCase& c : keys)
            {
                int key = c.key;
                EXPECT_EQ(gChecks.Text("KeyDown", {&key}), c.outcome) << c.key;
            }

            // "Look" (mouse movement) and "Jump" (keys) both list space.
            const auto buttons = [](const char* name) { return gChecks.Text("Buttons", {CreateScriptingString(name)}); };
            // The fields are held, pressed this frame and released this frame. A movement axis
            // such as Look reports held but neither edge, even in the frame the key goes down.
            // Names are matched with their case, and an unknown one gives three times False
            // without an exception.
            EXPECT_EQ(buttons("Look"), "True False False");
            EXPECT_EQ(buttons("Jump"), "True True False");
            EXPECT_EQ(buttons("jump"), "False False False");
            // Ending the frame drops the pressed edge, so the release that follows shows alone:
            // Jump reports it, and Look just stops being held.
            input.InputEndFrame();
            input.SetKeyState(32, false);
            EXPECT_EQ(buttons("Look"), "False False False");
            EXPECT_EQ(buttons("Jump"), "False False True");

            // Mouse button 0 is key 323: down, then held, then up.
            int button = 0;
            input.SetKeyState(323, true);
            EXPECT_EQ(gChecks.Text("MouseButtons", {&button}), "True True False");
            input.InputEndFrame();
            EXPECT_EQ(gChecks.Text("MouseButtons", {&button}), "True False False");
            input.SetKeyState(323, false);
            EXPECT_EQ(gChecks.Text("MouseButtons", {&button}), "False False True");
            // Buttons whose key would lie outside the key codes.
            input.SetKeyState(569, true);
            // A button's key is 323 + button. 247 gives 570, the first code outside, and -324
            // gives -1. For INT_MAX the sum does not fit an int, so the range has to be settled
            // without relying on it.
            for (int outside : {247, 300, -324, INT_MAX, INT_MIN})
            {
                button = outside;
                EXPECT_EQ(gChecks.Text("MouseButtons", {&button}), "False False False") << outside;
            }
            // 323 + 246 = 569, the last valid code, so this button does see the key pressed above.
            button = 246;
            EXPECT_EQ(gChecks.Text("MouseButtons", {&button}), "True True False");
        });
}

TEST(InputBindingTest, MousePositionCompositionAndTheEmptyReset)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            InputManager& input = GetInputManager();
            input.SetMousePosition(Vector2f(12.5F, -3.25F));
            EXPECT_EQ(gChecks.Text("MousePosition"), F(12.5F) + " " + F(-3.25F) + " " + F(0.0F));

            input.SetCompositionString("k\xC3\xA4na");
            // The text goes from UTF-8 to a managed string and back. The two-byte character would
            // come out changed if either way treated bytes as characters.
            EXPECT_EQ(gChecks.Text("Composition"), "k\xC3\xA4na");
            float x = 4.5F;
            float y = 7.0F;
            gChecks.Call("SetCompositionCursor", {&x, &y});
            EXPECT_EQ(input.GetCompositionCursorPos(), Vector2f(4.5F, 7.0F));

            // A key and a pointer position are both set before the script calls ResetAxes, so a
            // reset that cleared either would be noticed. The call is expected to leave both
            // alone.
            input.SetKeyState(5, true);
            gChecks.Call("ResetAxes");
            EXPECT_TRUE(input.GetKeyDown(5));
            EXPECT_EQ(input.GetMousePosition(), Vector2f(12.5F, -3.25F));
        });
}

TEST(SmallScriptTypeTest, NativeRecordReferencesCompareByAddressAndRulesKeepTheirText)
{
    RunInPlayer(
        [](ManualPlatformClock&)
        {
            // 0 equals null both ways; one address in two objects is equal;
            // a string compares the receiver with null; the hash is the low
            // 32 bits.
            EXPECT_EQ(gChecks.Text("References"), "True True True True True False False False True False True 1234 1234");
            EXPECT_EQ(gChecks.Text("Rules"), "Friday FirstArgument");
        });
}
} // namespace
