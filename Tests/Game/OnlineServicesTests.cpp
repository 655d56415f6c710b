// The game's online-service bridge in the bench, checked on what the mock
// service receives: the credentials picked per platform, the view and play
// once per run, the unreported platform, the level events byte for byte and
// under escaped level names, reference-screen points, the reporter
// components, the game's own call sites, a failing server, the credentials
// of a settings file, and a player on the default settings that contacts no
// host. No log line of any of them holds an API key.
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/MockGameService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
const char kOnlineBench[] = "OnlineServicesBench";
// Every API key of the test credentials holds this text.
const char kCredentialSecret[] = "bench-secret";

// The log's lines since the last take, none of which may hold an API key.
std::vector<std::string> KeylessLines(GameBench& bench)
{
    std::vector<std::string> lines = bench.Log().TakeLines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(kCredentialSecret), std::string::npos) << line;
    return lines;
}

// The test credentials on the mock (the plain scheme kept unless secure is
// given a prefix of its own), the platform id 8 unless given.
void UseOnlineMock(GameBench& bench, const std::string& plainPrefix, const std::string& securePrefix = "",
                   bool plain = true)
{
    bool defaultCredentials = false;
    bench.Call(kOnlineBench, "UseSettings",
               {GameBench::String(plainPrefix), GameBench::String(securePrefix.empty() ? plainPrefix : securePrefix),
                &plain, &defaultCredentials});
}

void BridgeCalls(GameBench& bench, const std::vector<std::string>& calls)
{
    for (const std::string& call : calls)
        bench.Call(kOnlineBench, "Run", {GameBench::String(call)});
}

// The event uploads of the game code that arrived since the last call (seen
// counts them), once count more came (a few frames when none are due);
// sorted, since uploads of one step run side by side.
class LevelUploads
{
public:
    LevelUploads(GameBench& bench, MockGameService& service, std::string gameCode = "demo")
        : m_Bench(bench), m_Service(service), m_GameCode(std::move(gameCode))
    {
    }

    std::vector<std::string> Next(size_t count)
    {
        if (count == 0)
            m_Bench.StepFrames(5);
        else
            EXPECT_TRUE(m_Bench.RunFramesUntil([&] { return All().size() >= m_Seen + count; }));
        const std::vector<std::string> all = All();
        std::vector<std::string> fresh(all.begin() + long(std::min(m_Seen, all.size())), all.end());
        m_Seen = all.size();
        std::sort(fresh.begin(), fresh.end());
        return fresh;
    }

private:
    std::vector<std::string> All() const { return UploadedEvents(m_Service.Calls(), 0, m_GameCode); }

    GameBench& m_Bench;
    MockGameService& m_Service;
    std::string m_GameCode;
    size_t m_Seen = 0;
};

using EventTexts = std::vector<std::string>;

// The events of a finish, as they join the batch: newest first.
std::string FinishEvents(const std::string& key, const std::string& levelTime, int stars, int launches, int score,
                         const std::string& point = "")
{
    std::string events = "lamlevel_time/" + key + "/" + levelTime + "~lamscore/" + key + "/" + std::to_string(score) +
                         "~lamlaunches/" + key + "/" + std::to_string(launches) + "~lrmstars/" + key + "/" +
                         std::to_string(stars);
    if (!point.empty())
        events += "~ptrelease_point/" + key + "/" + point;
    return events;
}
} // namespace

