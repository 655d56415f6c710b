// The frame update of the modular particle systems: ParticleSystem::UpdateAll
// over 50 systems of 1 000 live particles, 5 systems of 10 000 and 200 of 100
// (gravity and a constant velocity over lifetime, particles born at the
// emitter without a shape, frames of 1/60 s), with every worker the machine
// gives beside the same frames with a job scheduler without workers, each
// scheduler kept for the whole run, both timed in every iteration, frames
// back to back: the counters give each one's median frame and their ratio,
// with the ratio of an A/A pair (two schedulers without workers) beside it.
// The same at a game's pace, one update a frame
// at 30 frames a second (BM_ParticleSystemPacedUpdate, below), with 7 workers
// beside none, each side on a scheduler of its own kept for the whole run, on
// four frame schedules (exact ticks; jittered frame lengths; the update after
// 1 to 4 ms of the main thread's own work; a second group of short jobs 5 ms
// after the update), for 2 to 200 systems of 100 to 10 000 particles, with the
// update's median and 90th percentile and the process's CPU time per frame,
// the sides taking turns frame by frame and in blocks of 15 frames, each
// beside an A/A pass without workers on both sides; one scene of a system of
// 100 particles among 32 of 10 000, the small one first and last in the
// update list (BM_ParticleSystemPacedMixedScene); and 50 systems of 10 000
// with the main thread pinned to one processor
// (BM_ParticleSystemPacedPinnedMainThread).
// Beside it, in the same run: the raw baseline, a bare loop of the same
// integration over plain arrays (lifetime, gravity, position, swap-remove),
// and the cost of one empty job group of as many jobs as systems (the join).
// The counter allocs/frame is the engine allocations the main thread makes
// per frame (workers count their own).
//
// One system of 1 000, 10 000 and 100 000 particles, its update timed
// alternately with bare loops doing the same work over a copy of the same
// particle arrays: the modules (gravity, the constant velocity), the
// integration with swap-remove, the births of the frame with their start
// values, and the bounds.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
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
#include <dirent.h>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string>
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
struct SystemGroup
{
    int systems;
    int particles;
};

// The systems of every group, made in order, and filled to their steady
// count by frames of 1/60 s.
struct Scene
{
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope{clock};
    TimeManager* time = nullptr;
    std::vector<Orvex::GameObject*> objects;

