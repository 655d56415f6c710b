// The animation manager's update of 1,000 components with three playing
// states each and clips without curves (time, wrapping and fading only),
// beside the raw baseline of the same run: a bare loop doing the same double
// and float time arithmetic over 3,000 plain records.

#include "Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Animation/AnimationHierarchySupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kComponentCount = 1000;
constexpr int kStatesPerComponent = 3;

void BM_AnimationManagerUpdate(benchmark::State& run)
{
    InitializeAnimationBenchmarksOnce();
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope(clock);
    clock.SetStopped(true);
    auto* time =
        static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    time->AfterLoad(kAfterLoadDefault);
    time->SetMaximumDeltaTime(1000.0F);
    SetGameManager(ManagerContext::kTimeManager, time);
    auto* manager = static_cast<AnimationManager*>(
        Object::Produce(kClassIDAnimationManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kAnimationManager, manager);

    std::vector<AnimationClip*> clips;
    for (int i = 0; i < kStatesPerComponent; ++i)
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(("clip" + std::to_string(i)).c_str());
        clip->SetWrapMode(2);
        clips.push_back(clip);
    }
    std::vector<Orvex::GameObject*> objects;
    for (int i = 0; i < kComponentCount; ++i)
    {
        Orvex::GameObject& object = AnimationTests::MakeAnimatedGameObject("Animated", nullptr);
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(object, kClassIDAnimation, nullptr, &error));
        for (AnimationClip* clip : clips)
            animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        for (AnimationState* state : (animation->BuildAnimationStates(), animation->GetStates()))
        {
            state->SetEnabled(true);
            state->SetWeight(1.0F);
        }
        objects.push_back(&object);
    }
    for (auto _ : run)
    {
        clock.Advance(1.0 / 60.0);
        time->Update();
        manager->Update();
    }
    run.SetItemsProcessed(run.iterations() * kComponentCount * kStatesPerComponent);
    for (Orvex::GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
    SetGameManager(ManagerContext::kAnimationManager, nullptr);
    DestroySingleObject(manager);
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
BENCHMARK(BM_AnimationManagerUpdate);

// The same time arithmetic over plain records: elapsed global time as a
// float, the double time and the float wrapped time advanced, a loop wrap.
struct PlainTimeRecord
{
    double time = 0.0;
    double lastGlobalTime = 0.0;
    float wrapped = 0.0F;
    float speed = 1.0F;
};

void BM_AnimationManagerUpdateBaseline(benchmark::State& run)
{
    std::vector<PlainTimeRecord> records(kComponentCount * kStatesPerComponent);
    double now = 0.0;
    for (auto _ : run)
    {
        now += 1.0 / 60.0;
        for (PlainTimeRecord& record : records)
        {
            const float dt = float(now - record.lastGlobalTime);
            record.lastGlobalTime = now;
            const float delta = record.speed * dt;
            record.time += delta;
            float t = record.wrapped + delta;
            if (t >= 1.0F)
                t = float(record.time - std::floor(record.time));
            record.wrapped = t;
        }
        benchmark::DoNotOptimize(records.data());
    }
    run.SetItemsProcessed(run.iterations() * kComponentCount * kStatesPerComponent);
}
BENCHMARK(BM_AnimationManagerUpdateBaseline);
} // namespace
