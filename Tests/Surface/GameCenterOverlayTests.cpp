// The shell's overlay of the stand-in game service: the presented view takes
// the touches that begin on it, and only a tap that begins and ends on Done
// finishes it; a touch that began on the game stays the game's; the list
// keeps the local player's row when it does not scroll; the sign-in banner
// lasts two seconds on the platform clock.
#include "Classes/GameCenterOverlay.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Gives each test a fresh window and view with the overlay wired into the host. The service,
// overlay, main screen and host are reached through global accessors, so SetUp resets them all, or
// one test's state would reach the next.
class GameCenterOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameCenterService::Get().Reset();
        GameCenterService::Get().SetDelivery(kGameCenterDeliverOnWorkerThread);
        GetGameCenterOverlay().Reset();
        SetMainScreen(MainScreen());
        SurfaceHost& host = GetSurfaceHost();
        host = SurfaceHost();
        host.getScreenHeight = [] { return 960; };
        host.getContentScale = [] { return 2.0F; };
        // Touches pass through the overlay here, the link by which a presented view can keep them
        // from the game.
        host.takeTouch = [](const PlatformTouch& touch) { return GetGameCenterOverlay().TakeTouch(touch); };
        InitPlatformInput();
        ASSERT_TRUE(CreateWindowAndContext(nullptr, nullptr, nullptr, nullptr));
    }

    void TearDown() override
    {
        m_View.reset();
        DestroyWindowAndContext();
        GetSurfaceHost() = SurfaceHost();
        GetGameCenterOverlay().Reset();
        GameCenterService::Get().Reset();
    }

    // A leaderboard view presented as the bridge presents it: its delegate
    // counts and dismisses.
    void Present()
    {
        m_View = GameCenterService::Get().CreateLeaderboardViewController();
        m_View->didFinish = [this]
        {
            // Counts rather than sets a flag, so a view that finishes twice fails the check for
            // exactly one.
            ++m_Finished;
            GetMainViewController()->DismissModalController();
        };
        ASSERT_TRUE(GetMainViewController()->PresentModalController(m_View.get()));
    }

    static GameCenterViewLayout Layout()
    {
        const Rectf bounds = GetMainView()->GetBounds();
        return LayoutGameCenterView(bounds.width, bounds.height);
    }

    // Holds the view while the controller has it by raw pointer; the next Present replaces it, so
    // the old one must be dismissed first.
    std::shared_ptr<GameCenterViewController> m_View;
    int m_Finished = 0;
};

Vector2f Centre(const Rectf& rect)
{
    return Vector2f(rect.x + rect.width * 0.5F, rect.y + rect.height * 0.5F);
}

// Plays one step of a finger's gesture and opens an input frame, so the caller then reads what the
// game would see. Pass the same touch object for the whole gesture: began at A, then moved to B,
// gives previous location A and location B.
void Send(PlatformTouch& touch, int phase, const Vector2f& at)
{
    touch.previousLocation = phase == kTouchBegan ? at : touch.location;
    touch.location = at;
    touch.phase = phase;
    ProcessTouches({&touch}, {&touch});
    BeginTouchFrame();
}
} // namespace

