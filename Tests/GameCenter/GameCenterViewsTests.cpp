// The standard views: presented on the main view controller, dismissed when
// finished, nothing presented when a view cannot be made; what each view
// shows, its Done, and the banner of a sign-in.
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/GameCenterConfiguration.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/GameCenterViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Holds the controllers handed to the present seam as bare addresses. They are counted and
// compared with null, but not dereferenced.
std::vector<void*> gPresented;
int gDismissals = 0;

class GameCenterViewsTest : public testing::Test
{
protected:
    // The service and the shell seams are global, so both are put in a known state here and taken
    // back in TearDown. The seams record calls instead of showing anything.
    void SetUp() override
    {
        GameCenterService::Get().Reset();
        gPresented.clear();
        gDismissals = 0;
        GetShellSeams().presentModalController = [](void* controller) { gPresented.push_back(controller); };
        GetShellSeams().dismissModalController = [] { ++gDismissals; };
    }

    void TearDown() override
    {
        GetShellSeams().presentModalController = nullptr;
        GetShellSeams().dismissModalController = nullptr;
        GameCenterService::Get().Reset();
    }
};

TEST_F(GameCenterViewsTest, AViewIsPresentedUntilFinished)
{
    for (void (*show)() : {&GameCenterShowAchievementsUI, &GameCenterShowLeaderboardUI})
    {
        // Cleared on each round so that the second view is counted from zero. The service's call
        // list is left to grow, because the check after the loop wants both creations in order.
        gPresented.clear();
        gDismissals = 0;
        show();
        ASSERT_EQ(gPresented.size(), 1u);
        EXPECT_NE(gPresented[0], nullptr);
        EXPECT_EQ(gDismissals, 0);
        // The bridge keeps the view alive while it is shown.
        EXPECT_EQ(GameCenterService::Get().FinishViews(), 1);
        EXPECT_EQ(gDismissals, 1);
        // The first FinishViews call already ended the view, so a second one finds nothing to
        // finish and causes no further dismissal.
        EXPECT_EQ(GameCenterService::Get().FinishViews(), 0);
    }
    EXPECT_EQ(GameCenterService::Get().GetCalls(),
              (std::vector<std::string>{"createAchievementView", "createLeaderboardView"}));
}

TEST_F(GameCenterViewsTest, AViewThatCannotBeMadePresentsNothing)
{
    // Makes both creation calls yield no view. With no view there is nothing to present, and
    // FinishViews has nothing to count or dismiss.
    GameCenterService::Get().SetViewCreationFails(true);
    GameCenterShowLeaderboardUI();
    GameCenterShowAchievementsUI();
    EXPECT_TRUE(gPresented.empty());
    EXPECT_EQ(GameCenterService::Get().FinishViews(), 0);
    EXPECT_EQ(gDismissals, 0);
}
} // namespace

