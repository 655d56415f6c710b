// The level's cameras in the bench: the screen-fit camera at two screen sizes
// (its projection, rectangles and reference pixels, the probe line, disabling
// by message, the lookup without an instance), the two sort-mode components,
// the follow-target registry's election, the camera rig (its bounds on
// both projections, settling at a bound, the speed factor) and fast forward
// (touches, the fast button, disabling, a pause of the bar above it).
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Script class that the helpers and tests below name in Call, Text and Value. General scene work
// such as Make and Clear goes to "BenchScene" instead.
const char kCameraScenes[] = "CameraScenes";
// The fast button's key in the bench data.
constexpr int kFastKey = 'f';

// Builds a camera rig through the script side. Arguments go by position as addresses, and the
// rectangle is split into its four floats, so the order here has to match the script method's
// parameters. The addresses point at this function's own by-value copies, which live until the
// call has returned.
void Rig(GameBench& bench, bool orthographic, bool withBoundObjects, Rectf bounds, float smoothTime, float maxSpeed)
{
    bench.Call(kCameraScenes, "Rig",
               {&orthographic, &withBoundObjects, &bounds.x, &bounds.y, &bounds.width, &bounds.height, &smoothTime,
                &maxSpeed});
}

// The answer comes back as the text "x y", so one string comparison checks both coordinates
// exactly. The viewport point (0.5, 0.5), for example, is expected as "960 640".
std::string ViewportToReference(GameBench& bench, float x, float y)
{
    return bench.Text(kCameraScenes, "ViewportToReference", {&x, &y});
}

// Same "x y" text as ViewportToReference, but from a world point. The first test expects "0 0"
// from it both before a fit camera exists and after its level has gone, so "0 0" alone doesn't
// prove a real mapping.
std::string WorldToReference(GameBench& bench, float x, float y, float z)
{
    return bench.Text(kCameraScenes, "WorldToReference", {&x, &y, &z});
}

// Compares without a tolerance. That holds for the whole-number sizes used here, which a float
// represents exactly; computed fractions would need EXPECT_NEAR, as in the bound edges test.
void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_EQ(rect.x, x);
    EXPECT_EQ(rect.y, y);
    EXPECT_EQ(rect.width, width);
    EXPECT_EQ(rect.height, height);
}

