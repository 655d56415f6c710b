// The scene utility components in the bench: objects shown, hidden and
// destroyed at start, the aspect lock, the GUI texture laid out by screen
// width, the two-point line, the ambient vertex tint and the ambient fade in
// and outside a level scene.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace
{
// Puts small scene components into the bench, steps frames and compares the scene with expected
// text. The helpers set and read the ambient light, which the tint and fade tests use as their
// input or result, and count matching log lines. Components that act once are checked after a
// single frame, those that follow something are checked again after each change, and the fades are
// checked at frame counts around their expected end.
const char kUtilityScenes[] = "SceneUtilityScenes";

std::string Ambient(GameBench& bench) { return bench.Text(kUtilityScenes, "Ambient"); }

void SetAmbient(GameBench& bench, float r, float g, float b, float a)
{
    bench.Call(kUtilityScenes, "SetAmbient", {&r, &g, &b, &a});
}

// Counts matching lines, not occurrences: a line that contains the part twice adds 1.
int LinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

TEST(SceneUtilityTest, ShowHideDestroyAndTheAspectLockActAtStart)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call(kUtilityScenes, "StartUtilities");
            bench.StepFrames(1);
            // Hiding without recursion leaves the child's own flag; a flat
            // show leaves the child's off.
            EXPECT_EQ(bench.Text(kUtilityScenes, "Utilities"),
                      "Listed A gone, Listed B gone, Hide Self off, Hide Self Child on, Hide Deep off, "
                      "Hide Deep Child off, Other off, Other Child on, Flat on, Flat Child off, Deep on, "
                      "Deep Child on, Activated on, Activated Child on, web False");
            // The camera is fetched by id so that its aspect can be read from the engine object
            // itself.
            const int cameraID = bench.Value<int>("CameraScenes", "CameraID", {GameBench::String("Locked Camera")});
            Camera* camera = ObjectAsClass<Camera>(Object::IDToPointer(cameraID));
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->GetAspect(), 2.0F);
        });
}

TEST(SceneUtilityTest, TheScreenWidthLayoutAndTheTwoPointLineFollowEveryFrame)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // (W − margin × W² − inset width) / W on a 480-pixel screen.
            GetScreenManager().SetCurrentSize(480, 320);
            const float screenWidth = 480.0F;
            // With a margin of 0.001 and an inset of 48, the margin is 0.48 and takes 0.48 × 480 =
            // 230.4 pixels; (480 - 230.4 - 48) / 480 gives x = 0.42. The other two cases give 0.8
            // and 1.
            struct LayoutCase
            {
                float marginFraction;
                float insetWidth;
            };
            for (LayoutCase layout : {LayoutCase{0.0F, 96.0F}, LayoutCase{0.0F, 0.0F}, LayoutCase{0.001F, 48.0F}})
            {
                SCOPED_TRACE(layout.insetWidth);
                const int id = bench.Value<int>(kUtilityScenes, "LayoutTexture", {&layout.marginFraction});
                GUITexture* texture = ObjectAsClass<GUITexture>(Object::IDToPointer(id));
                ASSERT_NE(texture, nullptr);
                // The inset is set before the object is woken, so the first layout already uses
                // its width.
                texture->SetPixelInset(Rectf(0.0F, 0.0F, layout.insetWidth, 32.0F));
                bench.Call(kUtilityScenes, "Wake", {GameBench::String("Laid Out")});
                bench.StepFrames(1);
                const float margin = layout.marginFraction * screenWidth;
                const float x = (screenWidth - margin * screenWidth - layout.insetWidth) / screenWidth;
                char expected[64];
                // Only x is computed from the width; y and z must keep their 0.4 and 2.
                std::snprintf(expected, sizeof expected, "%.4g 0.4 2", double(x));
                EXPECT_EQ(bench.Text(kUtilityScenes, "Position", {GameBench::String("Laid Out")}), expected);
                // Clears the scene so that the next case's "Laid Out" is the only object of that
                // name.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            bench.Call(kUtilityScenes, "Line");
            struct LineStep
            {
                float fromX;
                float toY;
                const char* points;
            };
            // One end moves along x and the other along y, so swapped ends or axes would show. The
            // second step proves that the line follows later moves and isn't set just once.
            for (LineStep step : {LineStep{1.0F, 2.0F, "1 0 0 | 0 2 0"}, LineStep{-3.0F, 5.0F, "-3 0 0 | 0 5 0"}})
            {
                float zero = 0.0F;
                bench.Call(kUtilityScenes, "MoveTo", {GameBench::String("Line From"), &step.fromX, &zero, &zero});
                bench.Call(kUtilityScenes, "MoveTo", {GameBench::String("Line To"), &zero, &step.toY, &zero});
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text(kUtilityScenes, "LinePoints"), step.points);
            }
        });
}