namespace
{
// Rows as "lead|label|detail", with " *" for a marked one.
std::vector<std::string> Lines(const std::vector<GameCenterViewRow>& rows)
{
    // For example, rank 1, alias "Ann", text "1250" and the mark set give "1|Ann|1250 *". One
    // string per row lets a whole view be compared, order included, in a single check.
    std::vector<std::string> lines;
    for (const GameCenterViewRow& row : rows)
        lines.push_back(row.lead + "|" + row.label + "|" + row.detail + (row.marked ? " *" : ""));
    return lines;
}

GameCenterScore Entry(const char* playerID, int64_t value, int rank, const char* formatted)
{
    GameCenterScore score;
    score.playerID = playerID;
    score.value = value;
    score.rank = rank;
    score.formattedValue = formatted;
    return score;
}

// Signs "Ann" ("G:1") in and waits for the answer.
void SignInAnn(GameCenterService& service)
{
    // WaitForThreads is enough to finish the sign-in only when the service delivers on worker
    // threads, so callers set that delivery mode first.
    GameCenterLocalPlayer ann;
    ann.alias = "Ann";
    ann.playerID = "G:1";
    service.SetLocalPlayer(ann);
    service.AuthenticateLocalPlayer([](const GameCenterError*) {});
    service.WaitForThreads();
}

TEST(GameCenterViewContentTest, TheLeaderboardViewShowsTheGamesBoardWithAliasesAndTheLocalPlayerMarked)
{
    // Each case prepares a new service through its script, then states the title and the rows
    // expected from the leaderboard view.
    struct Case
    {
        const char* name;
        std::function<void(GameCenterService&)> script;
        const char* title;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"the first configured board, from the kept scores",
         [](GameCenterService& service)
         {
             GameCenterConfiguration configuration;
             configuration.leaderboards = {{"first", "First Board"}, {"second", "Second Board"}};
             service.Configure(configuration, "");
             SignInAnn(service);
             // Reported before the score for "first", so the expected title and row show that the
             // order of configuration picks the board, not the order of the reports. The 99 must
             // not appear.
             service.ReportScore("second", 99, [](const GameCenterError*) {});
             service.ReportScore("first", 1250, [](const GameCenterError*) {});
             service.WaitForThreads();
         },
         "First Board",
         {"1|Ann|1250 *"}},
        {"a board set: known players by alias, others by ID, a score without its text in decimal",
         [](GameCenterService& service)
         {
             GameCenterLeaderboardData board;
             board.title = "Set";
             // Covers the three ways a row gets its text: G:7 is a known player and shows as "Bo",
             // G:9 is unknown and keeps its ID, and its empty text falls back to the value 3975.
             // G:1 is the signed-in player, so it shows as "Ann" and is marked.
             board.scores = {Entry("G:7", 4210, 1, "4,210"), Entry("G:9", 3975, 2, ""), Entry("G:1", 2500, 3, "2500")};
             service.SetLeaderboard("b", board);
             // A second, empty board. The expected rows come from "b", so adding another board
             // must not replace the one shown.
             service.SetLeaderboard("c", GameCenterLeaderboardData());
             service.SetPlayers({{"G:7", "Bo", true}});
             SignInAnn(service);
         },
         "Set",
         {"1|Bo|4,210", "2|G:9|3975", "3|Ann|2500 *"}},
        {"the local player's entry below the listed ranks comes last",
         [](GameCenterService& service)
         {
             GameCenterLeaderboardData board;
             // No title is set, so the view falls back to "Leaderboard". G:1 is missing from the
             // listed scores and appears only through localPlayerScore, which adds the row
             // "140|Ann|10 *" after rank 1.
             board.scores = {Entry("G:7", 4210, 1, "4210")};
             board.hasLocalPlayerScore = true;
             board.localPlayerScore = Entry("G:1", 10, 140, "10");
             service.SetLeaderboard("b", board);
             SignInAnn(service);
         },
         "Leaderboard",
         {"1|G:7|4210", "140|Ann|10 *"}},
        {"signed out, the board's own entry is still the local player's",
         [](GameCenterService& service)
         {
             GameCenterLeaderboardData board;
             board.scores = {Entry("G:1", 50, 1, "50")};
             board.hasLocalPlayerScore = true;
             // The same entry is both listed and the board's own local score. It must give one
             // marked row, not two, and without a sign-in there is no alias, so the row shows
             // "G:1".
             board.localPlayerScore = board.scores[0];
             service.SetLeaderboard("b", board);
         },
         "Leaderboard",
         {"1|G:1|50 *"}},
        {"no board", [](GameCenterService&) {}, "Leaderboard", {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameCenterService service;
        // Set before the script runs, because the scripts wait for their replies with
        // WaitForThreads and do not run a main loop.
        service.SetDelivery(kGameCenterDeliverOnWorkerThread);
        row.script(service);
        const std::shared_ptr<GameCenterViewController> view = service.CreateLeaderboardViewController();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->kind, GameCenterViewController::kLeaderboard);
        EXPECT_EQ(view->title, row.title);
        EXPECT_EQ(Lines(view->rows), row.rows);
    }
}

TEST(GameCenterViewContentTest, TheAchievementsViewShowsTheDescribedAchievementsWithTheirCompletion)
{
    GameCenterService service;
    const auto description = [](const char* identifier, int points, bool hidden)
    {
        GameCenterAchievementDescription entry;
        entry.identifier = identifier;
        entry.title = std::string("Title ") + identifier;
        entry.maximumPoints = points;
        entry.hidden = hidden;
        return entry;
    };
    const auto reached = [](const char* identifier, double percent)
    {
        GameCenterAchievement entry;
        entry.identifier = identifier;
        entry.percentComplete = percent;
        // Completion follows from the percentage, so 100.0 gives a completed entry and 42.7 does
        // not.
        entry.completed = percent >= 100.0;
        return entry;
    };
    service.SetAchievementDescriptions({description("a", 10, false), description("b", 20, false),
                                        description("c", 5, false), description("d", 15, true),
                                        description("e", 0, true)});
    // Listed in another order than the descriptions, which decide the order of the rows. "a" has
    // no progress and shows 0%, 42.7 is cut to 42%, and "d" stays out because it is hidden and has
    // no entry here. "x" has progress but no description.
    service.SetAchievements({reached("e", 10.0), reached("c", 100.0), reached("b", 42.7), reached("x", 100.0)});
    const std::shared_ptr<GameCenterViewController> view = service.CreateAchievementViewController();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title, "Achievements");
    // A hidden achievement shows once the player made progress on it; one
    // without a description does not show.
    EXPECT_EQ(Lines(view->rows),
              (std::vector<std::string>{"10|Title a|0%", "20|Title b|42%", "5|Title c|Completed *", "0|Title e|10%"}));
}

