/*
 * Runs downloads made by WWW::Create against loopback servers and checks the bodies, errors,
 * progress and captured requests that result. One fixture repeats its tests over HTTP and HTTPS
 * with a server of its own; the other serves tests that set up their own servers. Both put test
 * settings in place first, and their Start helpers retain each download and list it for release in
 * TearDown. Tests wait by running the main run loop, where arriving bytes and completions are
 * taken, so a plain sleep would make no progress visible. Gates in the server's replies stop a
 * transfer at a known byte count, which makes the checks in mid transfer repeatable.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/iPhoneHttp/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Googletest calls SetUp before the first test and TearDown after the last, so the transport's
// global state spans the whole run and not a single test.
class HttpTransportEnvironment : public testing::Environment
{
public:
    void SetUp() override { HttpTransport::GlobalInit(); }
    void TearDown() override { HttpTransport::GlobalCleanup(); }
};
// The registration has to happen before RUN_ALL_TESTS, which static initialization ensures.
// Googletest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const gHttpEnvironment = testing::AddGlobalTestEnvironment(new HttpTransportEnvironment);

// Makes upper-case text whose sequence shifts by one letter every 97 bytes, so a lost, repeated or
// swapped piece changes the comparison. Byte 0 is 'A' and byte 1 is 'H'; byte 97 gives (679 + 1) %
// 26 = 4, an 'E', where the plain step of 7 would give 'D'.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('A' + (i * 7 + i / 97) % 26);
    return bytes;
}

// Builds the string from pointer and size and not up to a terminator, so zero bytes in the body
// count and nothing past the size is read.
std::string Received(WWW& download)
{
    return std::string(reinterpret_cast<const char*>(download.GetData()), download.GetSize());
}

// A redirect of the status (301 to 308) to location, with a small body of
// its own.
TestHttpResponse RedirectResponse(int status, const std::string& location)
{
    TestHttpResponse response;
    response.status = status;
    switch (status)
    {
    case 301:
        response.reason = "Moved Permanently";
        break;
    case 303:
        response.reason = "See Other";
        break;
    case 307:
        response.reason = "Temporary Redirect";
        break;
    case 308:
        response.reason = "Permanent Redirect";
        break;
    // A 302 takes this branch, as would a status that has no case above.
    default:
        response.reason = "Found";
        break;
    }
    response.headers = {{"Location", location}};
    response.body = "moved";
    return response;
}

// Downloads from a loopback server, over HTTP or (with the parameter) HTTPS.
class WWWLoopbackTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The settings must be in place before a test calls Start. They name the CA file of the
        // same TestCertificates that supply the server's context, which is what lets the HTTPS
        // runs pass verification.
        HttpTransport::SetSettings(MakeTestHttpSettings());
        m_Server = std::make_unique<LoopbackHttpServer>("127.0.0.1", TlsContext());
    }

    void TearDown() override
    {
        // The downloads go before the server, so transfers that a test left open lose their owner
        // first. The run loop then runs once more while the test settings still hold; skipping
        // that would leave posted work to surface in the next test's waits.
        for (WWW* download : m_Downloads)
            download->Release();
        m_Downloads.clear();
        m_Server.reset();
        // Whatever the transfers still post runs on their orphaned delegates.
        PumpMainRunLoopFor(0.02);
        HttpTransport::SetSettings(HttpSettings());
    }

    // A null context makes the server speak plain HTTP, so the test parameter alone switches the
    // transport.
    SSL_CTX* TlsContext() const { return GetParam() ? TestCertificates::Get().GetTrustedServerContext() : nullptr; }

    WWW* Start(const std::string& url, const std::string& body = std::string(), const WWWHeaders& headers = {})
    {
        // An empty string is passed as a null pointer with length -1, meaning no body at all. A
        // body that is present but has length 0 can't be expressed here; the test that needs one
        // calls WWW::Create itself.
        WWW* download = WWW::Create(url.c_str(), body.empty() ? nullptr : reinterpret_cast<const UInt8*>(body.data()),
                                    body.empty() ? -1 : int(body.size()), headers, false, 0);
        // This is the fixture's own reference. Either Drop or TearDown gives it back, and a test
        // that called Release directly would cause a second release in TearDown.
        download->Retain();
        m_Downloads.push_back(download);
        return download;
    }

    // Releases a download before the test ends.
    void Drop(WWW* download)
    {
        // The entry must leave the list before the release, which may destroy the download;
        // otherwise TearDown would release a dangling pointer.
        std::erase(m_Downloads, download);
        download->Release();
    }

    static bool WaitDone(WWW* download)
    {
        // The wait gives up after the hang guard and then answers false, which is why callers wrap
        // it in ASSERT_TRUE: the checks after it need a finished download.
        return PumpMainRunLoopUntil([download] { return download->IsDone(); });
    }

    // The cast is unchecked and relies on WWW::Create having made an iPhoneWWW, so it must not be
    // used on a DelegateDownload.
    static ConnectionDelegate& DelegateOf(WWW* download) { return static_cast<iPhoneWWW*>(download)->GetDelegate(); }

    std::unique_ptr<LoopbackHttpServer> m_Server;
    std::vector<WWW*> m_Downloads;
};

TEST_P(WWWLoopbackTest, BodiesOfSeveralSizesArriveWhole)
{
    struct Case
    {
        size_t size;
        std::vector<size_t> pieces;
        bool sendLength;
    };
    // The pieces may cover less than the body, and the whole body is still expected: 1 + 999 +
    // 3000 leaves 1000 of the 5000 bytes, and two pieces of 1 MiB leave 1 MiB of the last case.
    const Case cases[] = {
        {0, {}, true},
        {1, {}, true},
        {5000, {1, 999, 3000}, true},
        {300000, {100000, 100000}, false},
        {3 << 20, {1 << 20, 1 << 20}, true},
    };
    int index = 0;
    for (const Case& test : cases)
    {
        // Each case has its own path, so a reply can't be mistaken for that of an earlier case on
        // the same server.
        const std::string path = "/body" + std::to_string(index++);
        TestHttpResponse response;
        response.body = Pattern(test.size);
        response.pieces = test.pieces;
        response.sendLength = test.sendLength;
        m_Server->Route(path, response);
        WWW* download = Start(m_Server->Url(path));
        ASSERT_TRUE(WaitDone(download)) << path;
        EXPECT_EQ(download->GetError(), nullptr) << path << ": " << download->GetError();
        EXPECT_TRUE(download->HasDownloaded());
        EXPECT_EQ(download->GetSize(), test.size);
        EXPECT_TRUE(Received(*download) == response.body) << path;
        EXPECT_EQ(download->GetUploadProgress(), 1.0F);
        // Progress is a share of the announced length. Without a length, or with a length of 0, no
        // share can be formed, so it stays at 0 even though the download is complete: the 300000
        // byte case expects 0.
        EXPECT_EQ(download->GetProgress(), test.sendLength && test.size > 0 ? 1.0F : 0.0F) << path;
        EXPECT_EQ(download->GetETA(), 0.0);
        EXPECT_EQ(download->GetResponseHeaders(), "");
        EXPECT_EQ(download->GetType(), 1);
        EXPECT_EQ(download->GetSecurityPolicy(), 1);
        // An ordinary body must not be taken for a web stream. The test that serves a built stream
        // file covers the opposite case.
        EXPECT_EQ(download->GetWebStream(), nullptr);
        EXPECT_EQ(std::string(download->GetUrl()), m_Server->Url(path));
    }
}

TEST_P(WWWLoopbackTest, ProgressFollowsTheAnnouncedLengthOnly)
{
    for (const bool sendLength : {true, false})
    {
        TestHttpResponse response;
        response.body = Pattern(4000);
        response.pieces = {1000};
        // Pieces count from 0, so the first 1000 bytes go out and the remaining 3000 wait for
        // ReleaseGate. With a length that is 1000 / 4000, the 0.25 expected below.
        response.gateBeforePiece = 1;
        response.sendLength = sendLength;
        // A fresh server for each round keeps the gate released in the first round from affecting
        // the second. The first download is already done when its server is replaced.
        m_Server = std::make_unique<LoopbackHttpServer>("127.0.0.1", TlsContext());
        m_Server->Route("/slow", response);
        WWW* download = Start(m_Server->Url("/slow"));
        // Waiting for exactly 1000 bytes is dependable only because the closed gate holds the rest
        // back; on a free-running reply the size could jump past the value between two checks.
        ASSERT_TRUE(PumpMainRunLoopUntil([download] { return download->GetSize() == 1000; }));
        EXPECT_EQ(download->GetUploadProgress(), 1.0F);
        EXPECT_FALSE(download->IsDone());
        EXPECT_EQ(download->GetProgress(), sendLength ? 0.25F : 0.0F);
        // Without a length nothing is known to remain.
        if (sendLength)
        {
            EXPECT_GT(download->GetETA(), 0.0);
        }
        else
        {
            EXPECT_EQ(download->GetETA(), 0.0);
        }
        m_Server->ReleaseGate();
        ASSERT_TRUE(WaitDone(download));
        EXPECT_EQ(download->GetProgress(), sendLength ? 1.0F : 0.0F);
    }
}

TEST_P(WWWLoopbackTest, APostSendsItsLengthFirstThenTheScriptHeadersInNameOrder)
{
    TestHttpResponse response;
    response.body = "posted";
    m_Server->Route("/post", response);
    const std::string body = Pattern(70000);
    // The script's Content-Length of 5 contradicts the 70000 byte body and must lose to the real
    // length. The other names are given out of order, and one has an empty value, to show that
    // they are sorted and that an empty header is still sent.
    WWW* download = Start(m_Server->Url("/post"), body,
                          {{"X-Zeta", "z"}, {"Content-Length", "5"}, {"A-Alpha", "a"}, {"M-Empty", ""}});
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(Received(*download), "posted");

    const std::vector<CapturedRequest> requests = m_Server->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    const CapturedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.body == body);
    // Expect would ask the server for an interim answer before the body is sent, and
    // Transfer-Encoding would replace the plain length. The request must carry neither, even with
    // a body this large.
    EXPECT_FALSE(request.HasHeader("Expect"));
    EXPECT_FALSE(request.HasHeader("Transfer-Encoding"));
    std::vector<std::string> order;
    int lengths = 0;
    for (const auto& [name, value] : request.headers)
    {
        if (name == "Content-Length")
        {
            ++lengths;
            EXPECT_EQ(value, "70000");
        }
        // Only the names under test are recorded, so headers that the transport adds itself, such
        // as Host, can't disturb the expected order.
        if (name == "Content-Length" || name == "X-Zeta" || name == "A-Alpha" || name == "M-Empty")
            order.push_back(name);
    }
    // Exactly one length may go out: a second one, such as the script's 5, would leave the server
    // unsure where the body ends.
    EXPECT_EQ(lengths, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"Content-Length", "A-Alpha", "M-Empty", "X-Zeta"}));
}

TEST_P(WWWLoopbackTest, HeadersOfAGetOrOfAnEmptyBodyAreNotSent)
{
    m_Server->Route("/get", TestHttpResponse{});
    WWW* withoutBody = Start(m_Server->Url("/get"), "", {{"X-Custom", "1"}});
    // The pointer is valid but the length is 0, which Start can't pass on. The request must still
    // become a GET, just as with no body, and drop the script's header.
    WWW* emptyBody = WWW::Create(m_Server->Url("/get").c_str(), reinterpret_cast<const UInt8*>(""), 0,
                                 {{"X-Custom", "2"}}, false, 0);
    emptyBody->Retain();
    m_Downloads.push_back(emptyBody);
    ASSERT_TRUE(WaitDone(withoutBody));
    ASSERT_TRUE(WaitDone(emptyBody));
    const std::vector<CapturedRequest> requests = m_Server->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const CapturedRequest& request : requests)
    {
        EXPECT_EQ(request.method, "GET");
        EXPECT_FALSE(request.HasHeader("X-Custom"));
        EXPECT_FALSE(request.HasHeader("Content-Length"));
    }
}

TEST_P(WWWLoopbackTest, AnHttpErrorStatusFinishesWithItsBodyAndNoError)
{
    TestHttpResponse response;
    response.status = 500;
    response.reason = "Internal Server Error";
    response.body = "server says no";
    m_Server->Route("/fail", response);
    // This path has no route, so the server's own answer for unknown paths arrives. A status of
    // failure is still a completed transfer: its body is kept and GetError stays null.
    WWW* missing = Start(m_Server->Url("/missing"));
    WWW* failing = Start(m_Server->Url("/fail"));
    ASSERT_TRUE(WaitDone(missing));
    ASSERT_TRUE(WaitDone(failing));
    EXPECT_EQ(missing->GetError(), nullptr);
    EXPECT_EQ(Received(*missing), "no such path");
    EXPECT_EQ(failing->GetError(), nullptr);
    EXPECT_EQ(Received(*failing), "server says no");
}

TEST_P(WWWLoopbackTest, RedirectsAreFollowedWithinLimitsAndSchemes)
{
    TestHttpResponse final;
    final.body = "arrived";
    m_Server->Route("/final", final);
    // The location is only a path, so it has to be resolved against the address of the request
    // that was redirected.
    m_Server->Route("/moved", RedirectResponse(302, "/final"));
    // The path redirects to itself, so only a limit on the number of redirects can end this
    // download. Without one the wait would run into the hang guard.
    m_Server->Route("/loop", RedirectResponse(302, "/loop"));
    m_Server->Route("/ftp", RedirectResponse(302, "ftp://127.0.0.1/file"));

    WWW* moved = Start(m_Server->Url("/moved"));
    WWW* loop = Start(m_Server->Url("/loop"));
    WWW* ftp = Start(m_Server->Url("/ftp"));
    for (WWW* download : {moved, loop, ftp})
        ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(moved->GetError(), nullptr);
    EXPECT_EQ(Received(*moved), "arrived");
    EXPECT_NE(loop->GetError(), nullptr);
    EXPECT_NE(ftp->GetError(), nullptr);
    // The redirect reply carries the 5 byte body "moved". A size of 0 shows that those bytes are
    // not passed off as the download's data when the redirect is refused.
    EXPECT_EQ(ftp->GetSize(), 0u);
}

// 301, 302 and 303 turn a POST into a GET that sends no body, so it may
// announce none: the server reads the GET's head and answers at once. 307 and
// 308 repeat the POST, its body and its headers.
TEST_P(WWWLoopbackTest, ARedirectedPostIsAGetWithoutTheBodysHeadersOrTheSamePost)
{
    TestHttpResponse landing;
    landing.body = "landed";
    m_Server->Route("/landed", landing);
    const std::string body = "data=" + Pattern(300);
    // The lower-case content-language checks that the headers describing the body are recognized
    // whatever their case. X-Kept describes no body and has to survive every one of the redirects.
    const WWWHeaders headers = {
        {"Content-Type", "application/x-www-form-urlencoded"}, {"content-language", "en"}, {"X-Kept", "1"}};
    for (const int status : {301, 302, 303, 307, 308})
    {
        SCOPED_TRACE(status);
        const std::string path = "/moved" + std::to_string(status);
        m_Server->Route(path, RedirectResponse(status, "/landed"));
        // The server's request list grows over the loop, so each round compares against the count
        // before it: one request for the redirecting path and one for the landing make before + 2.
        const size_t before = m_Server->GetRequests().size();
        WWW* download = Start(m_Server->Url(path), body, headers);
        ASSERT_TRUE(WaitDone(download));
        EXPECT_EQ(download->GetError(), nullptr);
        EXPECT_EQ(Received(*download), "landed");

        const std::vector<CapturedRequest> requests = m_Server->GetRequests();
        ASSERT_EQ(requests.size(), before + 2);
        const CapturedRequest& landed = requests.back();
        EXPECT_EQ(landed.target, "/landed");
        EXPECT_EQ(landed.Header("X-Kept"), "1");
        if (status == 307 || status == 308)
        {
            EXPECT_EQ(landed.method, "POST");
            EXPECT_EQ(landed.body, body);
            // The repeated POST announces the full body again: "data=" and 300 pattern bytes, 305
            // in all.
            EXPECT_EQ(landed.Header("Content-Length"), std::to_string(body.size()));
            EXPECT_EQ(landed.Header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(landed.Header("Content-Language"), "en");
        }
        else
        {
            EXPECT_EQ(landed.method, "GET");
            EXPECT_EQ(landed.body, "");
            for (const char* name : {"Content-Length", "Content-Type", "Content-Language", "Transfer-Encoding"})
                EXPECT_FALSE(landed.HasHeader(name)) << name << " in\n" << landed.rawHead;
        }
    }
}

TEST_P(WWWLoopbackTest, CredentialsAnswerOneChallengeOfTheUrlsOwnHostOnly)
{
    TestHttpResponse secret;
    secret.challenge = true;
    secret.body = "secret";
    m_Server->Route("/secret", secret);
    const std::string url = m_Server->Url("/secret");
    const std::string withUser = url.substr(0, url.find("://") + 3) + "u:p@" + url.substr(url.find("://") + 3);
    WWW* download = Start(withUser);
    // The credentials are gone from the reported address as soon as the download exists, before
    // any reply has arrived, so a script that reads or logs the address doesn't see them.
    EXPECT_EQ(std::string(download->GetUrl()), url);
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(Received(*download), "secret");
    std::vector<CapturedRequest> requests = m_Server->GetRequests();
    // The first request goes out bare and draws the challenge, and the second answers it.
    // Credentials sent unasked would show up in the first request, which must have no
    // Authorization header.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"), "Basic dTpw");
    for (const CapturedRequest& request : requests)
    {
        EXPECT_EQ(request.target, "/secret");
        EXPECT_EQ(request.rawHead.find("u:p"), std::string::npos);
    }

    // A server that always rejects sees the credentials once; the request
    // ends with its 401.
    TestHttpResponse rejecting = secret;
    rejecting.alwaysReject = true;
    m_Server->Route("/reject", rejecting);
    const std::string rejectUrl = m_Server->Url("/reject");
    WWW* rejected =
        Start(rejectUrl.substr(0, rejectUrl.find("://") + 3) + "u:p@" + rejectUrl.substr(rejectUrl.find("://") + 3));
    ASSERT_TRUE(WaitDone(rejected));
    EXPECT_EQ(rejected->GetError(), nullptr);
    EXPECT_EQ(Received(*rejected), "authorization required");
    requests = m_Server->GetRequests();
    int withCredentials = 0;
    // The list still holds the two requests from the first half of the test, so counting starts at
    // index 2 and covers only the requests for the rejecting path.
    for (size_t i = 2; i < requests.size(); ++i)
        withCredentials += requests[i].HasHeader("Authorization") ? 1 : 0;
    EXPECT_EQ(withCredentials, 1);
}

TEST_P(WWWLoopbackTest, AnAtInTheQueryKeepsTheHostAndThePath)
{
    TestHttpResponse response;
    response.body = "here";
    m_Server->Route("/at", response);
    const std::string url = m_Server->Url("/at?mail=someone@127.0.0.2");
    WWW* download = Start(url);
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(Received(*download), "here");
    const std::vector<CapturedRequest> requests = m_Server->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/at?mail=someone@127.0.0.2");
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(std::string(download->GetUrl()), url);
}

TEST_P(WWWLoopbackTest, UnsafeHeadersAreRefusedBeforeAnythingIsSent)
{
    m_Server->Route("/post", TestHttpResponse{});
    // A line break in a name or value would end the header line early and let the rest pass as a
    // header of its own. The list tries CR LF in the name, CR LF in the value, a bare LF, and a
    // space, which a header name may not contain.
    const WWWHeaders refused[] = {
        {{"X-A\r\nX-Injected", "1"}}, {{"X-A", "1\r\nX-Injected: 1"}}, {{"X-A", "line\nfeed"}}, {{"Bad Name", "1"}}};
    for (const WWWHeaders& headers : refused)
    {
        WWW* download = Start(m_Server->Url("/post"), "body", headers);
        // The download is done without any run of the main loop, so the refusal happens within
        // WWW::Create and not on a transfer's completion.
        EXPECT_TRUE(download->IsDone());
        ASSERT_NE(download->GetError(), nullptr);
        // The error text must not repeat the refused header, or the injected text would travel on
        // into whatever shows the error.
        EXPECT_EQ(std::string(download->GetError()).find("Injected"), std::string::npos);
    }
    // A connection made by mistake would take a moment to appear at the server. Checking the count
    // without this pause could pass too early.
    PumpMainRunLoopFor(0.05);
    EXPECT_EQ(m_Server->GetConnectionCount(), 0);
}

TEST_P(WWWLoopbackTest, BodiesBeyondTheSizeCapFailAndStayBounded)
{
    HttpSettings settings = MakeTestHttpSettings();
    // The cap is 65536 bytes, the number looked for in the error text below.
    settings.maxBodySize = 64 * 1024;
    HttpTransport::SetSettings(settings);
    TestHttpResponse announced;
    announced.generatedBodySize = 1 << 20;
    m_Server->Route("/announced", announced);
    TestHttpResponse unannounced = announced;
    unannounced.sendLength = false;
    // Without a length the cap can only be noticed while bytes arrive. Four pieces of 16384 make
    // exactly 65536, which still fits; the fifth brings 81920 and has to fail the download.
    unannounced.pieces = {16384, 16384, 16384, 16384, 16384};
    m_Server->Route("/unannounced", unannounced);

    for (const char* path : {"/announced", "/unannounced"})
    {
        WWW* download = Start(m_Server->Url(path));
        ASSERT_TRUE(WaitDone(download)) << path;
        ASSERT_NE(download->GetError(), nullptr) << path;
        EXPECT_NE(std::string(download->GetError()).find("65536"), std::string::npos) << download->GetError();
        EXPECT_LE(download->GetSize(), settings.maxBodySize);
        // The buffer's allocation is held to the cap as well, not just the bytes in use. Growing
        // the buffer by a fixed factor without clamping it would break this check.
        EXPECT_LE(DelegateOf(download).alloc_size, settings.maxBodySize);
    }
}

// A reply without end, as fast as loopback carries it, taken frame by frame
// as the display link's ticks take it: every frame gets its turn, takes at
// most what was pending when it began (the pending limit and one piece), and
// the body limit ends the download with the bytes held bounded by it.
TEST_P(WWWLoopbackTest, AnEndlessReplyLeavesTheFramesComingAndEndsAtTheBodyLimit)
{
    HttpSettings settings = MakeTestHttpSettings();
    // The body limit is 8388608 bytes, the number expected in the error. The pending limit of
    // 262144 is far smaller, so the reply has to be taken over many frames.
    settings.maxBodySize = 8 << 20;
    settings.pendingLimit = 256 * 1024;
    HttpTransport::SetSettings(settings);
    TestHttpResponse endless;
    endless.sendLength = false;
    endless.endless = true;
    m_Server->Route("/endless", endless);

    WWW* download = Start(m_Server->Url("/endless"));
    int frames = 0;
    size_t largestFrame = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const size_t before = download->GetSize();
            // One call stands for one frame. The usual wait helper isn't used because it runs the
            // loop for time slices, which would hide how much a single turn takes.
            GetMainRunLoop().RunPendingSources();
            ++frames;
            largestFrame = std::max(largestFrame, download->GetSize() - before);
            download->GetProgress();
            return download->IsDone();
        }));
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_NE(std::string(download->GetError()).find("8388608"), std::string::npos) << download->GetError();
    EXPECT_LE(download->GetSize(), settings.maxBodySize);
    EXPECT_LE(DelegateOf(download).alloc_size, settings.maxBodySize);
    EXPECT_LE(largestFrame, settings.pendingLimit + kHttpLargestPiece);
    // This follows from the bound on each frame: at no more than the pending limit plus one piece
    // per turn, 8388608 bytes need at least this many turns. Counting the pending limit alone that
    // would be 32; the piece lowers it.
    EXPECT_GE(size_t(frames), settings.maxBodySize / (settings.pendingLimit + kHttpLargestPiece));
    EXPECT_TRUE(m_Server->WaitForPeerClose(kTestHangGuardSeconds) >= 0);
}

TEST_P(WWWLoopbackTest, CancelEndsTheConnectionAtTheNextPieceAndLeavesTheRequestUnfinished)
{
    TestHttpResponse response;
    response.body = Pattern(2000);
    // Only 2000 of the announced 10000 bytes are sent and the connection is held open, so the
    // transfer can't finish by itself. A close seen by the server therefore comes from the cancel.
    response.announcedLength = 10000;
    response.pieces = {1000, 1000};
    response.gateBeforePiece = 1;
    response.holdOpen = true;
    m_Server->Route("/gated", response);
    WWW* download = Start(m_Server->Url("/gated"));
    ASSERT_TRUE(PumpMainRunLoopUntil([download] { return download->GetSize() == 1000; }));
    download->Cancel();
    m_Server->ReleaseGate();
    // Cancel takes effect when the next bytes arrive, so the gate has to be released first. The 2
    // matches the two pieces of the reply.
    EXPECT_EQ(m_Server->WaitForPeerClose(kTestHangGuardSeconds), 2);
    PumpMainRunLoopFor(0.1);
    EXPECT_FALSE(download->HasDownloaded());
    // A cancelled request never turns into a finished one here: it reports neither done nor an
    // error. Code that waits for IsDone after Cancel would wait in vain.
    EXPECT_FALSE(download->IsDone());
    EXPECT_EQ(download->GetError(), nullptr);
    // The second piece may or may not be counted, depending on when the cancel is noticed, so only
    // the upper bound is certain.
    EXPECT_LE(download->GetSize(), 2000u);

    // A finished request ignores Cancel.
    m_Server->Route("/done", TestHttpResponse{});
    WWW* finished = Start(m_Server->Url("/done"));
    ASSERT_TRUE(WaitDone(finished));
    finished->Cancel();
    // Cancel on a finished request must not even set the abort flag, so its complete result stays
    // as it was.
    EXPECT_FALSE(DelegateOf(finished).aborted.load());
    EXPECT_EQ(finished->GetError(), nullptr);
}

TEST_P(WWWLoopbackTest, AnIdleTransferFailsAtTheIdleTimeout)
{
    HttpSettings settings = MakeTestHttpSettings();
    settings.idleTimeoutSeconds = 1;
    HttpTransport::SetSettings(settings);
    TestHttpResponse response;
    response.body = Pattern(1000);
    // The server sends 1000 bytes of the promised 10000 and then stays silent with the connection
    // open. Nothing but the one second idle timeout can end this download, and the bytes received
    // so far are kept.
    response.announcedLength = 10000;
    response.holdOpen = true;
    m_Server->Route("/stall", response);
    WWW* download = Start(m_Server->Url("/stall"));
    ASSERT_TRUE(WaitDone(download));
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_EQ(download->GetSize(), 1000u);
    EXPECT_EQ(m_Server->WaitForPeerClose(kTestHangGuardSeconds), 1);
}

TEST_P(WWWLoopbackTest, ReleasingTheLastReferenceEndsTheTransferAndOrphansTheDelegate)
{
    TestHttpResponse gated;
    gated.body = Pattern(2000);
    gated.announcedLength = 10000;
    gated.pieces = {1000, 1000};
    gated.gateBeforePiece = 1;
    gated.holdOpen = true;
    m_Server->Route("/gated", gated);
    WWW* download = Start(m_Server->Url("/gated"));
    ASSERT_TRUE(PumpMainRunLoopUntil([download] { return download->GetSize() == 1000; }));
    // This gives up the only reference while the transfer is stopped at the gate. From here on the
    // pointer must not be used, so the rest of the test looks at the server alone.
    Drop(download);
    m_Server->ReleaseGate();
    EXPECT_EQ(m_Server->WaitForPeerClose(kTestHangGuardSeconds), 2);
    // Work that the transfer posted before it ended runs now. If it still reached for the released
    // download instead of the delegate, this is where it would touch freed memory.
    PumpMainRunLoopFor(0.1);

    // A completion that arrives after the release (an empty body held back
    // at the gate) reaches only the orphaned delegate.
    auto server = std::make_unique<LoopbackHttpServer>("127.0.0.1", TlsContext());
    TestHttpResponse empty;
    // Gate 0 stands before the very first piece, so even a reply with an empty body is held back
    // until the release.
    empty.gateBeforePiece = 0;
    server->Route("/empty", empty);
    WWW* orphaned = Start(server->Url("/empty"));
    ASSERT_TRUE(PumpMainRunLoopUntil([&server] { return server->GetRequests().size() == 1; }));
    Drop(orphaned);
    server->ReleaseGate();
    // The local server must outlive the transfer, so the test waits until no transfer is active
    // before the server leaves scope, then lets late events run.
    PumpMainRunLoopUntil([] { return HttpTransport::GetActiveTransferCount() == 0; });
    PumpMainRunLoopFor(0.1);
}

TEST_P(WWWLoopbackTest, AServerThatClosesMidBodyLeavesTheBytesAndAnError)
{
    TestHttpResponse response;
    response.body = Pattern(10000);
    response.pieces = {4000};
    // The connection ends after 4000 of 10000 bytes. The download must report the short body as an
    // error and still keep the part that arrived.
    response.closeAfterBytes = 4000;
    m_Server->Route("/cut", response);
    WWW* download = Start(m_Server->Url("/cut"));
    ASSERT_TRUE(WaitDone(download));
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_EQ(download->GetSize(), 4000u);
    EXPECT_TRUE(Received(*download) == response.body.substr(0, 4000));
}

TEST_P(WWWLoopbackTest, AWebStreamBecomesReadyAndIsDoneFollowsIt)
{
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levels = {{0, 0xFFFFFFFF}};
    const Bytes body = BuildBody({{"level0", MakeContents(50000, 1)}, {"sharedassets0.assets", MakeContents(9000, 2)}});
    const Bytes file = BuildWebStreamFile(header, body);

    TestHttpResponse whole;
    whole.body.assign(file.begin(), file.end());
    // The first piece of 7 bytes is shorter than the 8 characters of the signature, so the reply
    // can't be recognized as a web stream from the first delivery alone. The detection has to cope
    // with a header that arrives in parts.
    whole.pieces = {7, 20, 1000, 10000};
    whole.sendLength = false;
    m_Server->Route("/stream", whole);
    TestHttpResponse cut = whole;
    cut.sendLength = true;
    // Half of the file is enough to begin a stream but not to complete it, so both the stream and
    // the download must end with an error.
    cut.closeAfterBytes = file.size() / 2;
    m_Server->Route("/cut", cut);

    WWW* download = Start(m_Server->Url("/stream"));
    ASSERT_TRUE(WaitDone(download));
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->GetWebStream()->IsReady());
    EXPECT_EQ(download->GetWebStream()->GetError(), "");
    // For a web stream, IsDone follows the stream's readiness and may hold before the transfer has
    // completed, so the end of the download needs a wait of its own.
    EXPECT_TRUE(PumpMainRunLoopUntil([download] { return download->HasDownloaded(); }));
    EXPECT_EQ(download->GetError(), nullptr);
    // The stream's total size stands for the missing length.
    EXPECT_EQ(static_cast<iPhoneWWW*>(download)->GetExpectedSize(), file.size());
    EXPECT_TRUE(download->WaitForWebStream());

    WWW* shortened = Start(m_Server->Url("/cut"));
    ASSERT_TRUE(WaitDone(shortened));
    ASSERT_NE(shortened->GetWebStream(), nullptr);
    EXPECT_NE(shortened->GetWebStream()->GetError(), "");
    EXPECT_NE(shortened->GetError(), nullptr);
}

// Creates every test of the suite twice, with false for plain HTTP and true for HTTPS. The naming
// function makes the runs end in Http or Https, where googletest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Transports, WWWLoopbackTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });

// ---- What only the plain transport or only TLS shows ----

class WWWTransportTest : public testing::Test
{
protected:
    void SetUp() override { HttpTransport::SetSettings(MakeTestHttpSettings()); }
    void TearDown() override
    {
        // The servers of these tests are locals and are gone when this runs, so the downloads
        // outlive them here. The list needs no clearing because googletest builds a new fixture
        // for each test.
        for (WWW* download : m_Downloads)
            download->Release();
        PumpMainRunLoopFor(0.02);
        HttpTransport::SetSettings(HttpSettings());
    }

    WWW* Start(const std::string& url, const std::string& body = std::string())
    {
        WWW* download = WWW::Create(url.c_str(), body.empty() ? nullptr : reinterpret_cast<const UInt8*>(body.data()),
                                    body.empty() ? -1 : int(body.size()), {}, false, 0);
        download->Retain();
        m_Downloads.push_back(download);
        return download;
    }

    static bool WaitDone(WWW* download)
    {
        return PumpMainRunLoopUntil([download] { return download->IsDone(); });
    }

    std::vector<WWW*> m_Downloads;
};

TEST_F(WWWTransportTest, TlsFailsForAnUnknownCaOrAnotherHostName)
{
    // This server's certificate comes from a CA that isn't in the test settings. The next one has
    // a certificate from the right CA but stands on an address that the certificate doesn't cover,
    // so trust and host name are checked apart.
    LoopbackHttpServer unknownCa("127.0.0.1", TestCertificates::Get().GetUnknownCaServerContext());
    LoopbackHttpServer otherHost("127.0.0.2", TestCertificates::Get().GetTrustedServerContext());
    TestHttpResponse response;
    response.body = "must not arrive";
    unknownCa.Route("/", response);
    otherHost.Route("/", response);
    for (LoopbackHttpServer* server : {&unknownCa, &otherHost})
    {
        WWW* download = Start(server->Url("/"));
        ASSERT_TRUE(WaitDone(download));
        ASSERT_NE(download->GetError(), nullptr);
        EXPECT_GT(std::string(download->GetError()).size(), 0u);
        EXPECT_EQ(download->GetSize(), 0u);
        // The connection must fail in the handshake: a request that reached the server would
        // already have given away its address and headers.
        EXPECT_TRUE(server->GetRequests().empty());
    }
}

TEST_F(WWWTransportTest, CredentialsDoNotFollowARedirectToAnotherHost)
{
    LoopbackHttpServer first("127.0.0.1");
    LoopbackHttpServer other("127.0.0.2");
    TestHttpResponse secret;
    secret.challenge = true;
    secret.body = "other secret";
    other.Route("/secret", secret);
    first.Route("/go", RedirectResponse(302, other.Url("/secret")));

    const std::string url = first.Url("/go");
    WWW* download = Start("http://u:p@" + url.substr(7));
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), download->GetSize()),
              "authorization required");
    // Makes sure that the redirect was followed. With no request at the other host the loop below
    // would check nothing and pass.
    ASSERT_FALSE(other.GetRequests().empty());
    for (const CapturedRequest& request : other.GetRequests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
}

// A request that starts on https follows redirects to https only: the 307
// would resend the POST's body, over http in the clear. The other pairs of
// schemes still follow, the body with them.
TEST_F(WWWTransportTest, ARequestThatStartsOnHttpsIsRedirectedToHttpsOnly)
{
    struct Case
    {
        const char* name;
        bool fromTls;
        bool toTls;
        bool followed;
    };
    const Case cases[] = {
        {"https to http", true, false, false},
        {"https to https", true, true, true},
        {"http to http", false, false, true},
        {"http to https", false, true, true},
    };
    SSL_CTX* tls = TestCertificates::Get().GetTrustedServerContext();
    for (const Case& c : cases)
    {
        // Both servers use the same address and differ only in port and scheme, so a refusal can't
        // be due to a change of host.
        LoopbackHttpServer from("127.0.0.1", c.fromTls ? tls : nullptr);
        LoopbackHttpServer to("127.0.0.1", c.toTls ? tls : nullptr);
        TestHttpResponse landing;
        landing.body = "landed";
        to.Route("/landing", landing);
        from.Route("/post", RedirectResponse(307, to.Url("/landing")));

        WWW* download = Start(from.Url("/post"), "password=secret");
        ASSERT_TRUE(WaitDone(download)) << c.name;
        ASSERT_EQ(from.GetRequests().size(), 1u) << c.name;
        if (c.followed)
        {
            EXPECT_EQ(download->GetError(), nullptr) << c.name;
            EXPECT_EQ(Received(*download), "landed") << c.name;
            ASSERT_EQ(to.GetRequests().size(), 1u) << c.name;
            EXPECT_EQ(to.GetRequests()[0].body, "password=secret") << c.name;
        }
        else
        {
            ASSERT_NE(download->GetError(), nullptr) << c.name;
            EXPECT_STREQ(download->GetError(), "The request was redirected from https to an address that is not "
                                               "https; the redirect was refused.");
            EXPECT_EQ(download->GetSize(), 0u);
            // Counts connections and not requests: the redirect has to be refused before anything
            // is opened to the new address.
            EXPECT_EQ(to.GetConnectionCount(), 0) << c.name;
        }
    }
}

TEST_F(WWWTransportTest, TheProxySettingOfNoneBeatsTheEnvironment)
{
    LoopbackHttpServer server;
    TestHttpResponse response;
    response.body = "direct";
    server.Route("/", response);
    const char* previous = std::getenv("http_proxy");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards that pointer is only compared with null, to tell an unset variable from an empty
    // one.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("http_proxy", "http://127.0.0.1:1", 1);

    WWW* direct = Start(server.Url("/"));
    ASSERT_TRUE(WaitDone(direct));
    EXPECT_EQ(direct->GetError(), nullptr);
    EXPECT_EQ(direct->GetSize(), 6u);

    // Without the setting the environment's proxy is used (and refuses).
    HttpSettings settings = MakeTestHttpSettings();
    // No value and an empty string mean different things: the test settings' empty string asks for
    // no proxy, while a reset value leaves the choice to the environment.
    settings.proxy.reset();
    HttpTransport::SetSettings(settings);
    WWW* proxied = Start(server.Url("/"));
    ASSERT_TRUE(WaitDone(proxied));
    EXPECT_NE(proxied->GetError(), nullptr);
    // The count still stands at the one direct request, which shows that the second download went
    // to the proxy and didn't fall back to a direct connection.
    EXPECT_EQ(server.GetRequests().size(), 1u);

    if (previous != nullptr)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
}

TEST_F(WWWTransportTest, TransportFailuresReportAnError)
{
    // A port nothing listens on: bound, then closed.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads back
    // which. Closing the socket frees the port again, and a connection to it is then refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);

    WWW* refused = Start("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    WWW* outside = Start("http://192.0.2.1/");
    ASSERT_TRUE(WaitDone(refused));
    ASSERT_TRUE(WaitDone(outside));
    EXPECT_NE(refused->GetError(), nullptr);
    ASSERT_NE(outside->GetError(), nullptr);
    EXPECT_NE(std::string(outside->GetError()).find("loopback"), std::string::npos) << outside->GetError();

    // Refused at once, without a transfer.
    for (const char* url : {"http://[bad", "ftp://127.0.0.1/file", "no scheme at all"})
    {
        WWW* download = Start(url);
        // The check comes straight after Start, with no run of the main loop, so these addresses
        // must fail within WWW::Create. No usable address results, and GetUrl answers an empty
        // string.
        EXPECT_TRUE(download->IsDone()) << url;
        EXPECT_NE(download->GetError(), nullptr) << url;
        EXPECT_STREQ(download->GetUrl(), "") << url;
    }
}
} // namespace

namespace
{
TEST_F(WWWTransportTest, ATransferPausedForTheMainThreadIsNotIdle)
{
    HttpSettings settings = MakeTestHttpSettings();
    // The sleep below lasts 2.5 seconds, well over this idle timeout of 1 second. The body of 4
    // MiB is 64 times the pending limit, so the transfer can't run to its end while the main
    // thread sleeps, and time spent paused must not count as idle.
    settings.idleTimeoutSeconds = 1;
    settings.pendingLimit = 64 * 1024;
    HttpTransport::SetSettings(settings);
    LoopbackHttpServer server;
    TestHttpResponse response;
    response.generatedBodySize = 4 << 20;
    server.Route("/big", response);

    WWW* download = Start(server.Url("/big"));
    // The main thread takes nothing for longer than the idle timeout: the
    // transfer pauses at the limit and waits.
    usleep(2500 * 1000);
    ASSERT_TRUE(WaitDone(download));
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(download->GetSize(), size_t(4) << 20);
}
} // namespace

namespace
{
TEST_F(WWWTransportTest, TheLastReleaseMayComeFromAnotherThreadWhileBytesArrive)
{
    LoopbackHttpServer server;
    TestHttpResponse response;
    response.generatedBodySize = 2 << 20;
    // The 64 pieces make up 1 MiB, half of the body. Together with the delay they stretch the
    // reply, so that the release falls while bytes are still arriving.
    response.pieces = std::vector<size_t>(64, 16384);
    response.pieceDelay = 0.002;
    server.Route("/stream", response);

    // Created without Start, because the other thread gives back the only reference and TearDown
    // must not release the download again.
    WWW* download = WWW::Create(server.Url("/stream").c_str(), nullptr, -1, {}, false, 0);
    download->Retain();
    ASSERT_TRUE(PumpMainRunLoopUntil([download] { return download->GetSize() > 0; }));
    // From this point the download may vanish at any moment, so the main thread must not touch the
    // pointer. Running the loop meanwhile lets deliveries overlap with the destruction.
    std::thread releaser([download] { download->Release(); });
    // The main thread keeps taking events while the download goes.
    PumpMainRunLoopFor(0.05);
    releaser.join();
    // The transfer ends some time after the release, so the test waits for the count to reach 0
    // while it keeps serving the main run loop.
    EXPECT_TRUE(PumpMainRunLoopUntil([] { return HttpTransport::GetActiveTransferCount() == 0; }));
    // The result has to stay below 65, that is the 64 listed pieces and the remainder of the body,
    // which shows that the transfer stopped before the whole reply was sent.
    EXPECT_LT(server.WaitForPeerClose(kTestHangGuardSeconds), 65);
}
} // namespace
