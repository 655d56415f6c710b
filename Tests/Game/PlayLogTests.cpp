// The analytics event log in the bench, checked on what the mock service
// receives: batching, freezing, unique metrics, the events' field texts,
// events before a View and after a refused one, the stored view counter over
// player runs, the batch pool and the tracking page text.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/MockGameService.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Operations of the log (PlayLogChecks.Run) and the event texts uploaded
// after them, in order.
struct LogStep
{
    // Must hold at least one entry, since the step's trace message reads the front one. They run
    // back to back with no frame stepped by the loop in between.
    std::vector<std::string> operations;
    // One text per expected upload. An empty list means that nothing may arrive, while a list
    // holding one empty string means one upload whose text is empty, as for a forced empty batch.
    std::vector<std::string> uploads;
};

// Runs the steps in order on one log, so batch, freeze and unique state carry over from step to
// step and from one call to the next. Each step is judged only on the uploads that arrived since
// the step before it.
void ExpectLogSteps(GameBench& bench, MockGameService& service, const std::vector<LogStep>& steps)
{
    // Counted on entry, so uploads from earlier calls with the same service are not taken for the
    // first step's.
    size_t seen = UploadedEvents(service.Calls()).size();
    for (size_t index = 0; index < steps.size(); ++index)
    {
        const LogStep& step = steps[index];
        SCOPED_TRACE("step " + std::to_string(index) + ": " + step.operations.front());
        for (const std::string& operation : step.operations)
            bench.Call("PlayLogChecks", "Run", {GameBench::String(operation)});
        if (step.uploads.empty())
        {
            // With no upload to wait for, a few frames are run so that an unwanted one has time to
            // show up in the comparison below.
            bench.StepFrames(3);
        }
        else
        {
            // The wait asks for at least the expected number, so a surplus upload does not stall
            // it; the comparison below reports the surplus. With 3 seen and 2 expected it ends at
            // 5.
            EXPECT_TRUE(bench.RunFramesUntil(
                [&] { return UploadedEvents(service.Calls()).size() >= seen + step.uploads.size(); }));
        }
        // Uploads of one step run side by side and may arrive in either
        // order; each upload's text is exact.
        const std::vector<std::string> uploaded = UploadedEvents(service.Calls(), 0);
        std::vector<std::string> arrived(uploaded.begin() + long(seen), uploaded.end());
        std::vector<std::string> expected = step.uploads;
        std::sort(arrived.begin(), arrived.end());
        std::sort(expected.begin(), expected.end());
        // Both lists are sorted, so arrival order is ignored but duplicates still count.
        EXPECT_EQ(arrived, expected);
        // Moves on to what really arrived, not to what was expected, so one wrong step does not
        // shift the slices of the later ones.
        seen = uploaded.size();
        bench.Log().TakeLines();
    }
}

std::string LogState(GameBench& bench) { return bench.Text("PlayLogChecks", "State"); }

// Long enough for a few events to fill a batch: "cm", 100 letters and "/" make 103 characters. Two
// with their "~" come to 207 and are held, three come to 311 and go out.
const std::string kLong(100, 'x');
} // namespace

// Except for the steps that expect nothing, each step leaves the batch empty for the next. The
// forced sends carry the waiting event along in front of their own, joined by "~". NoBatching
// comes last because it stays on for the rest of the run.
TEST(PlayLogTest, BatchesGoOutWhenDueForcedOrNotBatching)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            const std::string longEvent = "cm" + kLong + "/";
            ExpectLogSteps(bench, service,
                           {
                               {{"View"}, {"vi1"}},
                               // Below the length: held until ForceSend.
                               {{"Custom|a", "Custom|b", "Custom|c"}, {}},
                               {{"ForceSend"}, {"cma/~cmb/~cmc/"}},
                               // 311 characters: the third event goes with the batch.
                               {{"Custom|" + kLong, "Custom|" + kLong}, {}},
                               {{"Custom|" + kLong}, {longEvent + "~" + longEvent + "~" + longEvent}},
                               {{"Custom|a", "Send|vi9"}, {"cma/~vi9"}},
                               {{"Custom|a", "Play"}, {"cma/~py1"}},
                               {{"Custom|a", "Send|zz|force"}, {"cma/~zz"}},
                               {{"NoBatching", "Custom|a", "Custom|b"}, {"cma/", "cmb/"}},
                           });
        },
        ServiceBenchOptions());
}

