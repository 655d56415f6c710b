#include "Runtime/Allocator/LowLevelAllocator.h"

void* LowLevelAllocator::Realloc(void* p, size_t n)
{
    if (p == nullptr)
        return Malloc(n);
    if (n > kMaxSize)
        return nullptr;
    return StoreSize(realloc(static_cast<char*>(p) - kPrefixSize, n + kPrefixSize), n);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    if (size != 0 && count > kMaxSize / size)
        return nullptr;
    const size_t n = count * size;
    return StoreSize(calloc(1, n + kPrefixSize), n);
}

size_t LowLevelAllocator::GetSize(const void* p)
{
    uint32_t stored;
    memcpy(&stored, static_cast<const char*>(p) - kPrefixSize, sizeof(stored));
    return stored;
}
