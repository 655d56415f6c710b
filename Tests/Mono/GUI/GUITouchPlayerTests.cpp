// The GUI input path end to end in the player application (its own start-up
// and surface services, headless): a tap through the shell's touch entry and
// the touch layer's mouse emulation reaches a script's OnGUI as a mouse down
// and a mouse up at the tapped point, and every rendered frame repaints once.

#include "Classes/AppController.h"
#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Mono/GUI/GUITestSupport.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kFrames = 8;
constexpr int kFirstFrame = 2;
PlatformTouch gFinger;
// The journal of each frame, taken at the start of the next.
std::vector<std::string> gJournals;
bool gTextFieldInputAfterRepaint = true;
bool gGUIStateMadeByStartUp = false;

void DriveFrame(int frame)
{
    if (frame < kFirstFrame)
        return;
    if (frame == kFirstFrame)
    {
        gGUIStateMadeByStartUp = GetGUIManagerPtr() != nullptr && GetGUIClipPtr() != nullptr;
        PrepareGUIEntries();
        Configure("Tapped", "where");
        AddGUIScript("Tapped");
        GetInputManager().SetTextFieldInput(true);
    }
    else
    {
        gJournals.push_back(TakeGUIJournal());
        gTextFieldInputAfterRepaint = GetInputManager().GetTextFieldInput();
    }
    const PlatformTouchSet touches{&gFinger};
    if (frame == kFirstFrame + 1)
    {
        gFinger.phase = 0;
        gFinger.location = Vector2f(30.0F, 25.0F);
        gFinger.previousLocation = gFinger.location;
        ShellTouchesBegan(&touches, &touches);
    }
    else if (frame == kFirstFrame + 2)
    {
        gFinger.phase = 3;
        ShellTouchesEnded(&touches, &touches);
    }
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(GUITouchPlayerTest, ATapReachesOnGUIAsMouseDownAndUpAtItsPointAndEveryFrameRepaintsOnce)
{
    RunInFreshProcess(
        []
        {
            // Scale 1: the finger's points are the GUI's pixels.
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&DriveFrame);
            RunDataHeadless(GUITestDataFolder(), kFrames);
            ASSERT_EQ(gJournals.size(), size_t(kFrames - kFirstFrame - 1));
            std::string all;
            for (const std::string& journal : gJournals)
            {
                EXPECT_EQ(Count(journal, "Tapped:7@"), 1) << journal;
                all += journal + " ";
            }
            // y counts from the top, as the finger's location does.
            EXPECT_EQ(Count(all, "Tapped:0@30,25"), 1) << all;
            EXPECT_EQ(Count(all, "Tapped:1@30,25"), 1) << all;
            EXPECT_LT(all.find("Tapped:0@"), all.find("Tapped:1@")) << all;
            EXPECT_FALSE(gTextFieldInputAfterRepaint);
            // Made by the player's start-up, deleted by its clean-up.
            EXPECT_TRUE(gGUIStateMadeByStartUp);
            EXPECT_EQ(GetGUIManagerPtr(), nullptr);
            EXPECT_EQ(GetGUIClipPtr(), nullptr);
        });
}
} // namespace