    Scene(int systems, int particles) : Scene({SystemGroup{systems, particles}}) {}
    Scene(std::initializer_list<SystemGroup> groups)
    {
        InitializeOnce();
        clock.SetStopped(true);
        clock.SetTime(1.0);
        time = static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, time);
        Frame();
        Frame();
        for (const SystemGroup& group : groups)
            AddSystems(group.systems, group.particles);
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            Frame();
    }
    void AddSystems(int systems, int particles)
    {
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

// The sides' schedulers, kept for a whole benchmark run as a game keeps its
// one (its workers started, its estimates learnt): the player's workers,
// none, and none again for the A/A pass, whose two sides differ in nothing
// but their turns. The side without workers is the process's until
// the first block (so that the scene's warm-up runs inline), and the
// process's scheduler from before is put back at the end.
// Groups of each side's scheduler, as the player's.
constexpr int kPacedGroupCount = 4;

struct SchedulerSides
{
    // As many workers as the player makes: one fewer than the processors the
    // process may run on (7 on 8, none under `taskset -c 0`).
    JobScheduler workers{std::max(GetProcessorCount() - 1, 0), kPacedGroupCount};
    JobScheduler none{0, kPacedGroupCount};
    JobScheduler noneAgain{0, kPacedGroupCount};
    JobScheduler* previous = ExchangeJobScheduler(&none);

    SchedulerSides() = default;
    SchedulerSides(const SchedulerSides&) = delete;
    SchedulerSides& operator=(const SchedulerSides&) = delete;
    ~SchedulerSides() { ExchangeJobScheduler(previous); }
};

// Frames of one timed pass, after one untimed frame on the pass's scheduler.
constexpr int kFramesPerPass = 8;

// Arguments: systems, particles per system. A pass with workers and one
// without alternate on one scene, each on its own scheduler kept for the
// whole run; beside them, the A/A pair: a pass on each of two schedulers
// without workers, whose ratio (aa_ratio) is the noise of the run.
void BM_ParticleSystemUpdateAll(benchmark::State& state)
{
    SchedulerSides sides;
    {
        Scene scene(int(state.range(0)), int(state.range(1)));
        unsigned long allocations = 0;
        auto pass = [&](JobScheduler& scheduler)
        {
            ExchangeJobScheduler(&scheduler);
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
        AlternatingBaseline same(AlternatingBaseline::kWallTime);
        for (auto _ : state)
        {
            double seconds = 0.0;
            passes.RunSelfTimed(
                [&]
                {
                    seconds = pass(sides.workers);
                    return seconds;
                },
                [&] { return pass(sides.none); });
            same.RunSelfTimed([&] { return pass(sides.noneAgain); }, [&] { return pass(sides.none); });
            state.SetIterationTime(seconds / kFramesPerPass);
        }
        passes.Report(state, kFramesPerPass, "workers_ns_per_frame", "no_workers_ns_per_frame");
        state.counters["aa_ratio"] = same.MedianRatio();
        state.counters["allocs/frame"] =
            double(allocations) / double(std::max<int64_t>(4 * state.iterations() * kFramesPerPass, 1));
        state.counters["workers"] = sides.workers.GetWorkerCount();
        state.SetItemsProcessed(state.iterations() * kFramesPerPass * state.range(0) * state.range(1));
    }
}
// The time column is a frame with workers; ratio_to_baseline is the median of
// its ratio to the frame without workers.
BENCHMARK(BM_ParticleSystemUpdateAll)
    ->Args({50, 1000})
    ->Args({5, 10000})
    ->Args({200, 100})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->MinTime(0.1);

// The same update at a game's pace, 30 frames a second on the monotonic clock
// with absolute sleeps, so that every frame begins with the workers asleep as
// a game's does (back to back they never sleep). Two sides, each with a job
// scheduler of its own kept for the whole run and made the process's for its
// frames: the player's workers (7 on 8 processors), and none (every job runs
// inside SubmitJob). They take
// turns on the same scene, frame by frame (so that whatever else the machine
// does falls on both alike) or each its block of frames in one stretch (as a
// player's frames come), one untimed lead-in frame a side, then the measured
// ones; which side goes first is swapped every iteration. Beside each block
// an A/A block runs the same frames with no workers on either side, so that
// every ratio comes with the noise of the same run. Benchmark arguments pick
// the frames' schedule and the turns:
// - exact: the update at the tick, frames of exactly 1/30 s;
// - jittered: the same with each frame's length drawn uniformly within
//   1 ms of 1/30 s (the same draws for both sides);
// - scripts_first: the update starts 1 to 4 ms (drawn uniformly) after the
//   tick, the main thread busy until then, as scripts and physics keep it;
// - two_groups: the update at the tick, then 5 ms later a second group of 16
//   short jobs (about 30 us of quad building each) through the process's
//   scheduler, timed too.
// Counters, medians over the iterations: the update's own time (the median
// frame of a block) on each side and the median of their per-iteration
// ratios; the 90th percentile of every measured frame of a side and the ratio
// of the two; the process's CPU time per frame over each of the side's whole
// frames, from the update to the next tick, sleep included (the workers'
// spinning, sleeping and waking after the update and the main thread's own
// wake-up are in it), with its ratio; for two_groups the second group's time on each
// side and the quad job's calibrated length; aa_update_ratio, aa_p90_ratio
// and aa_cpu_ratio, the same ratios of the A/A pass. The time column is the
// update with workers. The turns:
// - frame_by_frame: the sides take turns frame by frame;
// - blocks: each side runs its block of frames in one stretch.
constexpr int64_t kPacedFramePeriodNs = 33333333;
constexpr int kPacedFramesPerBlock = 15;
constexpr int kPacedLeadInFrames = 1;
constexpr int kPacedIterations = 14;
// Two blocks an iteration, one for each order: eight iterations give each
// order each place, with either side first, twice.
constexpr int kMixedIterations = 8;
constexpr unsigned kPacedSeed = 20261;
constexpr int64_t kFrameJitterNs = 1000000;
constexpr int64_t kScriptsMinNs = 1000000;
constexpr int64_t kScriptsMaxNs = 4000000;
constexpr int64_t kQuadsOffsetNs = 5000000;
constexpr int kQuadJobs = 16;
constexpr double kQuadJobSeconds = 30e-6;

enum PacedSchedule
{
    kExactSchedule,
    kJitteredSchedule,
    kScriptsFirstSchedule,
    kTwoGroupsSchedule,
    kPacedScheduleCount
};
const char* const kPacedScheduleNames[kPacedScheduleCount] = {"exact", "jittered", "scripts_first", "two_groups"};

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

// The nearest-rank 90th percentile.
double Percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t rank = (values.size() * 9 + 9) / 10;
    return values[std::max<std::size_t>(rank, 1) - 1];
}

double Ratio(double measured, double baseline)
{
    return measured / std::max(baseline, 1e-12);
}

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The frame ticks on the monotonic clock, the first one at construction.
class FramePacer
{
public:
    FramePacer() : m_Tick(MonotonicNanoseconds()) {}

    // Sleeps until offset after the current frame's tick.
    void SleepUntil(int64_t offset) const
    {
        const int64_t until = m_Tick + offset;
        timespec wake{};
        wake.tv_sec = time_t(until / 1000000000);
        wake.tv_nsec = long(until % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
        {
        }
    }
    // Keeps the calling thread busy until offset after the tick.
    void SpinUntil(int64_t offset) const
    {
        while (MonotonicNanoseconds() < m_Tick + offset)
        {
        }
    }
    // Ends the frame: the next tick comes length after this one.
    void NextFrame(int64_t length)
    {
        m_Tick += length;
        SleepUntil(0);
    }

private:
    int64_t m_Tick;
};

// One frame's times: its length, and how long after the tick its update
// starts.
struct FramePlan
{
    int64_t length = kPacedFramePeriodNs;
    int64_t updateDelay = 0;
};

// Draws the frames of a block on a schedule; the same seed gives the same
// frames.
class FrameSchedule
{
public:
    FrameSchedule(PacedSchedule schedule, unsigned seed) : m_Schedule(schedule), m_Random(seed) {}

    FramePlan Next()
    {
        FramePlan plan;
        if (m_Schedule == kJitteredSchedule)
            plan.length += std::uniform_int_distribution<int64_t>(-kFrameJitterNs, kFrameJitterNs)(m_Random);
        else if (m_Schedule == kScriptsFirstSchedule)
            plan.updateDelay = std::uniform_int_distribution<int64_t>(kScriptsMinNs, kScriptsMaxNs)(m_Random);
        return plan;
    }

private:
    PacedSchedule m_Schedule;
    std::mt19937 m_Random;
};

// The work of a quad job: the corners of 64 quads from their centres and
// sizes, the pass repeated to last about kQuadJobSeconds.
struct alignas(64) QuadBatch
{
    static constexpr int kQuads = 64;
    float centerX[kQuads];
    float centerY[kQuads];
    float size[kQuads];
    float corners[kQuads * 8];
    int passes = 1;

    QuadBatch()
    {
        for (int i = 0; i < kQuads; ++i)
        {
            centerX[i] = float(i % 8);
            centerY[i] = float(i / 8);
            size[i] = 0.5F + float(i % 5) * 0.1F;
        }
    }
};

void* QuadJob(void* data)
{
    QuadBatch& batch = *static_cast<QuadBatch*>(data);
    for (int pass = 0; pass < batch.passes; ++pass)
    {
        const float grow = 1.0F + float(pass & 7) * 0.001F;
        for (int i = 0; i < QuadBatch::kQuads; ++i)
        {
            const float half = batch.size[i] * grow * 0.5F;
            float* corner = &batch.corners[i * 8];
            corner[0] = batch.centerX[i] - half;
            corner[1] = batch.centerY[i] - half;
            corner[2] = batch.centerX[i] + half;
            corner[3] = batch.centerY[i] - half;
            corner[4] = batch.centerX[i] + half;
            corner[5] = batch.centerY[i] + half;
            corner[6] = batch.centerX[i] - half;
            corner[7] = batch.centerY[i] + half;
        }
        benchmark::ClobberMemory();
    }
    return nullptr;
}

// The passes a quad job repeats, set once from the calling thread's CPU time
// of a pass, and the median run of the job so calibrated.
struct QuadJobCalibration
{
    int passes = 1;
    double jobSeconds = 0.0;
};

const QuadJobCalibration& CalibrateQuadJob()
{
    static const QuadJobCalibration calibration = []
    {
        constexpr int kProbePasses = 256;
        QuadBatch batch;
        batch.passes = kProbePasses;
        double fastest = 1.0;
        for (int run = 0; run < 9; ++run)
        {
            const double start = AlternatingBaseline::ThreadCPUSeconds();
            QuadJob(&batch);
            fastest = std::min(fastest, AlternatingBaseline::ThreadCPUSeconds() - start);
        }
        QuadJobCalibration result;
        result.passes = std::max(1, int(kQuadJobSeconds / std::max(fastest / kProbePasses, 1e-12) + 0.5));
        batch.passes = result.passes;
        std::vector<double> runs;
        for (int run = 0; run < 9; ++run)
        {
            const double start = AlternatingBaseline::ThreadCPUSeconds();
            QuadJob(&batch);
            runs.push_back(AlternatingBaseline::ThreadCPUSeconds() - start);
        }
        result.jobSeconds = Median(runs);
        return result;
    }();
    return calibration;
}

// The quad jobs of a frame as one group on the process's scheduler (inside
// SubmitJob when it has no workers); returns the group's wall time.
double RunQuadGroup(std::vector<QuadBatch>& batches)
{
    JobScheduler* scheduler = GetJobScheduler();
    const double start = AlternatingBaseline::WallSeconds();
    const JobGroupID group = scheduler != nullptr ? scheduler->BeginGroup(0) : -1;
    for (QuadBatch& batch : batches)
        if (group < 0 || !scheduler->SubmitJob(group, &QuadJob, &batch, nullptr))
            QuadJob(&batch);
    if (group >= 0)
        scheduler->WaitForGroup(group);
    return AlternatingBaseline::WallSeconds() - start;
}

// How the two sides of a block take turns: frame by frame, or each its
// whole block of frames in one stretch (what a player does: every frame
// with the same scheduler, so that the lines a side touches stay as warm,
// or as cold, as in a game).
enum PacedTurns
{
    kFrameByFrame,
    kInBlocks,
    kPacedTurnsCount
};
const char* const kPacedTurnsNames[kPacedTurnsCount] = {"frame_by_frame", "blocks"};

// The measured frames of one block: each frame's update, each frame's quad
// group (two_groups) and the process's CPU time per frame.
struct PacedBlock
{
    std::vector<double> updates;
    std::vector<double> quads;
    double cpuSecondsPerFrame = 0.0;
};

// Runs a block of paced frames of the scene on two sides, frame by frame or
// one side's frames after the other's, each side's scheduler made the
// process's for its frames; `first` goes first. blocks[0] gets the first
// side's frames, blocks[1] the second's.
void RunPacedBlock(Scene& scene, JobScheduler* (&sides)[2], bool firstSideFirst, PacedTurns turns,
                   PacedSchedule schedule, unsigned seed, std::vector<QuadBatch>& quads, PacedBlock (&blocks)[2])
{
    // Each side draws its frames from the same seed: its n-th frame has the
    // other's length and delay.
    FrameSchedule frames[2] = {FrameSchedule(schedule, seed), FrameSchedule(schedule, seed)};
    double cpuSeconds[2] = {0.0, 0.0};
    FramePacer pacer;
    const int perSide = kPacedLeadInFrames + kPacedFramesPerBlock;
    for (int step = 0; step < 2 * perSide; ++step)
    {
        // The step's side, and its frame among that side's (lead-in frames
        // negative).
        const bool firstTurn = turns == kFrameByFrame ? step % 2 == 0 : step < perSide;
        const int side = firstTurn == firstSideFirst ? 0 : 1;
        const int frame = (turns == kFrameByFrame ? step / 2 : step % perSide) - kPacedLeadInFrames;
        PacedBlock& block = blocks[side];
        ExchangeJobScheduler(sides[side]);
        const double cpuStart = ProcessCPUSeconds();
        const FramePlan plan = frames[side].Next();
        scene.Advance();
        pacer.SpinUntil(plan.updateDelay);
        const double start = AlternatingBaseline::WallSeconds();
        ParticleSystem::UpdateAll();
        const double update = AlternatingBaseline::WallSeconds() - start;
        double quadGroup = 0.0;
        if (schedule == kTwoGroupsSchedule)
        {
            pacer.SleepUntil(kQuadsOffsetNs);
            quadGroup = RunQuadGroup(quads);
        }
        pacer.NextFrame(plan.length);
        if (frame < 0)
            continue;
        block.updates.push_back(update);
        if (schedule == kTwoGroupsSchedule)
            block.quads.push_back(quadGroup);
        cpuSeconds[side] += ProcessCPUSeconds() - cpuStart;
    }
    for (int side = 0; side < 2; ++side)
        blocks[side].cpuSecondsPerFrame = cpuSeconds[side] / kPacedFramesPerBlock;
}

// One side's figures over a run.
struct PacedSideRecord
{
    std::vector<double> blockUpdates;
    std::vector<double> frames;
    std::vector<double> cpuPerFrame;
    std::vector<double> blockQuads;

    void Add(const PacedBlock& block)
    {
        blockUpdates.push_back(Median(block.updates));
        frames.insert(frames.end(), block.updates.begin(), block.updates.end());
        cpuPerFrame.push_back(block.cpuSecondsPerFrame);
        if (!block.quads.empty())
            blockQuads.push_back(Median(block.quads));
    }
};

// Both sides' figures over a run, with their per-iteration ratios.
struct PacedRecord
{
    PacedSideRecord workers;
    PacedSideRecord none;
    std::vector<double> updateRatios;
    std::vector<double> cpuRatios;
    std::vector<double> quadRatios;

    // The blocks of one iteration.
    void Add(const PacedBlock& withWorkers, const PacedBlock& without)
    {
        workers.Add(withWorkers);
        none.Add(without);
        updateRatios.push_back(Ratio(workers.blockUpdates.back(), none.blockUpdates.back()));
        cpuRatios.push_back(Ratio(withWorkers.cpuSecondsPerFrame, without.cpuSecondsPerFrame));
        if (!withWorkers.quads.empty() && !without.quads.empty())
            quadRatios.push_back(Ratio(workers.blockQuads.back(), none.blockQuads.back()));
    }

    // The ratios alone, each name after the prefix.
    void ReportRatios(benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "update_ratio"] = Median(updateRatios);
        state.counters[prefix + "p90_ratio"] = Ratio(Percentile90(workers.frames), Percentile90(none.frames));
        state.counters[prefix + "cpu_ratio"] = Median(cpuRatios);
    }

    // The counters, each name after the prefix.
    void Report(benchmark::State& state, const std::string& prefix) const
    {
        const double workersP90 = Percentile90(workers.frames);
        const double noneP90 = Percentile90(none.frames);
        state.counters[prefix + "workers_update_us"] = Median(workers.blockUpdates) * 1e6;
        state.counters[prefix + "none_update_us"] = Median(none.blockUpdates) * 1e6;
        state.counters[prefix + "update_ratio"] = Median(updateRatios);
        state.counters[prefix + "workers_p90_us"] = workersP90 * 1e6;
        state.counters[prefix + "none_p90_us"] = noneP90 * 1e6;
        state.counters[prefix + "p90_ratio"] = Ratio(workersP90, noneP90);
        state.counters[prefix + "workers_cpu_us_per_frame"] = Median(workers.cpuPerFrame) * 1e6;
        state.counters[prefix + "none_cpu_us_per_frame"] = Median(none.cpuPerFrame) * 1e6;
        state.counters[prefix + "cpu_ratio"] = Median(cpuRatios);
        if (quadRatios.empty())
            return;
        state.counters[prefix + "workers_quads_us"] = Median(workers.blockQuads) * 1e6;
        state.counters[prefix + "none_quads_us"] = Median(none.blockQuads) * 1e6;
        state.counters[prefix + "quads_ratio"] = Median(quadRatios);
        state.counters[prefix + "quad_job_us"] = CalibrateQuadJob().jobSeconds * 1e6;
    }
};

std::vector<QuadBatch> MakeQuadBatches()
{
    std::vector<QuadBatch> batches(kQuadJobs);
    for (QuadBatch& batch : batches)
        batch.passes = CalibrateQuadJob().passes;
    return batches;
}

// Arguments: systems, particles per system, schedule (PacedSchedule), turns
// (PacedTurns). Each iteration runs a block of the pair with workers and
// without, then one of the A/A pair (without workers on both sides), whose
// counters (aa_*) give the noise the machine puts on a ratio in this run.
void BM_ParticleSystemPacedUpdate(benchmark::State& state)
{
    const auto schedule = PacedSchedule(state.range(2));
    const auto turns = PacedTurns(state.range(3));
    state.SetLabel(std::string(kPacedScheduleNames[schedule]) + " " + kPacedTurnsNames[turns]);
    std::vector<QuadBatch> quads = MakeQuadBatches();
    SchedulerSides sides;
    Scene scene(int(state.range(0)), int(state.range(1)));
    JobScheduler* pair[2] = {&sides.workers, &sides.none};
    JobScheduler* same[2] = {&sides.noneAgain, &sides.none};
    PacedRecord record;
    PacedRecord aa;
    int iteration = 0;
    for (auto _ : state)
    {
        const unsigned seed = kPacedSeed + unsigned(iteration);
        PacedBlock blocks[2];
        RunPacedBlock(scene, pair, iteration % 2 == 0, turns, schedule, seed, quads, blocks);
        record.Add(blocks[0], blocks[1]);
        state.SetIterationTime(Median(blocks[0].updates));
        PacedBlock aaBlocks[2];
        RunPacedBlock(scene, same, iteration % 2 == 0, turns, schedule, seed, quads, aaBlocks);
        aa.Add(aaBlocks[0], aaBlocks[1]);
        ++iteration;
    }
    record.Report(state, "");
    aa.ReportRatios(state, "aa_");
    state.counters["workers"] = sides.workers.GetWorkerCount();
}

void PacedShapesAndSchedules(benchmark::internal::Benchmark* benchmark)
{
    const int shapes[][2] = {{2, 1000}, {5, 1000}, {50, 1000}, {5, 10000}, {200, 100}, {50, 10000}};
    for (int turns = 0; turns < kPacedTurnsCount; ++turns)
        for (const auto& shape : shapes)
            for (int schedule = 0; schedule < kPacedScheduleCount; ++schedule)
                benchmark->Args({shape[0], shape[1], schedule, turns});
}
// Fourteen iterations of two blocks of 2 + 30 frames each: about 30 s a
// benchmark, so that the 90th percentile of the small shapes' updates (20 to
// 60 us) rests on 210 frames a side.
BENCHMARK(BM_ParticleSystemPacedUpdate)
    ->ArgNames({"systems", "particles", "schedule", "turns"})
    ->Apply(PacedShapesAndSchedules)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kPacedIterations);

