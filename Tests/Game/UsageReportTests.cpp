// The web tracking request in the bench, checked on the GET the mock
// receives: its parameters by key and value (any order), the event
// parameter, the random numbers' ranges, escaped page and site names, a
// request before Configure, a closed port, and the seconds since the
// reference date at chosen clock values; and the web page hooks, inert in the
// player.
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/MockGameService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Drives a managed checks class by name through the bench and compares what comes out on two
// sides: the request target that reaches a local mock, and the lines written to the game's log.
// For the request tests the order matters: the prefix is set first, then site and account, and the
// log is emptied just before the call under test, so that the lines taken afterwards belong to
// that call. The target is split into a map and compared whole, with the random numbers read back
// from it first. The clock and page hook tests need no server.
const char kUsageChecks[] = "UsageReportChecks";

// The tracking address on the plain prefix ("<prefix>track?").
void UseTrackingPrefix(GameBench& bench, const std::string& prefix)
{
    // Arguments other than strings go to the call by address, so the two flags need named locals.
    bool plain = true;
    bool defaultCredentials = false;
    bench.Call("OnlineServicesBench", "UseSettings",
               {GameBench::String(prefix), GameBench::String(prefix), &plain, &defaultCredentials});
}

// The query's key=value pairs of a target, values as sent; nullopt when a
// key came twice.
std::optional<std::map<std::string, std::string>> QueryPairs(const std::string& target)
{
    // A map makes the comparison independent of the parameters' order. A target without '?' yields
    // an empty map, not nullopt, so a caller can tell "no parameters" from "a key came twice".
    std::map<std::string, std::string> pairs;
    size_t at = target.find('?');
    if (at == std::string::npos)
        return pairs;
    std::string query = target.substr(at + 1);
    size_t start = 0;
    // The bound is <= so that an empty piece at the end still counts: "a=1&" gives the pairs a=1
    // and an empty key with an empty value. After the last piece, start becomes size + 1 and the
    // loop ends.
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        // Splits at the first '=' and leaves later ones in the value. Without '=' the whole piece
        // is the key, since substr(0, npos) takes everything, and the value is empty.
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        // emplace doesn't overwrite: its second result is false when the key is already there,
        // which is how a repeated parameter is noticed.
        if (!pairs.emplace(key, equals == std::string::npos ? "" : pair.substr(equals + 1)).second)
            return std::nullopt;
        start = end + 1;
    }
    return pairs;
}

// stoll throws on text that doesn't start with a number, so callers make sure that the text isn't
// empty first.
int64_t TrackedNumber(const std::string& text)
{
    return std::stoll(text);
}
} // namespace

