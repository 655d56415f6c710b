// The frame update of the modular particle systems: ParticleSystem::UpdateAll
// over 50 systems of 1 000 live particles, 5 systems of 10 000 and 200 of 100
// (gravity and a constant velocity over lifetime, particles born at the
// emitter without a shape, frames of 1/60 s), with every worker the machine
// gives beside the same frames with a job scheduler without workers, both
// timed in every iteration, frames back to back: the counters give each one's
// median frame and their ratio. The same at the player's pace, one update a
// frame at 30 frames a second (BM_ParticleSystemPacedUpdate, below), with the
// process's CPU time per frame. Beside it, in the same run: the raw
// baseline, a bare loop of the same integration over plain arrays (lifetime,
// gravity, position, swap-remove), and the cost of one empty job group of as
// many jobs as systems (the join). The counter allocs/frame is the engine
// allocations the main thread makes per frame (workers count their own).
//
// One system of 1 000, 10 000 and 100 000 particles, its update timed
// alternately with bare loops doing the same work over a copy of the same
// particle arrays: the modules (gravity, the constant velocity), the
// integration with swap-remove, the births of the frame with their start
// values, and the bounds.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

namespace
{
constexpr float kFrameTime = 1.0F / 60.0F;
constexpr float kLifetime = 2.0F;
constexpr float kStartSpeed = 2.0F;
const Vector3f kGravity(0.0F, -9.81F, 0.0F);
const Vector3f kAnimatedVelocity(0.5F, 0.0F, 0.0F);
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
            SetConstant(initial.startSpeed, kStartSpeed);
            initial.gravityModifier = 1.0F;
            initial.maxNumParticles = particles;
            SetConstant(system.GetEmissionModule().GetEmissionData().rate, float(particles) / kLifetime);
            system.GetShapeModule().SetEnabled(false);
            system.GetVelocityModule().SetEnabled(true);
            SetConstant(system.GetVelocityModule().x, kAnimatedVelocity.x);
            SetConstant(system.GetVelocityModule().y, kAnimatedVelocity.y);
            SetConstant(system.GetVelocityModule().z, kAnimatedVelocity.z);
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
    // The time manager's frame, without the particle update.
    void Advance()
    {
        clock.Advance(kFrameTime);
        time->Update();
    }
    void Frame()
    {
        Advance();
        ParticleSystem::UpdateAll();
    }
};

// Frames of one timed pass; each pass starts on a fresh scheduler, after one
// untimed frame that wakes its workers and makes its job records.
constexpr int kFramesPerPass = 8;

// Arguments: systems, particles per system. The pass with workers and the
// pass without alternate on one scene; the scheduler is made anew (outside
// the timing) for each pass.
void BM_ParticleSystemUpdateAll(benchmark::State& state)
{
    CreateJobScheduler();
    const int workers = GetJobScheduler()->GetWorkerCount();
    {
        Scene scene(int(state.range(0)), int(state.range(1)));
        unsigned long allocations = 0;
        auto pass = [&](bool withWorkers)
        {
            DestroyJobScheduler();
            if (withWorkers)
                CreateJobScheduler();
            else
                CreateJobScheduler(0);
            scene.Frame();
            const unsigned long before = GetThreadEngineAllocationCount();
            const double start = AlternatingBaseline::WallSeconds();
            for (int frame = 0; frame < kFramesPerPass; ++frame)
                scene.Frame();
            const double seconds = AlternatingBaseline::WallSeconds() - start;
            allocations += GetThreadEngineAllocationCount() - before;
            return seconds;
        };
        AlternatingBaseline passes(AlternatingBaseline::kWallTime);
        for (auto _ : state)
        {
            double seconds = 0.0;
            passes.RunSelfTimed(
                [&]
                {
                    seconds = pass(true);
                    return seconds;
                },
                [&] { return pass(false); });
            state.SetIterationTime(seconds / kFramesPerPass);
        }
        passes.Report(state, kFramesPerPass, "workers_ns_per_frame", "no_workers_ns_per_frame");
        state.counters["allocs/frame"] =
            double(allocations) / double(std::max<int64_t>(2 * state.iterations() * kFramesPerPass, 1));
        state.counters["workers"] = workers;
        state.SetItemsProcessed(state.iterations() * kFramesPerPass * state.range(0) * state.range(1));
    }
    DestroyJobScheduler();
}
// The time column is a frame with workers; ratio_to_baseline is the median of
// its ratio to the frame without workers. An iteration also makes and joins
// the workers twice: a short minimum time still gives a few hundred pairs.
BENCHMARK(BM_ParticleSystemUpdateAll)
    ->Args({50, 1000})
    ->Args({5, 10000})
    ->Args({200, 100})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->MinTime(0.1);

