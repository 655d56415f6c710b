// Script requests end to end: WWW from C# against the loopback server, with
// the player's frames resuming the coroutines that wait for them.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWWW.h"
#include "Tests/Mono/Web/WebTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// One reader's entry in the text of ReadDisposed: exception type, message and a closing semicolon,
// so that entries can be joined end to end.
const char kDisposed[] = "NullReferenceException:WWW class has already been disposed.;";

bool IsDone(MonoObject* request)
{
    return BoolOf(Call(EngineClass("WWW"), "get_isDone", 0, request).result);
}

MonoObject* Bytes(MonoObject* request)
{
    return Call(EngineClass("WWW"), "get_bytes", 0, request).result;
}

int Size(MonoObject* request)
{
    // get_size returns a boxed int and unboxing gives a pointer into that box, so the value is
    // copied out at once and the pointer is not kept.
    return *static_cast<int*>(mono_object_unbox(Call(EngineClass("WWW"), "get_size", 0, request).result));
}

// Keeps a managed object alive across collections while it lives.
class Held
{
public:
    // The false asks for a handle that does not pin: the object stays alive but may be moved.
    // Callers therefore go through Get each time and do not store the pointer across frames.
    explicit Held(MonoObject* object) : m_Handle(mono_gchandle_new(object, false)) {}
    ~Held() { mono_gchandle_free(m_Handle); }
    // A copy would free the same handle a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    MonoObject* Get() const { return mono_gchandle_get_target(m_Handle); }

private:
    uint32_t m_Handle;
};

MonoArray* StringArray(const std::vector<std::string>& texts)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
    // mono_array_setref stores through the write barrier, which lets the collector know of the
    // reference; a plain store into the array would bypass it.
    for (size_t i = 0; i < texts.size(); ++i)
        mono_array_setref(array, i, ManagedString(texts[i]));
    return array;
}

// Over plain HTTP, and over HTTPS with the test CA when the parameter is set.
class WWWRequestTest : public testing::TestWithParam<bool>
{
protected:
    // A null context makes the loopback server speak plain HTTP.
    static SSL_CTX* Tls(bool https) { return https ? TestCertificates::Get().GetTrustedServerContext() : nullptr; }
};

TEST_P(WWWRequestTest, ACoroutineResumesOnceTheRequestIsDoneAndReadsTheBody)
{
    const bool https = GetParam();
    RunInWebPlayer(
        [https]
        {
            LoopbackHttpServer server("127.0.0.1", Tls(https));
            TestHttpResponse found;
            found.body = "caf\xC3\xA9 body";
            // The first piece is the 3 bytes "caf", so the body arrives in parts and the two-byte
            // character opens the second one.
            found.pieces = {3};
            server.Route("/found", found);
            // A 404 finishes with its body and no error.
            TestHttpResponse missing;
            missing.status = 404;
            missing.reason = "Not Found";
            missing.body = "no such page";
            server.Route("/missing", missing);

            for (const auto& [path, body] : {std::pair<std::string, std::string>{"/found", found.body},
                                             std::pair<std::string, std::string>{"/missing", missing.body}})
            {
                SCOPED_TRACE(path);
                MonoString* url = ManagedString(server.Url(path));
                // The address has to be in place before the component that fetches it is added.
                Probe("SetFetchUrl", {url});
                Orvex::GameObject& fetcher = CreateGameObject("Fetcher", {"Transform"});
                std::string error;
                AddComponent(fetcher, kClassIDMonoBehaviour, CreateMonoScriptForClass(WebScriptsClass("Fetcher")),
                             &error);
                ASSERT_EQ(error, "");
                std::string journal;
                ASSERT_TRUE(RunFramesUntil(
                    [&journal]
                    {
                        // Each take returns what was written since the last one, so the parts are
                        // gathered until the coroutine reports that it resumed. This also leaves
                        // the journal empty for the second path.
                        journal += TakeJournal();
                        return journal.find("resumed") != std::string::npos;
                    }));
                // The two entries follow each other without a separator, hence "0resumed". Before
                // the wait the request is not done; after it the request is done, has no error,
                // even for the 404, and gives the body both times it is read.
                EXPECT_EQ(journal, "started False 0resumed True no-error [" + body + "] [" + body + "]");
            }
        });
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, WWWRequestTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });

