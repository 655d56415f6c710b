#include "Runtime/Allocator/ThreadBlockCache.h"

#include "Runtime/Allocator/PoolPoisoning.h"
#include "Tests/Allocator/ThreadBlockCacheTest.h"
#include "Tests/Support/PoisonChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The cache's own tests on blocks of the C library's heap, in a program whose
// operator new is the C++ library's (Tests/Allocator/CMakeLists.txt): a fault
// in the cache cannot break this program's own allocations before a test
// names it.
namespace
{
class ThreadBlockCacheAlone : public ThreadBlockCacheTest
{
};
} // namespace

// The size classes at their edges: a block is kept in the class of the bytes
// it holds rounded down to 16, and handed out for the largest request of that
// class but not for one byte more (the next class). Blocks too small or too
// large for any class are refused.
TEST_F(ThreadBlockCacheAlone, ABlockIsHandedOutOnlyForRequestsItHolds)
{
    struct Case
    {
        size_t capacity;
        size_t largestRequest;
    };
    const Case cases[] = {{16, 16}, {17, 16}, {31, 16}, {32, 32}, {1023, 1008}, {1024, 1024}, {1039, 1024}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.capacity);
        char* block = static_cast<char*>(malloc(test.capacity));
        ASSERT_NE(nullptr, block);
        ASSERT_TRUE(ThreadBlockCache::Give(block, test.capacity));
        void* forOneMore = test.largestRequest < ThreadBlockCache::kLargestBlock
                               ? ThreadBlockCache::Take(test.largestRequest + 1)
                               : nullptr;
        void* taken = ThreadBlockCache::Take(test.largestRequest);
        EXPECT_EQ(nullptr, forOneMore) << "a block of " << test.capacity << " bytes served a request of "
                                       << test.largestRequest + 1;
        EXPECT_EQ(block, taken);
        // Written whole (an overrun is reported under AddressSanitizer).
        if (taken != nullptr)
            memset(taken, 0xAB, test.largestRequest);
        free(block);
    }
    for (const size_t capacity :
         {ThreadBlockCache::kGranularity - 1, ThreadBlockCache::kLargestBlock + ThreadBlockCache::kGranularity})
    {
        void* block = malloc(capacity);
        EXPECT_FALSE(ThreadBlockCache::Give(block, capacity)) << capacity;
        free(block);
    }
}

// A block released with bytes its last owner left poisoned (clang's
// AddressSanitizer poisons the array cookie of new[] until delete[] hands the
// block over) is kept without a report, and handed out whole again.
TEST_F(ThreadBlockCacheAlone, ABlockReleasedWithPoisonedBytesIsKeptWithoutAReport)
{
    const size_t bytes = 64;
    void* block = malloc(bytes);
    ASSERT_NE(nullptr, block);
    PoisonPoolBytes(block, sizeof(size_t));
    const bool kept = ThreadBlockCache::Give(block, bytes);
    void* taken = ThreadBlockCache::Take(bytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(block, taken);
    memset(taken, 0xAB, bytes);
    free(taken);
}

// In the build that poisons the pools a kept block is poisoned whole until it
// is handed out again, and then none of it is.
TEST_F(ThreadBlockCacheAlone, UnderPoisoningAKeptBlockIsPoisonedUntilHandedOutAgain)
{
    if (!kPoolsPoisoned)
        GTEST_SKIP() << "the pools poison their memory in the address-pools build only";
    const size_t bytes = 48;
    void* block = malloc(bytes);
    ASSERT_NE(nullptr, block);
    ASSERT_TRUE(ThreadBlockCache::Give(block, bytes));
    const bool poisonedWhileKept = IsAllPoisoned(block, bytes);
    void* taken = ThreadBlockCache::Take(bytes);
    EXPECT_TRUE(poisonedWhileKept);
    EXPECT_EQ(block, taken);
    EXPECT_TRUE(IsNonePoisoned(taken, bytes));
    free(taken);
}
