// The frame update of the modular particle systems: ParticleSystem::UpdateAll
// over 50 systems of 1 000 live particles and over 5 systems of 10 000
// (gravity and a velocity over lifetime, frames of 1/60 s), once with a job
// scheduler without workers and once with every worker the machine gives.
// Beside it, in the same run: the raw baseline, a bare loop of the same
// integration over plain arrays (lifetime, gravity, position, swap-remove),
// and the cost of one empty job group of as many jobs as systems (the join).
// The counter allocs/frame is the engine allocations the main thread makes
// per frame (workers count their own).

#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace
{
constexpr float kFrameTime = 1.0F / 60.0F;
constexpr float kLifetime = 2.0F;
// Frames that fill the systems to their steady count before timing.
constexpr int kWarmUpFrames = 180;

void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       InitializeObjectModelForBenchmarks();
                       Object::CallClassInitCallbacks();
                   });
}

void SetConstant(MinMaxCurve& curve, float value)
{
    curve.SetMinMaxState(kMinMaxConstant);
    curve.SetScalar(value);
    curve.BuildCurves();
}

Orvex::GameObject& MakeObject()
{
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->AfterLoad(kAfterLoadInstantiateOrCode);
    AddComponentUnchecked(*gameObject, kClassIDTransform, nullptr, nullptr);
    gameObject->Activate();
    return *gameObject;
}

// systems systems that each hold about particles live particles.
struct Scene
{
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope{clock};
    TimeManager* time = nullptr;
    std::vector<Orvex::GameObject*> objects;

    Scene(int systems, int particles)
    {
        InitializeOnce();
        clock.SetStopped(true);
        clock.SetTime(1.0);
        time = static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, time);
        Frame();
        Frame();
        for (int i = 0; i < systems; ++i)
        {
            Orvex::GameObject& object = MakeObject();
            objects.push_back(&object);
            auto& system =
                *static_cast<ParticleSystem*>(AddComponentUnchecked(object, kClassIDParticleSystem, nullptr, nullptr));
            InitialModule& initial = system.GetInitialModule();
            SetConstant(initial.startLifetime, kLifetime);
            SetConstant(initial.startSpeed, 2.0F);
            initial.gravityModifier = 1.0F;
            initial.maxNumParticles = particles;
            SetConstant(system.GetEmissionModule().GetEmissionData().rate, float(particles) / kLifetime);
            system.GetVelocityModule().SetEnabled(true);
            SetConstant(system.GetVelocityModule().x, 0.5F);
            system.Stop();
            system.Play(false);
        }
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            Frame();
    }
    ~Scene()
    {
        for (Orvex::GameObject* object : objects)
            DestroyObjectImmediate(object, true);
        SetGameManager(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
    }
    void Frame()
    {
        clock.Advance(kFrameTime);
        time->Update();
        ParticleSystem::UpdateAll();
    }
};

// Arguments: systems, particles per system, workers (-1: the machine's).
void BM_ParticleSystemUpdateAll(benchmark::State& state)
{
    const int workers = int(state.range(2));
    if (workers < 0)
        CreateJobScheduler();
    else
        CreateJobScheduler(workers);
    {
        Scene scene(int(state.range(0)), int(state.range(1)));
        const unsigned long before = GetThreadEngineAllocationCount();
        for (auto _ : state)
            scene.Frame();
        state.counters["allocs/frame"] =
            double(GetThreadEngineAllocationCount() - before) / double(std::max<int64_t>(state.iterations(), 1));
        state.counters["workers"] = GetJobScheduler()->GetWorkerCount();
        state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
    }
    DestroyJobScheduler();
}
BENCHMARK(BM_ParticleSystemUpdateAll)
    ->Args({50, 1000, 0})
    ->Args({50, 1000, -1})
    ->Args({5, 10000, 0})
    ->Args({5, 10000, -1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The raw baseline: the same particle count, one pass a frame over plain
// arrays: lifetime, gravity, the animated velocity, position, and removal by
// moving the last particle into the hole, with new ones appended to refill.
void BM_BareIntegrationBaseline(benchmark::State& state)
{
    const std::size_t total = std::size_t(state.range(0) * state.range(1));
    std::vector<float> lifetime(total);
    std::vector<Vector3f> position(total, Vector3f(0.0F, 0.0F, 0.0F));
    std::vector<Vector3f> velocity(total, Vector3f(0.0F, 0.0F, 2.0F));
    for (std::size_t i = 0; i < total; ++i)
        lifetime[i] = kLifetime * float(i) / float(total);
    const Vector3f gravityStep = Vector3f(0.0F, -9.81F, 0.0F) * kFrameTime;
    const Vector3f animated(0.5F, 0.0F, 0.0F);
    for (auto _ : state)
    {
        std::size_t count = total;
        for (std::size_t i = 0; i < count;)
        {
            lifetime[i] -= kFrameTime;
            if (lifetime[i] < 0.0F)
            {
                --count;
                lifetime[i] = lifetime[count];
                position[i] = position[count];
                velocity[i] = velocity[count];
                continue;
            }
            velocity[i] = velocity[i] + gravityStep;
            position[i] = position[i] + (velocity[i] + animated) * kFrameTime;
            ++i;
        }
        for (std::size_t i = count; i < total; ++i)
        {
            lifetime[i] = kLifetime;
            position[i] = Vector3f(0.0F, 0.0F, 0.0F);
            velocity[i] = Vector3f(0.0F, 0.0F, 2.0F);
        }
        benchmark::DoNotOptimize(position.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(total));
}
BENCHMARK(BM_BareIntegrationBaseline)->Args({50, 1000})->Args({5, 10000})->Unit(benchmark::kMicrosecond);

void* EmptyJob(void*)
{
    return nullptr;
}

// The join: one group of empty jobs, one per system, on every worker.
void BM_EmptyJobGroupJoin(benchmark::State& state)
{
    InitializeOnce();
    CreateJobScheduler();
    JobScheduler& scheduler = *GetJobScheduler();
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(1);
        for (int64_t i = 0; i < state.range(0); ++i)
            scheduler.SubmitJob(group, &EmptyJob, nullptr, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.counters["workers"] = scheduler.GetWorkerCount();
    DestroyJobScheduler();
}
BENCHMARK(BM_EmptyJobGroupJoin)->Arg(50)->Arg(5)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
