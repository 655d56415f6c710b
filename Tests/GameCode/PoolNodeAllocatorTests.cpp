/*
 * Checks that single nodes come from a shared memory pool while arrays bypass it, and that an
 * ordered set built on the allocator keeps its values sorted and aligned.
 */
#include "Runtime/GameCode/PoolNodeAllocator.h"

#include "Runtime/Allocator/LeakCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct PooledRecord
{
    double time;
    void* payload[3];
};

TEST(PoolNodeAllocatorTest, SingleNodesComeFromThePoolAndArraysFromTheLabel)
{
    if (kPoolsBypassed)
        GTEST_SKIP() << "under the leak checker the pool takes every node from the heap";
    typedef PoolNodeAllocator<PooledRecord> Allocator;
    Allocator allocator;
    MemoryPool& pool = Allocator::GetPool();
    EXPECT_EQ(pool.GetBlockSize(), int(sizeof(PooledRecord)));
    EXPECT_EQ(pool.GetBubbleSize(), 32768);

    PooledRecord* first = allocator.allocate(1);
    const int bubbles = pool.GetBubbleCount();
    EXPECT_GE(bubbles, 1);
    PooledRecord* array = allocator.allocate(4);
    // An unchanged count alone shows only that the pool did not grow for the array.
    EXPECT_EQ(pool.GetBubbleCount(), bubbles);
    allocator.deallocate(array, 4);

    // A released node is the next one handed out.
    allocator.deallocate(first, 1);
    PooledRecord* again = allocator.allocate(1);
    EXPECT_EQ(again, first);
    allocator.deallocate(again, 1);
}

TEST(PoolNodeAllocatorTest, BacksAnOrderedSetWithAlignedNodes)
{
    std::multiset<double, std::less<double>, PoolNodeAllocator<double>> values;
    // 7919 shares no factor with 1000, so the 5000 inserts give each value from 0 to 999 five
    // times in scattered order: 0, 919, 838 and so on.
    for (int i = 0; i < 5000; ++i)
        values.insert(double((i * 7919) % 1000));
    EXPECT_EQ(values.size(), 5000u);
    double previous = -1.0;
    for (const double& value : values)
    {
        EXPECT_LE(previous, value);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&value) % alignof(double), 0u);
        previous = value;
    }
}
} // namespace
