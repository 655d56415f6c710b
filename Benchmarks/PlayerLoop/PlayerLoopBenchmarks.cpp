#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ScreenManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kBehavioursPerGameObject = 10;

int gHookCalls = 0;

// The smallest behaviour in the Update, FixedUpdate and LateUpdate passes.
class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour(MemLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }
    void Update() override { ++gHookCalls; }
    void FixedUpdate() override { ++gHookCalls; }
    void LateUpdate() override { ++gHookCalls; }

protected:
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// The engine as far as the loop needs it: the time, input and delayed-call
// managers, the screen manager and the null device; subsystems not built yet
// leave their seams empty.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    InitializeObjectModelForBenchmarks();
    CreateBehaviourManagers();

    static PlayerPrefs prefs;
    SetPlayerPrefs(&prefs);
    InitScreenManager();
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    for (int slot : {ManagerContext::kTimeManager, ManagerContext::kInputManager, ManagerContext::kDelayedCallManager})
    {
        Object* manager =
            Object::Produce(GetManagerContext().m_ManagerClassIDs[slot], 0, kMemBaseObject, kCreateObjectDefault);
        manager->AfterLoad(kAfterLoadDefault);
        SetGameManager(slot, static_cast<GameManager*>(manager));
    }
}

// One frame of the player loop with range(0) behaviours on active game
// objects (10 per object). The clock is a manual one moved by 1/60 s per
// frame: the pacing wait never waits, and a fixed step is due in five frames
// of six, as at 60 frames a second with the default fixed step.
void BM_PlayerLoopFrame(benchmark::State& state)
{
    InitializeOnce();
    ManualPlatformClock clock;
    clock.SetTime(100.0);
    ScopedPlatformClock clockScope(clock);
    GetTimeManager().ResetTime();
    ResetPlayerLoop();

    const int behaviourCount = int(state.range(0));
    std::vector<Orvex::GameObject*> gameObjects;
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < behaviourCount; ++i)
    {
        if (i % kBehavioursPerGameObject == 0)
        {
            gameObjects.push_back(static_cast<Orvex::GameObject*>(
                Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault)));
            gameObjects.back()->Activate();
        }
        auto* behaviour = static_cast<CountingBehaviour*>(
            ConstructObjectWithLabel<CountingBehaviour>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
        Object::AllocateInstanceID(behaviour);
        gameObjects.back()->AddComponentInternal(behaviour);
        behaviours.push_back(behaviour);
    }

    gHookCalls = 0;
    for (auto _ : state)
    {
        clock.Advance(1.0 / 60.0);
        PlayerLoop();
    }
    state.counters["hooks/frame"] = double(gHookCalls) / double(state.iterations());

    for (CountingBehaviour* behaviour : behaviours)
    {
        behaviour->Deactivate(Orvex::kWillDestroySingleComponentDeactivate);
        Orvex::GameObject* gameObject = behaviour->GetGameObjectPtr();
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(behaviour));
        DestroySingleObject(behaviour);
    }
    for (Orvex::GameObject* gameObject : gameObjects)
        DestroySingleObject(gameObject);
}
BENCHMARK(BM_PlayerLoopFrame)->Arg(0)->Arg(1000);
} // namespace

BENCHMARK_MAIN();
