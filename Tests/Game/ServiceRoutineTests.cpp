// The game-services client's request routines in the bench, against the mock
// service: the six named-values routines' parameters on the wire and their
// reply step, failed and unreadable replies, overlapping loads, the
// enumerator contract, a destroyed client, and the analytics posts byte for
// byte, to failing servers too, and the play-time timer on the manual clock.
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MockGameService.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Starts the routine (ServiceRoutineChecks.Start) and runs frames until every
// routine started has ended.
void RunRoutine(GameBench& bench, const std::string& routine, const std::string& arguments = "")
{
    bench.Call("ServiceRoutineChecks", "Start", {GameBench::String(routine), GameBench::String(arguments)});
    EXPECT_TRUE(bench.RunFramesUntil([&] { return bench.Value<bool>("ServiceRoutineChecks", "AllFinished"); }))
        << routine;
}

std::string StoredResponse(GameBench& bench, const char* key)
{
    return bench.Text("ServiceRoutineChecks", "Stored", {GameBench::String(key)});
}

// The payload's items between the timestamp and the three signatures.
std::string Parameters(const ServiceCall& call)
{
    std::string joined;
    for (size_t index = 2; index + 3 < call.items.size(); ++index)
        joined += (joined.empty() ? "" : "&") + call.items[index];
    return joined;
}

const char kReply[] = "{\"status\":1,\"errorcode\":0,\"data\":{\"a%20b\":\"c%2Bd+e\",\"plain\":\"x\"}}";
const char kReplyStored[] = "success=true code=0 values={a b=c+d e,plain=x}";
} // namespace

TEST(ServiceRoutineTest, NamedValuesRoutinesSendTheirParametersInOrderAndStoreTheUnescapedValues)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Call("ServiceRoutineChecks", "UseCodes");
            struct Row
            {
                const char* routine;
                std::string arguments;
                const char* key;
                // The payload's parameter items as the mock decoded them.
                std::string parameters;
            };
            const std::vector<Row> rows = {
                {"Load", "views|stats-views|day=16\nmonth=12\nyear=2026\nday=17", "views",
                 "day=17&month=12&year=2026"},
                {"Load", "plays|stats-plays|none", "plays", ""},
                {"LoadAll", "", "load", ""},
                {"LoadOne", "best time", "loadone", "name=best%20time"},
                {"Lookup", "", "lookup", ""},
                {"CreatePrivate", "Weekly Cup|false|http://page/?a=1", "createprivate",
                 "table=Weekly%20Cup&flag=n&pagetext=http%3A%2F%2Fpage%2F%3Fa%3D1"},
                {"CreatePrivate", "Cup|true|", "createprivate", "table=Cup&flag=y&pagetext="},
                {"LoadPrivate", "b-77", "loadprivate", "boardid=b-77"},
            };
            for (size_t index = 0; index < rows.size(); ++index)
            {
                const Row& row = rows[index];
                SCOPED_TRACE(row.routine + (" " + row.arguments));
                service.ReplyBody(kReply);
                RunRoutine(bench, row.routine, row.arguments);
                const std::vector<ServiceCall> calls = service.Calls();
                ASSERT_EQ(calls.size(), index + 1);
                const ServiceCall& call = calls.back();
                EXPECT_EQ(call.request.target, "/demo/request?gameid=42&nocache=1234567&");
                ASSERT_TRUE(call.decoded);
                EXPECT_EQ(call.payload, "nonce=" + call.nonce + "&timestamp=" + call.timestamp +
                                            (row.parameters.empty() ? "" : "&" + row.parameters) +
                                            "&section=" + call.sectionSignature + "&action=" + call.actionSignature +
                                            "&signature=" + call.signature);
                EXPECT_EQ(Parameters(call), row.parameters);
                EXPECT_EQ(StoredResponse(bench, row.key), kReplyStored);
            }
            // Two keys that unescape alike: the later one in the object's
            // order wins.
            service.ReplyBody("{\"status\":1,\"errorcode\":0,\"data\":{\"k%20k\":\"first\",\"k+k\":\"second\"}}");
            RunRoutine(bench, "LoadAll");
            const std::string order = bench.Text("ServiceRoutineChecks", "ObjectKeys", {GameBench::String("load")});
            const std::string later = order.substr(order.find(' ') + 1) == "k+k" ? "second" : "first";
            EXPECT_EQ(StoredResponse(bench, "load"), "success=true code=0 values={k k=" + later + "}");

            // The reply's bytes are read as UTF-8, as the web request's text
            // is: a byte that is not UTF-8 becomes the replacement character.
            const std::vector<std::pair<std::string, std::string>> texts = {
                {"Ren\xC3\xA9", "Ren\xC3\xA9"},
                {"Ren\xE9", "Ren\xEF\xBF\xBD"},
            };
            for (const auto& [sent, stored] : texts)
            {
                service.ReplyBody("{\"status\":1,\"errorcode\":0,\"data\":{\"n\":\"" + sent + "\"}}");
                RunRoutine(bench, "LoadAll");
                EXPECT_EQ(StoredResponse(bench, "load"), "success=true code=0 values={n=" + stored + "}");
            }
        },
        ServiceBenchOptions());
}

