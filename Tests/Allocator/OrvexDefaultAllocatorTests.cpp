/*
 * Exercises an allocator that writes an eight-byte header in front of each block and keeps a
 * separate record of live addresses. The tests compare the header words, the ownership lookup and
 * the byte and block counters, which have to agree after allocation, release and reallocation, and
 * also after a refused or failed request. Nearly all tests build their own allocator, so its
 * counters start at zero and must be back at zero once its last block is gone. The test that goes
 * through the global memory manager compares against a baseline instead, because that allocator is
 * shared.
 */
#include "Runtime/Allocator/OrvexDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;

// The record of live blocks has five levels, and the first block in an empty allocator needs one
// node on each. Their sizes therefore count towards that block's overhead.
const size_t kFirstBlockNodeBytes = LiveBlockSet::kRootNodeBytes + LiveBlockSet::kLevel2NodeBytes +
                                    LiveBlockSet::kLevel3NodeBytes + LiveBlockSet::kLevel4NodeBytes +
                                    LiveBlockSet::kLeafNodeBytes;

// The low-level heap, with reallocation failing on request.
struct FailingHeap
{
    // The allocator takes its heap as a type with static functions, so the switch has to be static
    // too. It keeps its value between tests, so a test that sets it must clear it again.
    static bool s_FailRealloc;
    static void* Malloc(size_t n) { return LowLevelAllocator::Malloc(n); }
    // A simulated failure never reaches the real heap, so p stays allocated with its contents
    // untouched.
    static void* Realloc(void* p, size_t n) { return s_FailRealloc ? nullptr : LowLevelAllocator::Realloc(p, n); }
    static void Free(void* p) { LowLevelAllocator::Free(p); }
};
bool FailingHeap::s_FailRealloc = false;

// Byte i is seed + 7 * i modulo 256, so seed 3 gives 3, 10, 17 and so on. As 7 is odd, the pattern
// repeats only after 256 bytes, and data copied to a slightly wrong offset fails in Holds.
void Fill(void* p, size_t size, unsigned char seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* p, size_t size, unsigned char seed)
{
    for (size_t i = 0; i < size; ++i)
    {
        if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    }
    return true;
}
} // namespace

class OrvexDefaultAllocatorAlignment : public testing::TestWithParam<size_t>
{
};

TEST_P(OrvexDefaultAllocatorAlignment, BlockLayoutMatchesTheHeader)
{
    const size_t alignment = GetParam();
    DefaultAllocator allocator("TEST");
    const size_t size = 100;
    char* p = static_cast<char*>(allocator.Allocate(size, alignment));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);

    uint16_t words[4];
    DefaultAllocator::ReadHeader(p, words);
    // The size takes 31 bits: the low 15 sit above the flag bit of word 0 and the high 16 fill
    // word 1. Here 100 fits in word 0 and word 1 is zero.
    EXPECT_EQ(size, size_t(words[0] >> 1) | (size_t(words[1]) << 15));
    EXPECT_EQ(uint16_t(allocator.GetAllocatorIndex()), words[2]);
    // The low four bits hold the alignment as a power of two, so 4096 is stored as 12.
    EXPECT_EQ(__builtin_ctzl(alignment), words[3] & 0xF);
    EXPECT_EQ(0x0DF, words[3] >> 4);
    EXPECT_EQ(size, allocator.GetBlockSize(p));

    // The pad length before the header leads back to the low-level block,
    // whose prefix holds the raw size.
    size_t pad = 0;
    // Bit 0 of word 0 says that padding precedes the header. Its length is then in the two bytes
    // just before the eight header bytes, hence p - 10.
    if (words[0] & 1)
    {
        uint16_t stored;
        memcpy(&stored, p - 10, sizeof(stored));
        pad = stored;
        EXPECT_GT(pad, 0u);
    }
    // The raw request covers the worst case: eight header bytes plus up to alignment - 1 bytes of
    // padding. At alignment 16 that is 100 + 23 = 123 bytes, whatever padding was really used.
    EXPECT_EQ(size + alignment + 7, LowLevelAllocator::GetSize(p - 8 - pad));

    EXPECT_EQ(size, allocator.GetUsedBytes());
    EXPECT_EQ(alignment + 7 + kFirstBlockNodeBytes, allocator.GetOverheadBytes());
    allocator.Deallocate(p);
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    // Zero here means that the record's nodes were released along with the block, not just the
    // header and padding.
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
    EXPECT_EQ(0, allocator.GetAllocationCount());
    EXPECT_EQ(size, allocator.GetPeakUsedBytes());
}