// The processors each OrvexWorker thread of the process may run on.
std::vector<cpu_set_t> WorkerProcessorMasks()
{
    std::vector<cpu_set_t> masks;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return masks;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream commFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (comm == "OrvexWorker" && sched_getaffinity(pid_t(std::stol(entry->d_name)), sizeof(mask), &mask) == 0)
            masks.push_back(mask);
    }
    closedir(tasks);
    return masks;
}

// 50 systems of 10 000 on the jittered schedule, frame by frame, with the
// main thread pinned to the processor it is on once the workers have
// started, as a game that pins its main thread for a steady timer does (or
// `taskset -p` without -a). Counters as above, and pinned_workers: the
// workers whose processors still include the main thread's at the end.
void BM_ParticleSystemPacedPinnedMainThread(benchmark::State& state)
{
    std::vector<QuadBatch> quads;
    SchedulerSides sides;
    Scene scene(50, 10000);
    cpu_set_t before;
    CPU_ZERO(&before);
    pthread_getaffinity_np(pthread_self(), sizeof(before), &before);
    const int pinned = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(pinned, &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) != 0)
    {
        state.SkipWithError("the main thread could not be pinned");
        return;
    }
    state.SetLabel("jittered frame_by_frame, main thread on processor " + std::to_string(pinned));
    JobScheduler* pair[2] = {&sides.workers, &sides.none};
    PacedRecord record;
    int iteration = 0;
    for (auto _ : state)
    {
        PacedBlock blocks[2];
        RunPacedBlock(scene, pair, iteration % 2 == 0, kFrameByFrame, kJitteredSchedule,
                      kPacedSeed + unsigned(iteration), quads, blocks);
        record.Add(blocks[0], blocks[1]);
        state.SetIterationTime(Median(blocks[0].updates));
        ++iteration;
    }
    record.Report(state, "");
    int onPinned = 0;
    for (const cpu_set_t& mask : WorkerProcessorMasks())
        onPinned += CPU_ISSET(pinned, &mask) ? 1 : 0;
    state.counters["pinned_workers"] = onPinned;
    state.counters["workers"] = sides.workers.GetWorkerCount();
    pthread_setaffinity_np(pthread_self(), sizeof(before), &before);
}
BENCHMARK(BM_ParticleSystemPacedPinnedMainThread)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kPacedIterations);