TEST(ServiceRoutineTest, FailedRepliesAreStoredAsTheyAreAndUnreadableValuesStoreNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Call("ServiceRoutineChecks", "UseCodes");
            struct Row
            {
                const char* name;
                std::string reply;
                std::string stored;
            };
            const std::vector<Row> failed = {
                {"transport failure", "", "success=false code=1 values={}"},
                {"empty reply", "-", "success=false code=1 values={}"},
                {"error reply", "{\"status\":2,\"errorcode\":300,\"data\":{\"a\":\"b\"}}",
                 "success=false code=300 values={}"},
            };
            for (const Row& row : failed)
            {
                SCOPED_TRACE(row.name);
                // The transport failure: a close in mid-body.
                TestHttpResponse reply;
                reply.body = row.reply == "-" ? "" : row.reply;
                if (row.reply.empty())
                {
                    reply.body = std::string(200, 'x');
                    reply.closeAfterBytes = 20;
                }
                service.Reply(reply);
                RunRoutine(bench, "LoadOne", "speed");
                EXPECT_EQ(StoredResponse(bench, "loadone"), row.stored);
                // Only the failed transfer has a line: the transport's error,
                // which is also the stored message.
                const std::vector<std::string> lines = bench.Log().TakeLines();
                if (row.reply.empty())
                {
                    ASSERT_EQ(lines.size(), 1U);
                    const std::string message =
                        bench.Text("ServiceRoutineChecks", "StoredMessage", {GameBench::String("loadone")});
                    EXPECT_EQ(lines[0], "The service request GameVarsApi.LoadOneRoutine failed: " + message);
                }
                else
                {
                    EXPECT_TRUE(lines.empty()) << lines[0];
                }
            }

            service.ReplyBody(kReply);
            RunRoutine(bench, "LoadOne", "speed");
            const std::vector<Row> unreadable = {
                {"a number", "{\"status\":1,\"errorcode\":0,\"data\":{\"a\":\"b\",\"n\":5}}", "Name: n"},
                {"a nested object", "{\"status\":1,\"errorcode\":0,\"data\":{\"o%0A\\nx\":{\"a\":\"b\"}}}",
                 "Name: o%0A?x"},
                {"no object", "{\"status\":1,\"errorcode\":0,\"data\":[\"a\"]}", "holds no object"},
            };
            for (const Row& row : unreadable)
            {
                SCOPED_TRACE(row.name);
                service.ReplyBody(row.reply);
                RunRoutine(bench, "LoadOne", "speed");
                EXPECT_EQ(StoredResponse(bench, "loadone"), kReplyStored);
                const std::vector<std::string> lines = bench.Log().TakeLines();
                ASSERT_EQ(lines.size(), 1U);
                EXPECT_NE(lines[0].find("nothing is stored"), std::string::npos) << lines[0];
                EXPECT_NE(lines[0].find(row.stored), std::string::npos) << lines[0];
            }
        },
        ServiceBenchOptions());
}

