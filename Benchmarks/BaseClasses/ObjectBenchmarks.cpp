#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <type_traits>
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
// With the library's default hash (the identity on int) consecutive IDs fill
// neighbouring buckets and every round reuses the same IDs. The second table
// does what the object model's does: its own hash spreads the IDs over the
// whole table, so each insert and erase reaches a bucket of its own; the IDs
// go on decreasing from round to round, as run-time IDs are never reused, so
// erased buckets pile up until the table is rebuilt; and it never shrinks.
template <class Hash> void BM_MallocAndHashTableBaseline(benchmark::State& state)
{
    BaseAllocator* objects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t usedBefore = objects->GetUsedBytes();
    const int countBefore = objects->GetAllocationCount();
    Object* probe = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    const size_t objectBytes = objects->GetUsedBytes() - usedBefore;
    const int allocationsPerObject = objects->GetAllocationCount() - countBefore;
    DestroySingleObject(probe);

    google::dense_hash_map<int, void*, Hash> table(131072);
    table.set_empty_key(-1);
    table.set_deleted_key(-2);
    if constexpr (std::is_same_v<Hash, InstanceIDHash>)
        table.min_load_factor(0.0f);
    std::vector<void*> blocks(size_t(kObjectCount) * size_t(allocationsPerObject));
    const size_t blockBytes = allocationsPerObject > 0 ? objectBytes / size_t(allocationsPerObject) : 0;
    constexpr bool kFreshIDs = std::is_same_v<Hash, InstanceIDHash>;
    int firstID = -10;
    for (auto _ : state)
    {
        int id = firstID;
        for (int i = 0; i < kObjectCount; ++i)
        {
            for (int j = 0; j < allocationsPerObject; ++j)
                blocks[size_t(i) * size_t(allocationsPerObject) + size_t(j)] = malloc(blockBytes);
            id -= 2;
            table.insert(std::make_pair(id, blocks[size_t(i) * size_t(allocationsPerObject)]));
        }
        id = firstID;
        if (kFreshIDs)
            firstID -= 2 * kObjectCount;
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
BENCHMARK_TEMPLATE(BM_MallocAndHashTableBaseline, std::hash<int>)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_MallocAndHashTableBaseline, InstanceIDHash)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// 100 000 live objects of class T (made as ClassIDOfT), each held as a plain
// pointer, a PPtr<T> and an unresolved LazyPPtr<T>. With T = Object a typed
// reference's class check is trivially true; with T = Transform it is a real
// test of the object's class.
template <class T, ClassID ClassIDOfT> struct LiveObjects
{
    LiveObjects()
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            T* object = static_cast<T*>(Object::Produce(ClassIDOfT, 0, kMemBaseObject, kCreateObjectDefault));
            pointers.push_back(object);
            references.push_back(PPtr<T>(object));
            lazy.push_back(LazyPPtr<T>());
            lazy.back().SetInstanceID(object->GetInstanceID());
        }
    }
    ~LiveObjects()
    {
        for (T* object : pointers)
            DestroySingleObject(object);
    }
    std::vector<T*> pointers;
    std::vector<PPtr<T>> references;
    std::vector<LazyPPtr<T>> lazy;
};

using LiveObjectsOfObject = LiveObjects<Object, kClassIDEditorExtension>;
using LiveTransforms = LiveObjects<Transform, kClassIDTransform>;

// The sum of the IDs read through every entry of the list.
template <class List> InstanceID SumOfIDs(const List& list)
{
    InstanceID sum = 0;
    for (const auto& entry : list)
        sum += entry->GetInstanceID();
    return sum;
}

// Dereferences of 100 000 live objects, each reading the object's ID: the
// plain pointer is the baseline of the two reference kinds.
template <class Live> void BM_PlainPointerDereference(benchmark::State& state)
{
    Live live;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOfIDs(live.pointers));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK_TEMPLATE(BM_PlainPointerDereference, LiveObjectsOfObject);
BENCHMARK_TEMPLATE(BM_PlainPointerDereference, LiveTransforms);

template <class Live> void BM_PPtrDereference(benchmark::State& state)
{
    Live live;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOfIDs(live.references));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK_TEMPLATE(BM_PPtrDereference, LiveObjectsOfObject);
BENCHMARK_TEMPLATE(BM_PPtrDereference, LiveTransforms);

// PPtr dereferences beside their raw floor, timed alternately in the same
// iterations: a bare dense_hash_map from the same IDs to the same objects,
// with the object model's hash and as many buckets as the object model's
// table, finding each ID and reading the ID through the pointer found (the
// work each dereference does besides the lookup).
template <class Live> void BM_PPtrDereferenceBesideHashFind(benchmark::State& state)
{
    Live live;
    google::dense_hash_map<InstanceID, Object*, InstanceIDHash> bare(Object::GetIDTableBucketCount() / 2 - 1);
    bare.set_empty_key(-1);
    bare.set_deleted_key(-2);
    bare.min_load_factor(0.0f);
    std::vector<InstanceID> ids;
    for (Object* object : live.pointers)
    {
        bare.insert(std::make_pair(object->GetInstanceID(), object));
        ids.push_back(object->GetInstanceID());
    }
    auto findPass = [&]
    {
        InstanceID sum = 0;
        for (InstanceID id : ids)
        {
            const auto found = bare.find(id);
            if (found != bare.end())
                sum += found->second->GetInstanceID();
        }
        return sum;
    };
    auto referencePass = [&] { return SumOfIDs(live.references); };

    AlternatingBaseline timing;
    for (auto _ : state)
        timing.Run([&] { benchmark::DoNotOptimize(referencePass()); }, [&] { benchmark::DoNotOptimize(findPass()); });
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    timing.Report(state, kObjectCount, "pptr_ns", "bare_find_ns");
    state.counters["buckets"] = double(bare.bucket_count());
}
BENCHMARK_TEMPLATE(BM_PPtrDereferenceBesideHashFind, LiveObjectsOfObject)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_PPtrDereferenceBesideHashFind, LiveTransforms)->MinTime(1.0);

// After the first pass every LazyPPtr holds its pointer.
template <class Live> void BM_LazyPPtrDereference(benchmark::State& state)
{
    Live live;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(SumOfIDs(live.lazy));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK_TEMPLATE(BM_LazyPPtrDereference, LiveObjectsOfObject);
BENCHMARK_TEMPLATE(BM_LazyPPtrDereference, LiveTransforms);

// The first dereference of each LazyPPtr: the ID lookup (and, for a typed
// reference, the class check) happens here, once per reference.
template <class Live> void BM_LazyPPtrFirstDereference(benchmark::State& state)
{
    Live live;
    std::vector<InstanceID> ids;
    for (const auto* object : live.pointers)
        ids.push_back(object->GetInstanceID());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (std::size_t index = 0; index < ids.size(); ++index)
            live.lazy[index].SetInstanceID(ids[index]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(SumOfIDs(live.lazy));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK_TEMPLATE(BM_LazyPPtrFirstDereference, LiveObjectsOfObject);
BENCHMARK_TEMPLATE(BM_LazyPPtrFirstDereference, LiveTransforms);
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
