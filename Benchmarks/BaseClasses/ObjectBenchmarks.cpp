#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_CreateDestroyObjects)->Unit(benchmark::kMillisecond);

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
