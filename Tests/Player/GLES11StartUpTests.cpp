// The player started headless through the shell's surface services with the
// OpenGL ES 2.0 context refused: the shell falls back to an OpenGL ES 1.1
// context and its fixed-function device, and the default data runs on it.

#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One sample taken by the frame hook. The starting sizes disagree on purpose: a surface of -1 × -1
// never equals a screen of 0 × 0, so a record left unfilled cannot pass the size checks.
struct FrameRecord
{
    int renderer = -1;
    uint32_t glError = 0;
    int width = 0;
    int height = 0;
    int surfaceWidth = -1;
    int surfaceHeight = -1;
};

std::vector<FrameRecord> gFrames;

// The frame number is ignored because a record's position in gFrames already tells its frame. With
// no device the renderer stays -1, which the test then reports for that frame.
void RecordDeviceFrame(int)
{
    FrameRecord record;
    if (GfxDevice* device = GetGfxDevicePtr())
        record.renderer = device->GetRenderer();
    record.glError = GetGlesApi().GetError();
    record.width = GetScreenManager().GetWidth();
    record.height = GetScreenManager().GetHeight();
    record.surfaceWidth = static_cast<int>(GetMainSurface().width);
    record.surfaceHeight = static_cast<int>(GetMainSurface().height);
    gFrames.push_back(record);
}
} // namespace

TEST(GLES11StartUpTest, DefaultDataRunsHeadlessOnTheFixedFunctionDeviceWithAnEmptyLog)
{
    RunInFreshProcess(
        []
        {
            constexpr int kFrames = 40;
            // The refusal and the hook have to be set before the run, which makes the context and
            // calls the hook.
            SetGles2RefusedForTests(true);
            AppController::SetFrameHook(&RecordDeviceFrame);
            // Listens from before the start-up, so errors logged while the device is made count
            // too.
            ErrorLog log;
            const std::string output = RunDefaultDataHeadless(kFrames);

            EXPECT_NE(output.find("Creating OpenGLES1.x graphics device\n"), std::string::npos) << output;
            EXPECT_EQ(output.find("Creating OpenGLES2.0 graphics device"), std::string::npos) << output;
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            // The loop below would pass on an empty list; this stops the test unless the hook ran
            // exactly once per frame.
            ASSERT_EQ(gFrames.size(), static_cast<size_t>(kFrames));
            for (size_t frame = 0; frame < gFrames.size(); ++frame)
            {
                SCOPED_TRACE("frame " + std::to_string(frame));
                EXPECT_EQ(gFrames[frame].renderer, kGfxRendererOpenGLES);
                EXPECT_EQ(gFrames[frame].glError, 0u);
                // The screen has the surface's size.
                EXPECT_GT(gFrames[frame].width, 0);
                EXPECT_EQ(gFrames[frame].width, gFrames[frame].surfaceWidth);
                EXPECT_EQ(gFrames[frame].height, gFrames[frame].surfaceHeight);
            }
        });
}
