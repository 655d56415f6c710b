// The game-services client's root component in the bench: one client object
// however often Initialize runs, surviving level loads, the default page
// address, secure addresses switched on before and after Initialize, request
// coroutines ending with the client's object, the settings file's problems
// logged without its text, and the exception report's lines.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The id is handed over by address, so it must outlive the call; the by-value parameter does, as
// it lives until Call has returned.
void Initialize(GameBench& bench, int64_t gameId, const char* gameCode, const char* apiKey)
{
    bench.Call("ServiceBench", "Initialize", {&gameId, GameBench::String(gameCode), GameBench::String(apiKey)});
}

// Writes a settings file of this text into the player's data folder
// (Application.dataPath, under the process's own root); its path.
std::string WriteSettingsFile(GameBench& bench, const std::string& settingsText)
{
    // The file has to be written before Initialize runs, since the settings test expects the
    // file's problem among the lines that Initialize logs.
    const std::string folder = bench.Text("ServiceClientChecks", "DataPath");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/GameServices.json";
    // The stream is a temporary that closes at the end of this statement, so the text is flushed
    // to the file before the path is returned.
    std::ofstream(path) << settingsText;
    return path;
}
} // namespace

TEST(ServiceClientTest, InitializeMakesOneLastingClientWhoseCoroutinesEndWithIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("ServiceClientChecks", "State"), "none");
            Initialize(bench, 42, "demo", "first-key");
            // The second call carries different values on purpose: the state below must still show
            // 42 and demo, so the first call wins and later ones change nothing.
            Initialize(bench, 43, "other", "second-key");
            // The player has no page address: the default stands in.
            const std::string first =
                "id=42 code=demo page=http://orvex.example/game secure=false object=Game Services Client apis=all";
            EXPECT_EQ(bench.Text("ServiceClientChecks", "State"), first);
            EXPECT_EQ(bench.Value<int>("ServiceClientChecks", "ClientCount"), 1);

            // An ASSERT, because the checks after it would prove nothing about surviving a level
            // load if the load had failed.
            ASSERT_TRUE(bench.LoadLevel(1));
            EXPECT_EQ(bench.Text("ServiceClientChecks", "State"), first);
            EXPECT_EQ(bench.Value<int>("ServiceClientChecks", "ClientCount"), 1);

            bench.Call("ServiceClientChecks", "StartTicker");
            bench.StepFrames(2);
            // Two frames give three ticks: one when the coroutine is started, as Unity runs it at
            // once up to its first yield, and one for each frame stepped. Taking the journal also
            // empties it, so the check after the destruction sees only later ticks.
            EXPECT_EQ(bench.TakeJournal(), "Tick Tick Tick");
            bench.Call("ServiceClientChecks", "DestroyClient");
            bench.StepFrames(3);
            EXPECT_EQ(bench.TakeJournal(), "");

            // A destroyed client counts as none: the next Initialize starts anew.
            EXPECT_EQ(bench.Value<int>("ServiceClientChecks", "ClientCount"), 0);
            // Unlike the second call above, this one must take its new values, because no client
            // is left to keep the old ones.
            Initialize(bench, 44, "third", "third-key");
            EXPECT_EQ(bench.Text("ServiceClientChecks", "State"),
                      "id=44 code=third page=http://orvex.example/game secure=false object=Game Services Client "
                      "apis=all");
            EXPECT_EQ(bench.Value<int>("ServiceClientChecks", "ClientCount"), 1);
            // The three keys share the ending "-key", so one search finds any of them. The log was
            // not taken earlier in this test, so the lines of all three Initialize calls are
            // covered.
            for (const std::string& line : bench.Log().TakeLines())
                EXPECT_EQ(line.find("-key"), std::string::npos) << line;
        });
}

