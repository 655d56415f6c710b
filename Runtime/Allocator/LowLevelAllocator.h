#pragma once

// The platform heap with a 16-byte prefix in front of every block; the prefix's
// first 32-bit word holds the requested size. Blocks stay 16-aligned when the
// heap's are. Small blocks pass through the calling thread's block cache
// (ThreadBlockCache), which keeps released blocks for the thread's next
// requests of their size class instead of giving them back to the heap at once.

#include "Runtime/Allocator/PoolPoisoning.h"
#include "Runtime/Allocator/ThreadBlockCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class LowLevelAllocator
{
public:
    static constexpr size_t kPrefixSize = 16;
    // Largest size the prefix word can hold.
    static constexpr size_t kMaxSize = UINT32_MAX - kPrefixSize;

    // Null when the heap cannot provide n bytes (or n is above kMaxSize).
    static void* Malloc(size_t n);
    // Null p: Malloc. Null result: p is untouched.
    static void* Realloc(void* p, size_t n);
    // count * size bytes, zero-filled; null on overflow or exhaustion.
    static void* Calloc(size_t count, size_t size);
    // Null passes through.
    static void Free(void* p);
    // The size stored in the prefix.
    static size_t GetSize(const void* p);

private:
    // Null raw passes through. In the build that poisons the pools the
    // block's bytes past the request (up to its size class) are poisoned.
    static void* StoreSize(void* raw, size_t n)
    {
        if (raw == nullptr)
            return nullptr;
        const uint32_t stored = static_cast<uint32_t>(n);
        memcpy(raw, &stored, sizeof(stored));
        PoisonHeapBlockPast(raw, kPrefixSize + n);
        return static_cast<char*>(raw) + kPrefixSize;
    }
};

// Malloc and Free are on every default-allocator call: inline.
inline void* LowLevelAllocator::Malloc(size_t n)
{
    if (n > kMaxSize)
        return nullptr;
    const size_t blockBytes = n + kPrefixSize;
    if (ThreadBlockCache::IsCached(blockBytes))
    {
        if (void* block = ThreadBlockCache::Take(blockBytes))
            return StoreSize(block, n);
    }
    return StoreSize(malloc(ThreadBlockCache::BlockBytes(blockBytes)), n);
}

inline void LowLevelAllocator::Free(void* p)
{
    if (p == nullptr)
        return;
    char* block = static_cast<char*>(p) - kPrefixSize;
    if (!ThreadBlockCache::Give(block, ThreadBlockCache::BlockBytes(GetSize(p) + kPrefixSize)))
        free(block);
}

inline size_t LowLevelAllocator::GetSize(const void* p)
{
    uint32_t stored;
    memcpy(&stored, static_cast<const char*>(p) - kPrefixSize, sizeof(stored));
    return stored;
}