TEST(ScreenFitCameraTest, FitsTheReferenceScreenOverTheWholeScreenAndMapsViewportPointsToReferencePixels)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Has to run before FitCamera, while there is no instance to look up. The point is
            // away from the origin, so the expected "0 0" isn't just the input handed back.
            EXPECT_EQ(WorldToReference(bench, 1.0F, 2.0F, 3.0F), "0 0");
            const int cameraID = bench.Value<int>(kCameraScenes, "FitCamera");
            bench.StepFrames(1);
            // The script side returns an instance ID, which is turned into the native camera here.
            // The ASSERT that follows leaves the lambda on null, because the checks below
            // dereference the pointer.
            Camera* camera = ObjectAsClass<Camera>(Object::IDToPointer(cameraID));
            ASSERT_NE(camera, nullptr);

            struct ScreenCase
            {
                int width;
                int height;
            };
            // A wide and a tall window with the same expectations for aspect and reference pixels.
            // 480 x 320 already has the reference shape of 1920 x 1280, which is 1.5; 320 x 480
            // does not, yet the aspect must stay 1.5 and the picture must still cover the whole
            // window.
            for (const ScreenCase& screen : {ScreenCase{480, 320}, ScreenCase{320, 480}})
            {
                SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
                GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, float(screen.width), float(screen.height)));
                // The new window size has to be set before this call. The checks follow without a
                // frame in between, so the refit must take effect at once.
                bench.Call(kCameraScenes, "Refit");
                EXPECT_TRUE(camera->GetOrthographic());
                EXPECT_EQ(camera->GetAspect(), 1.5F);
                // The normalized rectangle carries the reference size, far beyond the usual 0 to 1
                // range, while the screen rectangle on the next line must still come out as
                // exactly the window.
                ExpectRect(camera->GetNormalizedViewportRect(), 0.0F, 0.0F, 1920.0F, 1280.0F);
                ExpectRect(camera->GetScreenViewportRect(), 0.0F, 0.0F, float(screen.width), float(screen.height));

                // Viewport y grows upwards and reference y grows downwards, so the expected values
                // follow x * 1920 and (1 - y) * 1280. The bottom left corner (0, 0) gives 0 and
                // 1280, the top right corner (1, 1) gives 1920 and 0.
                EXPECT_EQ(ViewportToReference(bench, 0.0F, 0.0F), "0 1280");
                EXPECT_EQ(ViewportToReference(bench, 1.0F, 1.0F), "1920 0");
                EXPECT_EQ(ViewportToReference(bench, 0.0F, 1.0F), "0 0");
                EXPECT_EQ(ViewportToReference(bench, 1.0F, 0.0F), "1920 1280");
                EXPECT_EQ(ViewportToReference(bench, 0.5F, 0.5F), "960 640");
            }

            // The probe line truncates each coordinate; the camera's view
            // centre is the reference centre.
            bench.Log().TakeLines();
            // The log was emptied just before, so the size check below counts only what this
            // message writes.
            bench.Call(kCameraScenes, "SendToFit", {GameBench::String("LogProbe")});
            const std::vector<std::string> lines = bench.Log().TakeLines();
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_NE(lines[0].find("Screen fit probe at x 960, y 640 of the reference screen."), std::string::npos)
                << lines[0];

            // Checked before the message as well, so that the false two lines down can only be
            // read as a change from true.
            EXPECT_TRUE(bench.Value<bool>(kCameraScenes, "FitCameraEnabled"));
            bench.Call(kCameraScenes, "SendToFit", {GameBench::String("DisableCamera")});
            EXPECT_FALSE(bench.Value<bool>(kCameraScenes, "FitCameraEnabled"));

            // The instance stays set when its level goes; the lookup sees it
            // destroyed.
            ASSERT_TRUE(bench.LoadLevel(0));
            bench.StepFrames(1);
            EXPECT_EQ(WorldToReference(bench, 0.0F, 0.0F, 0.0F), "0 0");
        });
}

TEST(CameraSortModeTest, BothComponentsSortTheirCameraAlongTheViewAxis)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call(kCameraScenes, "SortModes");
            std::vector<Camera*> cameras;
            for (const char* name : {"Main Camera", "Scene Camera"})
            {
                const int id = bench.Value<int>(kCameraScenes, "CameraID", {GameBench::String(name)});
                cameras.push_back(ObjectAsClass<Camera>(Object::IDToPointer(id)));
                ASSERT_NE(cameras.back(), nullptr) << name;
                // Read before any frame has run: the components are expected to change the mode
                // from 0 to 2 during the first frame, not while the scene is being built.
                EXPECT_EQ(cameras.back()->GetSortMode(), 0) << name;
            }
            bench.StepFrames(1);
            for (Camera* camera : cameras)
                EXPECT_EQ(camera->GetSortMode(), 2);
        });
}

