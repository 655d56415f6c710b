#pragma once

// How the engine's pools mark the memory they hold for AddressSanitizer, in
// the build that keeps them on under it (ORVEX_SANITIZE=address-pools,
// LeakCheck.h). A pool poisons each block it keeps for reuse, its own
// headers inside a block it hands out, and the slack between what was asked
// for and what the block holds; a read or write there is then reported as
// use-after-poison. Everywhere else these calls compile to nothing.
//
// A pool unpoisons only bytes of memory it took from its allocator and
// unpoisons what it poisoned before it gives memory back. Unpoisoning past a
// heap block's end would hide the sanitizer's own redzone, so sizes that come
// from the pool's arithmetic are bounded by what the block really holds.
// AddressSanitizer tracks memory in 8-byte granules: the edge of a region
// that shares a granule with memory in use may stay addressable, never the
// other way round.

#include "Runtime/Allocator/LeakCheck.h"

#include <cstddef>

#if ORVEX_ADDRESS_SANITIZER && ORVEX_POISON_POOLS
#define ORVEX_POOLS_POISONED 1
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

#if ORVEX_POOLS_POISONED
inline constexpr bool kPoolsPoisoned = true;
#else
inline constexpr bool kPoolsPoisoned = false;
#endif

inline void PoisonPoolBytes(const void* begin, size_t bytes)
{
#if ORVEX_POOLS_POISONED
    if (bytes != 0)
        __asan_poison_memory_region(begin, bytes);
#else
    (void)begin;
    (void)bytes;
#endif
}

inline void UnpoisonPoolBytes(const void* begin, size_t bytes)
{
#if ORVEX_POOLS_POISONED
    if (bytes != 0)
        __asan_unpoison_memory_region(begin, bytes);
#else
    (void)begin;
    (void)bytes;
#endif
}

// For blocks of the platform heap (what malloc returned): the bytes the heap
// made the block with, 0 outside the poisoning build.
inline size_t HeapBlockBytes(const void* block)
{
#if ORVEX_POOLS_POISONED
    return __sanitizer_get_allocated_size(block);
#else
    (void)block;
    return 0;
#endif
}

// Poisons a heap block's bytes from used to its end.
inline void PoisonHeapBlockPast(const void* block, size_t used)
{
    const size_t bytes = HeapBlockBytes(block);
    if (used < bytes)
        PoisonPoolBytes(static_cast<const char*>(block) + used, bytes - used);
}
