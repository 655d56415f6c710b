#include "Runtime/Allocator/LowLevelAllocator.h"

void* LowLevelAllocator::Realloc(void* p, size_t n)
{
    if (p == nullptr)
        return Malloc(n);
    if (n > kMaxSize)
        return nullptr;
    // A small block keeps its class's full size, so that the cache may hand it
    // out again for any request of the class.
    return StoreSize(realloc(static_cast<char*>(p) - kPrefixSize, ThreadBlockCache::BlockBytes(n + kPrefixSize)), n);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    if (size != 0 && count > kMaxSize / size)
        return nullptr;
    const size_t n = count * size;
    if (!ThreadBlockCache::IsCached(n + kPrefixSize))
        return StoreSize(calloc(1, n + kPrefixSize), n);
    char* p = static_cast<char*>(Malloc(n));
    // Everything but the size word, as calloc would leave it.
    if (p != nullptr)
        memset(p - kPrefixSize + sizeof(uint32_t), 0, kPrefixSize - sizeof(uint32_t) + n);
    return p;
}
