#pragma once

// The process-wide memory manager: maps every memory label to one of its
// allocators, forwards allocation, reallocation and release to it, finds the
// owner of memory released under a label that is not its allocator's, and turns
// an exhausted allocation into a logged out-of-memory report.

#include "Runtime/Allocator/MemoryLabels.h"

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

class BaseAllocator;
class LowLevelAllocator;
class StackAllocator;
template <class T> class TLSAllocator;
template <class LLAlloc> class OrvexDefaultAllocator;

// Option bits of AllocateWithLabel and ReallocateWithLabel.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // The allocation may fail: a null result is returned without a report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

class MemoryManager
{
public:
    // At most this many allocators are registered.
    static constexpr int kMaxAllocators = 16;
    // Size classes of the overview's block histograms.
    static constexpr int kHistogramBuckets = 30;

    // Size 0 gives null without a report. file and line name the caller in the
    // out-of-memory report.
    void* Allocate(size_t size, size_t alignment, MemLabel label, int options = kAllocateOptionNone,
                   const char* file = nullptr, int line = 0);
    // A pointer no allocator owns is handed to the platform's realloc.
    void* Reallocate(void* p, size_t size, size_t alignment, MemLabel label, int options = kAllocateOptionNone,
                     const char* file = nullptr, int line = 0);
    // A pointer no allocator owns is handed to the platform's free.
    void Deallocate(void* p, MemLabel label);

    // The allocator serving a label; temporary labels on a thread without its
    // own temporary block are served by the allocator of kMemDefault. Null for
    // labels without an allocator.
    BaseAllocator* GetAllocator(MemLabel label);
    // The allocator owning p (registration order, first yes wins), or null.
    BaseAllocator* FindAllocatorContaining(const void* p);

    // Gives the calling thread its own temporary block of blockSize bytes
    // (nothing when it has one already, or under the leak checker, which sees
    // only heap blocks).
    void ThreadInitialize(size_t blockSize);
    // Destroys the calling thread's temporary block.
    void ThreadCleanup();
    // Bytes in use in the calling thread's temporary block; 0 without one.
    size_t GetThreadTempUsedBytes();

    // Appends the per-allocator overview; the allocator of label also gets its
    // block histogram table.
    void PrintMemoryOverview(std::string& text, MemLabel label);

    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }

private:
    friend MemoryManager& GetMemoryManager();
    // Places the manager and its allocators in a static pool.
    static MemoryManager* Create();
    MemoryManager();
    ~MemoryManager() = delete;

    void RegisterAllocator(BaseAllocator* allocator);
    // GetAllocator's answer; when that is the temporary allocator, stack is
    // the calling thread's own (else null), so the hot paths call it directly.
    BaseAllocator* ResolveAllocator(MemLabel label, StackAllocator*& stack);
    // The default allocator serving label, or null when another kind does.
    OrvexDefaultAllocator<LowLevelAllocator>* LabelHeap(MemLabel label) const;
    // Releases p through the first registered allocator other than skip that
    // owns it; false when none does.
    bool DeallocateByOwner(void* p, BaseAllocator* skip);
    void OutOfMemoryReport(size_t size, size_t alignment, MemLabel label, int line, const char* file);

    TLSAllocator<StackAllocator>* m_TempAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_AllocatorCount;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    // The same entries where they are default allocators (null elsewhere):
    // their allocation and release are called directly, without the virtual
    // dispatch.
    OrvexDefaultAllocator<LowLevelAllocator>* m_LabelHeaps[kMemLabelCount];
};

// Built by the first call (the first allocation of the process, during static
// initialisation); never destroyed.
MemoryManager& GetMemoryManager();

void* AllocateWithLabel(size_t size, size_t align, MemLabel label, int options, const char* file, int line);
void* AllocateWithLabelAlign16(size_t size, MemLabel label, const char* file, int line);
void* ReallocateWithLabel(void* p, size_t size, size_t align, MemLabel label, int options, const char* file, int line);
void FreeWithLabel(void* p, MemLabel label);

// The engine allocations the calling thread made since it started: calls of
// AllocateWithLabel and ReallocateWithLabel that asked for memory (a size
// other than 0), temporary labels and operator new included, whether or not
// they succeeded. Each thread counts its own, so the difference across a
// stretch of one thread's work is what that work allocated, whatever other
// threads do meanwhile.
unsigned long GetThreadEngineAllocationCount();
// The engine allocations of every thread of the process since it started,
// ended threads' included: the sum of GetThreadEngineAllocationCount over all
// threads. A thread's count joins once it allocates; reading takes a lock
// that threads take only at their first allocation and as they end.
unsigned long GetEngineAllocationCount();

// A live thread's engine allocations: its kernel thread ID, its name (empty
// when it has none) and its count.
struct ThreadEngineAllocations
{
    long threadID = 0;
    char name[16] = {};
    unsigned long count = 0;
};
// Fills threads with up to capacity live threads that allocated, in no fixed
// order, and returns how many there are (more than capacity when they did not
// all fit). Allocates nothing: a frame can be measured from inside it.
size_t GetEngineAllocationsByThread(ThreadEngineAllocations* threads, size_t capacity);

#define ORVEX_MALLOC(label, size) AllocateWithLabel((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align)                                                                       \
    AllocateWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Constructs a T in memory of the given label; null when the memory cannot be
// provided. Release it with OrvexDelete and the same label.
template <class T, class... A> T* OrvexNew(MemLabel label, A&&... args)
{
    constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
    void* memory = AllocateWithLabel(sizeof(T), alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    try
    {
        return new (memory) T(std::forward<A>(args)...);
    }
    catch (...)
    {
        FreeWithLabel(memory, label);
        throw;
    }
}

// Destroys p (null: nothing) and releases its memory under label.
template <class T> void OrvexDelete(T* p, MemLabel label)
{
    if (p == nullptr)
        return;
    // A base-class pointer of a polymorphic object need not be the address the
    // memory was allocated at.
    void* memory;
    if constexpr (std::is_polymorphic_v<T>)
        memory = dynamic_cast<void*>(p);
    else
        memory = const_cast<std::remove_cv_t<T>*>(p);
    p->~T();
    FreeWithLabel(memory, label);
}