TEST(WWWFormRequestTest, AFormIsPostedUrlEncodedInTheOrderItsFieldsWereAdded)
{
    RunInWebPlayer(
        []
        {
            LoopbackHttpServer server;
            TestHttpResponse reply;
            reply.body = "ok";
            server.Route("/form", reply);
            const ManagedCall posted = Probe("PostForm", {ManagedString(server.Url("/form"))});
            ASSERT_FALSE(posted.Raised()) << posted.message;
            // The request has to outlive many frames, and a collection in one of them could take
            // it if nothing but this native code knew of it.
            Held request(posted.result);
            ASSERT_TRUE(RunFramesUntil([&request] { return IsDone(request.Get()); }));
            const std::vector<CapturedRequest> requests = server.GetRequests();
            ASSERT_EQ(requests.size(), 1U);
            EXPECT_EQ(requests[0].method, "POST");
            EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
            // A space becomes +, so a real plus sign must be sent as %2B. & and = are escaped
            // because they separate the fields, and letters outside ASCII go out as their UTF-8
            // bytes, ï as %C3%AF.
            EXPECT_EQ(requests[0].body, "a+b=x+y&amp=%26&eq=%3D&plus=%2B&na%C3%AFve=caf%C3%A9");

            // A null form raises before anything starts.
            const ManagedCall refused = Probe("PostNullForm", {ManagedString(server.Url("/form"))});
            EXPECT_EQ(refused.exception, "NullReferenceException");
            RunFramesUntil([] { return true; });
            // The one connection is that of the first form; a request started for the null form
            // would make it two.
            EXPECT_EQ(server.GetConnectionCount(), 1);
        });
}

// size is the length bytes gives, read without a copy.
TEST(WWWBytesTest, BytesBeforeTheTransferHasFinishedAreAnEmptyArrayAndEachReadIsANewCopy)
{
    RunInWebPlayer(
        []
        {
            LoopbackHttpServer server;
            TestHttpResponse gated;
            gated.body = "abcdef";
            gated.pieces = {3};
            // Pieces count from 0, so the server sends "abc" and then holds "def" back until
            // ReleaseGate.
            gated.gateBeforePiece = 1;
            server.Route("/gated", gated);
            Held request(Probe("Get", {ManagedString(server.Url("/gated"))}).result);
            EXPECT_EQ(BytesOf(Bytes(request.Get())), "");
            EXPECT_EQ(Size(request.Get()), 0);
            // The first piece has arrived, the transfer has not finished.
            ASSERT_TRUE(RunFramesUntil([&request] { return ScriptingWWWGetNative(request.Get())->GetPartialSize() == 3; }));
            EXPECT_FALSE(IsDone(request.Get()));
            EXPECT_EQ(BytesOf(Bytes(request.Get())), "");
            EXPECT_EQ(Size(request.Get()), 0);
            server.ReleaseGate();
            ASSERT_TRUE(RunFramesUntil([&request] { return IsDone(request.Get()); }));
            EXPECT_EQ(Size(request.Get()), 6);
            MonoObject* first = Bytes(request.Get());
            MonoObject* second = Bytes(request.Get());
            EXPECT_EQ(BytesOf(first), "abcdef");
            EXPECT_EQ(BytesOf(second), "abcdef");
            // The bytes are equal but the objects differ, so a script that writes into one array
            // does not change what another read gave it.
            EXPECT_NE(first, second);
        });
}

// InitWWW reads the header array as pairs; the transport sends headers only
// with a body.
TEST(WWWHeaderTest, HeaderPairsAreSentAsInitWWWReadsThemAndABadValueSendsNothing)
{
    RunInWebPlayer(
        []
        {
            LoopbackHttpServer server;
            TestHttpResponse reply;
            reply.body = "ok";
            server.Route("/headers", reply);
            auto start = [&server](const std::vector<std::string>& headers)
            {
                // mono_object_new does not run a constructor, so InitWWW alone sets the request
                // up, from the address, the body and the flat array of names and values.
                MonoObject* request = mono_object_new(mono_domain_get(), EngineClass("WWW"));
                const ManagedCall init = Call(EngineClass("WWW"), "InitWWW", 3, request,
                                              {ManagedString(server.Url("/headers")), ManagedBytes("body"),
                                               StringArray(headers)});
                EXPECT_FALSE(init.Raised()) << init.message;
                return request;
            };

            // Three strings make one pair and a name without a value, which is dropped: X-One is
            // sent and X-Odd is not. In the second request the later value of X-Twice replaces the
            // earlier one.
            Held odd(start({"X-One", "1", "X-Odd"}));
            Held repeated(start({"X-Twice", "first", "X-Twice", "second"}));
            ASSERT_TRUE(RunFramesUntil([&] { return IsDone(odd.Get()) && IsDone(repeated.Get()); }));
            const std::vector<CapturedRequest> requests = server.GetRequests();
            ASSERT_EQ(requests.size(), 2U);
            // The two requests run side by side and may reach the server in either order, so each
            // is recognised by its headers and not by its position.
            for (const CapturedRequest& captured : requests)
            {
                EXPECT_EQ(captured.method, "POST");
                EXPECT_EQ(captured.body, "body");
                EXPECT_FALSE(captured.HasHeader("X-Odd"));
                if (captured.HasHeader("X-One"))
                    EXPECT_EQ(captured.Header("X-One"), "1");
                else
                    EXPECT_EQ(captured.Header("X-Twice"), "second");
                // Counted by hand, since looking up a header by name gives one value and would
                // hide a second line. The X-One request has none, hence at most one.
                int twice = 0;
                for (const auto& header : captured.headers)
                    twice += header.first == "X-Twice" ? 1 : 0;
                EXPECT_LE(twice, 1);
            }

            const int connections = server.GetConnectionCount();
            Held refused(start({"X-Bad", "a\rb"}));
            // No frame runs between the start and this check: a value with a carriage return,
            // which could break the header line apart, ends the request with an error at once.
            ASSERT_TRUE(IsDone(refused.Get()));
            EXPECT_NE(TextOf(Call(EngineClass("WWW"), "get_error", 0, refused.Get()).result), "<null>");
            RunFramesUntil([] { return true; });
            EXPECT_EQ(server.GetConnectionCount(), connections);
            EXPECT_EQ(server.GetRequests().size(), 2U);
        });
}

