// A composite level piece and an animated sprite drawn by the running player
// on the bench's data, headless on the small portrait phone screen (120 ×
// 160), on the OpenGL ES 2.0 device (PieceGoldenScenes): the piece's three
// tinted placements (one turned, one mirrored) in one mesh, and the sprite at
// two frames of its clip, the second from another shape set.
#include "Classes/AppController.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The scene is made before the first frame and shot a few frames later;
// the sprite is moved to its second frame after the first shot.
constexpr int kFirstPieceShot = 3;
constexpr int kSecondFrameCall = 4;
constexpr int kSecondPieceShot = 7;

std::string gPieceDocuments;
int gPieceRenderer = -1;
bool gPieceSceneMade = false;
bool gPieceSecondFrameShown = false;

bool CallPieceScenes(const char* method)
{
    MonoClass* scenes = GetMonoManager().FindClassInAssembly("GameBenchFixtures.dll", "", "PieceGoldenScenes");
    return scenes != nullptr && CallStaticMethodByName(scenes, method, nullptr) != nullptr;
}

void MakeAndShootPieces(int frame)
{
    if (frame == 0)
    {
        InstallGameBenchHooks();
        gPieceSceneMade = CallPieceScenes("Make");
    }
    else if (frame == kFirstPieceShot)
    {
        gPieceDocuments = GetDocumentsDirectory();
        if (GfxDevice* device = GetGfxDevicePtr())
            gPieceRenderer = device->GetRenderer();
        QueueScreenshot("pieces-1.png", 0);
    }
    else if (frame == kSecondFrameCall)
    {
        gPieceSecondFrameShown = CallPieceScenes("ShowSecondFrame");
    }
    else if (frame == kSecondPieceShot)
    {
        QueueScreenshot("pieces-2.png", 0);
    }
}

void ExpectPieceShot(const char* file, const char* golden)
{
    DecodedPNG shot;
    ASSERT_TRUE(shot.Read(gPieceDocuments + "/" + file));
    EXPECT_EQ(shot.image.GetWidth(), 120);
    EXPECT_EQ(shot.image.GetHeight(), 160);
    EXPECT_TRUE(GoldenImage::MatchesGolden("Game", golden, shot.image));
}

TEST(PieceGoldenTest, ACompositePieceAndAnAnimatedSpriteAtTwoFramesOnTheOpenGLES20Device)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&MakeAndShootPieces);
            ErrorLog log;
            RunDataHeadless(GameBenchDataFolder(), kSecondPieceShot + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_TRUE(gPieceSceneMade);
            EXPECT_TRUE(gPieceSecondFrameShown);
            EXPECT_EQ(gPieceRenderer, kGfxRendererOpenGLES20Mobile);
            ExpectPieceShot("pieces-1.png", "PieceAndSpriteFrame1");
            ExpectPieceShot("pieces-2.png", "PieceAndSpriteFrame2");
        });
}
} // namespace