TEST_F(GameCenterOverlayTest, OnlyATapThatBeginsAndEndsOnDoneFinishesTheViewAndTheGameSeesOnlyItsOwnTouches)
{
    enum Place
    {
        kOnDone,
        kOnList,
    };
    struct Step
    {
        int phase;
        Place place;
    };
    struct Case
    {
        const char* name;
        // Steps sent before the view is presented.
        size_t beforeView;
        std::vector<Step> steps;
        bool finished;
        // Also stands for whether the game saw the touch at all, since it gets a whole gesture or
        // none of it.
        bool gameSawTheEnd;
    };
    const Case cases[] = {
        {"a tap on Done", 0, {{kTouchBegan, kOnDone}, {kTouchEnded, kOnDone}}, true, false},
        {"sliding off Done before the lift",
         0,
         {{kTouchBegan, kOnDone}, {kTouchMoved, kOnList}, {kTouchEnded, kOnList}},
         false,
         false},
        {"a press on the list lifted on Done",
         0,
         {{kTouchBegan, kOnList}, {kTouchMoved, kOnDone}, {kTouchEnded, kOnDone}},
         false,
         false},
        {"a press on Done taken away by the system",
         0,
         {{kTouchBegan, kOnDone}, {kTouchCanceled, kOnDone}},
         false,
         false},
        {"a touch that began on the game, lifted on Done",
         1,
         {{kTouchBegan, kOnList}, {kTouchMoved, kOnDone}, {kTouchEnded, kOnDone}},
         false,
         true},
    };
    // Every touch object of the test lives to its end: the table and the
    // overlay know touches by address.
    std::deque<PlatformTouch> fingers;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_Finished = 0;
        // Growing a deque at its end leaves earlier elements at their addresses, which a vector
        // would not promise.
        PlatformTouch& finger = fingers.emplace_back();
        bool gameSawATouch = false;
        for (size_t index = 0; index < row.steps.size(); ++index)
        {
            // With 0 the view is up before the finger lands; with 1 it appears between the began
            // and moved steps, when the touch already belongs to the game.
            if (index == row.beforeView)
                Present();
            const Step& step = row.steps[index];
            Send(finger, step.phase, Centre(step.place == kOnDone ? Layout().doneButton : Layout().list));
            gameSawATouch = gameSawATouch || GetActiveTouchCount() > 0;
        }
        EXPECT_EQ(m_Finished, row.finished ? 1 : 0);
        EXPECT_EQ(GetMainViewController()->GetPresentedController() == nullptr, row.finished);
        Touch touch;
        // The ended touch is still readable in the frame Send opened. GetTouch is checked first,
        // so the phase is read only from a touch it found.
        const bool gameSawTheEnd = GetTouch(0, touch) && touch.phase == kTouchEnded;
        EXPECT_EQ(gameSawTheEnd, row.gameSawTheEnd);
        EXPECT_EQ(gameSawATouch, row.gameSawTheEnd);

        // Rows that did not finish still have the view up. The new frame then drops the ended
        // touch, so the next row starts with no touches.
        GetMainViewController()->DismissModalController();
        BeginTouchFrame();
        EXPECT_EQ(GetActiveTouchCount(), 0u);
    }
    // With no view up, a new touch is the game's.
    PlatformTouch& finger = fingers.emplace_back();
    Send(finger, kTouchBegan, Centre(Layout().doneButton));
    EXPECT_EQ(GetActiveTouchCount(), 1u);
}

// A marked row within the room needs no special place: with room for 3, marked 2 gives 0, 1, 2,
// but marked 4 takes the last place and gives 0, 1, 4.
TEST(GameCenterViewListTest, TheListShowsTheFirstRowsAndKeepsItsLastPlaceForTheMarkedRow)
{
    struct Case
    {
        int rowCount;
        // -1: none marked.
        int marked;
        int capacity;
        std::vector<size_t> shown;
    };
    const Case cases[] = {
        {0, -1, 3, {}},
        {2, 1, 3, {0, 1}},
        {5, -1, 3, {0, 1, 2}},
        {5, 1, 3, {0, 1, 2}},
        {5, 2, 3, {0, 1, 2}},
        {5, 4, 3, {0, 1, 4}},
        {5, 4, 1, {4}},
        // Less room than a row still shows one.
        {5, 4, 0, {4}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.rowCount << " rows, marked " << row.marked << ", room " << row.capacity);
        std::vector<GameCenterViewRow> rows(size_t(row.rowCount));
        if (row.marked >= 0)
            rows[size_t(row.marked)].marked = true;
        EXPECT_EQ(ShownGameCenterViewRows(rows, row.capacity), row.shown);
    }
}

// Moves time by hand: the first sign-in comes at 10.0, so the banner is still up at 11.9 and gone
// at 12.0. A second sign-in must bring it back.
TEST_F(GameCenterOverlayTest, TheSignInBannerShowsForTwoSecondsAfterEachSignIn)
{
    ManualPlatformClock clock;
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    ScopedPlatformClock installed(clock);
    clock.SetStopped(true);
    clock.SetTime(10.0);
    GameCenterOverlay& overlay = GetGameCenterOverlay();
    const auto signIn = []
    {
        GameCenterService::Get().AuthenticateLocalPlayer([](const GameCenterError*) {});
        // SetUp chose delivery on a worker thread, so without this wait the next draw could come
        // before the sign-in.
        GameCenterService::Get().WaitForThreads();
    };

    overlay.DrawOverFrame();
    EXPECT_EQ(overlay.GetBanner(), "");
    signIn();
    overlay.DrawOverFrame();
    EXPECT_EQ(overlay.GetBanner(), "Welcome back, Player");
    clock.Advance(1.9);
    overlay.DrawOverFrame();
    EXPECT_EQ(overlay.GetBanner(), "Welcome back, Player");
    clock.Advance(0.1);
    // Read without a draw in between: the banner must lapse by the clock alone.
    EXPECT_EQ(overlay.GetBanner(), "");
    overlay.DrawOverFrame();
    EXPECT_EQ(overlay.GetBanner(), "");

    signIn();
    overlay.DrawOverFrame();
    EXPECT_EQ(overlay.GetBanner(), "Welcome back, Player");
}
