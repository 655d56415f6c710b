#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void InitializeEngineClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetMessageHandler().InitializeMessageIdentifiers();
    BuildMessageHandlerTables();
}

// An active game object with a Transform below father (null: a root).
Transform& MakeTransform(Transform* father)
{
    Orvex::GameObject& gameObject =
        *static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.Reset();
    gameObject.AfterLoad(kAfterLoadInstantiateOrCode);
    gameObject.Activate();
    Transform& transform =
        *static_cast<Transform*>(AddComponentUnchecked(gameObject, kClassIDTransform, nullptr, nullptr));
    transform.SetLocalTRS(Vector3f(0.1F, 0.2F, 0.3F), EulerToQuaternion(Vector3f(0.1F, 0.2F, 0.3F)),
                          Vector3f(1.0F, 1.0F, 1.0F));
    if (father != nullptr)
        transform.SetParent(father, kNoSetParentOption);
    return transform;
}

// length transforms, each the child of the one before; the root first.
std::vector<Transform*> MakeChain(int length)
{
    std::vector<Transform*> chain;
    for (int depth = 0; depth < length; ++depth)
        chain.push_back(&MakeTransform(chain.empty() ? nullptr : chain.back()));
    return chain;
}

// A chain of 40 transforms: a change at the root, then the leaf's world
// matrix. The leaf rebuilds 31 levels top-down on its stack after the walk
// computed the 9 above them.
void BM_DeepChainLeafAfterRootChange(benchmark::State& state)
{
    InitializeEngineClasses();
    const std::vector<Transform*> chain = MakeChain(40);

    Matrix4x4f world;
    float x = 0.0F;
    for (auto _ : state)
    {
        x += 0.001F;
        chain.front()->SetLocalPosition(Vector3f(x, 0.0F, 0.0F));
        benchmark::DoNotOptimize(chain.back()->GetLocalToWorldMatrix(world));
        benchmark::ClobberMemory();
    }
    DestroyObjectImmediate(&chain.front()->GetGameObject(), true);
}
BENCHMARK(BM_DeepChainLeafAfterRootChange);

// The same chain, but every level's world matrix is read after the change
// (as renderers along the chain would): the first read fills every cache.
void BM_DeepChainEveryLevelAfterRootChange(benchmark::State& state)
{
    InitializeEngineClasses();
    const std::vector<Transform*> chain = MakeChain(40);

    Matrix4x4f world;
    float x = 0.0F;
    for (auto _ : state)
    {
        x += 0.001F;
        chain.front()->SetLocalPosition(Vector3f(x, 0.0F, 0.0F));
        for (Transform* transform : chain)
            benchmark::DoNotOptimize(transform->GetLocalToWorldMatrix(world));
        benchmark::ClobberMemory();
    }
    DestroyObjectImmediate(&chain.front()->GetGameObject(), true);
}
BENCHMARK(BM_DeepChainEveryLevelAfterRootChange);

// A root with 1 000 children: a change at the root, then every child's world
// matrix (each rebuilt from the root's cache).
void BM_WideHierarchyAfterRootChange(benchmark::State& state)
{
    InitializeEngineClasses();
    Transform& root = MakeTransform(nullptr);
    std::vector<Transform*> children;
    for (int i = 0; i < 1000; ++i)
        children.push_back(&MakeTransform(&root));

    Matrix4x4f world;
    float x = 0.0F;
    for (auto _ : state)
    {
        x += 0.001F;
        root.SetLocalPosition(Vector3f(x, 0.0F, 0.0F));
        for (Transform* child : children)
            benchmark::DoNotOptimize(child->GetLocalToWorldMatrix(world));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    DestroyObjectImmediate(&root.GetGameObject(), true);
}
BENCHMARK(BM_WideHierarchyAfterRootChange)->Unit(benchmark::kMicrosecond);

// Cached reads alone (no change): the cost floor of a world-matrix read.
void BM_CachedRead(benchmark::State& state)
{
    InitializeEngineClasses();
    const std::vector<Transform*> chain = MakeChain(40);
    Matrix4x4f world;
    chain.back()->GetLocalToWorldMatrix(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.back()->GetLocalToWorldMatrix(world));
    DestroyObjectImmediate(&chain.front()->GetGameObject(), true);
}
BENCHMARK(BM_CachedRead);
} // namespace

BENCHMARK_MAIN();