// Follows events through three places: the held list while frozen, the batch after UnFreeze, and
// the upload. The held list keeps arrival order, and moving it into the batch reverses it.
TEST(PlayLogTest, HeldEventsJoinTheBatchNewestFirstWithoutBeingForcedAgain)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.FollowTheClock();
            // The order matters: View goes first so that vi1 is uploaded, and Custom comes after
            // Freeze so that it is held.
            ExpectLogSteps(bench, service, {{{"View", "Freeze", "Custom|a"}, {"vi1"}}});
            // The first play-time event and a second view, both forced, are
            // held too.
            for (int second = 0; second < 61; ++second)
                bench.StepFrameLasting(1.0);
            ExpectLogSteps(bench, service, {{{"View"}, {}}});
            EXPECT_EQ(LogState(bench), "enabled=true frozen=true held=[cma/ tfst1 vi2] batch=[] plays=0 playTime=1");
            ExpectLogSteps(bench, service, {{{"UnFreeze"}, {}}});
            // The 14 characters are below the batch length, so they wait here although tfst1 and
            // vi2 were forced when first logged.
            EXPECT_EQ(LogState(bench), "enabled=true frozen=false held=[] batch=[vi2~tfst1~cma/] plays=0 playTime=1");
            ExpectLogSteps(bench, service, {{{"ForceSend"}, {"vi2~tfst1~cma/"}}});

            // Held events longer than a batch go out whole; the log gets a
            // fresh batch.
            std::vector<std::string> held = {"Freeze"};
            std::string whole;
            // The digit at the end tells the four events apart, so a wrong order shows in the
            // text.
            for (const char letter : {'1', '2', '3', '4'})
            {
                held.push_back("Custom|" + kLong + letter);
                // Each event is put in front of the earlier ones, giving 4~3~2~1. At 104
                // characters each, with three separators, the whole is 419, well over the 311 that
                // already sends a batch.
                whole = "cm" + kLong + letter + "/" + (whole.empty() ? "" : "~") + whole;
            }
            ExpectLogSteps(bench, service, {{held, {}}, {{"UnFreeze"}, {whole}}});
            // An empty batch in brackets, unlike "none", which is the state before a good View.
            EXPECT_EQ(LogState(bench), "enabled=true frozen=false held=[] batch=[] plays=0 playTime=1");

            // ForceSend while frozen uploads the (empty) batch and moves the
            // held events into the new one, still frozen.
            ExpectLogSteps(bench, service, {{{"Freeze", "Custom|a", "Custom|b"}, {}}, {{"ForceSend"}, {""}}});
            EXPECT_EQ(LogState(bench), "enabled=true frozen=true held=[] batch=[cmb/~cma/] plays=0 playTime=1");
        },
        ServiceBenchOptions());
}