// A reply that cannot be read fails with what was wrong as its message and
// one log line naming the request and the problem; neither quotes the reply,
// which may echo the signed request.
TEST(ServiceRoutineTest, AnUnreadableReplyFailsWithWhatWasWrongAndOneLogLineNamingTheRequest)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Call("ServiceRoutineChecks", "UseCodes");
            struct Row
            {
                std::string reply;
                std::string message;
            };
            const std::vector<Row> rows = {
                {"nonce=1a2b&signature=3c4d", "The service's reply is not valid JSON (it fails at character 0)."},
                {"{\"status\": 1, \"data\": {{{ not json", "The service's reply is not a JSON object."},
                {"{\"status\":1,\"errorcode\":0,\"data\":" + std::string(513, '[') + std::string(513, ']') + "}",
                 "The service's reply is not valid JSON (it fails at character 544)."},
                {"[\"signature=3c4d\"]", "The service's reply is not a JSON object."},
                {"{\"errorcode\":0,\"data\":{}}", "The service's reply has no \"status\" member."},
                {"{\"status\":\"yes\",\"errorcode\":[1,2]}",
                 "The \"status\" member of the service's reply is not a number."},
                {"{\"status\":1,\"errorcode\":\"0\"}",
                 "The \"errorcode\" member of the service's reply is not a number."},
            };
            bench.Log().TakeLines();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.reply.substr(0, 60));
                service.ReplyBody(row.reply);
                RunRoutine(bench, "LoadOne", "speed");
                EXPECT_EQ(StoredResponse(bench, "loadone"), "success=false code=-1 values={}");
                EXPECT_EQ(bench.Text("ServiceRoutineChecks", "StoredMessage", {GameBench::String("loadone")}),
                          row.message);
                EXPECT_EQ(
                    bench.Log().TakeLines(),
                    std::vector<std::string>{"The service request GameVarsApi.LoadOneRoutine failed. " + row.message});
            }
            // The service's own code -1 is no unreadable reply: no line.
            service.ReplyBody("{\"status\":0,\"errorcode\":-1}");
            RunRoutine(bench, "LoadOne", "speed");
            EXPECT_EQ(StoredResponse(bench, "loadone"), "success=false code=-1 values={}");
            EXPECT_TRUE(bench.Log().TakeLines().empty());
        },
        ServiceBenchOptions());
}

TEST(ServiceRoutineTest, OverlappingLoadsStoreTheLaterFinisherAndADestroyedClientStoresNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("ServiceRoutineChecks", "ResetAndDispose"),
                      "NotSupportedException state=-1 next=false");
            bench.Call("ServiceRoutineChecks", "UseCodes");
            const auto reply = [](const std::string& who)
            { return "{\"status\":1,\"errorcode\":0,\"data\":{\"who\":\"" + who + "\"}}"; };
            const auto stored = [](const std::string& who) { return "success=true code=0 values={who=" + who + "}"; };
            // The held reply is released after the other one has been
            // stored: it finishes later and replaces it. A gate once released
            // stays open, so each case has a mock and a client of its own.
            for (const std::string held : {"first", "second"})
            {
                SCOPED_TRACE("the " + held + " reply held");
                MockGameService service("/demo/");
                StartServiceClient(bench, service);
                const std::string quick = held == "first" ? "second" : "first";
                for (const std::string who : {"first", "second"})
                {
                    TestHttpResponse response;
                    response.body = reply(who);
                    response.gateBeforePiece = who == held ? 0 : -1;
                    service.Reply(response);
                    const size_t before = service.Calls().size();
                    bench.Call("ServiceRoutineChecks", "Start", {GameBench::String("LoadAll"), GameBench::String("")});
                    EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == before + 1; }));
                }
                EXPECT_TRUE(bench.RunFramesUntil([&] { return StoredResponse(bench, "load") == stored(quick); }));
                service.ReleaseGate();
                EXPECT_TRUE(
                    bench.RunFramesUntil([&] { return bench.Value<bool>("ServiceRoutineChecks", "AllFinished"); }));
                EXPECT_EQ(StoredResponse(bench, "load"), stored(held));
                bench.Call("ServiceClientChecks", "DestroyClient");
                bench.StepFrames(2);
            }

            // The client's object goes while its routine waits: its reply
            // is never stored.
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            TestHttpResponse response;
            response.body = reply("late");
            response.gateBeforePiece = 0;
            service.Reply(response);
            bench.Call("ServiceRoutineChecks", "Start", {GameBench::String("LoadOne"), GameBench::String("x")});
            EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == 1; }));
            bench.Call("ServiceClientChecks", "DestroyClient");
            bench.StepFrames(2);
            service.ReleaseGate();
            bench.StepFrames(10);
            EXPECT_EQ(StoredResponse(bench, "loadone"), "none");
        },
        ServiceBenchOptions());
}

