#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <vector>

using Orvex::GameObject;

namespace
{
// 500 game objects with a Transform each: 1 000 objects to clone.
constexpr int kGameObjectCount = 500;
constexpr int kObjectsPerClone = 2 * kGameObjectCount;
// Children per game object: a tree five levels deep.
constexpr int kBranching = 4;

GameObject* MakeGameObject(Transform* father)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->SetName("Node");
    Transform* transform = static_cast<Transform*>(AddComponent(*gameObject, kClassIDTransform, nullptr, nullptr));
    transform->SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
    if (father != nullptr)
        transform->SetParent(father, kNoSetParentOption);
    return gameObject;
}

// Breadth first, so that every game object has up to kBranching children.
GameObject* MakeHierarchy()
{
    std::vector<GameObject*> made;
    made.push_back(MakeGameObject(nullptr));
    for (int index = 1; index < kGameObjectCount; ++index)
        made.push_back(MakeGameObject(made[std::size_t((index - 1) / kBranching)]->QueryTransform()));
    return made.front();
}

// A whole instantiation: collection, copy with remapping, "(Clone)" naming
// and AfterLoad of every clone. Destroying the clone is not timed.
void BM_CloneHierarchy(benchmark::State& state)
{
    GameObject* source = MakeHierarchy();
    for (auto _ : state)
    {
        Object* clone = CloneSingle(*source);
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        DestroyObjectImmediate(clone, false);
        state.ResumeTiming();
    }
    DestroyObjectImmediate(source, false);
    state.SetItemsProcessed(state.iterations() * kObjectsPerClone);
    state.counters["hierarchies/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CloneHierarchy)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    InitializeObjectModelForBenchmarks();
    TagManager::RegisterDefaultTagsAndLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