// The same update at the player's pace: one update a frame at 30 frames a
// second, the rest of the frame asleep, so that every frame begins with the
// workers asleep as a player's does (back to back they never sleep). Each
// iteration runs a pass of paced frames with 7 workers and one on a scheduler
// without workers, in alternating order, each on a scheduler made anew outside
// the measured frames. Counters, medians over the iterations: the update's own
// time per frame (the median frame of a pass) and the process's CPU time per
// frame (over whole frames, sleep included: the workers' spinning, sleeping
// and waking after the update and the main thread's own wake-up are in it),
// each with workers and without, and the medians of their per-iteration
// ratios. The time column is the update with workers.
constexpr double kPacedFramePeriod = 1.0 / 30.0;
constexpr int kPacedFramesPerPass = 15;
constexpr int kPacedWorkers = 7;

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Sleeps until the next frame's start on the monotonic clock.
class FramePacer
{
public:
    FramePacer() { clock_gettime(CLOCK_MONOTONIC, &m_Next); }
    void SleepUntilNextFrame()
    {
        m_Next.tv_nsec += long(kPacedFramePeriod * 1e9);
        while (m_Next.tv_nsec >= 1000000000L)
        {
            m_Next.tv_nsec -= 1000000000L;
            ++m_Next.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &m_Next, nullptr) == EINTR)
        {
        }
    }

private:
    timespec m_Next{};
};

struct PacedPass
{
    double updateSeconds = 0.0;
    double cpuSecondsPerFrame = 0.0;
};

PacedPass RunPacedPass(Scene& scene, int workers)
{
    DestroyJobScheduler();
    CreateJobScheduler(workers);
    FramePacer pacer;
    // One frame that makes the job records, then the measured ones, each
    // after a sleep.
    pacer.SleepUntilNextFrame();
    scene.Frame();
    pacer.SleepUntilNextFrame();
    std::vector<double> updates;
    const double cpuStart = ProcessCPUSeconds();
    for (int frame = 0; frame < kPacedFramesPerPass; ++frame)
    {
        scene.Advance();
        const double start = AlternatingBaseline::WallSeconds();
        ParticleSystem::UpdateAll();
        updates.push_back(AlternatingBaseline::WallSeconds() - start);
        pacer.SleepUntilNextFrame();
    }
    PacedPass pass;
    pass.updateSeconds = Median(updates);
    pass.cpuSecondsPerFrame = (ProcessCPUSeconds() - cpuStart) / kPacedFramesPerPass;
    return pass;
}

// Arguments: systems, particles per system.
void BM_ParticleSystemPacedUpdate(benchmark::State& state)
{
    CreateJobScheduler(0);
    {
        Scene scene(int(state.range(0)), int(state.range(1)));
        std::vector<double> updates[2], cpu[2], updateRatios, cpuRatios;
        bool workersFirst = true;
        for (auto _ : state)
        {
            PacedPass passes[2];
            for (int half = 0; half < 2; ++half)
            {
                const bool withWorkers = (half == 0) == workersFirst;
                passes[withWorkers ? 0 : 1] = RunPacedPass(scene, withWorkers ? kPacedWorkers : 0);
            }
            workersFirst = !workersFirst;
            for (int i = 0; i < 2; ++i)
            {
                updates[i].push_back(passes[i].updateSeconds);
                cpu[i].push_back(passes[i].cpuSecondsPerFrame);
            }
            updateRatios.push_back(passes[0].updateSeconds / std::max(passes[1].updateSeconds, 1e-9));
            cpuRatios.push_back(passes[0].cpuSecondsPerFrame / std::max(passes[1].cpuSecondsPerFrame, 1e-9));
            state.SetIterationTime(passes[0].updateSeconds);
        }
        state.counters["workers_update_us"] = Median(updates[0]) * 1e6;
        state.counters["no_workers_update_us"] = Median(updates[1]) * 1e6;
        state.counters["update_ratio"] = Median(updateRatios);
        state.counters["workers_cpu_us_per_frame"] = Median(cpu[0]) * 1e6;
        state.counters["no_workers_cpu_us_per_frame"] = Median(cpu[1]) * 1e6;
        state.counters["cpu_ratio"] = Median(cpuRatios);
    }
    DestroyJobScheduler();
}
BENCHMARK(BM_ParticleSystemPacedUpdate)
    ->Args({2, 1000})
    ->Args({5, 1000})
    ->Args({50, 1000})
    ->Args({5, 10000})
    ->Args({200, 100})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(7);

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
    const Vector3f gravityStep = kGravity * kFrameTime;
    const Vector3f animated = kAnimatedVelocity;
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

// The bare loops of one system's frame over its own copy of the particle
// arrays: one pass of the per-particle work the frame update does for this
// system (the animated and angular velocities set, gravity, lifetime and
// swap-remove of every array, position and rotation), the frame's births at
// the rate with their start values and their share of the frame, then one
// pass of the bounds around every particle.
struct BareSystem
{
    ParticleSystemParticles p;
    Rand random{4919};
    float fraction = 0.0F;
    std::size_t capacity = 0;
    float rate = 0.0F;
    MinMaxAABB bounds;

