// The social API in a running player: C# scripts sign in, report and load
// through the facade and the Game Center platform, over the stand-in game
// service; the answers arrive from the player loop. Every case runs in a
// process of its own (the service's availability is decided once).
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The cases here call static methods of the script class Probe and compare the texts that the
// scripts leave in the class Journal with the expected ones. RunInPlayer gives each case a process
// with a scripted game service and a started player, and hooks the log into gLog. Call, Text and
// Bool then make the requests, and RunFrames and Settle turn the run loop and the player loop so
// that the answers can arrive. A case therefore sends a request, settles, and only then takes the
// journal; one that takes it before settling checks that the answer came at once.
const char kScripts[] = "SocialScripts.dll";
const char kSignInFirst[] = "must sign in to the game service first";
const char kMissingFriendsAnswer[] = "Couldn't call method FriendsCallbackWrapper";

std::vector<std::string> gLog;

// The parameter list follows the log preprocess callback. The message comes as a changeable
// reference, but it is only copied here, so the log itself stays as it was.
void RecordLog(std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    gLog.push_back(message);
}

// Counts log entries, not occurrences: a line that holds the part twice counts once. Matching a
// part keeps the checks independent of what surrounds it in the line.
int LogCount(const std::string& part)
{
    return int(std::count_if(gLog.begin(), gLog.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Starts the player on the social test data, then runs body. before runs
// first: the service is scripted there while nothing has asked it yet.
void RunInPlayer(const std::function<void()>& body, const std::function<void()>& before = {})
{
    RunInFreshProcess(
        [&]
        {
            // Reset comes ahead of before, since it would otherwise wipe what the case has just
            // scripted, and both come ahead of the player's start.
            GameCenterService::Get().Reset();
            if (before)
                before();
            // A failed assertion returns from this lambda only, so body never runs on a player
            // that did not start.
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Social/Data/SocialData"));
            // The log is emptied and hooked only after the start, so start-up messages never enter
            // a case's counts.
            gLog.clear();
            SetLogPreprocessCallback(&RecordLog);
            MonoClass* journal = GetMonoManager().FindClassInAssembly(kScripts, "", "Journal");
            ASSERT_NE(journal, nullptr);
            // Marked on the thread that runs the body, before any request; the expected journal
            // texts end in "@main", which ties each callback to this thread.
            CallStaticMethodByName(journal, "MarkMainThread", nullptr);
            body();
            // An assertion that fails inside body leaves only body, so the hook is still removed
            // here.
            SetLogPreprocessCallback(nullptr);
        });
}

// Every argument is a pointer: numbers and booleans go in as the address of a variable that must
// live through the call, strings as the MonoString itself. A value type comes back boxed, so
// callers unbox the result.
MonoObject* Call(const char* method, std::vector<void*> arguments = {})
{
    MonoClass* probe = GetMonoManager().FindClassInAssembly(kScripts, "", "Probe");
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_NE(probe, nullptr);
    return CallStaticMethodByName(probe, method, arguments.data());
}

// The cast is unchecked, so use this only for Probe methods that return a string.
std::string Text(const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Call(method, std::move(arguments))));
}

// A null result reads as false, so a true answer always stands for a real boxed value.
bool Bool(const char* method)
{
    MonoObject* boxed = Call(method);
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

// The text goes through c_str, so it ends at its first NUL byte.
MonoString* String(const std::string& text)
{
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Cases rely on taking the journal emptying it: each later comparison names only the entries
// written since the last take.
std::string TakeJournal()
{
    MonoClass* journal = GetMonoManager().FindClassInAssembly(kScripts, "", "Journal");
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(CallStaticMethodByName(journal, "Take", nullptr)));
}

// One display tick: what the service posted to the main run loop, then a
// frame, which delivers at most one queued answer.
void RunFrames(int count)
{
    // The run loop is drained before the wait for the service's threads, so whatever they post
    // during that wait is handled in the next turn. This is why one frame may not be enough for an
    // answer.
    for (int frame = 0; frame < count; ++frame)
    {
        // A timeout of zero never blocks; the loop ends at the first pass that handles no source.
        while (GetMainRunLoop().RunInMode(0.0, true) == RunLoop::kRunHandledSource)
        {
        }
        GameCenterService::Get().WaitForThreads();
        PlayerLoop();
    }
}

// Frames until the service and the queue are idle.
void Settle()
{
    // Two frames run before the queue is looked at, because an answer still on its way from the
    // service leaves the count at zero and would look like idleness.
    RunFrames(2);
    // A frame delivers at most one answer, so a queue of three needs three turns. The limit of 20
    // ends the wait if the queue never empties, giving at most 23 frames in a whole Settle.
    for (int frame = 0; frame < 20 && GameCenterGetQueuedCallbackCount() > 0; ++frame)
        RunFrames(1);
    RunFrames(1);
}

// Leaves the journal taken and the log empty, so a case that starts with it sees only its own
// entries. The assertion returns from this helper alone; the calling case goes on after a failure.
void SignIn()
{
    Call("SignIn");
    Settle();
    ASSERT_EQ(TakeJournal(), "signed True@main;");
    gLog.clear();
}

// The formatted value is built from the number, so 30 reads "30 pts". The date counts seconds from
// 1970: 1e9 shows up in the journal as 2001-09-09 01:46:40, and 0.0 as 1970-01-01 00:00:00.
GameCenterScore Score(const char* category, int64_t value, const char* player, double date, int rank)
{
    GameCenterScore score;
    score.category = category;
    score.value = value;
    score.playerID = player;
    score.formattedValue = std::to_string(value) + " pts";
    score.date = date;
    score.rank = rank;
    return score;
}

// A plain picture as the service hands them over.
GameCenterImage Picture()
{
    GameCenterImage picture;
    // The callback writes into the local variable through a reference, so the run loop is drained
    // below, before the function returns and the variable is gone.
    GameCenterService::Get().LoadPhoto("G:1", [&picture](const GameCenterImage* image, const GameCenterError*)
                                       { picture = *image; });
    while (GetMainRunLoop().RunInMode(0.0, true) == RunLoop::kRunHandledSource)
    {
    }
    return picture;
}

TEST(SocialPlatformTest, TheClassTableFindsThePlatformAndItsRecordsInTheEngineAssembly)
{
    RunInPlayer(
        []
        {
            // The engine assembly is expected at index 0 of the manager's images; each class in
            // the list must come from that very image, not merely exist.
            MonoImage* engine = GetMonoManager().GetImage(0);
            ASSERT_NE(engine, nullptr);
            const ScriptingClassTable& table = GetScriptingClassTable();
            for (ScriptingClassIndex index :
                 {kScriptingGameCenterPlatform, kScriptingGcScoreData, kScriptingGcAchievementData,
                  kScriptingGcAchievementDescriptionData, kScriptingGcUserProfileData})
            {
                MonoClass* klass = table.GetClass(index);
                ASSERT_NE(klass, nullptr) << index;
                EXPECT_EQ(mono_class_get_image(klass), engine) << mono_class_get_name(klass);
            }
        });
}

struct SignInCase
{
    const char* name;
    // Applied in the before step of RunInPlayer, since the service's availability is settled once
    // per process and could not be changed after the start.
    bool serviceExists;
    // When set, a quiet sign-in is settled first, so the request under test meets a user who is
    // already signed in.
    bool signedInBefore;
    // The answer in the frame of the request, and after the frames.
    const char* atOnce;
    const char* later;
};

TEST(SocialPlatformTest, SignInAnswersInTheFrameItCanAndFillsTheLocalUser)
{
    const SignInCase cases[] = {
        {"available", true, false, "", "signed True@main;"},
        {"unavailable", false, false, "signed False@main;", ""},
        {"already signed in", true, true, "signed True@main;", ""},
    };
    for (const SignInCase& signInCase : cases)
    {
        SCOPED_TRACE(signInCase.name);
        // Each row needs its own process, as the rows differ in whether the service exists.
        RunInPlayer(
            [&]
            {
                GameCenterLocalPlayer player;
                player.alias = "Ann";
                player.playerID = "G:1";
                player.underage = true;
                GameCenterService::Get().SetLocalPlayer(player);
                if (signInCase.signedInBefore)
                {
                    // The quiet sign-in passes no callback, so the journal must still be empty
                    // afterwards; otherwise its entry would be mistaken for the answer under test.
                    Call("SignInQuietly");
                    Settle();
                    EXPECT_EQ(TakeJournal(), "");
                }
                Call("SignIn");
                // Taken before any frame has run, so only an answer given inside the request
                // itself can be in it. The available service leaves it empty and answers after
                // Settle; the other two rows answer here and must not answer again.
                EXPECT_EQ(TakeJournal(), signInCase.atOnce);
                Settle();
                EXPECT_EQ(TakeJournal(), signInCase.later);
                // The player scripted above is underage and named Ann, yet without a service the
                // ID and name are empty and underage is False: nothing of the scripted player may
                // leak through.
                EXPECT_EQ(Text("LocalUserText"), signInCase.serviceExists
                                                     ? "G:1/Ann/False/3/image signed True underage True friends 0"
                                                     : "/"
                                                       "/False/3/image signed False underage False friends 0");
            },
            [&] { GameCenterService::Get().SetExists(signInCase.serviceExists); });
    }
}

TEST(SocialPlatformTest, AFailedSignInRefreshesTheUserOnlyWhenACallbackWaits)
{
    RunInPlayer(
        []
        {
            GameCenterError error;
            error.description = "cancelled";
            GameCenterService::Get().FailRequest("authenticate", error);
            // The default ID is asked from the scripts rather than written out, so the case does
            // not depend on its value.
            const std::string defaultID = Text("DefaultUserID");
            EXPECT_EQ(Text("ReadLocalUser"), defaultID);
            Call("SignIn");
            Settle();
            EXPECT_EQ(TakeJournal(), "signed False@main;");
            // Refreshed: the service's empty ID replaced the default.
            EXPECT_EQ(Text("LocalUserText"), "/"
                                             "/False/3/image signed False underage False friends 0");
        });
    RunInPlayer(
        []
        {
            // The second run hands the bridge a failed answer directly, with no sign-in request
            // before it. No callback waits, so nothing enters the journal and the user keeps the
            // default ID.
            const std::string defaultID = Text("DefaultUserID");
            EXPECT_EQ(Text("ReadLocalUser"), defaultID);
            int result = 0;
            Call("AuthenticateAnswer", {&result});
            EXPECT_EQ(TakeJournal(), "");
            // Searching backwards from position 0 can only match at the start, so a result of 0
            // means "begins with". The same form is used for other prefixes in these tests.
            EXPECT_EQ(Text("LocalUserText").rfind(defaultID + "/", 0), 0u) << Text("LocalUserText");
        });
}

TEST(SocialPlatformTest, TheLocalUserIsFilledOnceSignedInWhileItHasTheDefaultID)
{
    RunInPlayer(
        []
        {
            const std::string defaultID = Text("DefaultUserID");
            EXPECT_NE(defaultID, "");
            EXPECT_EQ(Text("ReadLocalUser"), defaultID);
            // Signed in with no callback: the answer refreshes nothing.
            Call("SignInQuietly");
            Settle();
            EXPECT_EQ(Text("LocalUserText").rfind(defaultID + "/", 0), 0u);
            // This read is what fills the user: the text just before still begins with the default
            // ID although the sign-in is done, and the text just after shows G:1. Swapping the
            // lines would break the case.
            EXPECT_EQ(Text("ReadLocalUser"), "G:1");
            EXPECT_EQ(Text("LocalUserText"), "G:1/Player/False/3/image signed True underage False friends 0");
        });
}

struct EarlyRequest
{
    const char* method;
    std::vector<std::string> strings;
    const char* answer;
};

TEST(SocialPlatformTest, RequestsBeforeSignInAnswerAtOnceWithTheirFailureAfterOneLogLine)
{
    RunInPlayer(
        []
        {
            // The cases below keep the addresses of these variables, so they must stay in scope
            // until the loop has ended.
            double percent = 100.0;
            int64_t score = 42;
            int from = 1, count = 10;
            struct Case
            {
                const char* method;
                std::vector<void*> arguments;
                const char* answer;
            };
            // The answers are beginnings only, compared as prefixes; the board's text goes on
            // after its category and value.
            const Case cases[] = {
                {"ReportProgress", {String("a1"), &percent, String("")}, "progress False@main;"},
                {"ReportScore", {&score, String("best")}, "score False@main;"},
                {"LoadScores", {String("best")}, "scores 0@main;"},
                {"LoadAchievements", {}, "achievements 0@main;"},
                {"LoadDescriptions", {}, "descriptions 0@main;"},
                {"LoadUsers", {String("G:2")}, "users 0@main;"},
                {"LoadBoard",
                 {String("best"), &from, &count, String("")},
                 "board False 0 local unnamed_leaderboard/0/"},
            };
            for (const Case& request : cases)
            {
                SCOPED_TRACE(request.method);
                // Cleared for each request, so that the count of one below belongs to this request
                // alone.
                gLog.clear();
                Call(request.method, request.arguments);
                // No frame has run since the call, so the answer can only have come from inside
                // it.
                EXPECT_EQ(TakeJournal().rfind(request.answer, 0), 0u);
                EXPECT_EQ(LogCount(kSignInFirst), 1);
            }
            EXPECT_FALSE(Bool("BoardLoading"));
            // The frames give a late second answer the chance to appear; none may, and the service
            // must not have seen any of the requests.
            RunFrames(3);
            EXPECT_EQ(TakeJournal(), "");
            EXPECT_TRUE(GameCenterService::Get().GetCalls().empty());
        });
}

TEST(SocialPlatformTest, FriendsBeforeSignInLogTheBridgesMissingMethodAndCallNothingBack)
{
    RunInPlayer(
        []
        {
            Call("LoadFriends");
            Settle();
            EXPECT_EQ(TakeJournal(), "");
            // Unlike the other early requests, this one leaves the journal empty even after
            // settling; the log line is its only visible result.
            EXPECT_EQ(LogCount(kMissingFriendsAnswer), 1);
            EXPECT_TRUE(GameCenterService::Get().GetCalls().empty());
        });
}

TEST(SocialPlatformTest, ReportsReachTheServiceAndCallBackTrue)
{
    RunInPlayer(
        []
        {
            SignIn();
            // The value is 12884901895, with 3 in the high word and 7 in the low one. A path that
            // kept only 32 bits would report 7.
            int64_t score = (int64_t(3) << 32) + 7;
            Call("ReportScore", {&score, String("best")});
            Settle();
            EXPECT_EQ(TakeJournal(), "score True@main;");
            const auto scores = GameCenterService::Get().GetReportedScores();
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].category, "best");
            EXPECT_EQ(scores[0].value, score);

            // A managed boolean is one byte, hence MonoBoolean. The banner is switched on before
            // the report, because the reported achievement is checked for it.
            MonoBoolean show = 1;
            Call("ShowBanner", {&show});
            // A full 100 percent is what makes the service's record count as completed.
            double percent = 100.0;
            Call("ReportProgress", {String("a1"), &percent, String("")});
            Settle();
            EXPECT_EQ(TakeJournal(), "progress True@main;");
            const auto achievements = GameCenterService::Get().GetAchievements();
            ASSERT_EQ(achievements.size(), 1u);
            EXPECT_EQ(achievements[0].identifier, "a1");
            EXPECT_TRUE(achievements[0].completed);
            EXPECT_TRUE(achievements[0].showsCompletionBanner);

            Call("ResetAchievements");
            Settle();
            EXPECT_EQ(TakeJournal(), "reset True@main;");
            EXPECT_TRUE(GameCenterService::Get().GetAchievements().empty());

            Call("ShowAchievements");
            Call("ShowLeaderboard");
            const auto calls = GameCenterService::Get().GetCalls();
            EXPECT_NE(std::find(calls.begin(), calls.end(), "createAchievementView"), calls.end());
            EXPECT_NE(std::find(calls.begin(), calls.end(), "createLeaderboardView"), calls.end());
            // Each of the two views must have been opened on its own, so finishing them gives two.
            EXPECT_EQ(GameCenterService::Get().FinishViews(), 2);
        });
}

