// The title's Leaderboard button in the running player on the game's own
// data, as GameDataShot.h takes the pictures: a finger's tap on it opens the
// stand-in game service's leaderboard view over the title, which takes the
// touches while it is up (a tap where the Play button lies behind it starts
// nothing); the view is compared with its golden image; a tap on Done
// finishes it, whose delegate dismisses it and lets the view go.
#include "Classes/GameCenterOverlay.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Tests/Game/Support/GameCenterSteps.h"
#include "Tests/Game/Support/GameDataShot.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Game/Support/TouchFingers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The title's buttons rest between pulses and the sign-in banner is gone.
constexpr int kPressFrame = 150;
// Frames after the view came up: the tap where Play lies, the shot, the tap
// on Done.
constexpr int kPlayTapFrame = 1;
constexpr int kViewShotFrame = 10;
constexpr int kDoneTapFrame = 12;
// Frames the run goes on after Done, time enough for a level load that a
// tap reaching the game would have started.
constexpr int kAfterFrames = 30;
// Where the run notes the level loaded, before its end.
constexpr int kLevelCheckFrame = kDoneTapFrame + kAfterFrames - 5;

const char kBoard[] = "orvex.wells.total";

std::unique_ptr<TouchFingers> gViewFingers;
int gViewFrame = -1;
std::weak_ptr<GameCenterViewController> gView;
Vector2f gPlayPoint;
bool gDismissed = false;
bool gViewLetGo = false;
int gLevelAtEnd = -1;
bool gLoadingAtEnd = true;
std::string gViewFailure;

// Ten players above the local one, whose entry is the eleventh: the view has
// room for nine rows and keeps the last one for it.
void ScriptTheBoard()
{
    GameCenterLeaderboardData board;
    board.title = "Total Score";
    const char* const aliases[] = {"Ann", "Bo", "Cyd", "Dee", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jo"};
    std::vector<GameCenterPlayer> players;
    int64_t value = 9800;
    for (int rank = 1; rank <= 10; ++rank, value -= 650)
    {
        board.scores.push_back(BoardScore(kBoard, value, rank));
        players.push_back(GameCenterPlayer{board.scores.back().playerID, aliases[rank - 1], false});
    }
    GameCenterScore own = BoardScore(kBoard, 2400, 11);
    own.playerID = "G:1";
    board.scores.push_back(own);
    board.hasLocalPlayerScore = true;
    board.localPlayerScore = own;
    board.maxRange = 11;
    GameCenterService::Get().SetLeaderboard(kBoard, board);
    GameCenterService::Get().SetPlayers(players);
}

// A finger event between frames, settled again for this frame's loop as the
// shell's input step would have (the hook runs after it).
template <class Event> void SendFingerEvent(const Event& event)
{
    event();
    BeginTouchFrame();
}

Vector2f DoneScreenPoint()
{
    const Rectf bounds = GetMainView()->GetBounds();
    const Rectf done = LayoutGameCenterView(bounds.width, bounds.height).doneButton;
    // Points from the top left at content scale 1; screen points from the
    // bottom left.
    return Vector2f(done.x + done.width * 0.5F, bounds.height - (done.y + done.height * 0.5F));
}

void TapTheLeaderboardThenDone(int frame)
{
    if (frame == 1)
    {
        gViewFingers = std::make_unique<TouchFingers>(GetPlatformClock());
        ScriptTheBoard();
        return;
    }
    if (frame == kPressFrame)
    {
        Vector2f point;
        if (!ScreenPointOfObject("Leaderboard Button", point) || !ScreenPointOfObject("Play Button", gPlayPoint))
            gViewFailure = "the title's buttons are not there";
        SendFingerEvent([&] { gViewFingers->Press(0, point); });
        return;
    }
    if (frame == kPressFrame + 1)
    {
        SendFingerEvent([] { gViewFingers->Lift(0); });
        return;
    }
    if (gViewFrame < 0)
    {
        if (std::shared_ptr<GameCenterViewController> view = GameCenterOverlay::GetPresentedView())
        {
            gViewFrame = frame;
            gView = view;
        }
        return;
    }
    switch (frame - gViewFrame)
    {
    case kPlayTapFrame:
        SendFingerEvent([] { gViewFingers->Press(1, gPlayPoint); });
        break;
    case kPlayTapFrame + 1:
        SendFingerEvent([] { gViewFingers->Lift(1); });
        break;
    case kViewShotFrame:
        QueueGameDataShot();
        break;
    case kDoneTapFrame:
        SendFingerEvent([] { gViewFingers->Press(2, DoneScreenPoint()); });
        break;
    case kDoneTapFrame + 1:
        SendFingerEvent([] { gViewFingers->Lift(2); });
        gDismissed = GetMainViewController()->GetPresentedController() == nullptr;
        gViewLetGo = gView.expired();
        break;
    case kLevelCheckFrame:
        gLevelAtEnd = GetLoadedLevel();
        gLoadingAtEnd = IsLoadingLevel();
        break;
    default:
        break;
    }
}

TEST(LeaderboardViewGoldenTest, TheTitlesLeaderboardButtonOpensTheViewOverTheGameAndDoneClosesIt)
{
    ShootGameData(&TapTheLeaderboardThenDone, kPressFrame + kDoneTapFrame + kAfterFrames, "LeaderboardView",
                  []
                  {
                      EXPECT_EQ(gViewFailure, "");
                      EXPECT_GT(gViewFrame, kPressFrame) << "the view never came up";
                      // The tap where Play lies behind the view did not
                      // reach the game: the title is still loaded.
                      EXPECT_EQ(gLevelAtEnd, 0);
                      EXPECT_FALSE(gLoadingAtEnd);
                      // Done ran the view's delegate: dismissed, and the view
                      // let go at once.
                      EXPECT_TRUE(gDismissed);
                      EXPECT_TRUE(gViewLetGo);
                      EXPECT_EQ(GameCenterService::Get().FinishViews(), 0);
                  });
}
} // namespace
