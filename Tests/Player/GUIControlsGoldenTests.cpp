// Scripts' GUI controls under the built-in skin in the running player (test
// data folder GUIControls), headless on the OpenGL ES 2.0 device with a
// 640 × 640 screen at scale 1 and on a manual clock: a sheet's
// behaviour is added, fingers press, hold and tap through the shell's touch
// entry, text is typed through the keyboard, and the screenshots taken after
// the repaint are compared with their golden images.

#include "Classes/KeyboardDelegate.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/ToolbarRecord.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 640;
// The sheet's behaviour is added in this frame.
constexpr int kSheetFrame = 2;

// What the frame hook does, by frame.
std::multimap<int, std::function<void()>> gSheetSteps;
bool gSheetAdded = false;
int gSheetRenderer = -1;
std::string gSheetDocuments;
std::vector<std::string> gSheetShots;
PlatformTouch gSheetFinger;

void RunSteps(int frame)
{
    const auto [first, last] = gSheetSteps.equal_range(frame);
    for (auto step = first; step != last; ++step)
        step->second();
}

void At(int frame, std::function<void()> step)
{
    gSheetSteps.emplace(frame, std::move(step));
}

void AddSheet(const char* sheetClass)
{
    At(kSheetFrame,
       [sheetClass]
       {
           MonoClass* klass = GetMonoManager().FindClassInAssembly("GUIControlsScripts.dll", "", sheetClass);
           gSheetAdded = AddScriptBehaviour(sheetClass, klass) != nullptr;
       });
}

// The finger goes down at the point (GUI pixels, y from the top) in the
// frame, and up in the other frame when one is given.
void Touch(int downFrame, float x, float y, int upFrame = -1)
{
    At(downFrame,
       [x, y]
       {
           const PlatformTouchSet touches{&gSheetFinger};
           gSheetFinger.phase = 0;
           gSheetFinger.location = Vector2f(x, y);
           gSheetFinger.previousLocation = gSheetFinger.location;
           ShellTouchesBegan(&touches, &touches);
       });
    if (upFrame < 0)
        return;
    At(upFrame,
       []
       {
           const PlatformTouchSet touches{&gSheetFinger};
           gSheetFinger.phase = 3;
           ShellTouchesEnded(&touches, &touches);
       });
}

void Shoot(int frame, const std::string& name)
{
    At(frame,
       [name]
       {
           gSheetDocuments = GetDocumentsDirectory();
           if (GfxDevice* device = GetGfxDevicePtr())
               gSheetRenderer = device->GetRenderer();
           gSheetShots.push_back(name);
           QueueScreenshot((name + ".png").c_str(), 0);
       });
}

// Runs the data folder to two frames past the last step (a queued shot is
// written at the start of the next frame) and compares every shot with its
// golden, GUIControls-<shot name>.
void RunAndCompareShots()
{
    ManualPlatformClock clock;
    ScopedPlatformClock installed(clock);
    MainScreen screen;
    screen.width = float(kWidth);
    screen.height = float(kHeight);
    screen.scale = 1.0F;
    SetMainScreen(screen);
    AppController::SetFrameHook(&RunSteps);
    ErrorLog log;
    const std::string output = RunDataHeadless(TestDataFolder("GUIControls"), gSheetSteps.rbegin()->first + 2);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    // A sheet that threw would have stopped drawing where it threw.
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_TRUE(gSheetAdded);
    EXPECT_EQ(gSheetRenderer, kGfxRendererOpenGLES20Mobile);
    for (const std::string& name : gSheetShots)
    {
        SCOPED_TRACE(name);
        DecodedPNG shot;
        ASSERT_TRUE(shot.Read(gSheetDocuments + "/" + name + ".png"));
        EXPECT_EQ(shot.image.GetWidth(), kWidth);
        EXPECT_EQ(shot.image.GetHeight(), kHeight);
        EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "GUIControls-" + name, shot.image));
    }
}

TEST(GUIControlsGoldenTest, LabelsBoxesTexturesAndAHeldTooltip)
{
    RunInFreshProcess(
        []
        {
            AddSheet("PassiveSheet");
            // Held on the label with the tooltip.
            Touch(4, 60.0F, 342.0F);
            Shoot(8, "Passive");
            RunAndCompareShots();
        });
}

TEST(GUIControlsGoldenTest, AHeldButtonTogglesBarGridSlidersScrollBarsAndAScrollView)
{
    RunInFreshProcess(
        []
        {
            AddSheet("ControlsSheet");
            // Held on the button "Held".
            Touch(4, 80.0F, 25.0F);
            Shoot(8, "Controls");
            RunAndCompareShots();
        });
}

TEST(GUIControlsGoldenTest, TheGamesPanelAndTwoWindowsOneFocused)
{
    RunInFreshProcess(
        []
        {
            AddSheet("PanelSheet");
            // A tap on the title of the window behind focuses it and brings
            // it to the front.
            Touch(4, 330.0F, 28.0F, 5);
            Shoot(8, "Panel");
            RunAndCompareShots();
        });
}

TEST(GUIControlsGoldenTest, TextFieldsBeforeAndAfterTypingOnTheKeyboard)
{
    RunInFreshProcess(
        []
        {
            // The keyboard behind the scripts' text fields, as the player's
            // scripting start-up installs it.
            SetScriptKeyboardFunctions(&TouchScreenKeyboardNative::ScriptFunctions());
            AddSheet("FieldsSheet");
            Shoot(4, "Fields");
            const auto done = [] { GetKeyboardDelegate()->toolbar->FindSystemItem(0)->Press(); };
            // The text field and the text area: tapped, typed into, done.
            Touch(6, 100.0F, 22.0F, 7);
            At(8, [] { GetSystemKeyboard().Type(" Smith"); });
            At(9, done);
            Touch(10, 100.0F, 76.0F, 11);
            At(12, [] { GetSystemKeyboard().Type("\nand a third"); });
            At(13, done);
            // The password field keeps the keyboard while the shot is taken.
            Touch(14, 100.0F, 128.0F, 15);
            At(16, [] { GetSystemKeyboard().Type("42"); });
            Shoot(19, "FieldsTyped");
            RunAndCompareShots();
        });
}
} // namespace
