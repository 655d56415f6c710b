/*
 * Feeds response, data, finish and failure callbacks to a ConnectionDelegate by hand and checks
 * its buffer, estimate and error state without a network. A DelegateDownload owns the delegate
 * under test, a manual clock fixes the elapsed time, and a replaced reallocation function counts
 * the growth steps or makes them fail. The delegate takes a plain function pointer for that, so
 * the counter and the failure switch are globals that SetUp resets. Begin can be called again to
 * start over with other settings.
 */
#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/iPhoneHttp/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
int gReallocations = 0;
bool gFailReallocation = false;

// On failure the old block is neither freed nor moved, just as with realloc, so the caller still
// owns the bytes it had.
void* CountingReallocate(void* block, size_t size)
{
    ++gReallocations;
    return gFailReallocation ? nullptr : std::realloc(block, size);
}

struct LoggedAt
{
    std::string message;
    std::string file;
    int line;
    int mode;
};
std::vector<LoggedAt> gLogged;

void RecordLog(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode, int)
{
    gLogged.push_back({message, file, line, mode});
}

// The delegate's callbacks fed by hand, on a manual clock, with reallocations
// counted.
class ConnectionDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gReallocations = 0;
        gFailReallocation = false;
        gLogged.clear();
        ConnectionDelegate::SetReallocateFunction(CountingReallocate);
        m_Clock.SetStopped(true);
        m_Clock.SetTime(100.0);
        m_Download = new DelegateDownload();
        // The download is reference counted: this reference is given up by Release in TearDown,
        // and the object is not deleted directly.
        m_Download->Retain();
    }

    void TearDown() override
    {
        m_Download->Release();
        ConnectionDelegate::SetReallocateFunction(nullptr);
        SetLogPreprocessCallback(nullptr);
    }

    ConnectionDelegate& Delegate() { return m_Download->Delegate(); }

    void Feed(size_t size, char fill = 'x')
    {
        const std::string chunk(size, fill);
        Delegate().DidReceiveData(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    }

    ManualPlatformClock m_Clock;
    // Must be declared after m_Clock: it refers to the clock, and members are destroyed in reverse
    // order, so the scope ends while the clock still exists.
    ScopedPlatformClock m_ClockScope{m_Clock};
    DelegateDownload* m_Download = nullptr;
};

TEST_F(ConnectionDelegateTest, WithoutALengthTheBufferGrowsByHalfItsCapacityPlusTheChunk)
{
    EXPECT_EQ(Delegate().alloc_size, 2u);
    ASSERT_NE(Delegate().data, nullptr);
    EXPECT_EQ(Delegate().data[0], 0);
    EXPECT_EQ(Delegate().data[1], 0);

    struct Step
    {
        size_t chunk;
        uint64_t capacity;
    };
    // 2 -> 10 + 3; then n + 1.5 x capacity, truncated; a chunk that fits
    // leaves it.
    const Step steps[] = {{10, 13}, {3, 13}, {10, 10 + 19}, {1, 29}, {7, 7 + 43}, {100, 100 + 75}};
    uint64_t total = 0;
    for (const Step& step : steps)
    {
        // The letter comes from the offset where the chunk starts, so the check at the end can
        // work it out again without storing the data.
        Feed(step.chunk, char('a' + total % 26));
        total += step.chunk;
        EXPECT_EQ(Delegate().alloc_size, step.capacity) << "after " << total << " bytes";
        EXPECT_EQ(Delegate().size, total);
    }
    EXPECT_EQ(gReallocations, 4);
    // The bytes are kept in order.
    uint64_t offset = 0;
    for (const Step& step : steps)
    {
        for (size_t i = 0; i < step.chunk; ++i)
            ASSERT_EQ(Delegate().data[offset + i], uint8_t('a' + offset % 26));
        offset += step.chunk;
    }
}

TEST_F(ConnectionDelegateTest, AKnownLengthGrowsTheBufferOnceUpToThePreallocationLimit)
{
    struct Case
    {
        uint64_t preallocationLimit;
        int reallocations;
    };
    // Within the limit one step to the announced size; above it the length
    // is not trusted and the buffer grows by the rule as the bytes arrive.
    const Case cases[] = {{uint64_t(256) << 20, 1}, {500000, 9}};
    for (const Case& test : cases)
    {
        HttpSettings settings;
        settings.preallocationLimit = test.preallocationLimit;
        Delegate().Begin(m_Download, settings);
        // Reset after Begin, so that allocation done while starting over is not counted.
        gReallocations = 0;
        Delegate().DidReceiveResponse(1000000);
        EXPECT_TRUE(Delegate().uploadFinished);
        for (int sent = 0; sent < 1000000; sent += 20000)
            Feed(20000);
        EXPECT_EQ(Delegate().size, 1000000u);
        EXPECT_EQ(gReallocations, test.reallocations) << "limit " << test.preallocationLimit;
        if (test.reallocations == 1)
        {
            EXPECT_EQ(Delegate().alloc_size, 1000000u);
        }
    }
}

