#pragma once

// What AddressSanitizer's shadow says of a region, for tests of the build
// that poisons the pools (Runtime/Allocator/PoolPoisoning.h). Both answer
// false in every other build: test them only where kPoolsPoisoned holds.

#include "Runtime/Allocator/PoolPoisoning.h"

#include <cstddef>

#if ORVEX_POOLS_POISONED
extern "C" int __asan_address_is_poisoned(void const volatile* addr);
extern "C" void* __asan_region_is_poisoned(void* beg, size_t size);
#endif

// Every byte of [begin, begin + bytes) is poisoned.
inline bool IsAllPoisoned(const void* begin, size_t bytes)
{
#if ORVEX_POOLS_POISONED
    const char* bytesBegin = static_cast<const char*>(begin);
    for (size_t index = 0; index < bytes; ++index)
    {
        if (__asan_address_is_poisoned(bytesBegin + index) == 0)
            return false;
    }
    return true;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}

// No byte of [begin, begin + bytes) is poisoned.
inline bool IsNonePoisoned(const void* begin, size_t bytes)
{
#if ORVEX_POOLS_POISONED
    return __asan_region_is_poisoned(const_cast<void*>(begin), bytes) == nullptr;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}