TEST(ServiceClientTest, SecureAddressesNeedTheClientAndLeaveTheUploadAddressesAlone)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // The plain and secure prefixes differ in scheme and port, so each address below shows
            // which of the two it was built from.
            bench.Call("ServiceBench", "UseSettings",
                       {GameBench::String("http://127.0.0.1:8080/"), GameBench::String("https://127.0.0.1:8443/"),
                        GameBench::String("/")});
            bench.Log().TakeLines();
            // Switching before Initialize must only log: it may not create a client, and it is not
            // remembered either, as the addresses after Initialize still start with the plain
            // prefix.
            bench.Call("ServiceBench", "EnableSecureAddresses");
            EXPECT_EQ(bench.Log().TakeLines(),
                      std::vector<std::string>{"ServiceClient.EnableSecureAddresses: the client is not initialised; "
                                               "call ServiceClient.Initialize first."});
            EXPECT_EQ(bench.Text("ServiceClientChecks", "State"), "none");
            // Four values joined by single spaces: the first three are empty and the fourth is
            // null, which leaves three spaces before the word.
            EXPECT_EQ(bench.Text("ServiceBench", "Addresses"), "   null");

            Initialize(bench, 42, "demo", "key");
            EXPECT_EQ(bench.Text("ServiceBench", "Addresses"),
                      "http://127.0.0.1:8080/demo/ ?gameid=42&nocache "
                      "http://127.0.0.1:8080/demo/request?gameid=42&nocache http://127.0.0.1:8080/demo/");
            bench.Call("ServiceBench", "EnableSecureAddresses");
            EXPECT_EQ(bench.Log().TakeLines(),
                      std::vector<std::string>{"The game-services client uses secure addresses from now on."});
            // Only the first and third addresses move to port 8443. The query text stays as it
            // was, and the fourth, the upload address, keeps the plain prefix.
            EXPECT_EQ(bench.Text("ServiceBench", "Addresses"),
                      "https://127.0.0.1:8443/demo/ ?gameid=42&nocache "
                      "https://127.0.0.1:8443/demo/request?gameid=42&nocache http://127.0.0.1:8080/demo/");
            EXPECT_NE(bench.Text("ServiceClientChecks", "State").find("secure=true"), std::string::npos);
        });
}

TEST(ServiceClientTest, ASettingsFileWithAProblemLogsOneLineWithoutItsText)
{
    struct Row
    {
        std::string text;
        // The end of the expected log line, after the path, hence the leading space. In the second
        // row, character 40 is the zero-based position of the 1 in 1e999, a number too large for a
        // double.
        std::string problem;
        // The plain prefix expected in use afterwards. The last row keeps the file's own prefix
        // although other members fall back; its servicePath of 5 is listed as missing because it
        // is a number, not text.
        std::string plainPrefix;
    };
    // The first text's syntax error fails its object, which the reader's
    // tolerance turns into a null tree of a successful decode.
    const std::vector<Row> rows = {
        {"{\"plainSchemePrefix\": \"http://10.0.0.1/\", \"apiKey\": \"sk-SECRET-4711\" \"oops\": }",
         " does not hold a JSON object; the defaults are used.", "http://"},
        {"{\"apiKey\": \"sk-SECRET-4711\", \"retries\": 1e999}",
         " does not decode (at character 40); the defaults are used.", "http://"},
        {"[\"sk-SECRET-4711\"]", " does not hold a JSON object; the defaults are used.", "http://"},
        {"{\"plainSchemePrefix\": \"http://10.0.0.1/\", \"servicePath\": 5, \"apiKey\": \"sk-SECRET-4711\"}",
         " has no text member \"secureSchemePrefix\", \"hostSuffix\", \"servicePath\", \"defaultPageAddress\", "
         "\"analyticsHostSuffix\", \"eventPath\", \"rawPostPath\", \"thumbnailPrefix\", \"thumbnailGameCodeText\", "
         "\"thumbnailLevelText\", \"trackingAddress\", \"serviceScheme\", \"gameCodeA\", \"gameIdA\", \"apiKeyA\", "
         "\"gameCodeB\", \"gameIdB\", \"apiKeyB\", \"gameCodeC\", \"gameIdC\", \"apiKeyC\", \"gameCodeD\", "
         "\"gameIdD\", "
         "\"apiKeyD\"; the defaults are used for them.",
         "http://10.0.0.1/"},
    };
    // Each row gets its own bench, since a client left from one row would make the next row's
    // Initialize do nothing.
    for (const Row& row : rows)
    {
        RunInGameBench(
            [&](GameBench& bench)
            {
                const std::string path = WriteSettingsFile(bench, row.text);
                bench.Log().TakeLines();
                Initialize(bench, 42, "demo", "key");
                const std::vector<std::string> lines = bench.Log().TakeLines();
                // Must stop here on a mismatch, as lines[0] is read next.
                ASSERT_EQ(lines.size(), 1U) << row.text;
                EXPECT_EQ(lines[0], "The service settings file " + path + row.problem);
                EXPECT_EQ(lines[0].find("SECRET"), std::string::npos);
                EXPECT_EQ(bench.Text("ServiceBench", "Addresses").substr(0, row.plainPrefix.size() + 4),
                          row.plainPrefix + "demo");
            });
    }
}