TEST_F(ConnectionDelegateTest, EtaIsInfiniteFirstUsesTheElapsedFloorAndTheRateAfter)
{
    EXPECT_TRUE(std::isinf(Delegate().eta));
    EXPECT_TRUE(std::isinf(m_Download->GetETA()));
    Delegate().DidReceiveResponse(3000);

    // 0.05 s counts as 0.1 s: 10000 bytes per second, 2000 left.
    m_Clock.Advance(0.05);
    Feed(1000);
    EXPECT_NEAR(Delegate().eta, 0.2, 1e-6);
    // 2 s after the start: 1000 bytes per second for the last 1000.
    m_Clock.Advance(1.95);
    Feed(1000);
    // The rate is the average since the start, 2000 bytes in 2 s. Taking the last 1.95 s alone
    // would give about 1.95 s remaining instead of 1.
    EXPECT_NEAR(Delegate().eta, 1.0, 1e-6);

    Delegate().DidFinishLoading();
    EXPECT_EQ(m_Download->GetETA(), 0.0);
}

TEST_F(ConnectionDelegateTest, AFailedReallocationLogsFinishesAndKeepsTheBytes)
{
    SetLogPreprocessCallback(RecordLog);
    // Two bytes fit the initial capacity of 2, so no reallocation is needed until the larger chunk
    // arrives.
    Feed(2);
    gFailReallocation = true;
    Feed(100);

    ASSERT_EQ(gLogged.size(), 1u);
    EXPECT_EQ(gLogged[0].message, "WWW: out of memory");
    EXPECT_EQ(gLogged[0].file, "PlatformDependent/iPhonePlayer/iPhoneWWW");
    EXPECT_EQ(gLogged[0].line, 118);
    EXPECT_EQ(gLogged[0].mode, kLogEngineError);
    EXPECT_TRUE(Delegate().finished);
    ASSERT_NE(Delegate().error, nullptr);
    EXPECT_STREQ(Delegate().error, "WWW: out of memory");
    // The chunk that found no room is dropped whole, and the two earlier bytes still count.
    EXPECT_EQ(Delegate().size, 2u);
}

TEST_F(ConnectionDelegateTest, ABodyBeyondTheLimitFailsWithoutGrowing)
{
    HttpSettings settings;
    settings.maxBodySize = 1000;
    Delegate().Begin(m_Download, settings);
    Feed(600);
    Feed(600);
    EXPECT_TRUE(Delegate().finished);
    ASSERT_NE(Delegate().error, nullptr);
    EXPECT_NE(std::string(Delegate().error).find("1000 bytes"), std::string::npos);
    // The second chunk would bring the total to 1200, above 1000. It is refused as a whole, not
    // cut to the 400 bytes that would still fit.
    EXPECT_EQ(Delegate().size, 600u);
    EXPECT_LE(Delegate().alloc_size, 1000u);
}

TEST_F(ConnectionDelegateTest, ADetachedDelegateTakesNoBytesAndAFailureKeepsWhatCame)
{
    Feed(5);
    Delegate().DidFailWithError("Connection reset");
    EXPECT_TRUE(Delegate().finished);
    EXPECT_STREQ(Delegate().error, "Connection reset");
    EXPECT_EQ(Delegate().size, 5u);

    auto orphan = std::make_shared<ConnectionDelegate>();
    orphan->Begin(m_Download, HttpSettings());
    orphan->Detach();
    // Detaching asks for the transfer to end, but callbacks may still come in. Data is then
    // ignored, while the finish callback still sets finished.
    EXPECT_TRUE(orphan->ShouldEndTransfer());
    const uint8_t byte = 1;
    orphan->DidReceiveData(&byte, 1);
    EXPECT_EQ(orphan->size, 0u);
    orphan->DidFinishLoading();
    EXPECT_TRUE(orphan->finished);
}
} // namespace
