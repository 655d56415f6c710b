// The generated art drawn by the running player, headless on the small
// portrait screen (120 × 160) on the OpenGL ES 2.0 device: the font's texts,
// a nine-slice panel, a round button, the star row and arrows, each built by
// the game's components from gameart.assets (GameArtGoldenScenes).
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The scene is made before the first frame; everything wakes at once.
constexpr int kArtShotFrame = 3;

std::string gArtDocuments;
int gArtRenderer = -1;
bool gArtSceneMade = false;

void MakeAndShootArt(int frame)
{
    if (frame == 0)
    {
        InstallGameBenchHooks();
        MonoClass* scenes = GetMonoManager().FindClassInAssembly("GameBenchFixtures.dll", "", "GameArtGoldenScenes");
        gArtSceneMade = scenes != nullptr && CallStaticMethodByName(scenes, "Make", nullptr) != nullptr;
    }
    if (frame != kArtShotFrame)
        return;
    gArtDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gArtRenderer = device->GetRenderer();
    QueueScreenshot("art.png", 0);
}

TEST(GameArtGoldenTest, TextsPanelsAndSpritesOfTheGeneratedArtOnTheOpenGLES20Device)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&MakeAndShootArt);
            ErrorLog log;
            RunDataHeadless(TestsBuildFolder() + "/Game/Data/GameArt", kArtShotFrame + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_TRUE(gArtSceneMade);
            EXPECT_EQ(gArtRenderer, kGfxRendererOpenGLES20Mobile);

            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gArtDocuments + "/art.png"));
            EXPECT_EQ(shot.image.GetWidth(), 120);
            EXPECT_EQ(shot.image.GetHeight(), 160);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Game", "GameArt", shot.image));
        });
}
} // namespace
