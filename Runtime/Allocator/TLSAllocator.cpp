/*
 * Forwards each allocator call to whatever allocator sits in the calling thread's slot, without
 * locks or bookkeeping of its own, so the result depends on which thread makes the call. With an
 * empty slot, allocating and reallocating give null, releasing does nothing, and the queries
 * answer 0 or false. The allocators in the slots are not owned here: whoever sets one must keep it
 * alive while it is in the slot.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include "Runtime/Allocator/StackAllocator.h"

// Each thread releases its allocator through MemoryManager::ThreadCleanup;
// nothing runs at thread exit.

template <class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::TLSAllocator(const char* name, UnderlyingAllocator* initial) : BaseAllocator(name)
{
    t_Current = initial;
}

template <class UnderlyingAllocator> TLSAllocator<UnderlyingAllocator>::~TLSAllocator()
{
    t_Current = nullptr;
}

template <class UnderlyingAllocator> void* TLSAllocator<UnderlyingAllocator>::Allocate(size_t size, size_t alignment)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template <class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Reallocate(void* p, size_t size, size_t alignment)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Reallocate(p, size, alignment) : nullptr;
}

template <class UnderlyingAllocator> void TLSAllocator<UnderlyingAllocator>::Deallocate(void* p)
{
    // Memory must be released on the thread that allocated it. Another thread would hand the
    // pointer to its own allocator, or, with an empty slot, drop the release.
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    if (allocator != nullptr)
        allocator->Deallocate(p);
}

template <class UnderlyingAllocator> bool TLSAllocator<UnderlyingAllocator>::Contains(const void* p)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr && allocator->Contains(p);
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetUsedBytes() const
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetUsedBytes() : 0;
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetUsedBytesWithOverhead() const
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetUsedBytesWithOverhead() : 0;
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetReservedBytes() const
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetReservedBytes() : 0;
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetBlockSize(const void* p)
{
    UnderlyingAllocator* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetBlockSize(p) : 0;
}

template <class UnderlyingAllocator> bool TLSAllocator<UnderlyingAllocator>::IsGlobalAllocator() const
{
    return false;
}

// The members are defined here and the header declares this instance extern, so a further
// underlying type needs its own line.
template class TLSAllocator<StackAllocator>;