TEST(WWWDisposeTest, DisposeCancelsTheTransferAndEveryReaderThenRaises)
{
    RunInWebPlayer(
        []
        {
            LoopbackHttpServer server;
            TestHttpResponse large;
            // Even with both pieces written, only 2000 of the announced 10000 bytes arrive, and
            // the server holds the connection open. The transfer therefore cannot finish by
            // itself, and a close seen by the server comes from the client.
            large.generatedBodySize = 2000;
            large.announcedLength = 10000;
            large.pieces = {1000, 1000};
            large.gateBeforePiece = 1;
            large.holdOpen = true;
            server.Route("/large", large);
            Held request(Probe("Get", {ManagedString(server.Url("/large"))}).result);
            // Waiting for the first 1000 bytes makes sure that Dispose meets a transfer already
            // under way.
            ASSERT_TRUE(
                RunFramesUntil([&request] { return ScriptingWWWGetNative(request.Get())->GetPartialSize() >= 1000; }));

            const ManagedCall disposed = Call(EngineClass("WWW"), "Dispose", 0, request.Get());
            EXPECT_FALSE(disposed.Raised());
            server.ReleaseGate();
            // WaitForPeerClose gives a negative number while the client is still connected and the
            // number of pieces written once it has closed. The short wait of 0.01 s lets frames go
            // on between the tries.
            int piecesWritten = -1;
            EXPECT_TRUE(RunFramesUntil(
                [&server, &piecesWritten]
                {
                    piecesWritten = server.WaitForPeerClose(0.01);
                    return piecesWritten >= 0;
                }));
            EXPECT_EQ(piecesWritten, 2);

            // ReadDisposed tries five readers, so five equal entries are expected. The first is
            // made a std::string because two character arrays cannot be added.
            const std::string everyReader = std::string(kDisposed) + kDisposed + kDisposed + kDisposed + kDisposed;
            EXPECT_EQ(TextOf(Probe("ReadDisposed", {request.Get()}).result), everyReader);
            // A second Dispose is allowed and changes nothing: it does not raise, and the readers
            // still do.
            EXPECT_FALSE(Call(EngineClass("WWW"), "Dispose", 0, request.Get()).Raised());
            EXPECT_EQ(TextOf(Probe("ReadDisposed", {request.Get()}).result), everyReader);
        });
}

// The finalizer releases on the runtime's finalizer thread and does not
// cancel; a real transfer dropped mid-way ends without harm.
TEST(WWWFinalizerTest, ACollectedRequestIsReleasedOnTheFinalizerThreadWithoutCancel)
{
    RunInWebPlayer(
        []
        {
            // A new request starts with a count of 0, so the Retain below makes the wrapper's
            // reference the only one and its release deletes the object. From then on native must
            // not be used, which is why the checks read the static fields.
            ScriptedRequest* native = new ScriptedRequest("", "", false);
            // The wrapper's reference, as InitWWW takes it.
            native->Retain();
            Probe("BindAndDrop", {&native});
            // One collection may not be enough: an old pointer on the stack can keep the wrapper
            // alive, and the finalizer runs later on a thread of its own. So it collects again
            // until the deletion is reported.
            ASSERT_TRUE(WaitUntil(
                []
                {
                    Probe("Collect");
                    return ScriptedRequest::s_Deleted.load();
                }));
            EXPECT_EQ(ScriptedRequest::s_Cancels.load(), 0);
            {
                // The same lock that Release holds while it writes the thread id.
                std::lock_guard<std::mutex> lock(ScriptedRequest::s_Mutex);
                EXPECT_NE(ScriptedRequest::s_DeletingThread, std::this_thread::get_id());
            }

            LoopbackHttpServer server;
            TestHttpResponse gated;
            gated.generatedBodySize = 100000;
            gated.pieces = {1000};
            gated.gateBeforePiece = 1;
            server.Route("/gated", gated);
            Probe("StartAndDrop", {ManagedString(server.Url("/gated"))});
            // The server must have the request before the collection, so that the object is
            // dropped while its transfer waits at the gate.
            ASSERT_TRUE(RunFramesUntil([&server] { return server.GetRequests().size() == 1; }));
            // A single collection does not guarantee that the object is gone. Both outcomes are
            // accepted, so the result of the last wait, limited to 2 s, is not checked.
            Probe("Collect");
            server.ReleaseGate();
            // Collected: the transfer ends at its next piece; otherwise it finishes.
            RunFramesUntil([&server] { return server.WaitForPeerClose(0.05) >= 0; }, 2.0);
        });
}
} // namespace