TEST(PlayLogTest, UniqueMetricsGoOnceAndLevelOnesAgainAfterPlayAndFieldTextsAreClean)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // Seven pairs of calls, of which the second is dropped each time. The RangedIntUnique
            // pair differs in its value, 5 and then 6, and still counts as a repeat, so the value
            // is not part of what makes a metric unique.
            const std::vector<std::string> unique = {
                "CustomUnique|m|g",       "CustomUnique|m|g",       "CounterUnique|c|L1",     "CounterUnique|c|L1",
                "CounterIntUnique|c|2",   "CounterIntUnique|c|2",   "RangedUnique|r|L1|5",    "RangedUnique|r|L1|5",
                "RangedIntUnique|r|2|5",  "RangedIntUnique|r|2|6",  "AverageUnique|a|L1|2.5", "AverageUnique|a|L1|2.5",
                "AverageIntUnique|a|2|1", "AverageIntUnique|a|2|1",
            };
            const std::vector<std::string> levelEvents = {"lcmc/L1", "lcmc/2", "lrmr/L1/5", "lrmr/2/5", "lama/L1/2.5",
                                                          "lama/2/1"};
            // The custom metric is expected in the first round only; Play lets the six level
            // events through again but not this one.
            std::vector<std::string> first = {"cmm/g"};
            first.insert(first.end(), levelEvents.begin(), levelEvents.end());
            // NoBatching makes every event an upload of its own, so each text can be compared
            // alone. In field texts "/" becomes "_" and "~" becomes "-", because those two
            // separate fields and events; a space becomes "+" and the rest is percent-escaped as
            // UTF-8 bytes.
            ExpectLogSteps(bench, service,
                           {
                               {{"View", "NoBatching"}, {"vi1"}},
                               {unique, first},
                               {{"Play"}, {"py1"}},
                               {unique, levelEvents},
                               {{"CustomGroup|n|null", "Custom|plain", "CounterInt|c|-7", "Counter|c|lvl 3",
                                 "Ranged|r|lvl 3|-4", "RangedInt|r|12|2147483647", "Average|a|L|2.5",
                                 "AverageInt|a|0|-0.125", "Point|p|g|-5|9000000000",
                                 "Custom|a/b~c d&\xC3\xA9?#", "Link|http://x.org/a?b=1|nm|gr|1|2|0"},
                                {"cmn/", "cmplain/", "lcmc/-7", "lcmc/lvl+3", "lrmr/lvl+3/-4", "lrmr/12/2147483647",
                                 "lama/L/2.5", "lama/0/-0.125", "ptp/g/-5/9000000000",
                                 "cma_b-c+d%26%C3%A9%3F%23/", "lknm/gr/http%3A__x.org_a%3Fb%3D1/1/2/0"}},
                           });
            // The average in a decimal-comma culture.
            bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("comma")});
            // The same call gave 2.5 above: the number's text follows the culture, and its comma
            // is sent unescaped.
            ExpectLogSteps(bench, service, {{{"Average|a|L|2.5"}, {"lama/L/2,5"}}});

            // A player-level id that would change the address is escaped
            // like every text field; the address stays whole.
            ExpectLogSteps(bench, service,
                           {{{"Level1|id?x&y#z/w", "Level2|a", "Level3|b", "Level4|c", "Level5|d"},
                             {"lev1id%3Fx%26y%23z_w", "lev2a", "lev3b", "lev4c", "lev5d"}}});
            // Counts the matches, since the loop below would pass without checking anything if no
            // address contained the event.
            size_t found = 0;
            for (const ServiceCall& call : service.Calls())
            {
                if (call.request.target.find("/lev1") == std::string::npos)
                    continue;
                ++found;
                // An unescaped "?" or "&" in the id would start or split the query early, and
                // gameid would no longer be read as its first parameter.
                EXPECT_EQ(call.request.target, "/demo/events/lev1id%3Fx%26y%23z_w?gameid=42&page=http%3A%2F%2Forvex."
                                               "example%2Fgame=234567&");
            }
            EXPECT_EQ(found, 1U);
        },
        ServiceBenchOptions());
}

