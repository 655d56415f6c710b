// The game's sprites drawn by the running player on the bench's data,
// headless on a small phone screen (the bench data is portrait: 120 × 160): nine-slice panels at two sizes and atlas
// sprites tinted and mirrored (SpriteGoldenScenes), with the sprite material
// of the bench data (the built-in "Particles/Alpha Blended" shader), shot on
// the OpenGL ES 2.0 device and on the fixed-function OpenGL ES 1.1 device.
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

#include <gtest/gtest.h>

#include <string>

namespace
{
// The scene is made before the first frame; the sprites wake at once and
// start in that frame.
constexpr int kSpriteShotFrame = 3;

std::string gSpriteDocuments;
int gSpriteRenderer = -1;
bool gSpriteSceneMade = false;

void MakeAndShootSprites(int frame)
{
    if (frame == 0)
    {
        InstallGameBenchHooks();
        MonoClass* scenes = GetMonoManager().FindClassInAssembly("GameBenchFixtures.dll", "", "SpriteGoldenScenes");
        gSpriteSceneMade = scenes != nullptr && CallStaticMethodByName(scenes, "Make", nullptr) != nullptr;
    }
    if (frame != kSpriteShotFrame)
        return;
    gSpriteDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gSpriteRenderer = device->GetRenderer();
    QueueScreenshot("sprites.png", 0);
}

void ShootSprites(int renderer, const char* golden)
{
    InjectSmallPortraitScreen();
    AppController::SetFrameHook(&MakeAndShootSprites);
    ErrorLog log;
    RunDataHeadless(GameBenchDataFolder(), kSpriteShotFrame + 2);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_TRUE(gSpriteSceneMade);
    EXPECT_EQ(gSpriteRenderer, renderer);

    DecodedPNG shot;
    ASSERT_TRUE(shot.Read(gSpriteDocuments + "/sprites.png"));
    EXPECT_EQ(shot.image.GetWidth(), 120);
    EXPECT_EQ(shot.image.GetHeight(), 160);
    EXPECT_TRUE(GoldenImage::MatchesGolden("Game", golden, shot.image));
}

TEST(SpriteGoldenTest, PanelsAndTintedMirroredSpritesOnTheOpenGLES20Device)
{
    RunInFreshProcess([] { ShootSprites(kGfxRendererOpenGLES20Mobile, "Sprites"); });
}

TEST(SpriteGoldenTest, TheSameSpritesOnTheFixedFunctionDevice)
{
    RunInFreshProcess(
        []
        {
            SetGles2RefusedForTests(true);
            ShootSprites(kGfxRendererOpenGLES, "Sprites-GLES11");
        });
}
} // namespace
