#pragma once

// The interface every allocator of the memory manager implements, with the
// usage statistics the memory overview prints.

#include <cstddef>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() = default;
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Null when the memory cannot be provided.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null pointer: a fresh allocation. Null result: the old block is untouched.
    virtual void* Reallocate(void* p, size_t size, size_t alignment);
    virtual void Deallocate(void* p) = 0;
    // Whether p is a block this allocator handed out and still owns.
    virtual bool Contains(const void* p) = 0;
    virtual bool CheckIntegrity();

    // Sum of the requested sizes of live allocations.
    virtual size_t GetUsedBytes() const;
    virtual size_t GetUsedBytesWithOverhead() const;
    // Memory held from the system.
    virtual size_t GetReservedBytes() const;
    virtual size_t GetPeakUsedBytes() const;
    // Block counts by size class (class j holds sizes 2^j .. 2^(j+1)-1). The
    // allocators of this engine keep none and leave the array as it is.
    virtual void FillFreeBlockHistogram(unsigned* counts, int bucketCount);
    virtual void FillUsedBlockHistogram(unsigned* counts, int bucketCount);
    // The size requested for a block this allocator owns.
    virtual size_t GetBlockSize(const void* p);
    virtual void* IdentifyBlock(const void* p);
    virtual bool IsGlobalAllocator() const;
    virtual const char* GetName() const;
    // Releases p when this allocator owns it, in one step, so that no other
    // thread can release or reuse the block between the test and the release;
    // false (nothing done, p not touched) otherwise.
    virtual bool DeallocateIfOwned(void* p);

    int GetAllocatorIndex() const { return m_AllocatorIndex; }
    size_t GetOverheadBytes() const { return m_OverheadBytes; }
    int GetAllocationCount() const { return m_AllocationCount; }

protected:
    void RegisterAllocation(size_t size, size_t overhead)
    {
        m_UsedBytes += size;
        m_OverheadBytes += overhead;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        ++m_AllocationCount;
    }
    void RegisterDeallocation(size_t size, size_t overhead)
    {
        m_UsedBytes -= size;
        m_OverheadBytes -= overhead;
        --m_AllocationCount;
    }

    const char* m_Name;
    // From a process-wide counter, in construction order starting at 0.
    int m_AllocatorIndex;
    size_t m_UsedBytes;
    size_t m_ReservedBytes;
    // Headers, pad allowance and bookkeeping nodes.
    size_t m_OverheadBytes;
    size_t m_PeakUsedBytes;
    int m_AllocationCount;
};