// Runs the same operations for a client without a game id, one without a game code and a complete
// one. Only the last gets a View accepted; the other two show that a refused View leaves the log
// as it was.
TEST(PlayLogTest, NothingIsSentBeforeAGoodViewAndHeldEventsWaitForIt)
{
    struct Client
    {
        const char* gameCode;
        int64_t gameId;
    };
    for (const Client client : {Client{"demo", 0}, Client{"", 42}, Client{"demo", 42}})
    {
        SCOPED_TRACE(std::string(client.gameCode) + " " + std::to_string(client.gameId));
        RunInGameBench(
            [&](GameBench& bench)
            {
                MockGameService service("/demo/");
                StartServiceClient(bench, service, client.gameCode, client.gameId);
                const bool good = client.gameId != 0 && client.gameCode[0] != '\0';
                // Before View every operation does nothing and UnFreeze keeps
                // what Send held; a View without game id or code changes
                // nothing of that.
                const std::vector<std::string> operations = {"Custom|a", "Play",      "Counter|c|1",     "Point|p|g|1|2",
                                                             "Level1|x", "ForceSend", "Send|early",      "Freeze",
                                                             "Send|held|force", "UnFreeze"};
                // "early" is sent before Freeze and is lost, while "held" is sent after it and
                // kept. UnFreeze clears the frozen flag but has no batch to move the event into.
                ExpectLogSteps(bench, service, {{operations, {}}});
                EXPECT_EQ(LogState(bench), "enabled=false frozen=false held=[held] batch=none plays=0 playTime=0");
                if (!good)
                {
                    // The second round adds another "held" to the list, which shows that the
                    // refused View neither sent nor dropped the first.
                    ExpectLogSteps(bench, service, {{{"View"}, {}}, {operations, {}}});
                    EXPECT_EQ(LogState(bench),
                              "enabled=false frozen=false held=[held held] batch=none plays=0 playTime=0");
                    EXPECT_TRUE(service.Calls().empty());
                }
                else
                {
                    // View uploads only its own event. The held one needs UnFreeze to enter the
                    // new batch and ForceSend to leave it.
                    ExpectLogSteps(bench, service, {{{"View"}, {"vi1"}}, {{"UnFreeze", "ForceSend"}, {"held"}}});
                    // The pooled batch comes back empty; the upload kept its
                    // text.
                    ExpectLogSteps(bench, service, {{{"Custom|a", "Custom|b"}, {}}});
                    EXPECT_EQ(bench.Text("PlayLogChecks", "PooledBatchAfterForceSend"), "reused []");
                    // The third upload, after vi1 and held, comes from the pool check and not from
                    // a log step, so it is awaited here directly.
                    EXPECT_TRUE(bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() == 3; }));
                    EXPECT_EQ(UploadedEvents(service.Calls()).back(), "cma/~cmb/");
                }
                // Checked for all three clients, so the text does not depend on an accepted View.
                EXPECT_EQ(bench.Text("PlayLogChecks", "TrackingPageText", {GameBench::String("http://x/?a")}),
                          "Orvex+player");
            },
            ServiceBenchOptions());
    }
}

// Each run is a new bench with a new mock service; only the root folder is shared, so the counter
// can come from nowhere but the stored preferences.
TEST(PlayLogTest, TheStoredViewCounterRisesByOnePerRun)
{
    GameBenchOptions options = ServiceBenchOptions();
    // Made once, outside the loop, because a new folder for each run would start the counter
    // again.
    options.root = MakeTemporaryFolder("game-playlog");
    for (int run = 1; run <= 3; ++run)
    {
        RunInGameBench(
            [run](GameBench& bench)
            {
                MockGameService service("/demo/");
                StartServiceClient(bench, service);
                // Read before View: the first run expects 0 from a store that has no counter yet,
                // the third expects 2.
                EXPECT_EQ(bench.Value<int>("PlayLogChecks", "StoredViews"), run - 1);
                ExpectLogSteps(bench, service, {{{"View"}, {"vi" + std::to_string(run)}}});
                EXPECT_EQ(bench.Value<int>("PlayLogChecks", "StoredViews"), run);
                // Synchronises the preferences before the run ends, since the next run expects to
                // find this count in the store.
                PlayerPrefsSynchronize(StoreFile::kWaitForLock);
            },
            options);
    }
}
