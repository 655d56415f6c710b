/*
 * Exercises a stack-like allocator that serves requests from one fixed block and falls back to a
 * heap when the block cannot take them. Allocations from both places form a single chain in order
 * of allocation. Releasing the last one takes it off the chain together with any already released
 * ones directly below it, while releasing an inner one only marks it. The tests follow this
 * through the last-allocation pointer, the counters and the heap's usage.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Rounds up to a multiple of 16, so 17 becomes 32 and 32 stays 32.
size_t AlignUpForTest(size_t value)
{
    return (value + 15) & ~size_t(15);
}

class StackAllocatorTest : public testing::Test
{
protected:
    // Small enough that a single request of this size overflows the block, since the header needs
    // room as well.
    static constexpr size_t kBlockSize = 1024;

    StackAllocatorTest() : m_Allocator(kBlockSize, "ALLOC_TEMP_THREAD") {}

    // The heap that serves fall-back allocations.
    static BaseAllocator* OverflowHeap() { return GetMemoryManager().GetAllocator(kMemTempOverflow); }

    // The fixture is built anew for each test, so these counters start at zero. The overflow heap
    // is shared, so tests compare its usage with a value taken at their start.
    StackAllocator m_Allocator;
};
} // namespace

TEST_F(StackAllocatorTest, ReleasesOutOfOrderAreReclaimedWhenTheTopGoes)
{
    void* a = m_Allocator.Allocate(32, 16);
    void* b = m_Allocator.Allocate(32, 16);
    void* c = m_Allocator.Allocate(32, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(m_Allocator.IsInsideBlock(a) && m_Allocator.IsInsideBlock(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(96u, m_Allocator.GetUsedBytes());
    EXPECT_EQ(3 * StackAllocator::kHeaderSize, m_Allocator.GetOverheadBytes());

    // The used bytes drop at once, from 96 to 64, but C is still on top, so B's space cannot be
    // handed out yet.
    m_Allocator.Deallocate(b);
    EXPECT_TRUE(StackAllocator::IsMarkedFreed(b));
    EXPECT_EQ(c, m_Allocator.GetLastAllocation());
    EXPECT_EQ(64u, m_Allocator.GetUsedBytes());

    // Taking C off exposes B, which is already marked and goes too, leaving A as the last
    // allocation.
    m_Allocator.Deallocate(c);
    EXPECT_EQ(a, m_Allocator.GetLastAllocation());
    EXPECT_EQ(32u, m_Allocator.GetUsedBytes());
    EXPECT_EQ(1, m_Allocator.GetAllocationCount());

    // B's memory is free again: the next allocation takes its place.
    void* d = m_Allocator.Allocate(32, 16);
    EXPECT_EQ(b, d);
    m_Allocator.Deallocate(d);
    m_Allocator.Deallocate(a);
    EXPECT_EQ(nullptr, m_Allocator.GetLastAllocation());
    EXPECT_EQ(0u, m_Allocator.GetOverheadBytes());
    // The peak dates from when A, B and C were all live. A and D together reached only 64.
    EXPECT_EQ(96u, m_Allocator.GetPeakUsedBytes());
}

TEST_F(StackAllocatorTest, OverflowGoesToTheHeapUntilReleased)
{
    const size_t heapUsed = OverflowHeap()->GetUsedBytes();
    void* a = m_Allocator.Allocate(100, 16);
    ASSERT_TRUE(m_Allocator.IsInsideBlock(a));

    void* big = m_Allocator.Allocate(kBlockSize, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_FALSE(m_Allocator.IsInsideBlock(big));
    EXPECT_TRUE(m_Allocator.Contains(big));
    // The header travels with the allocation to the heap, rounded up to 16 bytes so that the
    // memory after it stays aligned.
    EXPECT_EQ(heapUsed + kBlockSize + AlignUpForTest(StackAllocator::kHeaderSize), OverflowHeap()->GetUsedBytes());

    // Small, but above a heap allocation: also on the heap.
    void* small = m_Allocator.Allocate(8, 16);
    EXPECT_FALSE(m_Allocator.IsInsideBlock(small));
    EXPECT_TRUE(m_Allocator.Contains(small));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(small) % 16);

    m_Allocator.Deallocate(small);
    m_Allocator.Deallocate(big);
    EXPECT_EQ(heapUsed, OverflowHeap()->GetUsedBytes());
    EXPECT_EQ(a, m_Allocator.GetLastAllocation());

    // Back in the block once the heap allocations are gone.
    void* next = m_Allocator.Allocate(8, 16);
    EXPECT_TRUE(m_Allocator.IsInsideBlock(next));
    m_Allocator.Deallocate(next);
    m_Allocator.Deallocate(a);
}

TEST_F(StackAllocatorTest, OutOfOrderReleaseOfAHeapAllocation)
{
    const size_t heapUsed = OverflowHeap()->GetUsedBytes();
    void* a = m_Allocator.Allocate(kBlockSize * 2, 16);
    // B lands above a heap allocation, so it is on the heap too.
    void* b = m_Allocator.Allocate(16, 16);
    ASSERT_FALSE(m_Allocator.IsInsideBlock(a));
    m_Allocator.Deallocate(a);
    // Marked only: its heap memory stays until B goes.
    EXPECT_GT(OverflowHeap()->GetUsedBytes(), heapUsed);
    m_Allocator.Deallocate(b);
    EXPECT_EQ(nullptr, m_Allocator.GetLastAllocation());
    EXPECT_EQ(heapUsed, OverflowHeap()->GetUsedBytes());
}

TEST_F(StackAllocatorTest, GrowingTheLastAllocationStaysInPlace)
{
    char* a = static_cast<char*>(m_Allocator.Allocate(40, 16));
    char* b = static_cast<char*>(m_Allocator.Allocate(40, 16));
    memset(a, 'a', 40);
    memset(b, 'b', 40);

    // B is on top with free space after it, so it keeps its address. The used bytes become 40 +
    // 200 = 240.
    EXPECT_EQ(b, m_Allocator.Reallocate(b, 200, 16));
    EXPECT_EQ(200u, m_Allocator.GetBlockSize(b));
    EXPECT_EQ(240u, m_Allocator.GetUsedBytes());

    // An inner allocation is copied to the top and the old place marked.
    char* moved = static_cast<char*>(m_Allocator.Reallocate(a, 80, 16));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    EXPECT_GT(moved, b);
    EXPECT_EQ(0, memcmp(moved, std::string(40, 'a').data(), 40));
    EXPECT_TRUE(StackAllocator::IsMarkedFreed(a));
    // The old 40 bytes of A are replaced by 80, so 240 becomes 280, and the count stays at two
    // because the marked place is not live.
    EXPECT_EQ(280u, m_Allocator.GetUsedBytes());
    EXPECT_EQ(2, m_Allocator.GetAllocationCount());

    m_Allocator.Deallocate(moved);
    // B's release also reclaims A's old place, which was marked below it, so the chain ends up
    // empty.
    m_Allocator.Deallocate(b);
    EXPECT_EQ(nullptr, m_Allocator.GetLastAllocation());
}

TEST_F(StackAllocatorTest, GrowingPastTheBlockMovesToTheHeap)
{
    char* a = static_cast<char*>(m_Allocator.Allocate(64, 16));
    memset(a, 'x', 64);
    // Even the last allocation has to move when the block is too small for it, and its 64 bytes
    // move with it.
    char* grown = static_cast<char*>(m_Allocator.Reallocate(a, kBlockSize * 4, 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_FALSE(m_Allocator.IsInsideBlock(grown));
    EXPECT_EQ(0, memcmp(grown, std::string(64, 'x').data(), 64));
    m_Allocator.Deallocate(grown);
    // A null here shows that the old place in the block did not stay behind in the chain.
    EXPECT_EQ(nullptr, m_Allocator.GetLastAllocation());
    EXPECT_EQ(0u, m_Allocator.GetUsedBytes());
}

TEST_F(StackAllocatorTest, ReallocatingAHeapAllocationKeepsTheChain)
{
    const size_t heapUsed = OverflowHeap()->GetUsedBytes();
    void* a = m_Allocator.Allocate(32, 16);
    char* x = static_cast<char*>(m_Allocator.Allocate(kBlockSize, 16));
    void* y = m_Allocator.Allocate(16, 16);
    ASSERT_FALSE(m_Allocator.IsInsideBlock(x));
    memset(x, 'x', kBlockSize);

    // X lies between A and Y. Unlike an inner allocation in the block, one on the heap keeps its
    // position when it moves, so its neighbours must be linked to the new address: Y stays last,
    // and releasing Y leads to the moved X.
    char* moved = static_cast<char*>(m_Allocator.Reallocate(x, kBlockSize * 64, 64));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % 64);
    EXPECT_EQ(0, memcmp(moved, std::string(kBlockSize, 'x').data(), kBlockSize));
    EXPECT_TRUE(m_Allocator.Contains(moved));
    EXPECT_EQ(y, m_Allocator.GetLastAllocation());

    m_Allocator.Deallocate(y);
    EXPECT_EQ(moved, m_Allocator.GetLastAllocation());
    m_Allocator.Deallocate(moved);
    EXPECT_EQ(a, m_Allocator.GetLastAllocation());
    m_Allocator.Deallocate(a);
    EXPECT_EQ(heapUsed, OverflowHeap()->GetUsedBytes());
    EXPECT_EQ(0u, m_Allocator.GetUsedBytes());
}

TEST_F(StackAllocatorTest, ContainsCoversTheBlockAndLiveHeapAllocations)
{
    EXPECT_FALSE(m_Allocator.Contains(nullptr));
    void* a = m_Allocator.Allocate(16, 16);
    EXPECT_TRUE(m_Allocator.Contains(a));
    // 500 bytes on is far past the 16 requested but still within the 1024-byte block, so the test
    // is not limited to single allocations.
    EXPECT_TRUE(m_Allocator.Contains(static_cast<char*>(a) + 500));
    int onStack = 0;
    EXPECT_FALSE(m_Allocator.Contains(&onStack));
    m_Allocator.Deallocate(a);
    // With nothing left allocated, even an address within the block is no longer reported as
    // contained.
    EXPECT_FALSE(m_Allocator.Contains(a));
}
