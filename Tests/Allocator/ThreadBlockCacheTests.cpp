#include "Runtime/Allocator/ThreadBlockCache.h"

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/OrvexDefaultAllocator.h"
#include "Tests/Allocator/ThreadBlockCacheTest.h"
#include "Tests/Support/PoisonChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <set>
#include <thread>
#include <vector>

namespace
{
typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;
} // namespace

// A block cached from one size is handed out for every request of its class
// and must hold the whole request: the class's largest size is written in full
// (AddressSanitizer reports an overrun), reallocation keeps a small block's
// class size, and zero-filled memory from a used block is zero. Nothing
// between a release and the request that reuses it allocates (the test
// framework's own allocations share the cache).
TEST_F(ThreadBlockCacheTest, ABlockServesEveryRequestOfItsClass)
{
    struct Case
    {
        size_t first;
        size_t second;
    };
    // The second size is the largest of the first's class.
    const Case cases[] = {{1, 16},
                          {17, 32},
                          {200, 208},
                          {ThreadBlockCache::kLargestBlock - LowLevelAllocator::kPrefixSize - 15,
                           ThreadBlockCache::kLargestBlock - LowLevelAllocator::kPrefixSize}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        void* p = LowLevelAllocator::Malloc(c.first);
        memset(p, 0xAB, c.first);
        LowLevelAllocator::Free(p);
        char* q = static_cast<char*>(LowLevelAllocator::Malloc(c.second));
        const bool reused = p == q;
        const size_t storedSize = LowLevelAllocator::GetSize(q);
        memset(q, 0xCD, c.second);
        q = static_cast<char*>(LowLevelAllocator::Realloc(q, c.first));
        ASSERT_NE(nullptr, q);
        LowLevelAllocator::Free(q);
        q = static_cast<char*>(LowLevelAllocator::Malloc(c.second));
        memset(q, 0xEF, c.second);
        LowLevelAllocator::Free(q);
        char* zeroed = static_cast<char*>(LowLevelAllocator::Calloc(1, c.second));
        const bool zeroedReused = zeroed == q;

        EXPECT_TRUE(reused);
        EXPECT_TRUE(zeroedReused);
        EXPECT_EQ(c.second, storedSize);
        ASSERT_NE(nullptr, zeroed);
        for (size_t i = 0; i < c.second; ++i)
            ASSERT_EQ(0, zeroed[i]) << i;
        LowLevelAllocator::Free(zeroed);
    }
    // Larger blocks go back to the heap at once.
    const int before = ThreadBlockCache::GetCachedBlockCount();
    LowLevelAllocator::Free(LowLevelAllocator::Malloc(ThreadBlockCache::kLargestBlock));
    const int after = ThreadBlockCache::GetCachedBlockCount();
    EXPECT_EQ(before, after);
}

// In the build that poisons the pools a block the low-level allocator hands
// out, made for the request or kept, has its bytes past the request poisoned
// up to the end of its class.
TEST_F(ThreadBlockCacheTest, UnderPoisoningTheSlackPastARequestIsPoisoned)
{
    if (!kPoolsPoisoned)
        GTEST_SKIP() << "the pools poison their memory in the address-pools build only";
    // 20 bytes and the prefix make a block of the 48-byte class: made for the
    // request in the first round, kept from it in the second.
    const size_t request = 20;
    const size_t slack = 48 - LowLevelAllocator::kPrefixSize - request;
    char* previous = nullptr;
    for (int round = 0; round < 2; ++round)
    {
        char* p = static_cast<char*>(LowLevelAllocator::Malloc(request));
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(IsNonePoisoned(p, request)) << "round " << round;
        EXPECT_TRUE(IsAllPoisoned(p + request, slack)) << "round " << round;
        if (round == 1)
        {
            EXPECT_EQ(previous, p);
        }
        previous = p;
        LowLevelAllocator::Free(p);
    }
}

// The cache keeps at most its bounds and gives the rest to the heap.
TEST_F(ThreadBlockCacheTest, KeepsAtMostItsBounds)
{
    std::vector<void*> blocks;
    blocks.reserve(2 * ThreadBlockCache::kMaxBytes / ThreadBlockCache::kLargestBlock + 8);
    for (int i = 0; i < ThreadBlockCache::kMaxBlocksPerClass + 10; ++i)
        blocks.push_back(LowLevelAllocator::Malloc(8));
    ThreadBlockCache::Flush();
    for (void* block : blocks)
        LowLevelAllocator::Free(block);
    const int cachedOfOneClass = ThreadBlockCache::GetCachedBlockCount();
    EXPECT_EQ(ThreadBlockCache::kMaxBlocksPerClass, cachedOfOneClass);

    // Twice the byte bound, over eight classes that stay below the count bound.
    blocks.clear();
    const size_t largest = ThreadBlockCache::kLargestBlock - LowLevelAllocator::kPrefixSize;
    for (size_t i = 0; i < 2 * ThreadBlockCache::kMaxBytes / ThreadBlockCache::kLargestBlock + 8; ++i)
        blocks.push_back(LowLevelAllocator::Malloc(largest - 16 * (i % 8)));
    ThreadBlockCache::Flush();
    for (void* block : blocks)
        LowLevelAllocator::Free(block);
    const size_t cachedBytes = ThreadBlockCache::GetCachedBytes();
    EXPECT_LE(cachedBytes, ThreadBlockCache::kMaxBytes);
    EXPECT_GT(cachedBytes, ThreadBlockCache::kMaxBytes - ThreadBlockCache::kLargestBlock);
}

