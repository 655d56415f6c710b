/*
 * Drives a download by hand, without a network, to check when its bytes turn into a web stream and
 * how script waits on it end. BufferDownload stands in for the transport: Arrive and Finish update
 * its state and then call the base class's FeedWebStream, which has to read the bytes through the
 * overridden getters. The coroutine tests add a time manager and a delayed-call manager on a
 * manual clock, so a wait moves on only when a test updates them. Downloads count references from
 * zero, so a test retains one right after creating it.
 */
#include "Runtime/Misc/WWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A download whose bytes the test hands in.
class BufferDownload : public WWW
{
public:
    // destroyed is borrowed, may be null, and must outlive the download, whose destructor writes
    // to it.
    BufferDownload(bool cached = false, int version = 0, bool* destroyed = nullptr)
        : WWW(cached, version), m_Destroyed(destroyed)
    {
    }
    ~BufferDownload() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }

    // Appends before feeding, since the feed is given no bytes of its own. The insert may move the
    // buffer, so a pointer from GetPartialData holds only until the next Arrive.
    void Arrive(const UInt8* bytes, size_t count)
    {
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
        FeedWebStream(false);
    }
    // The flag is set first, so IsDone already answers true while the last feed runs.
    void Finish()
    {
        m_Finished = true;
        FeedWebStream(true);
    }

    int Retain() override { return ++m_Count; }
    // The new count goes into a local because no member may be read after delete this. The object
    // must therefore have been made with new.
    int Release() override
    {
        const int count = --m_Count;
        if (count < 1)
            delete this;
        return count;
    }
    const UInt8* GetData() override { return m_Bytes.data(); }
    const UInt8* GetPartialData() override { return m_Bytes.data(); }
    size_t GetSize() override { return m_Bytes.size(); }
    size_t GetPartialSize() override { return m_Bytes.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return m_Finished; }
    float GetProgress() override { return 0.0F; }
    float GetUploadProgress() override { return 0.0F; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return "http://127.0.0.1/bundle.orvex3d"; }
    bool HasDownloaded() override { return m_Finished; }
    bool WaitForWebStream() override { return false; }
    int GetType() override { return kTypePlainDownload; }

    int GetCount() const { return m_Count; }
    size_t GetBytesFed() const { return m_BytesFed; }
    bool IsStreamDecided() const { return m_StreamDecided; }

private:
    std::vector<UInt8> m_Bytes;
    bool m_Finished = false;
    int m_Count = 0;
    bool* m_Destroyed;
};

Bytes MakeStreamFile()
{
    TestHeader header;
    header.signature = "OrvexRaw";
    header.levels = {{0, 0xFFFFFFFF}};
    return BuildWebStreamFile(header, BuildBody({{"level0", MakeContents(3000, 5)}}));
}

// The smallest prefix of file whose header parses completely.
size_t CompleteHeaderLength(const Bytes& file)
{
    // Tries growing prefixes, so the first hit is the exact length at which the header becomes
    // whole; one byte less doesn't parse as complete. Returns 0 when no prefix does.
    for (size_t length = 1; length <= file.size(); ++length)
    {
        WebStreamHeader header;
        if (ParseWebStreamHeader(header, file.data(), file.data() + length) == kWebStreamHeaderComplete)
            return length;
    }
    return 0;
}

TEST(WWWTest, AHeaderArrivingByteByByteMakesTheStreamOnceItIsWhole)
{
    const Bytes file = MakeStreamFile();
    const size_t headerLength = CompleteHeaderLength(file);
    ASSERT_GT(headerLength, 8u);
    BufferDownload* download = new BufferDownload();
    download->Retain();
    for (size_t i = 0; i < file.size(); ++i)
    {
        download->Arrive(&file[i], 1);
        // i + 1 bytes have arrived by now. With a header of 60 bytes, say, the stream must be
        // missing at i = 58 and present at i = 59.
        EXPECT_EQ(download->GetWebStream() != nullptr, i + 1 >= headerLength) << "after " << i + 1 << " bytes";
        if (download->GetWebStream() != nullptr)
        {
            // From the moment the stream exists, it has been fed all that arrived, the header's
            // bytes included, with nothing held back.
            ASSERT_EQ(download->GetBytesFed(), i + 1);
        }
    }
    download->Finish();
    OrvexWebStream* stream = download->GetWebStream();
    ASSERT_NE(stream, nullptr);
    stream->WaitForWorker();
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(download->GetWebStreamTotalSize(), file.size());
    EXPECT_EQ(stream->GetCacheURL(), "");
    download->Release();
}

