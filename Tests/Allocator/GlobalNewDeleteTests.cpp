/*
 * Checks that the global new and delete operators are served by the allocator behind
 * kMemNewDelete. Blocks from the plain, array, over-aligned and nothrow forms, and from standard
 * containers, are looked up by address in the memory manager. Zero sizes and requests too large to
 * meet are tested as well, the latter through the report they print to standard output.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace
{
BaseAllocator* NewDeleteAllocator()
{
    return GetMemoryManager().GetAllocator(kMemNewDelete);
}

// An alignment above the default makes the compiler call the operator new overloads that take an
// alignment. The size is rounded up to 128 as well, so each array element is aligned.
struct alignas(128) OverAligned
{
    char bytes[8];
};

// Keeps the compiler from folding the huge sizes into warnings.
volatile size_t gHugeSize = SIZE_MAX / 2;

// Takes the result of an allocation the test only calls for its failure: a
// compiler may drop a call whose block nobody uses (GCC does at -Og).
void* volatile gUnusedBlock = nullptr;
} // namespace

TEST(GlobalNewDelete, EveryFormReachesTheMemoryManager)
{
    std::unique_ptr<int> single(new int(5));
    std::unique_ptr<int[]> array(new int[10]);
    std::unique_ptr<OverAligned> aligned(new OverAligned);
    std::unique_ptr<OverAligned[]> alignedArray(new OverAligned[3]);
    int* nothrow = new (std::nothrow) int(3);
    // 200 characters do not fit a string's inline buffer, so text.data() is a heap block.
    std::string text(200, 'x');
    std::vector<int> numbers(100);

    for (const void* p : {static_cast<const void*>(single.get()), static_cast<const void*>(array.get()),
                          static_cast<const void*>(aligned.get()), static_cast<const void*>(alignedArray.get()),
                          static_cast<const void*>(nothrow), static_cast<const void*>(text.data()),
                          static_cast<const void*>(numbers.data())})
    {
        EXPECT_EQ(NewDeleteAllocator(), GetMemoryManager().FindAllocatorContaining(p));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    }
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned.get()) % 128);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(alignedArray.get()) % 128);

    // Kept only as an address to look up after the delete; it is not read through.
    int* released = nothrow;
    delete nothrow;
    EXPECT_EQ(nullptr, GetMemoryManager().FindAllocatorContaining(released));
}

TEST(GlobalNewDelete, ZeroBytesGiveDistinctBlocks)
{
    // All sixteen blocks stay live until the end, so a repeated address cannot come from a freed
    // block being reused.
    std::set<void*> seen;
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
    {
        void* p = ::operator new(0);
        void* q = ::operator new[](0);
        ASSERT_TRUE(p && q);
        EXPECT_TRUE(seen.insert(p).second);
        EXPECT_TRUE(seen.insert(q).second);
        EXPECT_GE(NewDeleteAllocator()->GetBlockSize(p), 4u);
        blocks.push_back(p);
        blocks.push_back(q);
    }
    // Blocks were pushed in pairs, so even indices came from operator new and odd ones from
    // operator new[]; each goes back through its matching form.
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        ::operator delete(blocks[i]);
        ::operator delete[](blocks[i + 1]);
    }
}

TEST(GlobalNewDelete, ExhaustedMemoryIsReportedThenThrownOrNull)
{
    testing::internal::CaptureStdout();
    void* p = ::operator new(gHugeSize, std::nothrow);
    const std::string nothrowOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, p);
    // Position 0 means that nothing is printed ahead of the report. The nothrow form still reports
    // before it returns null.
    EXPECT_EQ(0u, nothrowOutput.find("Could not allocate memory: System out of memory!\n"));
    EXPECT_NE(std::string::npos, nothrowOutput.find("Allocation happend at: Line:0 in Overloaded New\n"));
    EXPECT_NE(std::string::npos, nothrowOutput.find("MemoryLabel: NewDelete\n"));

    testing::internal::CaptureStdout();
    EXPECT_THROW(gUnusedBlock = ::operator new[](gHugeSize), std::bad_alloc);
    const std::string throwOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, throwOutput.find("Allocation happend at: Line:0 in Overloaded New[]\n"));
}