// 32768 is 2 to the 15th, the largest alignment whose exponent fits in four bits. The values below
// 8 are smaller than the header itself.
INSTANTIATE_TEST_SUITE_P(Alignments, OrvexDefaultAllocatorAlignment,
                         testing::Values(1, 2, 4, 8, 16, 32, 64, 256, 4096, 32768));

TEST(OrvexDefaultAllocator, Align16BlockOfOneMegabyte)
{
    DefaultAllocator allocator("TEST");
    void* p = allocator.Allocate(1u << 20, 16);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    uint16_t words[4];
    DefaultAllocator::ReadHeader(p, words);
    // One megabyte is 32 * 2^15, so the low 15 bits are zero and the whole size sits in word 1.
    // The shift drops the padding flag.
    EXPECT_EQ(0, words[0] >> 1);
    EXPECT_EQ(32, words[1]);
    EXPECT_EQ(4, words[3] & 0xF);
    EXPECT_EQ(0x0DF, words[3] >> 4);
    EXPECT_EQ(1u << 20, allocator.GetBlockSize(p));
    allocator.Deallocate(p);
}

TEST(OrvexDefaultAllocator, OwnershipIsExact)
{
    DefaultAllocator allocator("TEST");
    DefaultAllocator other("OTHER");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(other.Contains(p));
    // Only the exact start address counts as owned. Aligned addresses inside the block, its last
    // byte (63) and its header (-8) must all be rejected.
    for (int offset : {1, 4, 8, 16, 63, -8})
        EXPECT_FALSE(allocator.Contains(p + offset)) << offset;
    int onStack = 0;
    EXPECT_FALSE(allocator.Contains(&onStack));
    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
}

// The release that tests ownership must not read a header it does not own:
// under AddressSanitizer a foreign block's "header" is the heap's redzone.
TEST(OrvexDefaultAllocator, ReleasingWhatItDoesNotOwnChangesNothing)
{
    DefaultAllocator allocator("TEST");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(nullptr, p);
    const size_t overhead = allocator.GetOverheadBytes();
    void* foreign = malloc(64);
    // Besides a block from another heap, this tries two addresses inside the live block, where the
    // bytes in front are not a header written for that address.
    for (void* candidate : {foreign, static_cast<void*>(p + 16), static_cast<void*>(p + 8)})
    {
        EXPECT_FALSE(allocator.DeallocateIfOwned(candidate));
        EXPECT_EQ(64u, allocator.GetUsedBytes());
        EXPECT_EQ(overhead, allocator.GetOverheadBytes());
        EXPECT_EQ(1, allocator.GetAllocationCount());
    }
    free(foreign);
    EXPECT_TRUE(allocator.DeallocateIfOwned(p));
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
}

// Of threads releasing the same blocks at once, one releases each: the counts
// drop once per block and the heap sees no double free.
TEST(OrvexDefaultAllocator, RacingReleasesCountEachBlockOnce)
{
    DefaultAllocator allocator("TEST");
    constexpr int kBlocks = 2000;
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(allocator.Allocate(8 + i % 200, 16));
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < kBlocks; ++k)
                {
                    // Each thread visits all the blocks, starting 499 further on than the previous
                    // one, so the threads keep meeting on the same addresses. Of 8000 attempts
                    // exactly 2000 may succeed. Nothing is allocated meanwhile, so a released
                    // address cannot become valid again.
                    if (allocator.DeallocateIfOwned(blocks[(k + t * 499) % kBlocks]))
                        ++released;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kBlocks, released.load());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
}

