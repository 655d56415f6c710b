#pragma once

// A thread's temporary allocator: last-in-first-out over one block. Out-of-order
// releases only mark the allocation; its memory comes back when everything above
// it has gone. What does not fit goes to the heap under kMemTempOverflow, and so
// does every later allocation until the heap ones are released.
//
// Every allocation has a header right before the pointer handed out (three
// machine words): size << 1 with bit 0 = freed; the previous last allocation
// (the chain of live allocations, newest first); where this allocation's memory
// starts (inside the block, or the heap address of a fall-back allocation).
// Used by its own thread only: no lock.
//
// The in-block paths (allocating in the block, releasing the top, testing an
// address in the block) are inline: the memory manager calls them directly on
// the calling thread's allocator.

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"

class StackAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 3 * sizeof(void*);

    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    // BaseAllocator
    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    // True for any address inside the block, and for live fall-back
    // allocations.
    bool Contains(const void* p) override;
    size_t GetBlockSize(const void* p) override;

    // The in-block halves of Allocate and Deallocate, for the memory manager's
    // entry points: null (nothing done) when the request does not fit in the
    // block or an earlier one went to the heap; false (nothing done) when p is
    // not in the block or nothing is allocated.
    void* AllocateInBlock(size_t size, size_t alignment);
    bool DeallocateInBlock(void* p);

    void* GetLastAllocation() const { return m_LastAllocation; }
    // Whether the block could be made (the reserved bytes are not 0).
    bool HasBlock() const { return m_BlockSize != 0; }
    bool IsInsideBlock(const void* p) const
    {
        const char* address = static_cast<const char*>(p);
        return address >= m_Block && address < m_Block + m_BlockSize;
    }
    // Whether p has been released out of order and waits to be reclaimed.
    static bool IsMarkedFreed(const void* p) { return (GetHeader(p)->sizeAndFreed & 1) != 0; }

private:
    struct Header
    {
        size_t sizeAndFreed;
        void* previous;
        char* start;
    };
    static Header* GetHeader(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    static size_t GetSize(const void* p) { return GetHeader(p)->sizeAndFreed >> 1; }
    // Headers hold machine words: smaller alignments are raised to theirs.
    static size_t HeaderAlignment(size_t alignment)
    {
        return alignment < alignof(void*) ? alignof(void*) : alignment;
    }
    // Everything Allocate does not do inline: bad alignments and heap
    // fall-backs.
    void* AllocateOutsideBlock(size_t size, size_t alignment);
    // Places the header of an allocation whose memory begins at start.
    void* Push(char* start, size_t headerRoom, size_t size);
    // Pops the last allocation, and every marked one below it.
    void PopReleased();
    bool ContainsHeapAllocation(const void* p) const;

    char* m_Block;
    size_t m_BlockSize;
    void* m_LastAllocation;
};

inline void* StackAllocator::AllocateInBlock(size_t size, size_t alignment)
{
    // In the block only while no allocation has gone to the heap: an aligned
    // heap address may land inside the block by chance, so the last allocation
    // decides, not where the next start lands.
    char* top = m_Block;
    if (m_LastAllocation != nullptr)
    {
        if (!IsInsideBlock(m_LastAllocation))
            return nullptr;
        top = static_cast<char*>(m_LastAllocation) + GetSize(m_LastAllocation);
    }
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    alignment = HeaderAlignment(alignment);
    char* start = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(top), alignment));
    char* end = m_Block + m_BlockSize;
    if (start >= end)
        return nullptr;
    const size_t room = size_t(end - start);
    const size_t headerRoom = AlignUp(kHeaderSize, alignment);
    // size below room keeps the sum far from overflowing.
    if (size >= room || AlignUp(size + headerRoom, alignment) >= room)
        return nullptr;
    return Push(start, headerRoom, size);
}

inline void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = AllocateInBlock(size, alignment);
    return p != nullptr ? p : AllocateOutsideBlock(size, alignment);
}

inline void* StackAllocator::Push(char* start, size_t headerRoom, size_t size)
{
    char* p = start + headerRoom;
    Header* header = GetHeader(p);
    header->sizeAndFreed = size << 1;
    header->previous = m_LastAllocation;
    header->start = start;
    m_LastAllocation = p;
    RegisterAllocation(size, kHeaderSize);
    return p;
}

inline void StackAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Header* header = GetHeader(p);
    if ((header->sizeAndFreed & 1) == 0)
        RegisterDeallocation(header->sizeAndFreed >> 1, kHeaderSize);
    if (p != m_LastAllocation)
    {
        header->sizeAndFreed |= 1;
        return;
    }
    if (IsInsideBlock(p))
    {
        // The top of the block: popping it is all, unless marked ones wait
        // below.
        m_LastAllocation = header->previous;
        if (m_LastAllocation == nullptr || !IsMarkedFreed(m_LastAllocation))
            return;
    }
    PopReleased();
}

inline bool StackAllocator::DeallocateInBlock(void* p)
{
    if (m_LastAllocation == nullptr || !IsInsideBlock(p))
        return false;
    Deallocate(p);
    return true;
}

inline bool StackAllocator::Contains(const void* p)
{
    if (m_LastAllocation == nullptr)
        return false;
    return IsInsideBlock(p) || ContainsHeapAllocation(p);
}