// The tint is recomputed when the ambient light changes and otherwise leaves the mesh colours
// alone; each recomputation logs one line, which the rows count.
TEST(SceneUtilityTest, TheVertexTintFollowsChangesOfTheAmbientLightOnly)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bool withFilter = false;
            bench.Call(kUtilityScenes, "TintedMesh", {&withFilter});
            bench.StepFrames(1);
            // Without a mesh filter there is nothing to tint, and the component reports that once.
            // Taking the lines also clears the log for the rows below.
            EXPECT_EQ(LinesWith(bench.Log().TakeLines(), "has no mesh filter to tint"), 1);

            withFilter = true;
            // White has to be set before the mesh is made, as the first row expects the untinted
            // colours.
            SetAmbient(bench, 1.0F, 1.0F, 1.0F, 1.0F);
            bench.Call(kUtilityScenes, "TintedMesh", {&withFilter});
            struct TintRow
            {
                const char* what;
                float grey;  // the ambient light's channels; below 0: unchanged
                bool paintBlue;
                int logLines;
                const char* colors;
            };
            // The rows build on each other. Colour channels are multiplied by the grey and alpha
            // moves towards 255 as it darkens: at 0.4, 153 becomes 61 and alpha 51 becomes 255 -
            // 204 × 0.4 = 173. The blue painted in the second row survives while the light stays,
            // and is gone in the third because the tint starts from the mesh's original colours.
            const TintRow rows[] = {
                {"white at start", -1.0F, false, 1, "255 0 0 255 | 0 255 0 255 | 153 153 153 51"},
                {"the light stays", -1.0F, true, 0, "0 0 255 255 | 0 0 255 255 | 0 0 255 255"},
                {"grey 0.4", 0.4F, false, 1, "102 0 0 255 | 0 102 0 255 | 61 61 61 173"},
                {"grey 0", 0.0F, false, 1, "0 0 0 255 | 0 0 0 255 | 0 0 0 255"},
            };
            for (const TintRow& row : rows)
            {
                SCOPED_TRACE(row.what);
                // A negative grey leaves the light as the previous row set it.
                if (row.grey >= 0.0F)
                    SetAmbient(bench, row.grey, row.grey, row.grey, 1.0F);
                if (row.paintBlue)
                    bench.Call(kUtilityScenes, "PaintMeshBlue");
                bench.StepFrames(2);
                EXPECT_EQ(LinesWith(bench.Log().TakeLines(), "Ambient vertex tint at grey"), row.logLines);
                EXPECT_EQ(bench.Text(kUtilityScenes, "MeshColors"), row.colors);
            }
        });
}

// The fade at speed 2 runs its 15 frames of 1/30 s from the frame it is
// enabled in; the fade back on the launcher likewise.
TEST(SceneUtilityTest, TheAmbientFadeCompletesInHalfASecondAndFadesBackOnTheLauncherInALevelScene)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            // The fade acts only in a level scene, so the test can't go on without this level.
            ASSERT_TRUE(bench.LoadLevel(1));  // "Level01"
            bench.StepFrames(1);
            SetAmbient(bench, 1.0F, 1.0F, 1.0F, 1.0F);
            float speed = 2.0F;
            bench.Call(kUtilityScenes, "Fade", {&speed});
            // 13 frames at speed 2 cover 13 × 2 / 30 = 0.87 of the fade, so the light can't be
            // black yet; two more frames complete it.
            bench.StepFrames(13);
            EXPECT_NE(Ambient(bench), "0 0 0 1");
            bench.StepFrames(2);
            EXPECT_EQ(Ambient(bench), "0 0 0 1");

            // Destroying the fade starts the way back to the light found at its start. The
            // component is gone by then, which is why the launcher has to run it.
            bench.Call(kUtilityScenes, "DestroyFade");
            bench.StepFrames(16);
            EXPECT_EQ(Ambient(bench), "1 1 1 1");
        });
}

TEST(SceneUtilityTest, TheAmbientFadeDoesNothingOutsideALevelScene)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            SetAmbient(bench, 1.0F, 1.0F, 1.0F, 1.0F);
            float speed = 2.0F;
            bench.Call(kUtilityScenes, "Fade", {&speed});
            // 20 frames are more than the 15 a fade at this speed takes, so one that had started
            // would be finished.
            bench.StepFrames(20);
            EXPECT_EQ(Ambient(bench), "1 1 1 1");
            // A different grey makes a wrong fade back visible: disabling the component must not
            // return the light to the white it was enabled under.
            SetAmbient(bench, 0.5F, 0.5F, 0.5F, 1.0F);
            bool enabled = false;
            bench.Call(kUtilityScenes, "EnableFade", {&enabled});
            bench.StepFrames(20);
            EXPECT_EQ(Ambient(bench), "0.5 0.5 0.5 1");
        });
}
}  // namespace