// The bounds are optional numbers: left out, the defaults hold without a
// line; present, they must be positive (the bytes are taken whole, at most
// the largest int), or the defaults hold and one line names them.
TEST(ServiceClientTest, TheSettingsFilesRequestBoundsArePositiveNumbersOrTheDefaults)
{
    struct Row
    {
        // JSON members without the enclosing braces; empty leaves both bounds out.
        std::string members;
        std::string bounds;
        // The quoted names expected in the log line, in order; empty means that no such line may
        // appear.
        std::string unusable;
    };
    // 4096.9 bytes become 4096 and 1e12 is capped at 2147483647, while seconds keep their fraction
    // and have no such cap. So 0.5 bytes is unusable, being 0 when taken whole, yet 0.25 s is
    // accepted. The last row shows that one bad bound leaves the other in force.
    const std::vector<Row> rows = {
        {"", "1048576 bytes, 30 s", ""},
        {"\"maxReplyBytes\": 4096.9, \"requestTimeoutSeconds\": 2.5", "4096 bytes, 2.5 s", ""},
        {"\"maxReplyBytes\": 1e12, \"requestTimeoutSeconds\": 1e12", "2147483647 bytes, 1000000000000 s", ""},
        {"\"maxReplyBytes\": 0.5, \"requestTimeoutSeconds\": -1", "1048576 bytes, 30 s",
         "\"maxReplyBytes\", \"requestTimeoutSeconds\""},
        {"\"maxReplyBytes\": \"4096\", \"requestTimeoutSeconds\": null", "1048576 bytes, 30 s",
         "\"maxReplyBytes\", \"requestTimeoutSeconds\""},
        {"\"maxReplyBytes\": 0, \"requestTimeoutSeconds\": 0.25", "1048576 bytes, 0.25 s", "\"maxReplyBytes\""},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Log().TakeLines();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.members);
                // The key is in every row's text, so the search for SECRET below always has
                // something to find if a line quotes the settings. The comma is added only when
                // members follow, which keeps the JSON valid.
                const std::string text =
                    "{\"apiKeyA\": \"sk-SECRET-4711\"" + (row.members.empty() ? "" : ", " + row.members) + "}";
                EXPECT_EQ(bench.Text("ServiceClientChecks", "Bounds", {GameBench::String(text)}), row.bounds);
                std::vector<std::string> boundLines;
                for (const std::string& line : bench.Log().TakeLines())
                {
                    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
                    // The text holds a single text member, so a line listing the absent ones is
                    // expected here and is set aside; only lines about the bounds are compared.
                    if (line.find("no text member") == std::string::npos)
                        boundLines.push_back(line);
                }
                if (row.unusable.empty())
                    EXPECT_TRUE(boundLines.empty());
                else
                    EXPECT_EQ(boundLines,
                              std::vector<std::string>{"The service settings file bench.json holds no positive number "
                                                       "in " +
                                                       row.unusable + "; the defaults are used for them."});
            }
        });
}

TEST(ServiceClientTest, LogExceptionReportWritesItsLineAndTheException)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Lines logged earlier are dropped, so the count of two below covers the report alone.
            bench.Log().TakeLines();
            bench.Call("ServiceClientChecks", "ReportException");
            const std::vector<std::string> lines = bench.Log().TakeLines();
            ASSERT_EQ(lines.size(), 2U);
            EXPECT_EQ(lines[0], "Unhandled exception reported to the game-services client:");
            // The exception follows its heading as a line of its own: full type name, colon,
            // message.
            EXPECT_EQ(lines[1], "System.InvalidOperationException: bench report");
        });
}