TEST(FollowTargetRegistryTest, ElectsTheHighestOfferOfAFrameAndKeepsTheTargetUntilReplaced)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Direct offers, in order, then a reset between "frames".
            for (const char* name : {"First", "Second", "Higher", "Zero"})
                bench.Call("BenchScene", "Make", {GameBench::String(name)});
            struct OfferCase
            {
                std::vector<std::pair<const char*, int>> offers;
                bool resetBefore;
                const char* target;
            };
            // The rows share one registry and depend on their order. Higher's 6 in the second row
            // beats the 5 left by the first, and that 6 is still the best when Zero offers 0 in
            // the third. Only the reset in the fourth row lets 0 win. Moving or removing a row
            // changes what the later ones should expect.
            const std::vector<OfferCase> cases = {
                {{{"First", 5}, {"Second", 5}}, false, "First"},  // equal: the earlier stays
                {{{"Higher", 6}, {"Second", 5}}, false, "Higher"},
                {{{"Zero", 0}}, false, "Higher"},                 // lower than the frame's best
                {{{"Zero", 0}}, true, "Zero"},                    // −1 after a reset
                {{}, true, "Zero"},                               // no offers: the target stays
            };
            for (size_t row = 0; row < cases.size(); ++row)
            {
                SCOPED_TRACE(row);
                if (cases[row].resetBefore)
                    bench.Call(kCameraScenes, "ResetRegistry");
                for (const auto& offer : cases[row].offers)
                {
                    // The pair is reached through a const reference, so the value is copied into a
                    // local whose address can go into the argument list.
                    int priority = offer.second;
                    bench.Call(kCameraScenes, "Offer", {GameBench::String(offer.first), &priority});
                }
                EXPECT_EQ(bench.Text(kCameraScenes, "Target"), cases[row].target);
            }

            // Candidates offer their own object every frame in the update.
            bench.Call(kCameraScenes, "ResetRegistry");
            int five = 5;
            int seven = 7;
            bench.Call(kCameraScenes, "Candidate", {GameBench::String("Low"), &five});
            bench.Call(kCameraScenes, "Candidate", {GameBench::String("High"), &seven});
            // The candidates make their offers in their update, so a frame has to run before the
            // target is read. High's 7 then beats Low's 5.
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text(kCameraScenes, "Target"), "High");
        });
}
TEST(CameraRigTest, TheViewEdgesPassThroughTheBoundObjectsAtTheComputedBounds)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (bool orthographic : {true, false})
            {
                SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
                // The bounds rectangle is all zeros in this case, and the flag asks for bound
                // objects instead. The same expectations must hold for both projections.
                Rig(bench, orthographic, true, Rectf(0.0F, 0.0F, 0.0F, 0.0F), 4.0F, 1.0F);
                bench.StepFrames(1);
                std::istringstream edges(bench.Text(kCameraScenes, "BoundEdges"));
                // Both start at a value that neither check accepts, so an empty answer fails
                // instead of passing by chance.
                float left = -1.0F;
                float right = -1.0F;
                edges >> left >> right;
                // Viewport x runs from 0 at the left edge of the view to 1 at the right, so these
                // two checks put the bound objects on the edges themselves. The tolerance allows
                // for float rounding in the projection.
                EXPECT_NEAR(left, 0.0F, 1e-4F);
                EXPECT_NEAR(right, 1.0F, 1e-4F);
                // Clears the rig and runs a frame before the next projection builds its own, so
                // that the two rigs don't overlap.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(CameraRigTest, SettlesAtTheBoundBeyondWhichTheTargetLiesAndHoldsYInAZeroHeightBound)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct SettleCase
            {
                float targetX;
                float targetY;
                const char* settled;
            };
            // The bound spans x from -5 to -5 + 10 = 5, and y from 2 to 2. A target at x 20
            // therefore settles at 5, one at -30 settles at -5, and 1.5 lies inside and is reached
            // exactly. Whatever the target's y, the rig stays at 2, and its z stays at -10
            // although the target's is 0.
            for (SettleCase settle : {SettleCase{20.0F, 7.0F, "5 2 -10"}, SettleCase{-30.0F, -3.0F, "-5 2 -10"},
                                             SettleCase{1.5F, 40.0F, "1.5 2 -10"}})
            {
                SCOPED_TRACE(settle.settled);
                // The short smoothing time and high speed limit let the rig come to rest within
                // the 60 frames below. At 30 frames a second that is two seconds, or twenty
                // smoothing times; slower settings could leave a remainder that shows up in the
                // compared text.
                Rig(bench, true, false, Rectf(-5.0F, 2.0F, 10.0F, 0.0F), 0.1F, 1000.0F);
                float targetZ = 0.0F;
                bench.Call(kCameraScenes, "RigTarget", {&settle.targetX, &settle.targetY, &targetZ});
                bench.StepFrames(60);
                EXPECT_EQ(bench.Text(kCameraScenes, "RigPosition"), settle.settled);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(CameraRigTest, TheSpeedFactorFollowsTheFastButtonAndTheBoostAfterALostBody)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            Rig(bench, true, false, Rectf(-5.0F, 0.0F, 10.0F, 0.0F), 4.0F, 1.0F);
            InputManager& input = GetInputManager();
            struct SpeedRow
            {
                const char* what;
                int key;  // 1 press, 0 release, -1 untouched
                bool loseBody;
                int frames;
                float speedFactor;
            };
            // The boost starts at the lost body's frame and lasts one second
            // (30 frames): 3 frames into it, 26 more keep it, 2 more end it.
            const SpeedRow rows[] = {
                {"normal", -1, false, 1, 1.0F},
                {"fast pressed", 1, false, 1, 3.0F},
                {"released", 0, false, 1, 1.0F},
                {"a body lost", -1, true, 1, 2.0F},
                {"fast pressed during the boost", 1, false, 1, 3.0F},
                {"released during the boost", 0, false, 1, 3.0F},
                {"the boost running", -1, false, 26, 3.0F},
                {"the boost ending", -1, false, 2, 1.0F},
            };
            for (const SpeedRow& row : rows)
            {
                SCOPED_TRACE(row.what);
                // A key of -1 leaves the button as an earlier row set it, since the key state
                // persists between frames.
                if (row.key >= 0)
                    input.SetKeyState(kFastKey, row.key == 1);
                // Called before the frames are stepped, so the row's single frame is already the
                // first one of the boost.
                if (row.loseBody)
                    bench.Call(kCameraScenes, "LoseBody");
                bench.StepFrames(row.frames);
                EXPECT_EQ(bench.Value<float>(kCameraScenes, "SpeedFactor"), row.speedFactor);
            }
        });
}