namespace
{
// Runs frames until a log line has been written; the lines.
std::vector<std::string> LinesOnceWritten(GameBench& bench)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(bench.RunFramesUntil(
        [&]
        {
            for (const std::string& line : bench.Log().TakeLines())
                lines.push_back(line);
            return !lines.empty();
        }));
    return lines;
}

void PostEvents(GameBench& bench, const std::string& events)
{
    bench.Call("ServiceRoutineChecks", "PostEvents", {GameBench::String(events)});
}
} // namespace

TEST(ServiceRoutineTest, TheAnalyticsPostsArriveByteForByte)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Log().TakeLines();
            service.ReplyBody("ok");
            PostEvents(bench, "vi1~cm/lap%20time/");
            EXPECT_EQ(LinesOnceWritten(bench), std::vector<std::string>{"Event upload reply: ok"});
            std::vector<ServiceCall> calls = service.Calls();
            ASSERT_EQ(calls.size(), 1U);
            // Host, event path, the events as they are, the game id, the
            // escaped page address, the random draw below 1,000,000 and the
            // terminator.
            EXPECT_EQ(calls[0].request.method, "POST");
            EXPECT_EQ(calls[0].request.target,
                      "/demo/events/vi1~cm/lap%20time/?gameid=42&page=http%3A%2F%2Forvex.example%2Fgame=234567&");
            EXPECT_EQ(calls[0].request.body, "e=e");

            // The raw text escaped, then form-encoded; the reply is not read.
            service.ReplyBody("never read");
            bench.Call("ServiceRoutineChecks", "PostRaw", {GameBench::String("a b/c%\xC3\xA9")});
            EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == 2; }));
            calls = service.Calls();
            EXPECT_EQ(calls[1].request.method, "POST");
            EXPECT_EQ(calls[1].request.target, "/demo/raw?gameid=42=1234567&");
            EXPECT_EQ(calls[1].request.Header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(calls[1].request.body, "text=a%2Bb%252Fc%2525%25C3%25A9");

            // After an abrupt close: nothing read, the transport's error the
            // one line.
            TestHttpResponse cut;
            cut.body = std::string(200, 'x');
            cut.closeAfterBytes = 20;
            service.Reply(cut);
            bench.Call("ServiceRoutineChecks", "PostRaw", {GameBench::String("text")});
            EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == 3; }));
            const std::vector<std::string> lines = LinesOnceWritten(bench);
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].rfind("The service request RawPostApi.PostRoutine failed: ", 0), 0U) << lines[0];
            bench.StepFrames(10);
            EXPECT_TRUE(bench.Log().TakeLines().empty());
        },
        ServiceBenchOptions());
}

