/*
 * Serves memory from one preallocated block and falls back to heap allocations under
 * kMemTempOverflow when a request cannot go there. A header in front of each allocation holds its
 * size, a freed mark and the previous allocation, so m_LastAllocation heads a newest-first list in
 * which heap entries come before those inside the block. PopReleased unwinds that list from the
 * top, and Reallocate has to keep its links right when an allocation moves.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>

namespace
{
// AlignUp(size + headerRoom, alignment), saturated: an overflowing request asks
// the heap for SIZE_MAX, which no allocator provides.
size_t TotalSize(size_t size, size_t headerRoom, size_t alignment)
{
    size_t total;
    if (__builtin_add_overflow(size, headerRoom + alignment - 1, &total))
        return SIZE_MAX;
    // Clearing the low bits after the addition rounds up: 100 bytes with 32 of header room at
    // alignment 16 give 147, then 144.
    return total & ~(alignment - 1);
}

char* AlignPointer(char* p, size_t alignment)
{
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(p), alignment));
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(nullptr), m_BlockSize(0), m_LastAllocation(nullptr)
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    if (m_Block != nullptr)
    {
        m_BlockSize = blockSize;
        m_ReservedBytes = blockSize;
    }
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

// Reached when the request does not fit in the block, or an earlier one went
// to the heap.
void* StackAllocator::AllocateOutsideBlock(size_t size, size_t alignment)
{
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    alignment = HeaderAlignment(alignment);
    const size_t headerRoom = AlignUp(kHeaderSize, alignment);
    char* start = static_cast<char*>(AllocateWithLabel(TotalSize(size, headerRoom, alignment), alignment,
                                                       kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__));
    if (start == nullptr)
        return nullptr;
    return Push(start, headerRoom, size);
}

void StackAllocator::PopReleased()
{
    // The first pass drops the top unconditionally, so the list must not be empty; later passes go
    // on through entries already marked freed. The link is read before the memory holding the
    // header is released.
    do
    {
        void* top = m_LastAllocation;
        Header* header = GetHeader(top);
        m_LastAllocation = header->previous;
        if (!IsInsideBlock(top))
            FreeWithLabel(header->start, kMemTempOverflow);
    } while (m_LastAllocation != nullptr && IsMarkedFreed(m_LastAllocation));
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    alignment = HeaderAlignment(alignment);

    Header* header = GetHeader(p);
    const size_t oldSize = header->sizeAndFreed >> 1;
    char* address = static_cast<char*>(p);

    if (IsInsideBlock(p))
    {
        if (p == m_LastAllocation && AlignUp(reinterpret_cast<uintptr_t>(p), alignment) == uintptr_t(p))
        {
            // Room from the aligned top to the end of the block, plus the
            // old size; may be negative when aligning passes the end.
            const ptrdiff_t room =
                (m_Block + m_BlockSize) - AlignPointer(address + oldSize, alignment) + ptrdiff_t(oldSize);
            // With a 16-aligned block of 1024 bytes, p at offset 512 and an old size of 100, the
            // top aligns to 624 and room is 400 + 100, so at most 499 bytes are taken in place.
            if (room > 0 && size_t(room) > size)
            {
                header->sizeAndFreed = size << 1;
                RegisterDeallocation(oldSize, kHeaderSize);
                RegisterAllocation(size, kHeaderSize);
                return p;
            }
        }
        void* q = Allocate(size, alignment);
        if (q == nullptr)
            return nullptr;
        memcpy(q, p, oldSize < size ? oldSize : size);
        Deallocate(p);
        return q;
    }

    // A fall-back heap allocation: the heap moves it with its header.
    const size_t oldHeaderRoom = size_t(address - header->start);
    const size_t headerRoom = AlignUp(kHeaderSize, alignment);
    // The moved data still starts at the old header room, so the new memory must cover the larger
    // room until the memmove below has shifted it.
    const size_t keptRoom = headerRoom > oldHeaderRoom ? headerRoom : oldHeaderRoom;
    char* start = static_cast<char*>(ReallocateWithLabel(header->start, TotalSize(size, keptRoom, alignment), alignment,
                                                         kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__));
    if (start == nullptr)
        return nullptr;
    if (headerRoom != oldHeaderRoom)
        memmove(start + headerRoom - kHeaderSize, start + oldHeaderRoom - kHeaderSize,
                kHeaderSize + (oldSize < size ? oldSize : size));
    char* q = start + headerRoom;
    Header* moved = GetHeader(q);
    // The link to the previous allocation travelled with the header; only the size, kept above the
    // freed bit, and the start address are rewritten.
    moved->sizeAndFreed = size << 1;
    moved->start = start;

    if (p == m_LastAllocation)
    {
        m_LastAllocation = q;
    }
    else
    {
        bool relinked = false;
        // The heap may have released the old address, so p is only compared, never read, and the
        // walk ends at the entry that links to it.
        for (void* cursor = m_LastAllocation; cursor != nullptr && !IsInsideBlock(cursor);
             cursor = GetHeader(cursor)->previous)
        {
            if (GetHeader(cursor)->previous == p)
            {
                GetHeader(cursor)->previous = q;
                relinked = true;
                break;
            }
        }
        if (!relinked)
            LogMessage("Allocation no found in temp allocation list", 0, __FILE__, __LINE__, kLogFatalError, 0, 0);
    }
    RegisterDeallocation(oldSize, kHeaderSize);
    RegisterAllocation(size, kHeaderSize);
    return q;
}

// Entries marked freed but not yet popped still count as contained.
bool StackAllocator::ContainsHeapAllocation(const void* p) const
{
    for (void* cursor = m_LastAllocation; cursor != nullptr && !IsInsideBlock(cursor);
         cursor = GetHeader(cursor)->previous)
    {
        if (cursor == p)
            return true;
    }
    return false;
}

size_t StackAllocator::GetBlockSize(const void* p)
{
    return GetSize(p);
}