TEST(UsageReportTest, RequestsCarryTheirParametersEscapedAndTheEventWhenGiven)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/track");
            UseTrackingPrefix(bench, service.SchemePrefix());
            GetScreenManager().SetCurrentSize(480, 320);
            // Each row's cookie is expected to carry exactly this number, although frames run
            // between the rows.
            const int64_t now =
                bench.Value<int64_t>(kUsageChecks, "SecondsAt", {GameBench::String("2026-12-16 17:30:00")});
            EXPECT_EQ(now, 1797442200);

            struct Row
            {
                // Shown by SCOPED_TRACE when a check in the row fails.
                const char* name;
                // Configure's site and account, or no Configure call at all
                // (the account unset).
                std::optional<std::pair<const char*, const char*>> configure;
                // From here to value: the arguments of Send, unescaped.
                const char* page;
                const char* category;
                const char* action;
                const char* label;
                int value;
                // The escaped values expected in utmp, utmhn and utmac.
                const char* pageValue;
                const char* siteValue;
                const char* accountValue;
                // The expected utme value; nullopt means that the parameter must be absent, which
                // the rows without a category or an action check.
                std::optional<std::string> event;
            };
            // The row without Configure has to stay first, because nothing in the loop takes a
            // site or account back. In the last row an unescaped '&' in the account would add a
            // second utmp to the query, and QueryPairs would return nullopt.
            const Row rows[] = {
                {"before Configure", std::nullopt, "menu", "", "", "", 0, "menu", "", "", std::nullopt},
                {"page", std::make_pair("orvex.example", "OX-1"), "menu", "", "", "", 0, "menu", "orvex.example",
                 "OX-1", std::nullopt},
                {"empty page", std::make_pair("orvex.example", "OX-1"), "", "play", "start", "", 0, "Bench",
                 "orvex.example", "OX-1", "5(play*start)"},
                {"labelled event", std::make_pair("orvex.example", "OX-1"), "p", "play", "end", "win", 7, "p",
                 "orvex.example", "OX-1", "5(play*end*win)(7))"},
                {"no action", std::make_pair("orvex.example", "OX-1"), "p", "play", "", "win", 7, "p", "orvex.example",
                 "OX-1", std::nullopt},
                {"no category", std::make_pair("orvex.example", "OX-1"), "p", "", "end", "", 7, "p", "orvex.example",
                 "OX-1", std::nullopt},
                {"hostile texts", std::make_pair("my site & #1=x", "OX 2&utmp=evil"), "a&b #c=d?", "", "", "", 0,
                 "a%26b+%23c%3Dd%3F", "my+site+%26+%231%3Dx", "OX+2%26utmp%3Devil", std::nullopt},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                if (row.configure)
                    bench.Call(kUsageChecks, "Configure",
                               {GameBench::String(row.configure->first), GameBench::String(row.configure->second)});
                bench.Log().TakeLines();
                // The mock keeps the calls of earlier rows, so a new request shows as a count
                // above this one.
                const size_t before = service.Calls().size();
                int value = row.value;
                bench.Call(kUsageChecks, "Send",
                           {GameBench::String(row.page), GameBench::String(row.category), GameBench::String(row.action),
                            GameBench::String(row.label), &value});
                // Taken before a frame is run: the address has to be logged during Send itself.
                const std::vector<std::string> lines = bench.Log().TakeLines();
                ASSERT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() > before; }));
                const ServiceCall call = service.Calls().back();
                EXPECT_EQ(call.request.method, "GET");
                // The address is logged (after the informational line when
                // no account is set), and nothing else: the reply is not
                // awaited.
                std::vector<std::string> expectedLines;
                if (std::string(row.accountValue).empty())
                    expectedLines.push_back("UsageReport: no account is configured; the request is sent without one.");
                // The prefix already ends in a slash and the target starts with one, so one is
                // dropped: "/track?utmwv=4.3" is appended as "track?utmwv=4.3".
                expectedLines.push_back(service.SchemePrefix() + call.request.target.substr(1));
                EXPECT_EQ(lines, expectedLines);
                // Gives a late line about the reply a few frames to appear before the log is
                // checked again.
                bench.StepFrames(3);
                EXPECT_EQ(bench.Log().TakeLines(), std::vector<std::string>{});

                const auto pairs = QueryPairs(call.request.target);
                ASSERT_TRUE(pairs.has_value()) << call.request.target;
                // The fixed parameters; utmsr comes from the screen size set at the start of the
                // test.
                std::map<std::string, std::string> expected = {
                    {"utmwv", "4.3"},        {"utmac", row.accountValue},
                    {"utmcs", "UTF-8"},      {"utmsr", "480x320"},
                    {"utmsc", "24-bit"},     {"utmul", "en-us"},
                    {"utmje", "0"},          {"utmfl", "-"},
                    {"utmdt", "Orvex+game"}, {"utmr", "-"},
                    {"utmp", row.pageValue}, {"utmhn", row.siteValue},
                    {"utmu", "q~"},
                };
                if (row.event)
                    expected["utme"] = *row.event;
                // The random numbers, then the cookie made of them.
                const std::string request = pairs->count("utmn") ? pairs->at("utmn") : "";
                // Looking with count first keeps a missing parameter from throwing in at(); it
                // becomes an empty text and fails the assertions below.
                const std::string visitor = pairs->count("utmhid") ? pairs->at("utmhid") : "";
                ASSERT_FALSE(request.empty());
                ASSERT_FALSE(visitor.empty());
                // Both ranges leave out their upper end: utmn has eight digits and stays below
                // 99999999, utmhid has ten and stays below 2000000000.
                EXPECT_GE(TrackedNumber(request), 10000000);
                EXPECT_LT(TrackedNumber(request), 99999999);
                EXPECT_GE(TrackedNumber(visitor), 1000000000);
                EXPECT_LT(TrackedNumber(visitor), 2000000000);
                const std::string seconds = std::to_string(now);
                // Random values can't be predicted, so they are taken from the request itself.
                // What is still checked is that the cookie repeats the same two numbers.
                expected["utmn"] = request;
                expected["utmhid"] = visitor;
                // With the percent codes undone this reads
                // __utma=N.V.S.S.S.1;+__utmz=N.1.1.1.utmcsr=(direct); where N is utmn, V is utmhid
                // and S is the seconds, used for all three times.
                expected["utmcc"] = "__utma%3D" + request + "." + visitor + "." + seconds + "." + seconds + "." +
                                    seconds + ".1%3B%2B__utmz%3D" + request + ".1.1.1.utmcsr%3D(direct)%3B";
                // Comparing whole maps also fails on a parameter that is missing or not expected.
                EXPECT_EQ(*pairs, expected);
            }
        },
        ServiceBenchOptions());
}

