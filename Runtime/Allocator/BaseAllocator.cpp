/*
 * Supplies the shared state of allocators and the answers they give unless a derived class
 * overrides them. The statistics getters read counters that change only when the derived class
 * calls RegisterAllocation and RegisterDeallocation or writes them itself; the other queries give
 * neutral answers such as null, 0 or true.
 */
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

namespace
{
// Constant-initialised: allocators are built during static initialisation.
std::atomic<int> gNextAllocatorIndex{0};
} // namespace

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIndex(gNextAllocatorIndex.fetch_add(1)), m_UsedBytes(0), m_ReservedBytes(0),
      m_OverheadBytes(0), m_PeakUsedBytes(0), m_AllocationCount(0)
{
}

void* BaseAllocator::Reallocate(void* /*p*/, size_t /*size*/, size_t /*alignment*/)
{
    return nullptr;
}

bool BaseAllocator::CheckIntegrity()
{
    return true;
}

size_t BaseAllocator::GetUsedBytes() const
{
    return m_UsedBytes;
}

size_t BaseAllocator::GetUsedBytesWithOverhead() const
{
    // After RegisterAllocation(100, 16) on a fresh allocator this gives 116, while GetUsedBytes
    // gives 100.
    return m_UsedBytes + m_OverheadBytes;
}

size_t BaseAllocator::GetReservedBytes() const
{
    return m_ReservedBytes;
}

size_t BaseAllocator::GetPeakUsedBytes() const
{
    // RegisterDeallocation leaves the peak alone, so it never falls when blocks are released.
    return m_PeakUsedBytes;
}

void BaseAllocator::FillFreeBlockHistogram(unsigned* /*counts*/, int /*bucketCount*/)
{
}

void BaseAllocator::FillUsedBlockHistogram(unsigned* /*counts*/, int /*bucketCount*/)
{
}

size_t BaseAllocator::GetBlockSize(const void* /*p*/)
{
    return 0;
}

void* BaseAllocator::IdentifyBlock(const void* /*p*/)
{
    return nullptr;
}

bool BaseAllocator::IsGlobalAllocator() const
{
    return true;
}

const char* BaseAllocator::GetName() const
{
    return m_Name;
}

bool BaseAllocator::DeallocateIfOwned(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}
