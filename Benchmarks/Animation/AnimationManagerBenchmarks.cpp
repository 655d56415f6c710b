// The animation manager's update of 1,000 components with three playing
// states each, every state fading out over an hour, and clips without curves
// (time, wrapping and fading only), beside the raw baseline of the same work
// timed alternately in the same run (AlternatingBaseline): a bare loop doing
// the same double and float time arithmetic, loop wrap and weight fade over
// 3,000 plain records. BM_AnimationManagerUpdateBaseline runs the bare loop
// alone.

#include "Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Benchmarks/Support/AlternatingBaseline.h"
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

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kComponentCount = 1000;
constexpr int kStatesPerComponent = 3;
constexpr int kStateCount = kComponentCount * kStatesPerComponent;
// Longer than any run, so that every state fades in every frame.
constexpr float kFadeSeconds = 3600.0F;
constexpr double kFrameSeconds = 1.0 / 60.0;

// One playing state as plain data: its time, the float time wrapped into
// the clip's range (0 to 1: a clip without curves) and its weight fading
// from 1 to 0 over kFadeSeconds.
struct PlainStateRecord
{
    double time = 0.0;
    double lastGlobalTime = 0.0;
    float wrapped = 0.0F;
    float speed = 1.0F;
    float weight = 1.0F;
    float fadeSpeed = -1.0F / kFadeSeconds;
    float fadeTarget = 0.0F;
    bool fading = true;
};

// The update's arithmetic over the records at global time now: the elapsed
// time as a float, the double and the wrapped time advanced with a loop wrap,
// the weight faded (and held at its target once reached); whether a weight
// still takes part in sampling.
bool AdvancePlainStates(std::vector<PlainStateRecord>& records, double now)
{
    bool sampled = false;
    for (PlainStateRecord& record : records)
    {
        const float dt = float(now - record.lastGlobalTime);
        record.lastGlobalTime = now;
        const float delta = record.speed * dt;
        record.time += delta;
        float t = record.wrapped + delta;
        if (t >= 1.0F || t < 0.0F)
            t = float(record.time - std::floor(record.time));
        record.wrapped = t;
        if (record.fading)
        {
            record.weight += record.fadeSpeed * dt;
            if ((record.fadeSpeed > 0.0F && record.weight > record.fadeTarget) ||
                (record.fadeSpeed <= 0.0F && record.weight < record.fadeTarget))
            {
                record.weight = record.fadeTarget;
                record.fading = false;
            }
        }
        sampled = sampled || record.weight > 1e-4F;
    }
    return sampled;
}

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
    std::vector<Animation*> animations;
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
            state->FadeTo(0.0F, kFadeSeconds, false);
        }
        objects.push_back(&object);
        animations.push_back(animation);
    }
    std::vector<PlainStateRecord> records(kStateCount);
    double now = 0.0;
    AlternatingBaseline timing;
    for (auto _ : run)
        timing.Run(
            [&]
            {
                clock.Advance(kFrameSeconds);
                time->Update();
                manager->Update();
            },
            [&]
            {
                now += kFrameSeconds;
                benchmark::DoNotOptimize(AdvancePlainStates(records, now));
                benchmark::DoNotOptimize(records.data());
            });
    timing.Report(run, kStateCount, "update_ns_per_state", "plain_ns_per_state");
    // Both sides still fading at the end: the same work in every frame.
    int fading = 0;
    for (Animation* animation : animations)
        for (AnimationState* state : animation->GetStates())
            fading += state->IsFading() ? 1 : 0;
    run.counters["fading_states"] = fading;
    run.counters["plain_fading_states"] =
        double(std::count_if(records.begin(), records.end(), [](const PlainStateRecord& r) { return r.fading; }));
    run.SetItemsProcessed(run.iterations() * kStateCount);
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

void BM_AnimationManagerUpdateBaseline(benchmark::State& run)
{
    std::vector<PlainStateRecord> records(kStateCount);
    double now = 0.0;
    for (auto _ : run)
    {
        now += kFrameSeconds;
        benchmark::DoNotOptimize(AdvancePlainStates(records, now));
        benchmark::DoNotOptimize(records.data());
    }
    run.SetItemsProcessed(run.iterations() * kStateCount);
}
BENCHMARK(BM_AnimationManagerUpdateBaseline);
} // namespace
