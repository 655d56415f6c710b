#pragma once

// The instance-ID table's type: a dense_hash_map from instance ID to object,
// hashed by InstanceIDHash, its storage under the "STL" label. Object owns the
// one table; its lookup is inline, so the type is visible where Object is.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/Allocator/STLAllocator.h"

#include <cstddef>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

class Object;

// STLAllocator with the pre-C++20 allocator member types sparsehash wants.
template <class T> class IDTableAllocator : public STLAllocator<T, kMemSTL>
{
public:
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <class U> struct rebind
    {
        typedef IDTableAllocator<U> other;
    };

    IDTableAllocator() noexcept = default;
    template <class U> IDTableAllocator(const IDTableAllocator<U>&) noexcept {}
    size_type max_size() const noexcept { return size_type(-1) / sizeof(T); }
};

typedef google::dense_hash_map<InstanceID, Object*, InstanceIDHash, std::equal_to<InstanceID>,
                               IDTableAllocator<std::pair<const InstanceID, Object*>>>
    InstanceIDToObjectMap;
