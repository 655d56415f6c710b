/*
 * Runs the player on the game's data in a fresh process and compares the picture that a frame hook
 * queued with a golden image. The hook's call to QueueGameDataShot leaves its count, the renderer
 * and the documents folder in file-level variables. The checks read these after the run has
 * returned, inside the same process.
 */
#include "Tests/Game/Support/GameDataShot.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char kShotFile[] = "shot.png";

int gShots = 0;
// Stays -1 when no device existed as the shot was queued, which then fails the renderer check.
int gRenderer = -1;
std::string gDocuments;
} // namespace

void QueueGameDataShot()
{
    ++gShots;
    if (GfxDevice* device = GetGfxDevicePtr())
        gRenderer = device->GetRenderer();
    gDocuments = GetDocumentsDirectory();
    QueueScreenshot(kShotFile, 0);
}

void RunGameDataHeadless(AppController::FrameHook hook, int frames)
{
    // Declared before the scope that installs it, so the clock is destroyed after that scope has
    // ended.
    ManualPlatformClock clock;
    ScopedPlatformClock installed(clock);
    SeedScriptRand(&FixedCalendarClock);
    // The game's data is landscape: portrait bounds of 160 × 240 make the
    // surface 240 × 160.
    MainScreen screen;
    screen.width = 160.0F;
    screen.height = 240.0F;
    screen.scale = 1.0F;
    SetMainScreen(screen);
    AppController::SetFrameHook(hook);
    ErrorLog log;
    RunDataHeadless(GameDataFolder(), frames);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

void ShootGameData(AppController::FrameHook hook, int frames, const char* golden, const std::function<void()>& checks)
{
    RunInFreshProcess(
        [&]
        {
            RunGameDataHeadless(hook, frames);
            checks();
            // Stops here on any other count: with no shot queued, gDocuments was never filled and
            // there is no picture to look for.
            ASSERT_EQ(gShots, 1) << "screenshots queued";
            EXPECT_EQ(gRenderer, kGfxRendererOpenGLES20Mobile);

            DecodedPNG picture;
            ASSERT_TRUE(picture.Read(gDocuments + "/" + kShotFile));
            EXPECT_EQ(picture.image.GetWidth(), 240);
            EXPECT_EQ(picture.image.GetHeight(), 160);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Game", golden, picture.image));
        });
}
