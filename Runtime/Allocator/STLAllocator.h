/*
 * Lets standard containers draw their storage from the memory manager. The label is part of the
 * type and there is no other state, so memory allocated by one instance can be released by another
 * of the same label.
 */
#pragma once

// The standard containers' allocator: allocates under a fixed memory label.

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <limits>
#include <new>
#include <string>

template <class T, MemLabel label = kMemSTL> class STLAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef std::true_type is_always_equal;

    // Needed because the label is a non-type parameter, which std::allocator_traits cannot rebind
    // by itself.
    template <class U> struct rebind
    {
        typedef STLAllocator<U, label> other;
    };

    STLAllocator() noexcept = default;
    template <class U> STLAllocator(const STLAllocator<U, label>&) noexcept {}

    // Throws std::bad_alloc after the memory manager's out-of-memory report:
    // containers cannot take a null result.
    T* allocate(size_t count)
    {
        // Without this check the product below could wrap and yield a block far smaller than count
        // elements.
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        // AllocateWithLabel answers size 0 with null, which would otherwise be thrown as
        // std::bad_alloc.
        if (count == 0)
            return nullptr;
        constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        void* memory = AllocateWithLabel(count * sizeof(T), alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* p, size_t /*count*/) noexcept { FreeWithLabel(p, label); }

    static constexpr MemLabel GetLabel() { return label; }

    template <class U> bool operator==(const STLAllocator<U, label>&) const noexcept { return true; }
    template <class U> bool operator!=(const STLAllocator<U, label>&) const noexcept { return false; }
};

// A string whose storage carries a label.
template <MemLabel label>
using BasicLabelledString = std::basic_string<char, std::char_traits<char>, STLAllocator<char, label>>;
typedef BasicLabelledString<kMemSTL> LabelledString;
