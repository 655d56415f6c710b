#pragma once

// The front of the per-thread temporary allocators: a thread-local slot holds,
// per thread, that thread's allocator (or none), and every call goes to the
// calling thread's one. The memory manager routes here only for threads that
// have one; ownership and statistics answer false or 0 for the others.
//
// The slot is a plain thread_local pointer (constant-initialised, so usable
// before main and read with one thread-relative load, no access function). It
// belongs to the template instance, not to the object: one TLSAllocator per
// underlying allocator type may be live at a time, which is what the memory
// manager builds.

#include "Runtime/Allocator/BaseAllocator.h"

template <class UnderlyingAllocator> class TLSAllocator : public BaseAllocator
{
public:
    // Stores initial in the constructing thread's slot.
    TLSAllocator(const char* name, UnderlyingAllocator* initial = nullptr);
    // Clears the calling thread's slot.
    ~TLSAllocator() override;

    // BaseAllocator
    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t GetUsedBytes() const override;
    size_t GetUsedBytesWithOverhead() const override;
    size_t GetReservedBytes() const override;
    size_t GetBlockSize(const void* p) override;
    bool IsGlobalAllocator() const override;

    UnderlyingAllocator* GetCurrentAllocator() const { return t_Current; }
    void SetCurrentAllocator(UnderlyingAllocator* allocator) { t_Current = allocator; }
    // The calling thread's allocator, for callers that hold no TLSAllocator.
    static UnderlyingAllocator* GetCallingThreadAllocator() { return t_Current; }

private:
    static inline constinit thread_local UnderlyingAllocator* t_Current = nullptr;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