TEST(OnlineServicesTest, PlatformIndexPicksTheEntryOfEachPlatformAndTheDefaultSettingsContactNoHost)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct Row
            {
                bool debugBuild;
                int platformId;
                int index;
            };
            const Row rows[] = {
                {true, 8, 0},   {true, 15, 0},  {true, 3, 0},   {false, 0, 0},    {false, 1, 5},  {false, 2, 6},
                {false, 3, 1},  {false, 4, 5},  {false, 5, 1},  {false, 6, 0},    {false, 7, 0},  {false, 8, 2},
                {false, 9, 0},  {false, 10, 0}, {false, 11, 4}, {false, 12, 0},   {false, 13, 0}, {false, 14, 0},
                {false, 15, 7}, {false, 16, 0}, {false, 17, 0}, {false, 1000, 0}, {false, -1, 0},
            };
            for (Row row : rows)
                EXPECT_EQ(bench.Value<int>(kOnlineBench, "PlatformIndex", {&row.debugBuild, &row.platformId}),
                          row.index)
                    << row.debugBuild << " " << row.platformId;

            // The bench's data is a debug build: set A. The placeholders have
            // game id 0, the scheme is secure.
            EXPECT_EQ(bench.Text(kOnlineBench, "Table"),
                      "orvex-a/0 orvex-b/0 orvex-c/0 orvex-c/0 orvex-a/0 orvex-a/0 orvex-a/0 orvex-d/0");
            EXPECT_EQ(bench.Text(kOnlineBench, "Client"), "orvex-a/0 secure");
            EXPECT_EQ(KeylessLines(bench), EventTexts{"The game-services client uses secure addresses from now on."});

            // A level played through the game's call sites and every report:
            // no transfer in any frame, no upload line.
            const auto noTransfer = [&](int frames)
            {
                for (int frame = 0; frame < frames; ++frame)
                {
                    bench.StepFrames(1);
                    EXPECT_EQ(HttpTransport::GetActiveTransferCount(), 0);
                }
            };
            ASSERT_TRUE(bench.LoadLevel(3));
            noTransfer(5);
            float x = 1.0F;
            bench.Call(kOnlineBench, "MakeLauncher", {&x, &x});
            BridgeCalls(bench, {"View", "Play", "Started", "Finished|3|2|1000", "Counter|c|unique", "Custom|m|",
                                "Point|p|1|2", "Flush"});
            bench.Call(kOnlineBench, "ClickPlayButton");
            bool paused = true;
            bench.Call(kOnlineBench, "SetPaused", {&paused});
            bench.Call(kOnlineBench, "MakeLevelGrid");
            noTransfer(10);
            for (const std::string& line : KeylessLines(bench))
                EXPECT_EQ(line.find("Event upload reply"), std::string::npos) << line;
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, AReleasePlayerStartsWithSetCAndEscapesTheLevelNameAlikeInEveryEvent)
{
    GameBenchOptions options = ServiceBenchOptions();
    options.dataFolder = ReleaseGameBenchDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/set-c/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service, "set-c");
            bench.Call(kOnlineBench, "Start");
            EXPECT_EQ(bench.Text(kOnlineBench, "Client"), "set-c/3003 plain");
            // The view, then the (empty) batch ForceSend uploads.
            EXPECT_EQ(uploads.Next(2), (EventTexts{"", "vi1"}));
            for (const ServiceCall& call : service.Calls())
                EXPECT_NE(call.request.target.find("?gameid=3003&"), std::string::npos) << call.request.target;

            // "Level Été 1": escaped once as the key, and once more as an
            // event field, the same in every event.
            ASSERT_TRUE(bench.LoadLevel(1));
            EXPECT_EQ(bench.Text(kOnlineBench, "LevelKey"), "Level+%C3%89t%C3%A9+1");
            const std::string key = "Level%2B%25C3%2589t%25C3%25A9%2B1";
            bench.Call(kOnlineBench, "NoBatching");
            BridgeCalls(bench, {"Started"});
            EXPECT_EQ(uploads.Next(3), (EventTexts{"", "lcmlevel_first_start/" + key, "lcmlevel_start/" + key}));
            BridgeCalls(bench, {"Counter|tries|", "Point|shot|1|2"});
            EXPECT_EQ(uploads.Next(2), (EventTexts{"lcmtries/" + key, "ptshot/" + key + "/0/0"}));
            const std::string levelTime = bench.Text(kOnlineBench, "LevelTimeText");
            BridgeCalls(bench, {"Finished|1|7|2500"});
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            BridgeCalls(bench, {"Flush"});
            EXPECT_EQ(uploads.Next(1), EventTexts{FinishEvents(key, levelTime, 1, 7, 2500)});
            KeylessLines(bench);
        },
        options);
}

