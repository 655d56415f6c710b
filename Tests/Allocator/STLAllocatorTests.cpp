/*
 * Checks that containers using the labelled allocator draw their memory from the label's own heap
 * and give it all back, with usage measured against a baseline because that heap is shared.
 */
#include "Runtime/Allocator/STLAllocator.h"

#include "Runtime/Allocator/BaseAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <vector>

TEST(STLAllocator, ContainersAllocateUnderTheirLabel)
{
    BaseAllocator* gameObjects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t used = gameObjects->GetUsedBytes();
    {
        std::vector<int, STLAllocator<int, kMemBaseObject>> numbers;
        numbers.reserve(10);
        EXPECT_EQ(gameObjects, GetMemoryManager().FindAllocatorContaining(numbers.data()));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(numbers.data()) % 16);
        EXPECT_EQ(used + 10 * sizeof(int), gameObjects->GetUsedBytes());

        // Rebound node allocations keep the label.
        std::list<double, STLAllocator<double, kMemBaseObject>> values{1.0, 2.0};
        EXPECT_GT(gameObjects->GetUsedBytes(), used + 10 * sizeof(int));
    }
    EXPECT_EQ(used, gameObjects->GetUsedBytes());
}

TEST(STLAllocator, LabelledStringUsesTheSTLLabel)
{
    // 100 characters are too many for a string's internal buffer, so data() points into the heap.
    LabelledString text(100, 'n');
    EXPECT_EQ(kMemSTL, LabelledString::allocator_type::GetLabel());
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemSTL), GetMemoryManager().FindAllocatorContaining(text.data()));
    text += text;
    EXPECT_EQ(200u, text.size());
}

TEST(STLAllocator, ImpossibleRequestsThrow)
{
    STLAllocator<int64_t> allocator;
    // SIZE_MAX / 4 elements of eight bytes overflow size_t, so the byte count must be checked
    // before multiplying.
    EXPECT_THROW(allocator.allocate(SIZE_MAX / 4), std::bad_array_new_length);
    EXPECT_EQ(nullptr, allocator.allocate(0));
}