    BareSystem(const ParticleSystemParticles& from, std::size_t maxParticles, float perSecond)
        : capacity(maxParticles), rate(perSecond)
    {
        p.Resize(capacity);
        p.CopyFrom(from, 0);
        p.Resize(from.Count());
    }

    void Frame(float dt)
    {
        const Vector3f gravityStep = kGravity * dt;
        const Vector3f forward(0.0F, 0.0F, 1.0F);
        Vector3f* position = p.position.data();
        Vector3f* velocity = p.velocity.data();
        Vector3f* animatedVelocity = p.animatedVelocity.data();
        float* rotation = p.rotation.data();
        float* angularVelocity = p.angularVelocity.data();
        float* size = p.size.data();
        ColorRGBA32* color = p.color.data();
        float* randomSeed = p.randomSeed.data();
        float* lifetime = p.lifetime.data();
        float* startLifetime = p.startLifetime.data();
        std::size_t count = p.Count();
        for (std::size_t i = 0; i < count;)
        {
            lifetime[i] -= dt;
            if (lifetime[i] < 0.0F)
            {
                --count;
                position[i] = position[count];
                velocity[i] = velocity[count];
                animatedVelocity[i] = animatedVelocity[count];
                rotation[i] = rotation[count];
                angularVelocity[i] = angularVelocity[count];
                size[i] = size[count];
                color[i] = color[count];
                randomSeed[i] = randomSeed[count];
                lifetime[i] = lifetime[count];
                startLifetime[i] = startLifetime[count];
                continue;
            }
            animatedVelocity[i] = kAnimatedVelocity;
            angularVelocity[i] = 0.0F;
            velocity[i] = velocity[i] + gravityStep;
            position[i] = position[i] + (velocity[i] + kAnimatedVelocity) * dt;
            // The angular velocity is 0.
            rotation[i] = rotation[i] + 0.0F * dt;
            ++i;
        }
        // Births: rate x dt a frame, spread over the frame; the arrays hold
        // the capacity from the start.
        fraction += rate * dt;
        const int births = int(fraction);
        fraction -= float(births);
        const float interval = 1.0F / (rate * dt);
        const std::size_t first = count;
        count = std::min(count + std::size_t(births), capacity);
        for (std::size_t i = first; i < count; ++i)
        {
            const float offset = (float(i - first) + fraction) * interval * dt;
            const float r = random.GetFloat();
            color[i] = ColorRGBA32(255, 255, 255, 255);
            size[i] = 1.0F;
            rotation[i] = 1.0F;
            randomSeed[i] = r;
            startLifetime[i] = kLifetime;
            lifetime[i] = kLifetime - offset;
            animatedVelocity[i] = kAnimatedVelocity;
            angularVelocity[i] = 0.0F;
            velocity[i] = forward * kStartSpeed + kGravity * offset;
            position[i] = (velocity[i] + kAnimatedVelocity) * offset;
        }
        p.Resize(count);
        MinMaxAABB box;
        for (std::size_t i = 0; i < count; ++i)
            box.Encapsulate(position[i]);
        const Vector3f margin(0.71F, 0.71F, 0.71F);
        bounds = MinMaxAABB(box.m_Min - margin, box.m_Max + margin);
    }
};

// One system of range(0) particles: its update (ParticleSystem::UpdateAll,
// the player loop's step, with the machine's workers, after the time
// manager's frame of 1/60 s) and the bare loop of the same work, alternately,
// on the calling thread's CPU clock: the update runs the job of its one
// system on the calling thread. Each pass runs the frames of 10 000
// particles or more, so that reading the clock weighs little.
void BM_OneSystemBesideBareLoop(benchmark::State& state)
{
    CreateJobScheduler();
    {
        const int particles = int(state.range(0));
        const int frames = std::max(1, 10000 / particles);
        Scene scene(1, particles);
        ParticleSystem& system = *static_cast<ParticleSystem*>(scene.objects[0]->FindComponent(kClassIDParticleSystem));
        BareSystem bare(system.GetParticles(), std::size_t(particles), float(particles) / kLifetime);
        AlternatingBaseline passes(AlternatingBaseline::kThreadCPUTime);
        for (auto _ : state)
            passes.Run(
                [&]
                {
                    for (int frame = 0; frame < frames; ++frame)
                        ParticleSystem::UpdateAll();
                },
                [&]
                {
                    for (int frame = 0; frame < frames; ++frame)
                        bare.Frame(kFrameTime);
                });
        benchmark::DoNotOptimize(bare.bounds);
        passes.Report(state, particles * frames, "update_ns_per_particle", "bare_ns_per_particle");
        state.counters["live"] = double(system.GetParticles().Count());
        state.counters["bare_live"] = double(bare.p.Count());
    }
    DestroyJobScheduler();
}
BENCHMARK(BM_OneSystemBesideBareLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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