TEST(WWWTest, DownloadsThatAreNoWebStreamStayPlain)
{
    const Bytes file = MakeStreamFile();
    // An incomplete header at the end: never decided, never a stream.
    BufferDownload* shortened = new BufferDownload();
    shortened->Retain();
    // One byte short of a whole header, and Finish doesn't make up for it: the download ends
    // without a stream.
    shortened->Arrive(file.data(), CompleteHeaderLength(file) - 1);
    shortened->Finish();
    EXPECT_EQ(shortened->GetWebStream(), nullptr);
    EXPECT_EQ(shortened->GetWebStreamTotalSize(), 0u);
    shortened->Release();

    // Other bytes: decided at once.
    BufferDownload* plain = new BufferDownload();
    plain->Retain();
    const std::string html = "<html>not a stream</html>";
    plain->Arrive(reinterpret_cast<const UInt8*>(html.data()), html.size());
    EXPECT_TRUE(plain->IsStreamDecided());
    // A whole stream file follows, but the decision was made on the first bytes and isn't taken
    // again.
    plain->Arrive(file.data(), file.size());
    EXPECT_EQ(plain->GetWebStream(), nullptr);
    plain->Release();
}

TEST(WWWTest, ACachedDownloadGivesItsStreamItsUrlAndVersionAndTheThreadPriority)
{
    const Bytes file = MakeStreamFile();
    const size_t headerLength = CompleteHeaderLength(file);
    struct Case
    {
        bool cached;
        const char* url;
        int version;
    };
    // Both downloads are created with version 7; without caching the stream gets an empty URL and
    // version 0 instead.
    const Case cases[] = {{true, "http://127.0.0.1/bundle.orvex3d", 7}, {false, "", 0}};
    for (const Case& test : cases)
    {
        BufferDownload* download = new BufferDownload(test.cached, 7);
        download->Retain();
        EXPECT_EQ(download->GetThreadPriority(), 2);
        download->SetThreadPriority(kLowPriority);
        // Exactly the header's bytes are enough to make the stream; no level data is needed yet.
        download->Arrive(file.data(), headerLength);
        ASSERT_NE(download->GetWebStream(), nullptr);
        EXPECT_EQ(download->GetWebStream()->GetCacheURL(), test.url);
        EXPECT_EQ(download->GetWebStream()->GetCacheVersion(), test.version);
        EXPECT_EQ(download->GetThreadPriority(), int(kLowPriority));
        download->Release();
    }
}

TEST(WWWTest, CalculateEtaMeasuresTheRateOverAtLeastATenthOfASecond)
{
    ManualPlatformClock clock;
    ScopedPlatformClock scope(clock);
    clock.SetStopped(true);
    struct Case
    {
        double elapsed;
        size_t received;
        size_t expected;
        double eta;
    };
    const double infinity = INFINITY;
    // 0.05 s counts as 0.1 s: 1000 bytes give 10000 per second, and the 2000 left take 0.2 s. Over
    // 2 s the rate is 500 per second, hence 4 s. Nothing received gives infinity; having as much
    // as expected, or more, gives 0.
    const Case cases[] = {
        {0.05, 1000, 3000, 0.2}, {2.0, 1000, 3000, 4.0}, {0.5, 0, 3000, infinity},
        {1.0, 3000, 3000, 0.0},  {1.0, 4000, 3000, 0.0}, {0.0, 500, 0, 0.0},
    };
    for (const Case& test : cases)
    {
        clock.SetTime(10.0 + test.elapsed);
        const double eta = WWW::CalculateEta(test.received, test.expected, 10.0);
        // Infinity needs its own check: infinity minus infinity is NaN, which no tolerance
        // accepts.
        if (std::isinf(test.eta))
        {
            EXPECT_TRUE(std::isinf(eta));
        }
        else
        {
            EXPECT_NEAR(eta, test.eta, 1e-6) << test.elapsed << " s, " << test.received << " of " << test.expected;
        }
    }
}

// Coroutine waits over the delayed-call manager, on a manual clock.
class WWWCoroutineTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        // The lists are static and would otherwise carry entries over from the test before.
        gResumed.clear();
        gCleaned.clear();
        m_Clock.SetTime(20.0);
        m_Time = ProduceForTest<TimeManager>();
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time.get());
        m_Calls = ProduceForTest<DelayedCallManager>();
        SetGameManager(ManagerContext::kDelayedCallManager, m_Calls.get());
        m_Behaviour = ProduceForTest<EditorExtension>();
        NextFrame();
        NextFrame();
    }

    void TearDown() override
    {
        m_Calls.reset();
        m_Time.reset();
    }

    // Moves the clock and the time manager only; delayed calls don't run until Frame or a direct
    // update of m_Calls.
    void NextFrame()
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Time->Update();
    }

    void Frame()
    {
        NextFrame();
        m_Calls->Update(kRunDynamicFrameRate);
    }

    // userData is a small integer cast to a pointer, used to tell waits apart and never
    // dereferenced.
    static void Resume(Object* behaviour, void* userData)
    {
        gResumed.push_back({behaviour, reinterpret_cast<intptr_t>(userData)});
    }
    static void Cleanup(void* userData) { gCleaned.push_back(reinterpret_cast<intptr_t>(userData)); }

    static inline std::vector<std::pair<Object*, intptr_t>> gResumed;
    static inline std::vector<intptr_t> gCleaned;

    ManualPlatformClock m_Clock;
    // Must stay below m_Clock: members are built in order and destroyed in reverse, so the scope
    // ends before the clock it refers to.
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
    ObjectHandle<DelayedCallManager> m_Calls;
    ObjectHandle<EditorExtension> m_Behaviour;
};

