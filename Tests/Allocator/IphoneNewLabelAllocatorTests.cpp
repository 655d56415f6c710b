#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

TEST(IphoneNewLabelAllocator, OwnsExactlyTheBlocksItHandedOut)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ("IOS new_delete", allocator.GetName());
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_GE(allocator.GetBlockSize(p), 100u);
    for (int offset : {1, 8, 16, 50})
    {
        EXPECT_FALSE(allocator.Contains(p + offset)) << offset;
        EXPECT_EQ(0u, allocator.GetBlockSize(p + offset)) << offset;
    }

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
    void* p = allocator.Reallocate(nullptr, 16, 16);
    ASSERT_NE(nullptr, p);
    memset(p, 'r', 16);
    void* q = allocator.Reallocate(p, 1 << 20, 16);
    ASSERT_NE(nullptr, q);
    EXPECT_TRUE(allocator.Contains(q));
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