TEST(ServiceRoutineTest, AFailingOrHostileServerLosesOnlyThatBatchAndTheLogShowsIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            const std::string closedPrefix = ClosedLoopbackPrefix();
            // The plain scheme leads to a refused port; the secure one to
            // the mock.
            bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("")});
            bench.Call("ServiceBench", "UseSettings",
                       {GameBench::String(closedPrefix), GameBench::String(service.SchemePrefix()),
                        GameBench::String("/")});
            int64_t gameId = 42;
            bench.Call("ServiceBench", "Initialize",
                       {&gameId, GameBench::String("demo"), GameBench::String("bench-api-key-7f3c9e1d")});
            double seconds = 0.0;
            int random = 1234567;
            bench.Call("ServiceBench", "FixSeams", {&seconds, &random});
            UseShortIdleTimeout();
            bench.Log().TakeLines();

            const std::string failed = "The service request ServiceRequest.PostEventsRoutine failed: ";
            PostEvents(bench, "refused");
            std::vector<std::string> lines = LinesOnceWritten(bench);
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0].rfind(failed, 0), 0U) << lines[0];
            EXPECT_GT(lines[0].size(), failed.size()) << lines[0];
            bench.Call("ServiceBench", "EnableSecureAddresses");
            bench.Log().TakeLines();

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
                PostEvents(bench, "lost");
                lines = LinesOnceWritten(bench);
                ASSERT_EQ(lines.size(), 1U);
                EXPECT_EQ(lines[0].rfind(failed, 0), 0U) << lines[0];
                EXPECT_GT(lines[0].size(), failed.size()) << lines[0];
                service.ReplyBody("ok");
                PostEvents(bench, "next");
                EXPECT_EQ(LinesOnceWritten(bench), std::vector<std::string>{"Event upload reply: ok"});
            }
            service.ReleaseGate();
            // Each batch went out once: no retry.
            EXPECT_EQ(UploadedEvents(service.Calls()), (std::vector<std::string>{"lost", "next", "lost", "next"}));

            // A reply that would forge lines and flood the log is cut and its
            // line breaks replaced.
            service.ReplyBody("one\nEvent upload reply: forged\r\n\t" + std::string(2000, 'z'));
            PostEvents(bench, "long");
            lines = LinesOnceWritten(bench);
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_EQ(lines[0], "Event upload reply: one?Event upload reply: forged???" + std::string(1024 - 33, 'z'));
        },
        ServiceBenchOptions());
}

