/*
 * Tallies managed allocations per class through a Mono profiler callback. Install registers the
 * callback once, before the runtime starts; it then runs on allocating threads and adds to gCounts
 * only while gCounting is set. Start and Stop move that switch, and the counts stay readable after
 * Stop until the next Start. The map is shared between threads, so gMutex guards every access to
 * it.
 */
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>

// The runtime's profiler record is the embedder's own type.
struct _MonoProfiler
{
    int unused;
};

namespace
{
MonoProfiler gProfiler;
bool gInstalled = false;
std::atomic<bool> gCounting{false};
std::mutex gMutex;
std::unordered_map<MonoClass*, std::uint64_t> gCounts;

void CountAllocation(MonoProfiler*, MonoObject* object)
{
    // The flag is tested before the lock is taken, so allocations outside a counting period cost
    // little. Relaxed order is enough, as the mutex guards the counts.
    if (!gCounting.load(std::memory_order_relaxed) || object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    std::lock_guard<std::mutex> lock(gMutex);
    ++gCounts[klass];
}
} // namespace

bool ManagedAllocationCounter::Install()
{
    if (gInstalled)
        return true;
    // The started test comes first, so profiling is not requested from a running runtime.
    if (IsScriptingRuntimeStarted() || !mono_profiler_enable_allocations())
        return false;
    MonoProfilerHandle handle = mono_profiler_create(&gProfiler);
    mono_profiler_set_gc_allocation_callback(handle, &CountAllocation);
    gInstalled = true;
    return true;
}

bool ManagedAllocationCounter::IsInstalled()
{
    return gInstalled;
}

void ManagedAllocationCounter::Start()
{
    {
        // Cleared before counting is switched on, so nothing counted in the new period is wiped.
        std::lock_guard<std::mutex> lock(gMutex);
        gCounts.clear();
    }
    gCounting = true;
}

void ManagedAllocationCounter::Stop()
{
    gCounting = false;
}

std::uint64_t ManagedAllocationCounter::Total()
{
    // An empty list excludes no class.
    return CountExcept({});
}

std::uint64_t ManagedAllocationCounter::CountOf(MonoClass* klass)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gCounts.find(klass);
    return found != gCounts.end() ? found->second : 0;
}

std::uint64_t ManagedAllocationCounter::CountExcept(std::initializer_list<MonoClass*> classes)
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::uint64_t count = 0;
    for (const auto& [klass, allocations] : gCounts)
    {
        if (std::find(classes.begin(), classes.end(), klass) == classes.end())
            count += allocations;
    }
    return count;
}

std::string ManagedAllocationCounter::Describe()
{
    std::vector<std::pair<MonoClass*, std::uint64_t>> counts;
    {
        // Locked for the copy only, so allocating threads do not wait while the text is sorted and
        // built.
        std::lock_guard<std::mutex> lock(gMutex);
        counts.assign(gCounts.begin(), gCounts.end());
    }
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [klass, allocations] : counts)
    {
        char* name = TakeRuntimeResult(mono_type_get_name(mono_class_get_type(klass)));
        text +=
            (text.empty() ? "" : ", ") + std::string(name != nullptr ? name : "?") + " x" + std::to_string(allocations);
        // The name belongs to the caller and is freed once copied into the text.
        mono_free(name);
    }
    return text.empty() ? "none" : text;
}

MonoClass* ManagedAllocationCounter::ArrayClassOf(const char* assembly, const char* nameSpace, const char* name)
{
    MonoClass* element = GetMonoManager().FindClassInAssembly(assembly, nameSpace, name);
    return element != nullptr ? mono_array_class_get(element, 1) : nullptr;
}