// Blocks made on one thread and released on another join the releasing
// thread's cache; the allocator's statistics stay exact through the hand-over
// and the reuse: the peak is the most that was ever live, ownership ends at
// the release.
TEST_F(ThreadBlockCacheTest, BlocksReleasedOnAnotherThreadKeepTheStatisticsExact)
{
    DefaultAllocator allocator("TEST");
    constexpr int kBlocks = 50;
    constexpr size_t kSize = 40;
    std::vector<void*> blocks;
    std::thread maker(
        [&]
        {
            for (int i = 0; i < kBlocks; ++i)
                blocks.push_back(allocator.Allocate(kSize, 16));
        });
    maker.join();
    EXPECT_EQ(kBlocks * kSize, allocator.GetUsedBytes());
    const std::set<void*> made(blocks.begin(), blocks.end());
    std::vector<void*> again;
    again.reserve(kBlocks);

    ThreadBlockCache::Flush();
    for (void* block : blocks)
        allocator.Deallocate(block);
    const int cached = ThreadBlockCache::GetCachedBlockCount();
    EXPECT_EQ(kBlocks, cached);
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0, allocator.GetAllocationCount());
    for (void* block : blocks)
        EXPECT_FALSE(allocator.Contains(block));

    // Reused here: the same blocks, counted again, the peak unchanged.
    for (int i = 0; i < kBlocks / 2; ++i)
    {
        again.push_back(allocator.Allocate(kSize, 16));
        EXPECT_TRUE(made.count(again.back()) == 1);
        EXPECT_TRUE(allocator.Contains(again.back()));
    }
    EXPECT_EQ(kBlocks / 2 * kSize, allocator.GetUsedBytes());
    EXPECT_EQ(kBlocks * kSize, allocator.GetPeakUsedBytes());
    for (void* block : again)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
}

namespace
{
// Runs on an ending thread after the block cache's own exit hook (keys are
// destroyed in the order they were made, and the cache's key exists before
// this one): records what the cache held then, and releases a block, which the
// closed cache must leave to the heap.
pthread_key_t gLateKey;
int gCachedAtLateExit = -1;
int gCachedAfterLateRelease = -1;

void LateExitHook(void* block)
{
    gCachedAtLateExit = ThreadBlockCache::GetCachedBlockCount();
    LowLevelAllocator::Free(block);
    gCachedAfterLateRelease = ThreadBlockCache::GetCachedBlockCount();
}
} // namespace

// A thread that ends with cached blocks gives them back to the heap (a leak
// checker sees the rest), and releases that come later in its exit go to the
// heap.
TEST_F(ThreadBlockCacheTest, AnEndingThreadGivesItsBlocksBack)
{
    // Makes sure the cache's key exists before the test's.
    LowLevelAllocator::Free(LowLevelAllocator::Malloc(8));
    ASSERT_EQ(0, pthread_key_create(&gLateKey, &LateExitHook));

    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(LowLevelAllocator::Malloc(24 + i * 8));
    int cachedOnThread = 0;
    std::thread worker(
        [&]
        {
            for (void* block : blocks)
                LowLevelAllocator::Free(block);
            cachedOnThread = ThreadBlockCache::GetCachedBlockCount();
            pthread_setspecific(gLateKey, LowLevelAllocator::Malloc(8));
        });
    worker.join();
    pthread_key_delete(gLateKey);

    EXPECT_EQ(20, cachedOnThread);
    EXPECT_EQ(0, gCachedAtLateExit);
    EXPECT_EQ(0, gCachedAfterLateRelease);
}

namespace
{
// Set by a child process just before it calls exit. The loader runs the
// function below after exit's handlers (a program's destructor functions run
// after them): it ends the child with 0 when the exiting thread's cache held
// nothing by then and keeps nothing of one more release.
bool gCheckAfterExitHandlers = false;

__attribute__((destructor)) void CheckAfterExitHandlers()
{
    if (!gCheckAfterExitHandlers)
        return;
    const int cachedAtExit = ThreadBlockCache::GetCachedBlockCount();
    LowLevelAllocator::Free(LowLevelAllocator::Malloc(8));
    const int cachedAfterRelease = ThreadBlockCache::GetCachedBlockCount();
    _exit(cachedAtExit == 0 && cachedAfterRelease == 0 ? 0 : 1);
}
} // namespace

// The thread that ends the process (the main thread, which has no thread end
// of its own) gives its blocks back when exit runs its handlers, so a leak
// checker that runs after them sees them released, and keeps none from then
// on.
TEST_F(ThreadBlockCacheTest, TheThreadThatEndsTheProcessGivesItsBlocksBack)
{
    EXPECT_EXIT(
        {
            void* blocks[20];
            for (int i = 0; i < 20; ++i)
                blocks[i] = LowLevelAllocator::Malloc(24 + size_t(i) * 8);
            for (void* block : blocks)
                LowLevelAllocator::Free(block);
            if (ThreadBlockCache::GetCachedBlockCount() == 0)
                _exit(2);
            gCheckAfterExitHandlers = true;
            exit(3);
        },
        testing::ExitedWithCode(0), "");
}