// A complete reply past the reply bound is abandoned before anything decodes
// or copies it, and a stalled one once the time bound (counted on the game's
// clock, frame by frame) passed. Either fails as a failed request does, with
// one log line naming the request, and the transfer ends.
TEST(ServiceRoutineTest, ARequestPastTheReplyBoundOrTheTimeBoundIsAbandonedAndFailsAsAFailedRequestDoes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Call("ServiceRoutineChecks", "UseCodes");
            // The game's clock moves a frame's time whatever a frame takes,
            // so a request that only the reply bound should end gets a time
            // bound no frames of the test reach.
            int maxReplyBytes = 65536;
            const auto useTimeBound = [&](double seconds) {
                bench.Call("ServiceBench", "UseBounds", {&maxReplyBytes, &seconds});
            };
            bench.Log().TakeLines();

            TestHttpResponse large;
            large.body = std::string(4 << 20, ' ') + kReply;
            TestHttpResponse stall;
            stall.body = kReply;
            stall.gateBeforePiece = 0;
            struct Row
            {
                const char* name;
                TestHttpResponse reply;
                double timeoutSeconds;
                std::string reason;
                std::string lineEnd;
            };
            const std::vector<Row> rows = {
                {"a whole reply past the bound", large, 3600.0, "its reply passed the reply bound of 65536 bytes",
                 " (the reply has " + std::to_string(large.body.size()) + " bytes)."},
                {"a stalled reply", stall, 1.0, "it was not done within the time bound of 1 s", "."},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                useTimeBound(row.timeoutSeconds);
                service.Reply(row.reply);
                const int64_t allocatedBefore = bench.Value<int64_t>("ServiceRoutineChecks", "AllocatedBytes");
                RunRoutine(bench, "LoadOne", "speed");
                // What the routine and its frames made on the main thread,
                // far below one copy of the large reply.
                const int64_t allocated =
                    bench.Value<int64_t>("ServiceRoutineChecks", "AllocatedBytes") - allocatedBefore;
                EXPECT_LT(allocated, int64_t(large.body.size() / 8));
                EXPECT_EQ(StoredResponse(bench, "loadone"), "success=false code=1 values={}");
                EXPECT_EQ(bench.Text("ServiceRoutineChecks", "StoredMessage", {GameBench::String("loadone")}),
                          "The service request was abandoned: " + row.reason + ".");
                EXPECT_EQ(bench.Log().TakeLines(),
                          std::vector<std::string>{"The service request GameVarsApi.LoadOneRoutine was abandoned: " +
                                                   row.reason + row.lineEnd});
                useTimeBound(3600.0);
                service.ReplyBody(kReply);
                RunRoutine(bench, "LoadOne", "speed");
                EXPECT_EQ(StoredResponse(bench, "loadone"), kReplyStored);
            }
            service.ReleaseGate();

            // An event upload: the abandonment's line is the only one.
            service.Reply(large);
            PostEvents(bench, "lost");
            EXPECT_EQ(LinesOnceWritten(bench),
                      std::vector<std::string>{"The service request ServiceRequest.PostEventsRoutine was abandoned: " +
                                               rows[0].reason + rows[0].lineEnd});
            bench.StepFrames(5);
            EXPECT_EQ(bench.Log().TakeLines(), std::vector<std::string>{});
        },
        ServiceBenchOptions());
}

// A reply that the transport ended at its body limit is a failed request,
// whatever the reply bound: the transport's error is its one line and its
// stored message, and no byte of what arrived is read. An endless reply to
// the analytics posts ends the same way.
TEST(ServiceRoutineTest, AReplyCutOffAtTheTransportsBodyLimitFailsWithItsErrorAndNoByteOfItIsRead)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.Call("ServiceRoutineChecks", "UseCodes");
            int maxReplyBytes = 65536;
            double timeoutSeconds = 3600.0;
            bench.Call("ServiceBench", "UseBounds", {&maxReplyBytes, &timeoutSeconds});
            HttpSettings settings = HttpTransport::GetSettings();
            settings.pendingLimit = 256 * 1024;
            // The idle timeout ends no transfer here; the body limit ends
            // the endless replies.
            settings.idleTimeoutSeconds = 3600;
            settings.maxBodySize = 4 << 20;
            HttpTransport::SetSettings(settings);
            const std::string limitText = HttpBodyLimitText(settings.maxBodySize);
            bench.Log().TakeLines();

            TestHttpResponse endless;
            endless.sendLength = false;
            endless.endless = true;
            service.Reply(endless);
            const int64_t allocatedBefore = bench.Value<int64_t>("ServiceRoutineChecks", "AllocatedBytes");
            RunRoutine(bench, "LoadOne", "speed");
            // What the routine and its frames made on the main thread, far
            // below one copy of the body it did not read.
            const int64_t allocated = bench.Value<int64_t>("ServiceRoutineChecks", "AllocatedBytes") - allocatedBefore;
            EXPECT_LT(allocated, int64_t(settings.maxBodySize / 8));
            EXPECT_EQ(StoredResponse(bench, "loadone"), "success=false code=1 values={}");
            EXPECT_EQ(bench.Text("ServiceRoutineChecks", "StoredMessage", {GameBench::String("loadone")}), limitText);
            EXPECT_EQ(bench.Log().TakeLines(),
                      std::vector<std::string>{"The service request GameVarsApi.LoadOneRoutine failed: " + limitText});
            EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Server().WaitForPeerClose(0.0) >= 0; }));
            service.ReplyBody(kReply);
            RunRoutine(bench, "LoadOne", "speed");
            EXPECT_EQ(StoredResponse(bench, "loadone"), kReplyStored);

            service.Reply(endless);
            PostEvents(bench, "lost");
            EXPECT_EQ(
                LinesOnceWritten(bench),
                std::vector<std::string>{"The service request ServiceRequest.PostEventsRoutine failed: " + limitText});
            service.Reply(endless);
            bench.Call("ServiceRoutineChecks", "PostRaw", {GameBench::String("text")});
            EXPECT_EQ(LinesOnceWritten(bench),
                      std::vector<std::string>{"The service request RawPostApi.PostRoutine failed: " + limitText});
            EXPECT_TRUE(bench.RunFramesUntil([] { return HttpTransport::GetActiveTransferCount() == 0; }));
        },
        ServiceBenchOptions());
}

