#pragma once

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <new>

// A standard-container allocator for node-based containers whose nodes come
// one at a time from a process-wide MemoryPool per node type: block size
// exactly one node, 32768-byte bubbles, label PoolAlloc. The pool is made on
// first use and released at process exit; a container must not outlive it.
// Requests for more than one element at once go to the label's allocator.
// Like the pool, main thread only.
template <class T> class PoolNodeAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef std::true_type is_always_equal;

    template <class U> struct rebind
    {
        typedef PoolNodeAllocator<U> other;
    };

    static constexpr int kBubbleSize = 32768;
    static constexpr size_t kArrayAlignment = 16;

    PoolNodeAllocator() noexcept = default;
    template <class U> PoolNodeAllocator(const PoolNodeAllocator<U>&) noexcept {}

    // Throws std::bad_alloc when no memory can be had: containers cannot
    // take a null result.
    T* allocate(size_t count)
    {
        void* memory;
        if (count == 1)
            memory = GetPool().Allocate(sizeof(T));
        else
            memory = AllocateWithLabel(count * sizeof(T), kArrayAlignment, kMemPoolAlloc, kAllocateOptionNone, __FILE__,
                                       __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count == 1)
            GetPool().Deallocate(pointer);
        else
            FreeWithLabel(pointer, kMemPoolAlloc);
    }

    static MemoryPool& GetPool()
    {
        // Blocks sit at multiples of the block size from a 16-byte aligned
        // bubble start, which keeps every node aligned.
        static_assert(alignof(T) <= 16, "pool blocks are aligned to at most 16 bytes");
        static MemoryPool pool(true, "PoolAlloc", int(sizeof(T)), kBubbleSize, kMemPoolAlloc);
        return pool;
    }

    template <class U> bool operator==(const PoolNodeAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolNodeAllocator<U>&) const noexcept { return false; }
};