TEST(SocialPlatformTest, LoadsArriveConvertedToThePlatformNeutralObjects)
{
    RunInPlayer(
        []
        {
            GameCenterService& service = GameCenterService::Get();
            GameCenterAchievement achievement;
            achievement.identifier = "a1";
            // 12.5 is an exact binary fraction, so its text form has no rounding in it; being
            // below 100, it must arrive as not completed, while hidden is True.
            achievement.percentComplete = 12.5;
            achievement.hidden = true;
            achievement.lastReportedDate = 1e9;
            service.SetAchievements({achievement});
            GameCenterAchievementDescription description;
            description.identifier = "d1";
            description.title = "First";
            description.achievedDescription = "done";
            description.unachievedDescription = "to do";
            description.maximumPoints = 10;
            description.image.hasImage = true;
            description.image.image = Picture();
            service.SetAchievementDescriptions({description});
            service.SetPlayers({{"G:2", "Two", false}, {"G:3", "Three", true}});
            service.SetFriendIDs({"G:3"});
            // The top bit of the low word set, and a negative value.
            GameCenterLeaderboardData top;
            // The first value is 4294967296 + 4294967295 = 8589934591. If the low word were taken
            // as signed, it would add -1 and give 4294967295 instead. The second score, -1, checks
            // that the sign survives the high word.
            top.scores = {Score("top", (int64_t(1) << 32) + 0xFFFFFFFFll, "G:2", 1e9, 1),
                          Score("top", -1, "G:3", 0.0, 2)};
            service.SetLeaderboard("top", top);
            SignIn();

            Call("LoadAchievements");
            Settle();
            EXPECT_EQ(TakeJournal(), "achievements 1 a1/12.5/False/True/2001-09-09 01:46:40@main;");
            Call("LoadDescriptions");
            Settle();
            EXPECT_EQ(TakeJournal(), "descriptions 1 d1/First/done/to do/False/10/image@main;");
            // One string carries both IDs, separated by a comma. The two users differ in their
            // last flag, so the journal shows that each record keeps its own.
            Call("LoadUsers", {String("G:2,G:3")});
            Settle();
            EXPECT_EQ(TakeJournal(), "users 2 G:2/Two/False/3/image G:3/Three/True/3/image@main;");
            Call("LoadFriends");
            Settle();
            EXPECT_EQ(TakeJournal(), "friends True@main;");
            // Loading the friends also fills the local user's list: the count goes to 1 and the
            // full record of G:3 follows.
            EXPECT_EQ(Text("LocalUserText"),
                      "G:1/Player/False/3/image signed True underage False friends 1 G:3/Three/True/3/image");
            Call("LoadScores", {String("top")});
            Settle();
            EXPECT_EQ(TakeJournal(), "scores 2 top/8589934591/G:2/2001-09-09 01:46:40/8589934591 pts/1 "
                                     "top/-1/G:3/1970-01-01 00:00:00/-1 pts/2@main;");
        });
}

