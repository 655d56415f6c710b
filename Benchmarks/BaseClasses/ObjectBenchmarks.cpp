#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <cstdlib>
#include <vector>

namespace
{
constexpr int kObjectCount = 100000;

// Produce and destroy 100 000 objects: factory, labelled allocation, ID
// allocation and table insertion, then the table erase and release.
void BM_CreateDestroyObjects(benchmark::State& state)
{
    std::vector<Object*> objects(kObjectCount);
    for (auto _ : state)
    {
        for (Object*& object : objects)
            object = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CreateDestroyObjects)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The raw floor of the same work: for each object, malloc and free of the
// bytes one object allocates (measured on its allocator), plus the insert and
// erase of its instance ID in a bare hash table sized like the object model's.
void BM_MallocAndHashTableBaseline(benchmark::State& state)
{
    BaseAllocator* objects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t usedBefore = objects->GetUsedBytes();
    const int countBefore = objects->GetAllocationCount();
    Object* probe = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    const size_t objectBytes = objects->GetUsedBytes() - usedBefore;
    const int allocationsPerObject = objects->GetAllocationCount() - countBefore;
    DestroySingleObject(probe);

    google::dense_hash_map<int, void*> table(131072);
    table.set_empty_key(-1);
    table.set_deleted_key(-2);
    std::vector<void*> blocks(size_t(kObjectCount) * size_t(allocationsPerObject));
    const size_t blockBytes = allocationsPerObject > 0 ? objectBytes / size_t(allocationsPerObject) : 0;
    for (auto _ : state)
    {
        int id = -10;
        for (int i = 0; i < kObjectCount; ++i)
        {
            for (int j = 0; j < allocationsPerObject; ++j)
                blocks[size_t(i) * size_t(allocationsPerObject) + size_t(j)] = malloc(blockBytes);
            id -= 2;
            table.insert(std::make_pair(id, blocks[size_t(i) * size_t(allocationsPerObject)]));
        }
        id = -10;
        for (int i = 0; i < kObjectCount; ++i)
        {
            id -= 2;
            table.erase(id);
            for (int j = 0; j < allocationsPerObject; ++j)
                free(blocks[size_t(i) * size_t(allocationsPerObject) + size_t(j)]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["bytes_per_object"] = double(objectBytes);
    state.counters["allocations_per_object"] = double(allocationsPerObject);
}
BENCHMARK(BM_MallocAndHashTableBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

struct LiveObjects
{
    LiveObjects()
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            Object* object = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
            pointers.push_back(object);
            references.push_back(PPtr<Object>(object));
            lazy.push_back(LazyPPtr<Object>());
            lazy.back().SetInstanceID(object->GetInstanceID());
        }
    }
    ~LiveObjects()
    {
        for (Object* object : pointers)
            DestroySingleObject(object);
    }
    std::vector<Object*> pointers;
    std::vector<PPtr<Object>> references;
    std::vector<LazyPPtr<Object>> lazy;
};

// Dereferences of 100 000 live objects, each reading the object's ID.
void BM_PlainPointerDereference(benchmark::State& state)
{
    LiveObjects live;
    for (auto _ : state)
    {
        InstanceID sum = 0;
        for (Object* object : live.pointers)
            sum += object->GetInstanceID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PlainPointerDereference);

void BM_PPtrDereference(benchmark::State& state)
{
    LiveObjects live;
    for (auto _ : state)
    {
        InstanceID sum = 0;
        for (const PPtr<Object>& reference : live.references)
            sum += reference->GetInstanceID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PPtrDereference);

// After the first pass every LazyPPtr holds its pointer.
void BM_LazyPPtrDereference(benchmark::State& state)
{
    LiveObjects live;
    for (auto _ : state)
    {
        InstanceID sum = 0;
        for (const LazyPPtr<Object>& reference : live.lazy)
            sum += reference->GetInstanceID();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LazyPPtrDereference);
} // namespace

int main(int argc, char** argv)
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
