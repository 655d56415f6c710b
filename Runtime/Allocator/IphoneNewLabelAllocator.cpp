#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include "Runtime/Allocator/ThreadBlockCache.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// What malloc guarantees on the platforms the engine runs on.
constexpr size_t kHeapAlignment = 16;

void* AlignedMalloc(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

// Small blocks of the heap's own alignment come from the calling thread's
// block cache when it holds one of their class.
void* Malloc(size_t size)
{
    if (!ThreadBlockCache::IsCached(size))
        return malloc(size);
    if (void* p = ThreadBlockCache::Take(size))
        return p;
    return malloc(ThreadBlockCache::BlockBytes(size));
}

// Whatever made p, the heap says how much it holds.
void Free(void* p)
{
    if (!ThreadBlockCache::Give(p, malloc_usable_size(p)))
        free(p);
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name)
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = alignment > kHeapAlignment ? AlignedMalloc(size, alignment) : Malloc(size);
    if (p != nullptr)
        m_LiveBlocks.Add(p);
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    // Out of the live set before the heap may hand the address to another
    // thread.
    if (!m_LiveBlocks.Remove(p))
        return nullptr;
    void* q;
    if (alignment > kHeapAlignment)
    {
        q = AlignedMalloc(size, alignment);
        if (q != nullptr)
        {
            const size_t oldSize = malloc_usable_size(p);
            memcpy(q, p, oldSize < size ? oldSize : size);
            Free(p);
        }
    }
    else
    {
        // realloc of 0 bytes may free p and return null: ask for at least 1.
        q = realloc(p, size != 0 ? size : 1);
    }
    m_LiveBlocks.Add(q != nullptr ? q : p);
    return q;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        DeallocateIfOwned(p);
}

bool IphoneNewLabelAllocator::DeallocateIfOwned(void* p)
{
    if (!m_LiveBlocks.Remove(p))
        return false;
    Free(p);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* p)
{
    return m_LiveBlocks.Contains(p);
}

size_t IphoneNewLabelAllocator::GetBlockSize(const void* p)
{
    if (!Contains(p))
        return 0;
    return malloc_usable_size(const_cast<void*>(p));
}
