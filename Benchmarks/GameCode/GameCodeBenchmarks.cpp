/*
 * Measures the per-frame cost of game code dispatch: one update pass over many behaviours, and
 * delayed calls that run once or repeat. The benchmarks share one process-wide object model, set
 * up on first use, while each builds its own objects and destroys them when it ends. The hooks and
 * callbacks do nothing but raise a global counter, which is zeroed before the timed loop and
 * compared afterwards with kCount times the iterations, so a pass that skipped work is reported as
 * an error instead of as a fast result.
 */
#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kCount = 10000;
constexpr int kBehavioursPerGameObject = 10;

void InitializeOnce()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, and each call comes through here, so the set-up must run only the first
    // time.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeObjectModelForBenchmarks();
    CreateBehaviourManagers();
}

int gUpdates = 0;

// The smallest behaviour with an Update: what a pass costs per behaviour
// beyond the hook's own work.
class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    void Update() override { ++gUpdates; }
    int executionOrder = 0;

protected:
    // Reads executionOrder at the moment of registration, so the order has to be set before the
    // behaviour joins its game object; a later change does not move it by itself.
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, executionOrder); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_Node); }

private:
    // Part of the behaviour itself, so it must be out of the manager's list before the behaviour
    // is destroyed.
    BehaviourListNode m_Node;
};

// One BehaviourManager pass over 10 000 enabled behaviours on 1 000 active
// game objects, in four execution orders.
void BM_BehaviourUpdatePass(benchmark::State& state)
{
    InitializeOnce();
    std::vector<Orvex::GameObject*> gameObjects;
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < kCount / kBehavioursPerGameObject; ++i)
    {
        auto* gameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Activate();
        for (int j = 0; j < kBehavioursPerGameObject; ++j)
        {
            // Object::Produce works from a class ID and this local class declares none, so the
            // object is constructed directly and given its instance ID in a separate step.
            auto* behaviour = static_cast<CountingBehaviour*>(
                ConstructObjectWithLabel<CountingBehaviour>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
            Object::AllocateInstanceID(behaviour);
            // Gives -100, 0, 100 and 200 in turn: of ten behaviours, j = 0, 4 and 8 get -100,
            // three get 0, and two each get 100 and 200.
            behaviour->executionOrder = (j % 4) * 100 - 100;
            gameObject->AddComponentInternal(behaviour);
            behaviours.push_back(behaviour);
        }
        gameObjects.push_back(gameObject);
    }

    gUpdates = 0;
    for (auto _ : state)
        GetBehaviourManager().Update();
    if (gUpdates != kCount * int(state.iterations()))
        state.SkipWithError("not every behaviour was updated");
    state.SetItemsProcessed(state.iterations() * kCount);

    // The manager outlives this call, so behaviours left registered would be updated in the next
    // one too: 20 000 counts a pass instead of 10 000, and the check above would fail.
    for (CountingBehaviour* behaviour : behaviours)
    {
        behaviour->Deactivate(Orvex::kWillDestroySingleComponentDeactivate);
        DestroySingleObject(behaviour);
    }
    for (Orvex::GameObject* gameObject : gameObjects)
        DestroySingleObject(gameObject);
}
BENCHMARK(BM_BehaviourUpdatePass)->Unit(benchmark::kMicrosecond);

int gRuns = 0;

void CountRun(Object*, void*)
{
    ++gRuns;
}

// Delayed calls on a manual clock: a frame is one clock step and one time
// manager update.
struct DelayedCallWorld
{
    DelayedCallWorld() : clockScope(clock)
    {
        InitializeOnce();
        time = static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(kClassIDDelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kDelayedCallManager, calls);
        for (int i = 0; i < kCount; ++i)
            targets.push_back(Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault));
        NextFrame();
        NextFrame();
    }
    ~DelayedCallWorld()
    {
        // Repeating calls are still scheduled at this point, so their manager goes before the
        // targets they name.
        DestroySingleObject(calls);
        DestroySingleObject(time);
        for (Object* target : targets)
            DestroySingleObject(target);
    }
    void NextFrame()
    {
        // The clock moves first, so that the time manager's update sees the new time, a sixtieth
        // of a second on.
        clock.Advance(1.0 / 60.0);
        time->Update();
    }

    ManualPlatformClock clock;
    // Declared after the clock it refers to, so it is constructed after it and destroyed before
    // it.
    ScopedPlatformClock clockScope;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<Object*> targets;
};

// A frame that schedules 10 000 one-shot calls due at once (the pattern of
// coroutine yields) and runs them in the next frame's pass.
void BM_DelayedCallsScheduleAndRun(benchmark::State& state)
{
    DelayedCallWorld world;
    gRuns = 0;
    for (auto _ : state)
    {
        // Scheduling is inside the timed loop, so the figure covers inserting, the frame step and
        // running. The calls wait for the next frame, which is why NextFrame must come before
        // Update.
        for (Object* target : world.targets)
            world.calls->CallDelayed(&CountRun, target->GetInstanceID(), 0.0F, nullptr, 0.0F, nullptr,
                                     kRunDynamicFrameRate | kWaitForNextFrame);
        world.NextFrame();
        world.calls->Update(kRunDynamicFrameRate);
    }
    if (gRuns != kCount * int(state.iterations()))
        state.SkipWithError("not every call ran");
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DelayedCallsScheduleAndRun)->Unit(benchmark::kMicrosecond);

// 10 000 calls repeating every frame (the per-frame polling of asynchronous
// operations): each run re-inserts its record.
void BM_DelayedCallsRepeatingEveryFrame(benchmark::State& state)
{
    DelayedCallWorld world;
    // Scheduled once, outside the timing; the repeat argument of -1, where the one-shot benchmark
    // passes 0, keeps them running, so each iteration adds 10 000 runs without new scheduling.
    for (Object* target : world.targets)
        world.calls->CallDelayed(&CountRun, target->GetInstanceID(), 0.0F, nullptr, -1.0F, nullptr,
                                 kRunDynamicFrameRate | kWaitForNextFrame);
    gRuns = 0;
    for (auto _ : state)
    {
        world.NextFrame();
        world.calls->Update(kRunDynamicFrameRate);
    }
    if (gRuns != kCount * int(state.iterations()))
        state.SkipWithError("not every call ran");
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DelayedCallsRepeatingEveryFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
