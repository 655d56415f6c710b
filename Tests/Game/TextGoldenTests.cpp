// Bitmap text drawn by the running player on the bench's data, headless on
// the small portrait screen (120 × 160) on the OpenGL ES 2.0 device: two
// centred lines with a vertical gradient and style changes through the
// second texture coordinates (TextGoldenScenes).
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
// The scene is made before the first frame; the text wakes and commits at
// once.
constexpr int kTextShotFrame = 3;

std::string gTextDocuments;
int gTextRenderer = -1;
bool gTextSceneMade = false;

void MakeAndShootText(int frame)
{
    if (frame == 0)
    {
        InstallGameBenchHooks();
        MonoClass* scenes = GetMonoManager().FindClassInAssembly("GameBenchFixtures.dll", "", "TextGoldenScenes");
        gTextSceneMade = scenes != nullptr && CallStaticMethodByName(scenes, "Make", nullptr) != nullptr;
    }
    if (frame != kTextShotFrame)
        return;
    gTextDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gTextRenderer = device->GetRenderer();
    QueueScreenshot("text.png", 0);
}

TEST(TextGoldenTest, TwoCentredLinesWithAGradientAndStyleChangesOnTheOpenGLES20Device)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&MakeAndShootText);
            ErrorLog log;
            RunDataHeadless(GameBenchDataFolder(), kTextShotFrame + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_TRUE(gTextSceneMade);
            EXPECT_EQ(gTextRenderer, kGfxRendererOpenGLES20Mobile);

            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gTextDocuments + "/text.png"));
            EXPECT_EQ(shot.image.GetWidth(), 120);
            EXPECT_EQ(shot.image.GetHeight(), 160);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Game", "BitmapText", shot.image));
        });
}
} // namespace