TEST(FastForwardTest, SpeedsTimeWhileTouchedOrTheFastButtonIsHeldAndStopsWhenDisabled)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            float fastScale = 4.0F;
            bool underBar = false;
            bench.Call(kCameraScenes, "FastForwardControl", {&fastScale, &underBar});
            InputManager& input = GetInputManager();
            struct ScaleRow
            {
                bool touch;
                bool key;
                float timeScale;
            };
            // Remembers whether the finger is down, so that Press and Lift are sent only when a
            // row changes the touch. Two touching rows in a row keep the same finger down.
            bool touched = false;
            // The order passes the hold from one input to the other: touch alone, both, then the
            // key alone. Lifting the finger while the key is held must not drop the scale, and two
            // inputs together must give 4, not more. The last row leaves the finger down for the
            // disabling check after the loop.
            for (const ScaleRow& row : {ScaleRow{false, false, 1.0F}, ScaleRow{true, false, 4.0F},
                                        ScaleRow{true, true, 4.0F}, ScaleRow{false, true, 4.0F},
                                        ScaleRow{false, false, 1.0F}, ScaleRow{true, false, 4.0F}})
            {
                SCOPED_TRACE(std::string(row.touch ? "touch" : "no touch") + (row.key ? " key" : " no key"));
                if (row.touch && !touched)
                    bench.Fingers().Press(1, Vector2f(100.0F, 100.0F));
                if (!row.touch && touched)
                    bench.Fingers().Lift(1);
                touched = row.touch;
                input.SetKeyState(kFastKey, row.key);
                bench.StepFrames(2);
                EXPECT_EQ(GetTimeManager().GetTimeScale(), row.timeScale);
            }
            // Disabled with the finger still down.
            bool enabled = false;
            bench.Call(kCameraScenes, "EnableFastForward", {&enabled});
            // Checked before a frame runs, so disabling itself has to restore normal time. The
            // second check, one frame later, shows that the finger still held down doesn't speed
            // time up again.
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 1.0F);
            bench.StepFrames(1);
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 1.0F);
        });
}

TEST(FastForwardTest, APauseThatHidesTheBarAboveItHoldsTimeStopped)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            float fastScale = 4.0F;
            bool underBar = true;
            bench.Call(kCameraScenes, "FastForwardControl", {&fastScale, &underBar});
            // The finger is never lifted in this test, so every later change of the scale comes
            // from the pause.
            bench.Fingers().Press(1, Vector2f(100.0F, 100.0F));
            bench.StepFrames(2);
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 4.0F);

            bool paused = true;
            bench.Call(kCameraScenes, "SetPaused", {&paused});
            // Several frames run while the touch is still held, so a fast forward that kept
            // writing its scale would show here as 4 instead of 0.
            bench.StepFrames(3);
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 0.0F);

            paused = false;
            bench.Call(kCameraScenes, "SetPaused", {&paused});
            // Ending the pause gives normal time at once. The held finger brings back 4 only with
            // the next frame, so stepping a frame before this check would hide the difference.
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 1.0F);
            bench.StepFrames(1);
            EXPECT_EQ(GetTimeManager().GetTimeScale(), 4.0F);
        });
}
}  // namespace