TEST_F(WWWCoroutineTest, TheContinuationRunsOnceWhenTheDownloadIsDone)
{
    bool destroyed = false;
    BufferDownload* download = new BufferDownload(false, 0, &destroyed);
    download->Retain();
    WWW::SetCoroutineCallback(download, Resume, m_Behaviour.get(), reinterpret_cast<void*>(intptr_t(1)), Cleanup);
    EXPECT_EQ(download->GetCount(), 2);
    // Not in the frame that made it, and not while the download runs.
    m_Calls->Update(kRunDynamicFrameRate);
    Frame();
    EXPECT_TRUE(gResumed.empty());

    download->Finish();
    Frame();
    ASSERT_EQ(gResumed.size(), 1u);
    EXPECT_EQ(gResumed[0].first, m_Behaviour.get());
    EXPECT_EQ(gResumed[0].second, 1);
    EXPECT_EQ(gCleaned, (std::vector<intptr_t>{1}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
    EXPECT_EQ(download->GetCount(), 1);
    Frame();
    EXPECT_EQ(gResumed.size(), 1u);
    download->Release();
    EXPECT_TRUE(destroyed);
}

TEST_F(WWWCoroutineTest, AYieldWithoutANativeRequestMakesNoWait)
{
    // A null request is refused with false and leaves no delayed call behind.
    EXPECT_FALSE(WWW::WaitForYield(nullptr, Resume, m_Behaviour.get(), nullptr, Cleanup));
    EXPECT_EQ(m_Calls->GetCallCount(), 0);
    BufferDownload* download = new BufferDownload();
    download->Retain();
    EXPECT_TRUE(WWW::WaitForYield(download, Resume, m_Behaviour.get(), nullptr, nullptr));
    EXPECT_EQ(m_Calls->GetCallCount(), 1);
    download->Finish();
    Frame();
    EXPECT_EQ(gResumed.size(), 1u);
    download->Release();
}

TEST_F(WWWCoroutineTest, TwoWaitsHoldTwoReferencesUntilBothResumed)
{
    bool destroyed = false;
    BufferDownload* download = new BufferDownload(false, 0, &destroyed);
    download->Retain();
    WWW::SetCoroutineCallback(download, Resume, m_Behaviour.get(), reinterpret_cast<void*>(intptr_t(1)), Cleanup);
    // No cleanup for this wait, so only the 1 reaches gCleaned.
    WWW::SetCoroutineCallback(download, Resume, m_Behaviour.get(), reinterpret_cast<void*>(intptr_t(2)), nullptr);
    EXPECT_EQ(download->GetCount(), 3);
    // The script disposes of its download; the waits keep it.
    download->Release();
    EXPECT_FALSE(destroyed);
    download->Finish();
    Frame();
    EXPECT_EQ(gResumed.size(), 2u);
    EXPECT_EQ(gCleaned, (std::vector<intptr_t>{1}));
    // The last wait gave up the last reference, so download is dangling from here on.
    EXPECT_TRUE(destroyed);
}

TEST_F(WWWCoroutineTest, ADestroyedBehaviourDropsTheWaitAndRunsTheCleanup)
{
    bool destroyed = false;
    BufferDownload* download = new BufferDownload(false, 0, &destroyed);
    download->Retain();
    WWW::SetCoroutineCallback(download, Resume, m_Behaviour.get(), reinterpret_cast<void*>(intptr_t(3)), Cleanup);
    // The behaviour goes while the wait is pending; the finished download must then not call
    // Resume with it.
    m_Behaviour.reset();
    download->Finish();
    Frame();
    EXPECT_TRUE(gResumed.empty());
    EXPECT_EQ(gCleaned, (std::vector<intptr_t>{3}));
    // The wait's reference is returned even though it never resumed.
    EXPECT_EQ(download->GetCount(), 1);
    download->Release();
    EXPECT_TRUE(destroyed);
}
} // namespace