namespace
{
// Game time passes in frames of at most a quarter second, so that waits
// ending half a second apart end in different frames.
void Advance(GameBench& bench, double seconds)
{
    for (; seconds > 1e-9; seconds -= 0.25)
        bench.StepFrameLasting(seconds < 0.25 ? seconds : 0.25);
}

// Advances game time and expects these event uploads since the last check.
void ExpectUploadsAfter(GameBench& bench, MockGameService& service, size_t& seen, double seconds,
                        const std::vector<std::string>& events)
{
    Advance(bench, seconds);
    if (!events.empty())
    {
        EXPECT_TRUE(bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() >= seen + events.size(); }));
    }
    // Uploads of one step run side by side and may arrive in either order.
    const std::vector<std::string> uploaded = UploadedEvents(service.Calls());
    std::vector<std::string> arrived(uploaded.begin() + long(std::min(seen, uploaded.size())), uploaded.end());
    std::vector<std::string> expected = events;
    std::sort(arrived.begin(), arrived.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(arrived, expected) << "after " << seconds << " s";
    seen = uploaded.size();
    bench.Log().TakeLines();
}
} // namespace

TEST(ServiceRoutineTest, PlayTimeRoutinesSendAtTheirTimesInterleaveTheirCountsAndStopWithTimeOrTheirHost)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            bench.FollowTheClock();
            size_t seen = 0;
            bench.Call("PlayLogChecks", "Run", {GameBench::String("View")});
            ExpectUploadsAfter(bench, service, seen, 0.5, {"vi1"});
            ExpectUploadsAfter(bench, service, seen, 59.0, {});
            ExpectUploadsAfter(bench, service, seen, 1.0, {"tfst1"});
            ExpectUploadsAfter(bench, service, seen, 29.0, {});
            ExpectUploadsAfter(bench, service, seen, 1.0, {"tnxt2"});
            // A second view at 90.5 s: its routine's events fall at 150.5
            // and 180.5 s, between the first one's at 120, 150 and 180 s.
            bench.Call("PlayLogChecks", "Run", {GameBench::String("View")});
            ExpectUploadsAfter(bench, service, seen, 0.2, {"vi2"});
            ExpectUploadsAfter(bench, service, seen, 30.0, {"tnxt3"});
            ExpectUploadsAfter(bench, service, seen, 30.0, {"tnxt4", "tfst5"});
            ExpectUploadsAfter(bench, service, seen, 30.0, {"tnxt6", "tnxt7"});

            float scale = 0.0F;
            bench.Call("PlayLogChecks", "SetTimeScale", {&scale});
            ExpectUploadsAfter(bench, service, seen, 100.0, {});
            scale = 1.0F;
            bench.Call("PlayLogChecks", "SetTimeScale", {&scale});
            bench.Call("ServiceClientChecks", "DestroyClient");
            ExpectUploadsAfter(bench, service, seen, 100.0, {});
        },
        ServiceBenchOptions());
}
