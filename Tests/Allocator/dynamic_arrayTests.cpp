/*
 * Pins down how an array of plain values grows, where its storage comes from and who frees it.
 * Capacity is read after each step, and storage is followed through the counters of the allocator
 * behind the memory label, read at the start and compared later. An array may own its storage or
 * only view the caller's memory; reserving or growing turns a view into an owner.
 */
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Allocator/BaseAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(dynamic_array, PushBackDoublesTheCapacity)
{
    dynamic_array<int> values;
    EXPECT_EQ(kMemDynamicArray, values.get_memory_label());
    EXPECT_EQ(0u, values.capacity());
    // The first push makes room for one; after that a push into a full array doubles it: the fifth
    // value finds 4 of 4 used and gives 8, the ninth finds 8 of 8 and gives 16.
    const uint32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        values.push_back(i * 10);
        EXPECT_EQ(expected[i], values.capacity()) << i;
    }
    ASSERT_EQ(9u, values.size());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i * 10, values[i]);
    EXPECT_EQ(80, values.back());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(values.data()) % 16);
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDynamicArray),
              GetMemoryManager().FindAllocatorContaining(values.data()));

    // Pushing an element of the array itself while it grows.
    dynamic_array<int> full;
    full.push_back(7);
    // The array is full at one element, so this push moves the storage while its argument still
    // refers to the old one. The value must be read before that storage goes.
    full.push_back(full[0]);
    EXPECT_EQ(7, full[1]);
}

TEST(dynamic_array, StorageCarriesItsLabel)
{
    BaseAllocator* gfx = GetMemoryManager().GetAllocator(kMemVertexData);
    const size_t used = gfx->GetUsedBytes();
    {
        dynamic_array<float> vertices(kMemVertexData);
        vertices.resize_uninitialized(100);
        // 100 floats of 4 bytes. The copy below adds another 400 to the same allocator, so a copy
        // takes its source's label along.
        EXPECT_EQ(used + 400, gfx->GetUsedBytes());
        dynamic_array<float> copy(vertices);
        EXPECT_EQ(used + 800, gfx->GetUsedBytes());
        dynamic_array<float> moved(std::move(copy));
        EXPECT_EQ(0u, copy.size());
        EXPECT_EQ(100u, moved.size());
    }
    EXPECT_EQ(used, gfx->GetUsedBytes());
}

TEST(dynamic_array, ResizeWithAndWithoutDoubling)
{
    dynamic_array<char> bytes;
    bytes.resize_uninitialized(4);
    EXPECT_EQ(4u, bytes.capacity());
    // With the flag the new capacity is the larger of twice the old and the size asked for: 8
    // against 5 here. Without it growth is exact, as with 21 below.
    bytes.resize_uninitialized(5, true);
    EXPECT_EQ(8u, bytes.capacity());
    bytes.resize_uninitialized(20, true); // twice 8 is not more than 20
    EXPECT_EQ(20u, bytes.capacity());
    bytes.resize_uninitialized(21);
    EXPECT_EQ(21u, bytes.capacity());
    bytes.resize_uninitialized(3);
    EXPECT_EQ(3u, bytes.size());
    EXPECT_EQ(21u, bytes.capacity());
}

TEST(dynamic_array, AssignCopiesTheRange)
{
    const int source[] = {4, 5, 6, 7};
    dynamic_array<int> values;
    values.assign(source, source + 4);
    ASSERT_EQ(4u, values.size());
    EXPECT_EQ(4u, values.capacity());
    EXPECT_EQ(7, values[3]);
    values.assign(source, source + 1);
    EXPECT_EQ(1u, values.size());
    EXPECT_EQ(4, values.front());
}

TEST(dynamic_array, ExternalViews)
{
    int external[3] = {1, 2, 3};
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemDynamicArray);
    const int count = heap->GetAllocationCount();

    dynamic_array<int> view;
    view.assign_external(external, external + 3);
    EXPECT_FALSE(view.owns_data());
    EXPECT_EQ(external, view.data());
    EXPECT_EQ(3u, view.size());
    EXPECT_EQ(3u, view.capacity());

    // Clearing a view releases nothing.
    view.clear();
    EXPECT_EQ(nullptr, view.data());
    EXPECT_EQ(0u, view.capacity());
    EXPECT_TRUE(view.owns_data());
    EXPECT_EQ(count, heap->GetAllocationCount());

    // Reserving copies into owned storage.
    view.assign_external(external, external + 3);
    view.reserve(8);
    EXPECT_TRUE(view.owns_data());
    EXPECT_NE(external, view.data());
    EXPECT_EQ(8u, view.capacity());
    ASSERT_EQ(3u, view.size());
    EXPECT_EQ(3, view[2]);
    EXPECT_EQ(count + 1, heap->GetAllocationCount());
    view[0] = 100;
    EXPECT_EQ(1, external[0]);

    // Growing a view past its end copies only the viewed elements.
    dynamic_array<int> grown;
    grown.assign_external(external, external + 2);
    grown.push_back(9);
    EXPECT_TRUE(grown.owns_data());
    ASSERT_EQ(3u, grown.size());
    EXPECT_EQ(1, grown[0]);
    EXPECT_EQ(2, grown[1]);
    EXPECT_EQ(9, grown[2]);
    EXPECT_EQ(3, external[2]);

    // Destroying a view releases nothing either.
    {
        dynamic_array<int> scoped;
        scoped.assign_external(external, external + 3);
    }
    // The two are the storage of view and of grown, both still alive; scoped added none.
    EXPECT_EQ(count + 2, heap->GetAllocationCount());
}