TEST(OrvexDefaultAllocator, RefusedRequestsLeaveNoTrace)
{
    DefaultAllocator allocator("TEST");
    EXPECT_EQ(nullptr, allocator.Allocate(0, 16));
    // This is the first size that no longer fits in the header's 31 bits.
    EXPECT_EQ(nullptr, allocator.Allocate(size_t(1) << 31, 16));
    // Adding the 23 bytes of header and padding would wrap this size round to 18, so it must be
    // refused before the sum is used.
    EXPECT_EQ(nullptr, allocator.Allocate(SIZE_MAX - 4, 16));
    // 65536 would need exponent 16, which four bits cannot hold, and 24 in the next request is not
    // a power of two.
    EXPECT_EQ(nullptr, allocator.Allocate(64, 65536));
    EXPECT_EQ(nullptr, allocator.Allocate(64, 24));
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
    EXPECT_EQ(0, allocator.GetAllocationCount());
}

TEST(OrvexDefaultAllocator, ReallocateKeepsDataAcrossSizesAndAlignments)
{
    DefaultAllocator allocator("TEST");
    struct Step
    {
        size_t size;
        size_t alignment;
    };
    const Step steps[] = {{40, 16}, {4000, 16}, {100, 64}, {70000, 8}, {20, 4096}, {300, 16}};
    void* p = nullptr;
    size_t kept = 0;
    for (const Step& step : steps)
    {
        // The first step passes null, which has to act as a plain allocation.
        void* q = allocator.Reallocate(p, step.size, step.alignment);
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % step.alignment);
        if (kept != 0)
        {
            // Only the smaller of the two sizes survives: 40 bytes when growing from 40 to 4000,
            // then 100 when shrinking from 4000 to 100.
            EXPECT_TRUE(Holds(q, kept < step.size ? kept : step.size, 3));
        }
        EXPECT_TRUE(allocator.Contains(q));
        // A block resized in place keeps its address, so the old address must be unregistered only
        // if the block moved.
        if (q != p && p != nullptr)
        {
            EXPECT_FALSE(allocator.Contains(p));
        }
        EXPECT_EQ(step.size, allocator.GetBlockSize(q));
        EXPECT_EQ(step.size, allocator.GetUsedBytes());
        EXPECT_EQ(1, allocator.GetAllocationCount());
        Fill(q, step.size, 3);
        kept = step.size;
        p = q;
    }
    allocator.Deallocate(p);
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
}

TEST(OrvexDefaultAllocator, FailedReallocationKeepsTheOldBlockRegistered)
{
    OrvexDefaultAllocator<FailingHeap> allocator("TEST");
    void* p = allocator.Allocate(100, 16);
    ASSERT_NE(nullptr, p);
    Fill(p, 100, 9);
    const size_t overhead = allocator.GetOverheadBytes();

    FailingHeap::s_FailRealloc = true;
    EXPECT_EQ(nullptr, allocator.Reallocate(p, 5000, 16));
    // Cleared before any check, so that later reallocations through this heap work again.
    FailingHeap::s_FailRealloc = false;

    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_TRUE(Holds(p, 100, 9));
    EXPECT_EQ(100u, allocator.GetUsedBytes());
    EXPECT_EQ(overhead, allocator.GetOverheadBytes());
    EXPECT_EQ(1, allocator.GetAllocationCount());
    allocator.Deallocate(p);
    EXPECT_EQ(0u, allocator.GetOverheadBytes());
}

TEST(OrvexDefaultAllocator, OversizedReallocationThroughTheManagerKeepsTheBlock)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* allocator = manager.GetAllocator(kMemUtility);
    void* p = AllocateWithLabel(100, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(nullptr, p);
    const size_t used = allocator->GetUsedBytes();
    // The size is one past the header's limit. The option asks for null on failure, and the caller
    // still owns p, which is why it is freed below.
    EXPECT_EQ(nullptr, ReallocateWithLabel(p, size_t(1) << 31, 16, kMemUtility, kAllocateOptionReturnNullIfOutOfMemory,
                                           __FILE__, __LINE__));
    EXPECT_EQ(allocator, manager.FindAllocatorContaining(p));
    EXPECT_EQ(used, allocator->GetUsedBytes());
    FreeWithLabel(p, kMemUtility);
}