TEST(SocialPlatformTest, ALeaderboardLoadsItsScoresLocalScoreRangeAndTitle)
{
    RunInPlayer(
        []
        {
            GameCenterService& service = GameCenterService::Get();
            GameCenterLeaderboardData best;
            best.scores = {Score("best", 30, "G:2", 0.0, 1), Score("best", 20, "G:3", 0.0, 2)};
            best.hasLocalPlayerScore = true;
            // The local score has rank 3 and is not in the score list, so it can reach the board
            // only through its own field.
            best.localPlayerScore = Score("best", 25, "G:1", 0.0, 3);
            best.maxRange = 40;
            best.title = "Best";
            service.SetLeaderboard("best", best);
            SignIn();

            // A range unlike the 1 and 10 of the filtered query, so the queries below show which
            // of the two was used.
            int from = 5, count = 20;
            Call("LoadBoard", {String("best"), &from, &count, String("")});
            Settle();
            EXPECT_EQ(TakeJournal(), "board True 2 best/30/G:2/1970-01-01 00:00:00/30 pts/1 "
                                     "best/20/G:3/1970-01-01 00:00:00/20 pts/2 local "
                                     "best/25/G:1/1970-01-01 00:00:00/25 pts/3 max 40 title Best@main;");
            // Filtered by players: ranks 1 to 10 of everyone, whatever the
            // board's range.
            Call("LoadBoard", {String("best"), &from, &count, String("G:2,G:3")});
            Settle();
            EXPECT_EQ(TakeJournal().rfind("board True 2 ", 0), 0u);
            const auto queries = service.GetLeaderboardQueries();
            ASSERT_EQ(queries.size(), 2u);
            EXPECT_EQ(queries[0].category, "best");
            EXPECT_EQ(queries[0].rangeStart, 5);
            EXPECT_EQ(queries[0].rangeLength, 20);
            // Both queries must carry the same time scope; the player filter changes the range,
            // not the scope.
            EXPECT_EQ(queries[0].timeScope, 2);
            EXPECT_TRUE(queries[0].playerIDs.empty());
            EXPECT_EQ(queries[1].rangeStart, 1);
            EXPECT_EQ(queries[1].rangeLength, 10);
            EXPECT_EQ(queries[1].playerScope, 0);
            EXPECT_EQ(queries[1].timeScope, 2);
            EXPECT_EQ(queries[1].playerIDs, (std::vector<std::string>{"G:2", "G:3"}));
            // Both loads have finished by now, and both boards are still counted: a board stays in
            // the list after its answer.
            EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Call("ActiveBoardCount"))), 2);
        });
}