TEST(GameCenterViewContentTest, DoneFinishesItsOwnViewOnceAndOnlyLiveViewsAreFound)
{
    GameCenterService service;
    int leaderboardDone = 0;
    int achievementsDone = 0;
    std::shared_ptr<GameCenterViewController> leaderboard = service.CreateLeaderboardViewController();
    std::shared_ptr<GameCenterViewController> achievements = service.CreateAchievementViewController();
    // The test holds the only owning reference to this view, so the reset below really destroys
    // it. The service must not keep it alive or still find it.
    std::shared_ptr<GameCenterViewController> dropped = service.CreateAchievementViewController();
    leaderboard->didFinish = [&] { ++leaderboardDone; };
    achievements->didFinish = [&] { ++achievementsDone; };
    // Kept as a plain address after the view is gone. The lookups below may compare it but must
    // not read through it.
    const void* droppedAddress = dropped.get();
    dropped.reset();
    int other = 0;

    EXPECT_EQ(service.FindView(leaderboard.get()), leaderboard);
    // An address that never belonged to a view must give null, just like a null pointer.
    EXPECT_EQ(service.FindView(&other), nullptr);
    EXPECT_EQ(service.FindView(nullptr), nullptr);
    EXPECT_EQ(service.FindView(droppedAddress), nullptr);
    EXPECT_FALSE(service.FinishView(static_cast<const GameCenterViewController*>(droppedAddress)));

    EXPECT_TRUE(service.FinishView(leaderboard.get()));
    EXPECT_EQ(leaderboardDone, 1);
    EXPECT_EQ(achievementsDone, 0);
    // Finishing is a one-time step: the second call returns false and leaves the counter at 1,
    // although the test still owns the view.
    EXPECT_FALSE(service.FinishView(leaderboard.get()));
    EXPECT_EQ(leaderboardDone, 1);
    EXPECT_EQ(service.FindView(leaderboard.get()), nullptr);
    // Counts only views that are alive and unfinished. The leaderboard was finished above and the
    // dropped view no longer exists, which leaves the achievements view.
    EXPECT_EQ(service.FinishViews(), 1);
    EXPECT_EQ(achievementsDone, 1);
}

TEST(GameCenterViewContentTest, EachSuccessfulSignInGivesOneWelcomeBanner)
{
    GameCenterService service;
    service.SetDelivery(kGameCenterDeliverOnWorkerThread);
    EXPECT_EQ(service.TakeSignInBanner(), "");
    SignInAnn(service);
    EXPECT_EQ(service.TakeSignInBanner(), "Welcome back, Ann");
    // Taking the banner also clears it, so one sign-in cannot greet the player twice.
    EXPECT_EQ(service.TakeSignInBanner(), "");

    // The failure stays in force until ClearFailure. The player set by SignInAnn is still there,
    // so an empty banner shows that success is required, not just a known player.
    service.FailRequest("authenticate", GameCenterError{"No network.", "GKErrorDomain", 3});
    service.AuthenticateLocalPlayer([](const GameCenterError*) {});
    service.WaitForThreads();
    EXPECT_EQ(service.TakeSignInBanner(), "");

    service.ClearFailure("authenticate");
    // A default player has no alias, so the banner drops the comma and the name and reads "Welcome
    // back".
    service.SetLocalPlayer(GameCenterLocalPlayer());
    service.AuthenticateLocalPlayer([](const GameCenterError*) {});
    service.WaitForThreads();
    EXPECT_EQ(service.TakeSignInBanner(), "Welcome back");
}
} // namespace