// Puts the system's update-list node first or last in the update list: the
// frame update queues the systems' jobs in list order.
bool PlaceInUpdateList(ListNode<ParticleSystem>& node, bool first)
{
    ParticleSystem::UpdateList& list = ParticleSystem::GetUpdateList();
    if (first)
        list.insert(list.begin(), node);
    else
        list.push_back(node);
    return &(first ? list.front() : list.back()) == &node;
}

// One scene of a system of 100 particles beside 32 of 10 000, on the
// jittered schedule, with the small system first in the update list and
// last. An iteration runs a block of each order, the sides taking turns
// frame by frame in each; which order comes first swaps every iteration, and
// which side first every other, so that a slow drift of the machine falls on
// all four alike. Counters first_* and last_* as above for
// each order, and order_ratio: the median update with workers in the slower
// order over that in the faster one. The time column is the mean of the two
// orders' updates with workers.
void BM_ParticleSystemPacedMixedScene(benchmark::State& state)
{
    state.SetLabel(kPacedScheduleNames[kJitteredSchedule]);
    std::vector<QuadBatch> quads;
    SchedulerSides sides;
    Scene scene({{1, 100}, {32, 10000}});
    auto* small = static_cast<ParticleSystem*>(scene.objects[0]->FindComponent(kClassIDParticleSystem));
    ListNode<ParticleSystem>* smallNode = nullptr;
    for (ListNode<ParticleSystem>& node : ParticleSystem::GetUpdateList())
        if (node.GetData() == small)
            smallNode = &node;
    if (smallNode == nullptr)
    {
        state.SkipWithError("the small system is not in the update list");
        return;
    }
    JobScheduler* pair[2] = {&sides.workers, &sides.none};
    PacedRecord orders[2];
    int iteration = 0;
    for (auto _ : state)
    {
        const unsigned seed = kPacedSeed + unsigned(iteration);
        // [order: small first, last][with workers, without]
        PacedBlock blocks[2][2];
        for (int step = 0; step < 2; ++step)
        {
            const int order = (step + iteration) % 2;
            if (!PlaceInUpdateList(*smallNode, order == 0))
            {
                state.SkipWithError("the small system could not be moved in the update list");
                return;
            }
            RunPacedBlock(scene, pair, (iteration / 2) % 2 == 0, kFrameByFrame, kJitteredSchedule, seed, quads,
                          blocks[order]);
        }
        for (int order = 0; order < 2; ++order)
            orders[order].Add(blocks[order][0], blocks[order][1]);
        state.SetIterationTime((Median(blocks[0][0].updates) + Median(blocks[1][0].updates)) / 2.0);
        ++iteration;
    }
    orders[0].Report(state, "first_");
    orders[1].Report(state, "last_");
    const double first = Median(orders[0].workers.blockUpdates);
    const double last = Median(orders[1].workers.blockUpdates);
    state.counters["order_ratio"] = Ratio(std::max(first, last), std::min(first, last));
}
// Eight iterations of two blocks of 2 + 30 frames: about 17 s.
BENCHMARK(BM_ParticleSystemPacedMixedScene)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kMixedIterations);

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
