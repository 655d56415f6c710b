// The global operators new and delete, routed through the memory manager under
// kMemNewDelete. Linked into every binary that links OrvexAllocator: the
// library's link options name OrvexGlobalNewDeleteAnchor as undefined, which
// pulls this object out of the static archive even when nothing else would.

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <new>

extern "C"
{
    // Referenced only by the linker (see Runtime/Allocator/CMakeLists.txt).
    int OrvexGlobalNewDeleteAnchor = 0;
}

namespace
{
constexpr size_t kNewAlignment = 16;

// Null after the memory manager's out-of-memory report.
void* AllocateForNew(size_t size, size_t alignment, const char* file)
{
    // Every new returns a distinct block, also for 0 bytes.
    if (size == 0)
        size = 4;
    if (alignment < kNewAlignment)
        alignment = kNewAlignment;
    return AllocateWithLabel(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

// The throwing forms may not return null.
void* AllocateForNewOrThrow(size_t size, size_t alignment, const char* file)
{
    void* p = AllocateForNew(size, alignment, file);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void FreeForDelete(void* p)
{
    FreeWithLabel(p, kMemNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    return AllocateForNewOrThrow(size, kNewAlignment, "Overloaded New");
}

void* operator new[](size_t size)
{
    return AllocateForNewOrThrow(size, kNewAlignment, "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return AllocateForNew(size, kNewAlignment, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return AllocateForNew(size, kNewAlignment, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return AllocateForNewOrThrow(size, size_t(alignment), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return AllocateForNewOrThrow(size, size_t(alignment), "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateForNew(size, size_t(alignment), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateForNew(size, size_t(alignment), "Overloaded New[]");
}

void operator delete(void* p) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p) noexcept
{
    FreeForDelete(p);
}

void operator delete(void* p, size_t) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p, size_t) noexcept
{
    FreeForDelete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    FreeForDelete(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeForDelete(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    FreeForDelete(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeForDelete(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeForDelete(p);
}
