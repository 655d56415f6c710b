// A data folder in portrait orientation ("defaultScreenOrientation" 0) in the
// headless player: the picture and the screen take the injected screen's
// portrait size, as a landscape folder takes it turned.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"

#include <gtest/gtest.h>

#include <string>

// A named namespace: the test sources of an area are built together.
namespace PortraitStartUpTesting
{
constexpr int kShotFrame = 3;

std::string gDocuments;
int gScreenWidth = 0;
int gScreenHeight = 0;

void MeasureAndShoot(int frame)
{
    if (frame != kShotFrame)
        return;
    gScreenWidth = GetScreenManager().GetWidth();
    gScreenHeight = GetScreenManager().GetHeight();
    gDocuments = GetDocumentsDirectory();
    QueueScreenshot("portrait.png", 0);
}

TEST(PortraitStartUpTest, APortraitFolderPresentsTheInjectedScreenUpright)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&MeasureAndShoot);
            RunDataHeadless(TestDataFolder("Portrait"), kShotFrame + 2);
            EXPECT_EQ(gScreenWidth, 120);
            EXPECT_EQ(gScreenHeight, 160);
            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gDocuments + "/portrait.png"));
            ASSERT_EQ(shot.image.GetWidth(), 120);
            ASSERT_EQ(shot.image.GetHeight(), 160);
            // The camera fills the whole surface: every corner has its
            // background colour (0.2, 0.25, 0.35, give or take the
            // surface's rounding).
            for (const int corner : {0, 119, 159 * 120, 159 * 120 + 119})
            {
                const UInt8* argb = shot.image.GetImageData() + corner * 4;
                EXPECT_NEAR(argb[1], 51, 4) << corner;
                EXPECT_NEAR(argb[2], 64, 4) << corner;
                EXPECT_NEAR(argb[3], 89, 4) << corner;
            }
        });
}
} // namespace PortraitStartUpTesting