TEST(SocialPlatformTest, LoadingIsReportedForTheFirstBoundLeaderboardOfABoard)
{
    RunInPlayer(
        []
        {
            SignIn();
            GameCenterService& service = GameCenterService::Get();
            // Holding starts after the sign-in, so the two held completions are those of the board
            // loads, at indexes 0 and 1.
            service.SetHoldCompletions(true);
            int from = 1, count = 10;
            Call("LoadBoard", {String("best"), &from, &count, String("")});
            // True without a frame in between: the request itself sets the state.
            EXPECT_TRUE(Bool("BoardLoading"));
            Call("LoadSameBoardAgain");
            EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Call("ActiveBoardCount"))), 2);
            // The second load ends first: the first one still loads.
            ASSERT_TRUE(service.ReleaseHeldCompletionAt(1));
            Settle();
            EXPECT_TRUE(Bool("BoardLoading"));
            // One callback slot: the second request's callback took the
            // answers of both.
            EXPECT_EQ(TakeJournal(), "again True@main;");
            // Only the first load's completion is left to release. It ends the loading state, and
            // its answer goes to the second request's callback once more.
            service.ReleaseHeldCompletions();
            Settle();
            EXPECT_FALSE(Bool("BoardLoading"));
            EXPECT_EQ(TakeJournal(), "again True@main;");

            // The second Dispose meets a pointer that the first has already cleared, and must
            // neither raise an exception nor change the state.
            EXPECT_EQ(Text("DisposeFirstBoardTwice"), "pointer cleared loading False");
        });
}

