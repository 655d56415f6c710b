/*
 * Checks the allocator that keeps a record of the blocks it handed out and so can say whether an
 * address is its own. Ownership must follow a block through allocation, reallocation and release,
 * also when the release happens on another thread or several threads try it at once.
 * DeallocateIfOwned joins the lookup and the release in one call, and its result tells the caller
 * whether it was the one that freed the block.
 */
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(IphoneNewLabelAllocator, OwnsExactlyTheBlocksItHandedOut)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ("IOS new_delete", allocator.GetName());
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_GE(allocator.GetBlockSize(p), 100u);
    // 8 and 16 are offsets at which a block could well start, so alignment alone does not rule
    // them out; only the exact start counts as owned.
    for (int offset : {1, 8, 16, 50})
    {
        EXPECT_FALSE(allocator.Contains(p + offset)) << offset;
        EXPECT_EQ(0u, allocator.GetBlockSize(p + offset)) << offset;
    }

    // Taken straight from the C heap, past the allocator, so it has no record there.
    void* foreign = malloc(100);
    EXPECT_FALSE(allocator.Contains(foreign));
    free(foreign);
    int onStack = 0;
    EXPECT_FALSE(allocator.Contains(&onStack));

    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
    // No statistics.
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetPeakUsedBytes());
    EXPECT_EQ(0u, allocator.GetReservedBytes());
}

TEST(IphoneNewLabelAllocator, HonoursLargeAlignments)
{
    IphoneNewLabelAllocator allocator;
    char* p = static_cast<char*>(allocator.Allocate(40, 256));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 256);
    memset(p, 'q', 40);

    // Growth and a stricter alignment are asked for together: the new address must be a multiple
    // of 512 and the first 40 bytes must come along.
    char* q = static_cast<char*>(allocator.Reallocate(p, 5000, 512));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % 512);
    EXPECT_EQ(0, memcmp(q, std::string(40, 'q').data(), 40));
    EXPECT_TRUE(allocator.Contains(q));
    allocator.Deallocate(q);
}

TEST(IphoneNewLabelAllocator, ReallocationMovesOwnership)
{
    IphoneNewLabelAllocator allocator;
    // Reallocating null acts as a plain allocation, and the result is owned like any other.
    void* p = allocator.Reallocate(nullptr, 16, 16);
    ASSERT_NE(nullptr, p);
    memset(p, 'r', 16);
    void* q = allocator.Reallocate(p, 1 << 20, 16);
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(allocator.Contains(q));
    // The heap may grow the block in place. Only when it moved must the old address be given up;
    // otherwise p is still the live block.
    if (q != p)
    {
        EXPECT_FALSE(allocator.Contains(p));
    }
    EXPECT_EQ(0, memcmp(q, std::string(16, 'r').data(), 16));

    // A failed reallocation leaves the block owned.
    EXPECT_EQ(nullptr, allocator.Reallocate(q, SIZE_MAX / 2, 16));
    EXPECT_TRUE(allocator.Contains(q));

    // Shrinking to nothing keeps a live block.
    void* r = allocator.Reallocate(q, 0, 16);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(allocator.Contains(r));
    allocator.Deallocate(r);
}

TEST(IphoneNewLabelAllocator, BlocksFreedOnAnotherThreadAreNoLongerOwned)
{
    IphoneNewLabelAllocator allocator;
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(allocator.Allocate(48, 16));
    // This thread has looked the blocks up, so it remembers their leaf.
    for (void* p : blocks)
        ASSERT_TRUE(allocator.Contains(p));

    // Releases the even indices only, so the loop after the join can tell given-up blocks from
    // kept ones.
    std::thread other(
        [&]
        {
            for (size_t i = 0; i < blocks.size(); i += 2)
                EXPECT_TRUE(allocator.DeallocateIfOwned(blocks[i]));
        });
    other.join();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ(i % 2 != 0, allocator.Contains(blocks[i])) << i;
        // Frees the odd blocks that are left, and for the even ones must answer false without
        // touching the heap again.
        EXPECT_EQ(i % 2 != 0, allocator.DeallocateIfOwned(blocks[i])) << i;
    }
}

// Of threads releasing the same blocks at once, one frees each block; the
// others are told it is not theirs (a double free would abort the heap).
TEST(IphoneNewLabelAllocator, RacingReleasesFreeEachBlockOnce)
{
    IphoneNewLabelAllocator allocator;
    constexpr int kBlocks = 4000;
    std::vector<void*> blocks;
    // Sizes run from 16 to 115 bytes, so the blocks are not all of one size.
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(allocator.Allocate(16 + i % 100, 16));

    std::atomic<int> freed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < kBlocks; ++k)
                {
                    // Each thread goes once round all 4000 blocks from its own start (thread 3 at
                    // 2991). Every block is thus offered four times, and just one of those calls
                    // may return true.
                    if (allocator.DeallocateIfOwned(blocks[(k + t * 997) % kBlocks]))
                        ++freed;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kBlocks, freed.load());
    for (void* p : blocks)
        EXPECT_FALSE(allocator.Contains(p));
}