// Sends to an address where nothing listens and checks that the failed connection leaves no trace
// in the log, neither at once nor in later frames.
TEST(UsageReportTest, ARequestToAClosedPortLogsOnlyItsAddress)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const std::string closedPrefix = ClosedLoopbackPrefix();
            UseTrackingPrefix(bench, closedPrefix);
            bench.Call(kUsageChecks, "Configure", {GameBench::String("orvex.example"), GameBench::String("OX-1")});
            bench.Log().TakeLines();
            bench.Call(kUsageChecks, "TrackPage", {GameBench::String("menu")});
            const std::vector<std::string> lines = bench.Log().TakeLines();
            // One line, because the account is set and the informational line about a missing one
            // stays away. The assertion also guards the lines[0] below.
            ASSERT_EQ(lines.size(), 1U);
            // rfind with position 0 matches at the start alone, so this is a prefix test. The rest
            // of the address holds random numbers.
            EXPECT_EQ(lines[0].rfind(closedPrefix + "track?", 0), 0U) << lines[0];
            // Leaves time for the connection to fail, so that an error line would be seen.
            bench.StepFrames(30);
            EXPECT_EQ(bench.Log().TakeLines(), std::vector<std::string>{});
        },
        ServiceBenchOptions());
}

// The result is read as 64 bits, but the sum behind it is kept in 32, so dates after January 2038
// come out negative. Dates before 1970 are negative without wrapping.
TEST(UsageReportTest, SecondsSinceReferenceSumsTheDifferenceIn32Bits)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct Row
            {
                const char* date;
                int64_t seconds;
            };
            // 2100-01-01 is 47482 days after the reference date, or 4102444800 seconds; less 2^32
            // (4294967296) that is -192522496. One second past 2147483647 gives -2147483648 in the
            // same way.
            const Row rows[] = {
                {"1970-01-01 00:00:00", 0},
                {"1970-01-02 01:02:03", 90123},
                {"1969-12-31 23:59:59", -1},
                {"2026-12-16 17:30:00", 1797442200},
                {"2038-01-19 03:14:07", 2147483647},
                // Past the 32-bit range the sum wraps.
                {"2038-01-19 03:14:08", -2147483648LL},
                {"2100-01-01 00:00:00", -192522496},
            };
            for (const Row& row : rows)
                EXPECT_EQ(bench.Value<int64_t>(kUsageChecks, "SecondsAt", {GameBench::String(row.date)}), row.seconds)
                    << row.date;
        });
}

// Calls the hooks and looks for log lines, both from the call itself and from the frame after it.
TEST(WebPageBridgeTest, ThePageHooksDoNothingInThePlayer)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().TakeLines();
            bench.Call(kUsageChecks, "PageHooks");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Log().TakeLines(), std::vector<std::string>{});
        });
}