TEST(SocialPlatformTest, ASecondRequestOfAKindReplacesTheFirstsCallback)
{
    RunInPlayer(
        []
        {
            SignIn();
            // Both in one frame: no answer can come between them.
            double percent = 50.0;
            // The last string goes into the journal's entry, which tells the callbacks of the two
            // reports apart.
            Call("ReportProgress", {String("a1"), &percent, String("-first")});
            Call("ReportProgress", {String("a2"), &percent, String("-second")});
            Settle();
            // The entries are searched for rather than compared as a whole, so the case fixes
            // which callback answers but not how often.
            const std::string journal = TakeJournal();
            EXPECT_EQ(journal.find("progress-first"), std::string::npos) << journal;
            EXPECT_NE(journal.find("progress-second True@main;"), std::string::npos) << journal;
        });
}

TEST(SocialPlatformTest, CachesKeepTheirEntriesForAnUnchangedSizeAndDropOutsideIndexes)
{
    RunInPlayer(
        []
        {
            // Five snapshots of the cache, separated by bars. The second equals the first, the
            // third differs only in the picture of G:2, and the fourth keeps that picture. In the
            // last the size has gone from 3 to 2 and both entries are null.
            EXPECT_EQ(Text("FriendsCache"),
                      "3 G:1/One/True/3/no image G:2/Two/False/3/no image G:3/Zero/False/3/no image | "
                      "3 G:1/One/True/3/no image G:2/Two/False/3/no image G:3/Zero/False/3/no image | "
                      "3 G:1/One/True/3/no image G:2/Two/False/3/image G:3/Zero/False/3/no image | "
                      "3 G:1/One/True/3/no image G:2/Two/False/3/image G:3/Zero/False/3/no image | "
                      "2 null null");
            // The outside picture logs twice, the outside player once.
            EXPECT_EQ(LogCount("outside the player list"), 2);
            EXPECT_EQ(LogCount("The picture is dropped."), 1);
            // An outside index for a description ends in an exception that the journal records,
            // where one for a player is only logged and dropped.
            Call("DescriptionOutside");
            EXPECT_EQ(TakeJournal(), "SetAchievementDescription raised IndexOutOfRangeException@main;");
        });
}

