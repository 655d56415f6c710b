/*
 * Exercises the thread-shared set of block addresses, first on one thread and then with four
 * threads adding or removing at once. The addresses are made-up numbers that are never read
 * through, so the tests can choose their bit patterns freely. Results from racing threads are
 * judged by totals and by lookups, because the order in which the threads get their turn is not
 * fixed.
 */
#include "Runtime/Allocator/ConcurrentLiveBlockSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace
{
const void* BlockAddress(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

constexpr int kThreads = 4;

// Runs body(0) to body(3) on threads of their own and joins them all before returning, so a body
// may capture the test's locals by reference and the checks that follow see finished work.
template <class Body> void OnThreads(Body body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(body, t);
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace

TEST(ConcurrentLiveBlockSet, OnlyExactMembersAreContained)
{
    ConcurrentLiveBlockSet set;
    const uintptr_t base = 0x7f12345678a0;
    EXPECT_FALSE(set.Contains(BlockAddress(base)));
    EXPECT_FALSE(set.Remove(BlockAddress(base)));
    ASSERT_TRUE(set.Add(BlockAddress(base)));
    EXPECT_TRUE(set.Contains(BlockAddress(base)));
    for (uintptr_t offset : {1, 8, 16, 4096, 16384})
    {
        EXPECT_FALSE(set.Contains(BlockAddress(base + offset))) << offset;
        EXPECT_FALSE(set.Contains(BlockAddress(base - offset))) << offset;
    }
    // Equal to the member in its low 48 bits and different only in bit 50, so the set must look at
    // the high bits too.
    EXPECT_FALSE(set.Contains(BlockAddress(base | (uintptr_t(1) << 50))));
    // 0x1004 lies 4 past a multiple of 8, and 1 << 48 is the first value that needs more than 48
    // bits; Add refuses both.
    EXPECT_FALSE(set.Add(BlockAddress(0x1004)));
    EXPECT_FALSE(set.Add(BlockAddress(uintptr_t(1) << 48)));

    EXPECT_TRUE(set.Remove(BlockAddress(base)));
    EXPECT_FALSE(set.Contains(BlockAddress(base)));
    EXPECT_FALSE(set.Remove(BlockAddress(base)));
}

// Each thread remembers the last leaf it used; a set built where another one
// lived must not answer from the old set's leaves.
TEST(ConcurrentLiveBlockSet, ANewSetDoesNotSeeAnOldSetsLeaves)
{
    const uintptr_t address = 0x5555deadbee8;
    // Building both sets in one aligned buffer gives them the same address, so a remembered leaf
    // cannot be told apart by the set's address alone.
    alignas(ConcurrentLiveBlockSet) unsigned char storage[sizeof(ConcurrentLiveBlockSet)];
    ConcurrentLiveBlockSet* first = new (storage) ConcurrentLiveBlockSet();
    ASSERT_TRUE(first->Add(BlockAddress(address)));
    EXPECT_TRUE(first->Contains(BlockAddress(address)));
    first->~ConcurrentLiveBlockSet();

    ConcurrentLiveBlockSet* second = new (storage) ConcurrentLiveBlockSet();
    EXPECT_FALSE(second->Contains(BlockAddress(address)));
    EXPECT_FALSE(second->Remove(BlockAddress(address)));
    ASSERT_TRUE(second->Add(BlockAddress(address + 8)));
    EXPECT_TRUE(second->Contains(BlockAddress(address + 8)));
    // Asked again now that the second set holds a close neighbour, 8 bytes up: nodes made for that
    // one must not bring the old member back.
    EXPECT_FALSE(second->Contains(BlockAddress(address)));
    second->~ConcurrentLiveBlockSet();
}

// Threads that race to make the same nodes all end up in one tree.
TEST(ConcurrentLiveBlockSet, ConcurrentAddsShareTheirNodes)
{
    ConcurrentLiveBlockSet set;
    constexpr int kPerThread = 4000;
    // Interleaved addresses: every leaf and inner node is wanted by every
    // thread at once.
    const uintptr_t base = 0x7e0000000000;
    OnThreads(
        [&](int t)
        {
            // i * 4 + t yields each index from 0 to 15999 once over all threads (index 5 is thread
            // 1 at i = 1), so no address is added twice. Neighbouring indices lie 8 * 97 = 776
            // bytes apart.
            for (int i = 0; i < kPerThread; ++i)
                set.Add(BlockAddress(base + 8 * uintptr_t(i * kThreads + t) * 97));
        });
    for (int i = 0; i < kPerThread * kThreads; ++i)
        ASSERT_TRUE(set.Contains(BlockAddress(base + 8 * uintptr_t(i) * 97))) << i;
    // Falls between index 0 and index 1, at base + 776, so no thread added it.
    EXPECT_FALSE(set.Contains(BlockAddress(base + 8)));
}

// Of threads removing the same addresses at once, exactly one takes each.
TEST(ConcurrentLiveBlockSet, EachMemberIsRemovedExactlyOnce)
{
    ConcurrentLiveBlockSet set;
    constexpr int kCount = 20000;
    const uintptr_t base = 0x600000010000;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(set.Add(BlockAddress(base + 24 * uintptr_t(i))));

    std::atomic<int> removed{0};
    std::atomic<int> seenAfterRemoval{0};
    OnThreads(
        [&](int t)
        {
            // 7 and 20000 share no factor, so the walk visits each index exactly once per thread,
            // whatever its start. Thread 1 begins at 5003, then 5010.
            for (int k = 0; k < kCount; ++k)
            {
                // Each thread walks in its own order.
                const int i = (k * 7 + t * 5003) % kCount;
                const void* p = BlockAddress(base + 24 * uintptr_t(i));
                if (set.Remove(p))
                {
                    ++removed;
                    // Nothing adds addresses any more, so once a Remove has succeeded the address
                    // must stay absent, whatever the other threads are doing.
                    if (set.Contains(p))
                        ++seenAfterRemoval;
                }
            }
        });
    EXPECT_EQ(kCount, removed.load());
    EXPECT_EQ(0, seenAfterRemoval.load());
}
