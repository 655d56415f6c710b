// The player on its default data, headless on the OpenGL ES 2.0 device with
// a 160 × 120 screen at scale 1: screenshots queued in-process, as a script
// queues them, of level 0 at frame 3 and of level 1 a few frames after its
// script loaded it, compared with their golden images pixel for pixel.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kLevel0ShotFrame = 3;
// The default data's level switcher loads level 1 in frame 30.
constexpr int kLevel1ShotFrame = 36;
constexpr int kGoldenFrames = 40;

// The loaded level and the renderer of each queued shot.
std::map<std::string, int> gShotLevels;
int gRenderer = -1;
std::string gDocuments;
// The time manager's delta time at every frame hook.
std::vector<float> gDeltaTimes;

void QueueShots(int frame)
{
    gDeltaTimes.push_back(GetTimeManager().GetDeltaTime());
    const char* name = frame == kLevel0ShotFrame ? "level0.png" : frame == kLevel1ShotFrame ? "level1.png" : nullptr;
    if (name == nullptr)
        return;
    gShotLevels[name] = GetLoadedLevel();
    if (GfxDevice* device = GetGfxDevicePtr())
        gRenderer = device->GetRenderer();
    gDocuments = GetDocumentsDirectory();
    QueueScreenshot(name, 0);
}

// The default data's landscape orientation makes the surface 160 × 120.
void InjectScreenAndShots()
{
    InjectSmallPortraitScreen();
    AppController::SetFrameHook(&QueueShots);
}

TEST(PlayerGoldenTest, BothLevelsOfTheDefaultDataMatchTheirGoldenImages)
{
    RunInFreshProcess(
        []
        {
            // Game time from whole display ticks: the pictures do not depend
            // on how fast the machine runs the frames.
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            InjectScreenAndShots();
            ErrorLog log;
            const std::string output = RunDefaultDataHeadless(kGoldenFrames);
            // After the start-up frames every frame lasts one display tick.
            ASSERT_GT(gDeltaTimes.size(), size_t(kLevel1ShotFrame));
            for (size_t frame = 4; frame < gDeltaTimes.size(); ++frame)
                EXPECT_EQ(gDeltaTimes[frame], gDeltaTimes[4]) << frame;
            // The default shader's program compiles and links on the device.
            EXPECT_EQ(output.find("GLSL"), std::string::npos) << output;
            EXPECT_EQ(output.find("Unsupported"), std::string::npos) << output;
            EXPECT_TRUE(log.Entries().empty()) << log.Text();

            EXPECT_EQ(gRenderer, kGfxRendererOpenGLES20Mobile);
            EXPECT_EQ(gShotLevels, (std::map<std::string, int>{{"level0.png", 0}, {"level1.png", 1}}));
            for (const char* level : {"level0", "level1"})
            {
                SCOPED_TRACE(level);
                DecodedPNG shot;
                ASSERT_TRUE(shot.Read(gDocuments + "/" + level + ".png"));
                EXPECT_EQ(shot.image.GetWidth(), 160);
                EXPECT_EQ(shot.image.GetHeight(), 120);
                EXPECT_TRUE(GoldenImage::MatchesGolden("Player", std::string("DefaultData-") + level, shot.image));
            }
        });
}

// The same start with the OpenGL ES 2.0 context refused: the fixed-function
// device draws level 0 through the shader's vertex-lit subshader and the
// vertex-lit loop, against a golden of its own.
TEST(PlayerGoldenTest, LevelZeroOnTheFixedFunctionDeviceMatchesItsGoldenImage)
{
    RunInFreshProcess(
        []
        {
            // Whole display ticks, as above: level 0's crate falls through
            // the picture.
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            SetGles2RefusedForTests(true);
            InjectScreenAndShots();
            ErrorLog log;
            const std::string output = RunDefaultDataHeadless(kLevel0ShotFrame + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();

            EXPECT_EQ(gRenderer, kGfxRendererOpenGLES);
            EXPECT_EQ(gShotLevels, (std::map<std::string, int>{{"level0.png", 0}}));
            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gDocuments + "/level0.png"));
            EXPECT_EQ(shot.image.GetWidth(), 160);
            EXPECT_EQ(shot.image.GetHeight(), 120);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "DefaultData-level0-GLES11", shot.image));
        });
}
} // namespace