TEST(SocialPlatformTest, TheActivePlatformStaysAndCreatePlatformMakesANewOne)
{
    RunInPlayer([] { EXPECT_EQ(Text("PlatformIdentity"), "same True created True new True kept True"); });
}

TEST(SocialPlatformTest, DefaultsAndTextForms)
{
    RunInPlayer(
        []
        {
            EXPECT_EQ(Text("Defaults"), "user True 14 False 3 False 0 True | board 1 10 2 0 0 0 -1 0 True 0 | "
                                        "score '' True -1 True | achievement 0 False True");
            const std::string board = Text("BoardTextForm");
            EXPECT_NE(board.find("best"), std::string::npos) << board;
            EXPECT_NE(board.find("scores: 2"), std::string::npos) << board;
            EXPECT_NE(board.find("user IDs: 1"), std::string::npos) << board;
            // The text gives the number of scores and user IDs, not their contents, so neither of
            // these may appear anywhere in it.
            EXPECT_EQ(board.find("G:77"), std::string::npos) << board;
            EXPECT_EQ(board.find("17"), std::string::npos) << board;
            // The first 29 characters are the whole first line (27), the line break and one letter
            // of the next line, so the rest of the second form is left unchecked.
            EXPECT_EQ(Text("ProfileTextForms").substr(0, 29), "G:5 | Name | True | Offline\na");
        });
}
} // namespace

namespace
{
// Bound leaderboards live until the process ends: the player's shutdown
// finalizes them with one load done and one still held by the service.
TEST(SocialPlatformTest, ThePlayersShutdownReleasesTheBoundLeaderboards)
{
    RunInPlayer(
        []
        {
            // The steps build the two states the shutdown has to cope with: the first load is
            // settled before holding begins, the second starts after it and stays unfinished.
            SignIn();
            int from = 1, count = 10;
            Call("LoadBoard", {String("best"), &from, &count, String("")});
            Settle();
            EXPECT_EQ(TakeJournal().rfind("board True", 0), 0u);
            GameCenterService::Get().SetHoldCompletions(true);
            Call("LoadSameBoardAgain");
            // Emptied wrappers go through the finalizer thread's Dispose.
            EXPECT_EQ(Text("FinalizeLooseBoards"), "loading True");
            // The hook is removed ahead of the cleanup, so messages of the shutdown do not reach
            // RecordLog. RunInPlayer clears it a second time after the body.
            SetLogPreprocessCallback(nullptr);
            // This must be the body's last step, since the helpers above all need a running
            // player.
            EXPECT_TRUE(PlayerCleanup());
        });
}
} // namespace
