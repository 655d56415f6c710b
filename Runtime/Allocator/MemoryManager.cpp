#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/AllocatorUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/OrvexDefaultAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#if ORVEX_LEAK_CHECK
// The leak checker's defaults for every program of the engine (each has the
// memory manager). Settings named in LSAN_OPTIONS win. print_suppressions: a
// clean run ends without the table of the suppressions that matched.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#elif ORVEX_ADDRESS_SANITIZER
// With the pools on (LeakCheck.h) the leak checker would read what they hold
// and miss or misplace leaks: it is off unless ASAN_OPTIONS turns it on.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace
{
typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;

constexpr size_t kPoolAlignment = 16;
constexpr size_t PoolSlot(size_t size)
{
    return (size + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
}

// The manager and its six allocators live here, not on the heap: the manager
// is built by the first allocation of the process. Zero-initialised storage
// needs no dynamic initialisation.
constexpr size_t kPoolSize = PoolSlot(sizeof(MemoryManager)) + PoolSlot(sizeof(TLSAllocator<StackAllocator>)) +
                             4 * PoolSlot(sizeof(DefaultAllocator)) + PoolSlot(sizeof(IphoneNewLabelAllocator));
alignas(kPoolAlignment) char gPool[kPoolSize];
size_t gPoolCursor = 0;

// Null once the pool is used up.
void* PlaceInPool(size_t size)
{
    const size_t slot = PoolSlot(size);
    if (gPoolCursor + slot > kPoolSize)
        return nullptr;
    void* p = gPool + gPoolCursor;
    gPoolCursor += slot;
    return p;
}

template <class T, class... A> T* MakeInPool(A... args)
{
    void* memory = PlaceInPool(sizeof(T));
    if (memory == nullptr)
        abort();
    return new (memory) T(args...);
}

// The out-of-memory report is written here, never into heap memory: building
// it must not allocate, or a failing heap would report again without end.
constexpr size_t kReportBufferSize = 30720;
char gReportBuffer[kReportBufferSize];
pthread_mutex_t gReportMutex = PTHREAD_MUTEX_INITIALIZER;
// Set while this thread builds a report: a failure inside the report's own log
// call produces no second report.
thread_local bool tInsideReport = false;
// Every thread's count of engine allocations, where other threads can read
// it: a record per thread, written by its own thread only (no shared writes on
// the allocation paths), listed at the thread's first allocation and unlisted
// as the thread ends, its count then added to the ended threads' total. The
// list and the total change under gThreadRecordsMutex.
enum ThreadRecordState
{
    kThreadRecordNew,
    kThreadRecordListed,
    kThreadRecordEnded,
};

struct ThreadAllocationRecord
{
    // Written by its own thread only, read by others with atomic loads.
    unsigned long count = 0;
    ThreadRecordState state = kThreadRecordNew;
    pthread_t thread{};
    long threadID = 0;
    ThreadAllocationRecord* previous = nullptr;
    ThreadAllocationRecord* next = nullptr;
};

constinit thread_local ThreadAllocationRecord tAllocations;
pthread_mutex_t gThreadRecordsMutex = PTHREAD_MUTEX_INITIALIZER;
ThreadAllocationRecord* gThreadRecords = nullptr;
unsigned long gEndedThreadsAllocations = 0;
pthread_once_t gThreadRecordsOnce = PTHREAD_ONCE_INIT;
pthread_key_t gThreadRecordKey;

void UnlistThreadRecord(ThreadAllocationRecord& record)
{
    gEndedThreadsAllocations += __atomic_load_n(&record.count, __ATOMIC_RELAXED);
    if (record.previous != nullptr)
        record.previous->next = record.next;
    else
        gThreadRecords = record.next;
    if (record.next != nullptr)
        record.next->previous = record.previous;
    record.previous = nullptr;
    record.next = nullptr;
    record.state = kThreadRecordEnded;
}

// The thread-end destructor of the record key.
void EndThreadRecord(void* record)
{
    pthread_mutex_lock(&gThreadRecordsMutex);
    UnlistThreadRecord(*static_cast<ThreadAllocationRecord*>(record));
    pthread_mutex_unlock(&gThreadRecordsMutex);
}

// A fork's child has only the forking thread: the others' records end. The
// list is held across the fork, so no other thread leaves it half changed.
void LockThreadRecordsForFork()
{
    pthread_mutex_lock(&gThreadRecordsMutex);
}

void UnlockThreadRecordsAfterFork()
{
    pthread_mutex_unlock(&gThreadRecordsMutex);
}

void KeepOnlyForkingThreadRecord()
{
    for (ThreadAllocationRecord* record = gThreadRecords; record != nullptr;)
    {
        ThreadAllocationRecord* next = record->next;
        if (record != &tAllocations)
            UnlistThreadRecord(*record);
        record = next;
    }
    // The forking thread is the child's own, under a new ID.
    tAllocations.threadID = static_cast<long>(gettid());
    pthread_mutex_unlock(&gThreadRecordsMutex);
}

void MakeThreadRecordKey()
{
    pthread_key_create(&gThreadRecordKey, &EndThreadRecord);
    pthread_atfork(&LockThreadRecordsForFork, &UnlockThreadRecordsAfterFork, &KeepOnlyForkingThreadRecord);
}

// The first allocation of a thread lists its record; one made after the
// thread's record ended (by a later thread-end destructor) counts in the
// ended threads' total, unless its temporary block served it. Neither
// allocates engine memory.
__attribute__((noinline)) void CountUnlistedThreadAllocation(ThreadAllocationRecord& record)
{
    pthread_once(&gThreadRecordsOnce, &MakeThreadRecordKey);
    pthread_mutex_lock(&gThreadRecordsMutex);
    if (record.state == kThreadRecordNew)
    {
        record.thread = pthread_self();
        record.threadID = static_cast<long>(gettid());
        record.next = gThreadRecords;
        if (gThreadRecords != nullptr)
            gThreadRecords->previous = &record;
        gThreadRecords = &record;
        record.state = kThreadRecordListed;
        pthread_setspecific(gThreadRecordKey, &record);
    }
    else
        ++gEndedThreadsAllocations;
    pthread_mutex_unlock(&gThreadRecordsMutex);
}

inline void CountEngineAllocation()
{
    unsigned long& count = tAllocations.count;
#if defined(__x86_64__)
    // One add to memory, which an aligned atomic load on another thread sees
    // whole: an atomic's load, add and store cost the temporary allocator's
    // bump path a tenth of its time.
    asm volatile("addq $1, %0" : "+m"(count));
#else
    __atomic_store_n(&count, __atomic_load_n(&count, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
#endif
}

// After CountEngineAllocation on the paths past the temporary block's bump:
// a thread with a block is listed already, as its block was made through
// them (MemoryManager::ThreadInitialize).
inline void ListThreadOfAllocation()
{
    ThreadAllocationRecord& record = tAllocations;
    if (record.state != kThreadRecordListed) [[unlikely]]
        CountUnlistedThreadAllocation(record);
}

// Where the overview is appended: a growing string or the fixed report buffer.
class OverviewText
{
public:
    virtual void Append(const char* text, size_t length) = 0;

    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list arguments;
        va_start(arguments, format);
        const int length = vsnprintf(line, sizeof(line), format, arguments);
        va_end(arguments);
        if (length <= 0)
            return;
        Append(line, size_t(length) < sizeof(line) ? size_t(length) : sizeof(line) - 1);
    }

protected:
    ~OverviewText() = default;
};

class StringText final : public OverviewText
{
public:
    explicit StringText(std::string& text) : m_Text(text) {}
    void Append(const char* text, size_t length) override { m_Text.append(text, length); }

private:
    std::string& m_Text;
};

// Keeps what fits and stays zero-terminated.
class FixedText final : public OverviewText
{
public:
    FixedText(char* buffer, size_t capacity) : m_Buffer(buffer), m_Capacity(capacity), m_Length(0) { m_Buffer[0] = 0; }
    void Append(const char* text, size_t length) override
    {
        const size_t room = m_Capacity - 1 - m_Length;
        if (length > room)
            length = room;
        memcpy(m_Buffer + m_Length, text, length);
        m_Length += length;
        m_Buffer[m_Length] = 0;
    }

private:
    char* m_Buffer;
    size_t m_Capacity;
    size_t m_Length;
};

void WriteOverview(MemoryManager& manager, OverviewText& text, MemLabel label)
{
    text.AppendFormat("%s", "Memory overview\n\n");
    BaseAllocator* labelAllocator = manager.GetAllocator(label);
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocatorAt(i);
        // The texts print 32-bit numbers.
        text.AppendFormat("\n[ %s ] used: %uB | peak: %uB | reserved: %uB \n", allocator->GetName(),
                          unsigned(allocator->GetUsedBytes()), unsigned(allocator->GetPeakUsedBytes()),
                          unsigned(allocator->GetReservedBytes()));
        if (allocator != labelAllocator)
            continue;

        unsigned freeCounts[MemoryManager::kHistogramBuckets] = {};
        unsigned usedCounts[MemoryManager::kHistogramBuckets] = {};
        allocator->FillFreeBlockHistogram(freeCounts, MemoryManager::kHistogramBuckets);
        allocator->FillUsedBlockHistogram(usedCounts, MemoryManager::kHistogramBuckets);
        text.AppendFormat("%-15s|%10s|%10s|\n", "Size", "Num Used", "Num Free");
        for (int j = 0; j < 29; ++j)
        {
            if (usedCounts[j] == 0 && freeCounts[j] == 0)
                continue;
            text.AppendFormat("%7u-%-7u|%10u|%10u|\n", 1u << j, (1u << (j + 1)) - 1, usedCounts[j], freeCounts[j]);
        }
    }
}
} // namespace

namespace
{
// The built manager, published for the entry points: one load instead of the
// first-use guard and a call.
constinit std::atomic<MemoryManager*> gBuiltManager{nullptr};
} // namespace

MemoryManager& GetMemoryManager()
{
    // Thread-safe first use; building the manager allocates nothing, so the
    // first allocation of the process can build it during static
    // initialisation.
    static MemoryManager* const manager = MemoryManager::Create();
    return *manager;
}

__attribute__((noinline)) MemoryManager* MemoryManager::Create()
{
    InitializeMemoryLabels();
    void* memory = PlaceInPool(sizeof(MemoryManager));
    if (memory == nullptr)
        abort();
    MemoryManager* manager = new (memory) MemoryManager();
    gBuiltManager.store(manager, std::memory_order_release);
    return manager;
}

MemoryManager::MemoryManager()
    : m_TempAllocator(nullptr), m_Allocators(), m_AllocatorCount(0), m_LabelAllocators(), m_LabelHeaps()
{
    m_TempAllocator =
        MakeInPool<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", static_cast<StackAllocator*>(nullptr));
    DefaultAllocator* defaultHeap = MakeInPool<DefaultAllocator>("ALLOC_DEFAULT");
    BaseAllocator* newDeleteAllocator = MakeInPool<IphoneNewLabelAllocator>("IOS new_delete");
    DefaultAllocator* gameObjectHeap = MakeInPool<DefaultAllocator>("ALLOC_GAMEOBJECT");
    DefaultAllocator* gfxHeap = MakeInPool<DefaultAllocator>("ALLOC_GFX");
    DefaultAllocator* profilerHeap = MakeInPool<DefaultAllocator>("ALLOC_PROFILER");
    BaseAllocator* defaultAllocator = defaultHeap;
    BaseAllocator* gameObjectAllocator = gameObjectHeap;
    BaseAllocator* gfxAllocator = gfxHeap;
    BaseAllocator* profilerAllocator = profilerHeap;

    RegisterAllocator(m_TempAllocator);
    RegisterAllocator(defaultAllocator);
    RegisterAllocator(newDeleteAllocator);
    RegisterAllocator(gameObjectAllocator);
    RegisterAllocator(gfxAllocator);
    RegisterAllocator(profilerAllocator);

    for (MemLabel label = 0; label < kMemFirstTempLabel; ++label)
        m_LabelAllocators[label] = defaultAllocator;
    for (MemLabel label = kMemFirstTempLabel; label < kMemLabelCount; ++label)
        m_LabelAllocators[label] = m_TempAllocator;
    m_LabelAllocators[kMemNewDelete] = newDeleteAllocator;
    m_LabelAllocators[kMemBaseObject] = gameObjectAllocator;
    for (MemLabel label :
         {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        m_LabelAllocators[label] = gfxAllocator;
    for (MemLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        m_LabelAllocators[label] = profilerAllocator;

    for (MemLabel label = 0; label < kMemLabelCount; ++label)
    {
        for (DefaultAllocator* heap : {defaultHeap, gameObjectHeap, gfxHeap, profilerHeap})
        {
            if (m_LabelAllocators[label] == heap)
                m_LabelHeaps[label] = heap;
        }
    }
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount < kMaxAllocators)
        m_Allocators[m_AllocatorCount++] = allocator;
}

inline DefaultAllocator* MemoryManager::LabelHeap(MemLabel label) const
{
    return static_cast<unsigned>(label) < static_cast<unsigned>(kMemLabelCount) ? m_LabelHeaps[label] : nullptr;
}

inline BaseAllocator* MemoryManager::ResolveAllocator(MemLabel label, StackAllocator*& stack)
{
    stack = nullptr;
    // Custom labels (above the table) have no allocator in this engine.
    if (static_cast<unsigned>(label) >= static_cast<unsigned>(kMemLabelCount))
        return nullptr;
    BaseAllocator* allocator = m_LabelAllocators[label];
    if (allocator != m_TempAllocator)
        return allocator;
    // The temporary allocator serves only threads with a block of their own.
    StackAllocator* threadStack = TLSAllocator<StackAllocator>::GetCallingThreadAllocator();
    if (threadStack != nullptr && threadStack->HasBlock())
    {
        stack = threadStack;
        return allocator;
    }
    return m_LabelAllocators[kMemDefault];
}

BaseAllocator* MemoryManager::GetAllocator(MemLabel label)
{
    StackAllocator* stack;
    return ResolveAllocator(label, stack);
}

BaseAllocator* MemoryManager::FindAllocatorContaining(const void* p)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        if (m_Allocators[i]->Contains(p))
            return m_Allocators[i];
    }
    return nullptr;
}

__attribute__((noinline)) bool MemoryManager::DeallocateByOwner(void* p, BaseAllocator* skip)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        if (m_Allocators[i] != skip && m_Allocators[i]->DeallocateIfOwned(p))
            return true;
    }
    return false;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabel label, int options, const char* file, int line)
{
    if (size == 0)
        return nullptr;
    void* p;
    DefaultAllocator* heap = LabelHeap(label);
    if (heap != nullptr)
    {
        p = heap->DefaultAllocator::Allocate(size, alignment);
    }
    else
    {
        StackAllocator* stack;
        BaseAllocator* allocator = ResolveAllocator(label, stack);
        if (stack != nullptr)
            p = stack->Allocate(size, alignment);
        else
            p = allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
    }
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryReport(size, alignment, label, line, file);
    return p;
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemLabel label, int options, const char* file,
                                int line)
{
    BaseAllocator* allocator = GetAllocator(label);
    if (p != nullptr && (allocator == nullptr || !allocator->Contains(p)))
    {
        allocator = FindAllocatorContaining(p);
        if (allocator == nullptr)
            return realloc(p, size);
    }
    void* q = allocator != nullptr ? allocator->Reallocate(p, size, alignment) : nullptr;
    if (q == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryReport(size, alignment, label, line, file);
    return q;
}

void MemoryManager::Deallocate(void* p, MemLabel label)
{
    if (p == nullptr)
        return;
    BaseAllocator* allocator;
    if (DefaultAllocator* heap = LabelHeap(label))
    {
        if (heap->DefaultAllocator::DeallocateIfOwned(p))
            return;
        allocator = heap;
    }
    else
    {
        StackAllocator* stack;
        allocator = ResolveAllocator(label, stack);
        if (stack != nullptr)
        {
            if (stack->Contains(p))
            {
                stack->Deallocate(p);
                return;
            }
        }
        else if (allocator != nullptr && allocator->DeallocateIfOwned(p))
        {
            return;
        }
    }
    // Released under a label that is not its allocator's; the label's own
    // allocator has already said no.
    if (!DeallocateByOwner(p, allocator))
        free(p);
}

void MemoryManager::ThreadInitialize(size_t blockSize)
{
    // Under the leak checker no thread has a block: temporary memory comes
    // from the default heap, block by block (LeakCheck.h).
    if (kPoolsBypassed || m_TempAllocator->GetReservedBytes() != 0)
        return;
    // A leftover allocator whose block could not be made is replaced.
    delete m_TempAllocator->GetCurrentAllocator();
    m_TempAllocator->SetCurrentAllocator(nullptr);

    StackAllocator* allocator = new StackAllocator(blockSize, "ALLOC_TEMP_THREAD");
    if (allocator->GetReservedBytes() == 0)
    {
        // No block: this thread's temporary labels stay on the default heap.
        delete allocator;
        return;
    }
    m_TempAllocator->SetCurrentAllocator(allocator);
}

void MemoryManager::ThreadCleanup()
{
    StackAllocator* allocator = m_TempAllocator->GetCurrentAllocator();
    m_TempAllocator->SetCurrentAllocator(nullptr);
    delete allocator;
}

size_t MemoryManager::GetThreadTempUsedBytes()
{
    StackAllocator* allocator = m_TempAllocator->GetCurrentAllocator();
    return allocator != nullptr ? allocator->GetUsedBytes() : 0;
}

void MemoryManager::PrintMemoryOverview(std::string& text, MemLabel label)
{
    StringText sink(text);
    WriteOverview(*this, sink, label);
}

__attribute__((noinline, cold)) void MemoryManager::OutOfMemoryReport(size_t size, size_t alignment, MemLabel label,
                                                                      int line, const char* file)
{
    if (tInsideReport)
        return;
    tInsideReport = true;
    pthread_mutex_lock(&gReportMutex);

    FixedText text(gReportBuffer, kReportBufferSize);
    text.AppendFormat("%s", "Could not allocate memory: System out of memory!\n");
    // The texts print 32-bit numbers.
    text.AppendFormat("Trying to allocate: %uB with %d alignment. MemoryLabel: %s\n", unsigned(size), int(alignment),
                      GetMemLabelName(label));
    text.AppendFormat("Allocation happend at: Line:%d in %s\n", line, file != nullptr ? file : "");
    WriteOverview(*this, text, label);

    PrintConsole("%s", gReportBuffer);
    try
    {
        // The log builds strings through operator new; on an exhausted heap
        // that throws, and the report must still return to its caller.
        LogMessage(gReportBuffer, 0, file, line, kLogFatalError, 0, 0);
    }
    catch (...)
    {
    }

    pthread_mutex_unlock(&gReportMutex);
    tInsideReport = false;
}

namespace
{
// The calling thread's temporary allocator when label is served by it: a
// temporary label on a thread with its own block. The memory manager maps
// every temporary label to the temporary allocator and gives a thread an
// allocator only once the manager exists, so the manager is not consulted.
inline StackAllocator* ThreadStackFor(MemLabel label)
{
    if (!IsTempLabel(label))
        return nullptr;
    StackAllocator* stack = TLSAllocator<StackAllocator>::GetCallingThreadAllocator();
    return stack != nullptr && stack->HasBlock() ? stack : nullptr;
}

// The manager for the entry points. Before it is built, the calls go through
// GetMemoryManager out of line, so that the common path saves no registers and
// reaches the manager with a jump.
__attribute__((noinline)) void* AllocateBuildingManager(size_t size, size_t align, MemLabel label, int options,
                                                        const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

__attribute__((noinline)) void DeallocateBuildingManager(void* p, MemLabel label)
{
    GetMemoryManager().Deallocate(p, label);
}
} // namespace

// Temporary memory that fits in the thread's block is bumped and popped here
// without entering the manager; everything else takes the manager's path.
void* AllocateWithLabel(size_t size, size_t align, MemLabel label, int options, const char* file, int line)
{
    if (size != 0)
    {
        CountEngineAllocation();
        if (StackAllocator* stack = ThreadStackFor(label))
        {
            if (void* p = stack->AllocateInBlock(size, align))
                return p;
        }
        ListThreadOfAllocation();
    }
    MemoryManager* manager = gBuiltManager.load(std::memory_order_acquire);
    if (manager == nullptr)
        return AllocateBuildingManager(size, align, label, options, file, line);
    return manager->Allocate(size, align, label, options, file, line);
}

void* AllocateWithLabelAlign16(size_t size, MemLabel label, const char* file, int line)
{
    return AllocateWithLabel(size, 16, label, kAllocateOptionNone, file, line);
}

void* ReallocateWithLabel(void* p, size_t size, size_t align, MemLabel label, int options, const char* file, int line)
{
    if (size != 0)
    {
        CountEngineAllocation();
        ListThreadOfAllocation();
    }
    return GetMemoryManager().Reallocate(p, size, align, label, options, file, line);
}

void FreeWithLabel(void* p, MemLabel label)
{
    if (StackAllocator* stack = ThreadStackFor(label))
    {
        if (stack->DeallocateInBlock(p))
            return;
    }
    MemoryManager* manager = gBuiltManager.load(std::memory_order_acquire);
    if (manager == nullptr)
        DeallocateBuildingManager(p, label);
    else
        manager->Deallocate(p, label);
}

unsigned long GetThreadEngineAllocationCount()
{
    return __atomic_load_n(&tAllocations.count, __ATOMIC_RELAXED);
}

unsigned long GetEngineAllocationCount()
{
    pthread_mutex_lock(&gThreadRecordsMutex);
    unsigned long count = gEndedThreadsAllocations;
    for (const ThreadAllocationRecord* record = gThreadRecords; record != nullptr; record = record->next)
        count += __atomic_load_n(&record->count, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&gThreadRecordsMutex);
    return count;
}

size_t GetEngineAllocationsByThread(ThreadEngineAllocations* threads, size_t capacity)
{
    pthread_mutex_lock(&gThreadRecordsMutex);
    size_t count = 0;
    for (const ThreadAllocationRecord* record = gThreadRecords; record != nullptr; record = record->next, ++count)
    {
        if (count >= capacity)
            continue;
        ThreadEngineAllocations& entry = threads[count];
        entry.threadID = record->threadID;
        entry.count = __atomic_load_n(&record->count, __ATOMIC_RELAXED);
        entry.name[0] = '\0';
        // A listed thread has not ended: its handle is valid.
        pthread_getname_np(record->thread, entry.name, sizeof(entry.name));
    }
    pthread_mutex_unlock(&gThreadRecordsMutex);
    return count;
}