TEST(OnlineServicesTest, ViewAndPlayGoOncePerRunAndTheLevelStartEachTime)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service);
            // The play button is the first use: the view, then the play, each
            // followed by the upload of the emptied batch.
            bench.Call(kOnlineBench, "ClickPlayButton");
            EXPECT_EQ(uploads.Next(4), (EventTexts{"", "", "py1", "vi1"}));
            EXPECT_EQ(bench.Text(kOnlineBench, "Client"), "demo/42 plain");
            bench.Call(kOnlineBench, "ClickPlayButton");
            BridgeCalls(bench, {"Play", "View"});
            bool unique = false;
            bench.Call(kOnlineBench, "MakeReporter", {GameBench::String("View"), GameBench::String(""), &unique});
            EXPECT_EQ(uploads.Next(0), EventTexts{});

            // The level's waking: no second play or view, the level start
            // each time (its unique counter once per play).
            ASSERT_TRUE(bench.LoadLevel(3));
            EXPECT_EQ(uploads.Next(1), EventTexts{"lcmlevel_start/Level02~lcmlevel_first_start/Level02"});
            ASSERT_TRUE(bench.LoadLevel(3));
            EXPECT_EQ(uploads.Next(1), EventTexts{"lcmlevel_start/Level02"});
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, OnTheUnreportedPlatformNothingIsSent)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            int platform = 15;
            bench.Call(kOnlineBench, "UsePlatform", {&platform});
            bench.Call(kOnlineBench, "Start");
            EXPECT_EQ(bench.Text(kOnlineBench, "Client"), "demo/42 plain");
            BridgeCalls(bench, {"View", "Play", "Started", "Finished|3|2|1000", "Counter|c|", "Custom|m|unique",
                                "Point|p|1|2", "Flush"});
            ASSERT_TRUE(bench.LoadLevel(3));
            bench.StepFrames(10);
            EXPECT_TRUE(service.Calls().empty());
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, AFinishArrivesAsOneUploadWithAndWithoutALauncher)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service);
            bench.Call(kOnlineBench, "Start");
            EXPECT_EQ(uploads.Next(2), (EventTexts{"", "vi1"}));
            // Not batching: every event would go on its own.
            bench.Call(kOnlineBench, "NoBatching");
            BridgeCalls(bench, {"Started"});
            EXPECT_EQ(uploads.Next(3), (EventTexts{"", "lcmlevel_first_start/Bench", "lcmlevel_start/Bench"}));
            BridgeCalls(bench, {"Started"});
            EXPECT_EQ(uploads.Next(2), (EventTexts{"", "lcmlevel_start/Bench"}));

            // The finish's events wait in the batch for the next upload.
            std::string levelTime = bench.Text(kOnlineBench, "LevelTimeText");
            BridgeCalls(bench, {"Finished|3|4|150000"});
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            BridgeCalls(bench, {"Flush"});
            EXPECT_EQ(uploads.Next(1), EventTexts{FinishEvents("Bench", levelTime, 3, 4, 150000)});

            // With a launcher (its last release in reference pixels).
            bench.Call(kOnlineBench, "MakeFitCamera");
            float x = 480.0F;
            float y = -320.0F;
            bench.Call(kOnlineBench, "MakeLauncher", {&x, &y});
            bench.StepFrames(1);
            ASSERT_EQ(bench.Text(kOnlineBench, "Reference", {&x, &y}), "1440 960");
            levelTime = bench.Text(kOnlineBench, "LevelTimeText");
            BridgeCalls(bench, {"Finished|2|1|900", "Flush"});
            EXPECT_EQ(uploads.Next(1), EventTexts{FinishEvents("Bench", levelTime, 2, 1, 900, "1440/960")});

            // A destroyed launcher counts as none.
            bench.Call(kOnlineBench, "Destroy", {GameBench::String("Launcher")});
            bench.StepFrames(1);
            levelTime = bench.Text(kOnlineBench, "LevelTimeText");
            BridgeCalls(bench, {"Finished|0|9|0", "Flush"});
            EXPECT_EQ(uploads.Next(1), EventTexts{FinishEvents("Bench", levelTime, 0, 9, 0)});
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, PointsGoInWholeReferencePixelsHalvesToEven)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service);
            bench.Call(kOnlineBench, "Start");
            uploads.Next(2);
            bench.Call(kOnlineBench, "NoBatching");
            bench.Call(kOnlineBench, "MakeFitCamera");
            bench.StepFrames(1);
            struct Row
            {
                float x;
                float y;
                const char* reference;
                const char* event;
            };
            const Row rows[] = {
                {0.0F, 0.0F, "960 640", "ptp/Bench/960/640"},
                {0.5F, -0.5F, "960.5 640.5", "ptp/Bench/960/640"},
                {1.5F, 1.5F, "961.5 638.5", "ptp/Bench/962/638"},
                {-960.0F, 640.0F, "0 0", "ptp/Bench/0/0"},
                {0.25F, 0.75F, "960.250061 639.25", "ptp/Bench/960/639"},
                {1000.0F, -700.0F, "1960.00012 1340", "ptp/Bench/1960/1340"},
            };
            for (Row row : rows)
            {
                SCOPED_TRACE(row.event);
                ASSERT_EQ(bench.Text(kOnlineBench, "Reference", {&row.x, &row.y}), row.reference);
                BridgeCalls(bench, {"Point|p|" + std::to_string(row.x) + "|" + std::to_string(row.y)});
                EXPECT_EQ(uploads.Next(1), EventTexts{row.event});
            }
            // Without a screen-fit camera: the origin.
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            BridgeCalls(bench, {"Point|p|3|4"});
            EXPECT_EQ(uploads.Next(1), EventTexts{"ptp/Bench/0/0"});
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, ReporterComponentsSendTheirMetrics)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service);
            const auto make = [&](const char* kind, const char* metric, bool unique) {
                bench.Call(kOnlineBench, "MakeReporter", {GameBench::String(kind), GameBench::String(metric), &unique});
            };
            const auto click = [&](const std::string& name)
            { bench.Call(kOnlineBench, "Click", {GameBench::String(name)}); };

            // The view reporter is the first use: one view.
            make("View", "", false);
            bench.StepFrames(1);
            EXPECT_EQ(uploads.Next(2), (EventTexts{"", "vi1"}));
            make("View", "", false);
            bench.StepFrames(1);
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            bench.Call("BenchScene", "Clear");
            bench.Call(kOnlineBench, "NoBatching");

            struct Row
            {
                const char* kind;
                const char* metric;
                bool unique;
                EventTexts twoClicks;
            };
            const Row rows[] = {
                {"Custom", "help", false, {"cmhelp/game", "cmhelp/game"}},
                {"Custom", "shop", true, {"cmshop/game"}},
                {"Counter", "hint", false, {"lcmhint/Bench", "lcmhint/Bench"}},
                {"Counter", "skip", true, {"lcmskip/Bench"}},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(std::string(row.kind) + " " + row.metric);
                make(row.kind, row.metric, row.unique);
                const std::string name = std::string(row.kind) + " Reporter";
                click(name);
                click(name);
                EXPECT_EQ(uploads.Next(row.twoClicks.size()), row.twoClicks);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
                EXPECT_EQ(uploads.Next(0), EventTexts{});
            }

            // Choices: the second before level 1 has a result (unique), the
            // first after; none reported when destroyed after a choice, the
            // third when destroyed without one.
            make("Choice", "", false);
            click("Choice Reporter");
            click("Choice Reporter");
            EXPECT_EQ(uploads.Next(1), EventTexts{"cmchoice_second/game"});
            bench.Call(kOnlineBench, "Destroy", {GameBench::String("Choice Reporter")});
            bench.StepFrames(1);
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            bench.Call(kOnlineBench, "CompleteFirstLevel");
            make("Choice", "", false);
            click("Choice Reporter");
            click("Choice Reporter");
            EXPECT_EQ(uploads.Next(2), (EventTexts{"cmchoice_first/game", "cmchoice_first/game"}));
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            make("Choice", "", false);
            bench.Call(kOnlineBench, "Destroy", {GameBench::String("Choice Reporter")});
            bench.StepFrames(1);
            EXPECT_EQ(uploads.Next(1), EventTexts{"cmchoice_none/game"});
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, TheGamesCallSitesReportALevelPlayedToItsEnd)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            UseOnlineMock(bench, service.SchemePrefix());
            LevelUploads uploads(bench, service);
            // The level's waking starts the services: view, play, level start.
            ASSERT_TRUE(bench.LoadLevel(3));
            EXPECT_EQ(uploads.Next(5),
                      (EventTexts{"", "", "lcmlevel_start/Level02~lcmlevel_first_start/Level02", "py1", "vi1"}));

            // A throw: its point is in the batch before the body flies.
            int bodies = 1;
            bool watch = false;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.Call(kOnlineBench, "WatchLaunches");
            // The shared scenes load on the loading thread: wait for the last.
            EXPECT_TRUE(bench.RunFramesUntil(
                [&] { return bench.TakeJournal().find("Results Marker.awake") != std::string::npos; }));
            bench.TakeJournal();
            bench.Fingers().PressAt(1, Vector3f(-5.0F, 0.0F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().MoveTo(1, Vector3f(1.0F, 0.5F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().Lift(1);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "launched [ptrelease_point/Level02/0/0]");

            // Pausing reports once, resuming nothing; the level select once.
            for (bool paused : {true, false, true, false})
                bench.Call(kOnlineBench, "SetPaused", {&paused});
            bench.Call(kOnlineBench, "MakeLevelGrid");
            bench.Call(kOnlineBench, "MakeLevelGrid");
            bench.Call(kOnlineBench, "ClickPlayButton");
            bench.StepFrames(1);
            EXPECT_EQ(uploads.Next(0), EventTexts{});

            // The finish joins the batch; the next level's start sends it all
            // in one upload.
            const std::string levelTime = bench.Text(kOnlineBench, "LevelTimeText");
            const std::string finish = bench.Text("LevelStatsChecks", "Finish", {&bodies, &bodies});
            const size_t scoreAt = finish.find(" score=");
            ASSERT_NE(scoreAt, std::string::npos) << finish;
            const int score = std::stoi(finish.substr(scoreAt + 7));
            EXPECT_EQ(uploads.Next(0), EventTexts{});
            ASSERT_TRUE(bench.LoadLevel(3));
            EXPECT_EQ(uploads.Next(1),
                      EventTexts{"ptrelease_point/Level02/0/0~cmpause/game~cmlevel_select/game~" +
                                 FinishEvents("Level02", levelTime, 1, 1, score, "0/0") + "~lcmlevel_start/Level02"});
            KeylessLines(bench);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, ASettingsFileGivesTheCredentialsAndItsProblemLineHoldsNoKey)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/file-a/");
            const std::string folder = bench.Text("ServiceClientChecks", "DataPath");
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/GameServices.json";
            // Set A beyond 2^53 as text, set B's id unreadable; the others
            // and the remaining members are left to the defaults.
            std::ofstream(path)
                << "{\"plainSchemePrefix\": \"" << service.SchemePrefix()
                << "\", \"hostSuffix\": \"/\", \"serviceScheme\": \"plain\", \"gameCodeA\": \"file-a\", "
                   "\"gameIdA\": \"9007199254740993\", \"apiKeyA\": \"bench-secret-a\", "
                   "\"gameCodeB\": \"file-b\", \"gameIdB\": 12, \"apiKeyB\": \"bench-secret-b\"}";
            bench.Log().TakeLines();
            bench.Call(kOnlineBench, "Start");
            EXPECT_EQ(bench.Text(kOnlineBench, "Client"), "file-a/9007199254740993 plain");
            EXPECT_EQ(bench.Text(kOnlineBench, "Table"),
                      "file-a/9007199254740993 file-b/0 orvex-c/0 orvex-c/0 file-a/9007199254740993 "
                      "file-a/9007199254740993 file-a/9007199254740993 orvex-d/0");
            const std::vector<std::string> lines = KeylessLines(bench);
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0], "The service settings file " + path +
                                    " has no text member \"secureSchemePrefix\", \"servicePath\", "
                                    "\"defaultPageAddress\", \"analyticsHostSuffix\", \"eventPath\", \"rawPostPath\", "
                                    "\"thumbnailPrefix\", \"thumbnailGameCodeText\", \"thumbnailLevelText\", "
                                    "\"trackingAddress\", \"gameIdB\", \"gameCodeC\", \"gameIdC\", \"apiKeyC\", "
                                    "\"gameCodeD\", \"gameIdD\", \"apiKeyD\"; the defaults are used for them.");
            // The view under the file's game.
            EXPECT_TRUE(bench.RunFramesUntil([&] { return !UploadedEvents(service.Calls(), 0, "file-a").empty(); }));
            EXPECT_NE(service.Calls().front().request.target.find("?gameid=9007199254740993&"), std::string::npos);
        },
        ServiceBenchOptions());
}

