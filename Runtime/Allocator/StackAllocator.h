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

#include "Runtime/Allocator/BaseAllocator.h"

class StackAllocator : public BaseAllocator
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

    void* GetLastAllocation() const { return m_LastAllocation; }
    bool IsInsideBlock(const void* p) const;
    // Whether p has been released out of order and waits to be reclaimed.
    static bool IsMarkedFreed(const void* p);

private:
    struct Header
    {
        size_t sizeAndFreed;
        void* previous;
        char* start;
    };
    static Header* GetHeader(const void* p);
    static size_t GetSize(const void* p);
    char* GetTopEnd() const;
    // Pops the last allocation, and every marked one below it.
    void PopReleased();

    char* m_Block;
    size_t m_BlockSize;
    void* m_LastAllocation;
};
