#pragma once

// The instance-ID table's type: a dense_hash_map from instance ID to object,
// hashed by InstanceIDHash, its storage under the "STL" label. Object owns the
// one table (in Object.cpp); the inline lookup reads it through
// InstanceIDTableView, which depends on the layout checked below.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/InstanceIDTableView.h"
#include "Runtime/Allocator/STLAllocator.h"

#include <cstddef>
#include <functional>
#include <type_traits>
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

static_assert(std::is_same_v<InstanceIDToObjectMap::value_type, std::pair<const InstanceID, Object*>>,
              "the view reads the table's buckets as they are");
static_assert(std::is_same_v<InstanceIDToObjectMap::hasher, InstanceIDHash>, "the view probes with the same hash");