TEST(OnlineServicesTest, AFailingServerLosesOnlyItsBatchWhileTheLevelsPlayOn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // The plain scheme leads to a refused port, the secure one to the
            // mock.
            MockGameService service("/demo/");
            UseOnlineMock(bench, ClosedLoopbackPrefix(), service.SchemePrefix());
            UseShortIdleTimeout();
            const std::string failed = "The service request ServiceRequest.PostEventsRoutine failed: ";
            // An upload's line: its reply, or its failure in place of it.
            std::vector<std::string> replies;
            const auto waitForReplies = [&](size_t count)
            {
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&]
                    {
                        for (const std::string& line : KeylessLines(bench))
                            if (line.rfind("Event upload reply: ", 0) == 0 || line.rfind(failed, 0) == 0)
                                replies.push_back(line);
                        return replies.size() >= count;
                    }));
                std::vector<std::string> taken;
                taken.swap(replies);
                return taken;
            };
            const auto finish = [&](int stars)
            {
                int launches = 3;
                const std::string result = bench.Text("LevelStatsChecks", "Finish", {&stars, &launches});
                EXPECT_EQ(result.substr(0, 8), "stars=" + std::to_string(stars) + " ") << result;
            };
            // The shared scenes come in as without the service.
            const auto playLevel = [&]
            {
                bench.TakeJournal();
                ASSERT_TRUE(bench.LoadLevel(3));
                std::string journal;
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&]
                    {
                        const std::string came = bench.TakeJournal();
                        journal += (journal.empty() || came.empty() ? "" : " ") + came;
                        return journal.find("Results Marker.awake") != std::string::npos;
                    }));
                EXPECT_NE(journal.find("LevelBar Marker.awake PauseMenu Marker.awake Results Marker.awake"),
                          std::string::npos)
                    << journal;
            };

            // Refused: the view, the play, the level start and two emptied
            // batches, each lost with one line.
            playLevel();
            for (const std::string& line : waitForReplies(5))
                EXPECT_EQ(line.rfind(failed, 0), 0U) << line;
            finish(2);

            bench.Call("ServiceBench", "EnableSecureAddresses");
            TestHttpResponse cut;
            cut.body = std::string(200, 'x');
            cut.closeAfterBytes = 20;
            TestHttpResponse stall;
            stall.body = "late";
            stall.gateBeforePiece = 0;
            for (const TestHttpResponse& failing : {cut, stall})
            {
                SCOPED_TRACE(failing.closeAfterBytes != 0 ? "abrupt close" : "stall");
                service.Reply(failing);
                // The finish goes with the next level's start, and is lost.
                playLevel();
                const std::vector<std::string> lost = waitForReplies(1);
                ASSERT_EQ(lost.size(), 1U);
                EXPECT_EQ(lost[0].rfind(failed, 0), 0U) << lost[0];
                finish(1);
            }
            service.ReleaseGate();

            // A healthy service takes the next level's events.
            service.ReplyBody("ok");
            playLevel();
            EXPECT_EQ(waitForReplies(1), std::vector<std::string>{"Event upload reply: ok"});
            const std::vector<std::string> uploaded = UploadedEvents(service.Calls());
            // Each batch went out once: no retry.
            ASSERT_EQ(uploaded.size(), 3U);
            for (const std::string& events : uploaded)
            {
                EXPECT_NE(events.find("~lrmstars/Level02/"), std::string::npos) << events;
                EXPECT_EQ(events.substr(events.size() - 23), "~lcmlevel_start/Level02") << events;
            }
        },
        ServiceBenchOptions());
}
