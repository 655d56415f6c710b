#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "Benchmarks/Support/ComputeBaseline.h"
#include "PlatformDependent/iPhonePlayer/PlatformTime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using Orvex::GameObject;

namespace
{
// 10 000 objects: a shared-assets file of text assets, made live a few per
// frame while the loading thread waits, and a level of game objects with
// their Transforms, read with a preallocated ID range and made live in one
// frame at the end.
constexpr int kSharedAssetCount = 5000;
constexpr int kGameObjectCount = 2500;
constexpr int kObjectCount = kSharedAssetCount + 2 * kGameObjectCount;
// Children per game object in the level's hierarchy.
constexpr int kBranching = 4;
// Paced frames run at 60 per second; otherwise frames run back to back.
constexpr double kFrameSeconds = 1.0 / 60.0;

double ThreadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string WriteSharedAssets(const std::string& folder)
{
    SerializedFileWriter writer;
    const std::string text(200, 'x');
    for (int index = 0; index < kSharedAssetCount; ++index)
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(("Text " + std::to_string(index)).c_str());
        asset->SetScript(text);
        writer.AddObject(index + 1, *asset);
        DestroySingleObject(asset);
    }
    const std::string path = folder + "/sharedassets0.assets";
    writer.WriteToFile(path);
    return path;
}

// Writes a level of count game objects with their Transforms (game object i
// at local ID 2i + 1, its Transform at 2i + 2); parentOf(i) names the game
// object whose Transform is i's father (always below i), or -1 for a root.
std::string WriteLevel(const std::string& path, int count, int (*parentOf)(int))
{
    SerializedFileWriter writer;
    std::vector<GameObject*> gameObjects;
    for (int index = 0; index < count; ++index)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->SetName("Node");
        Transform* transform = static_cast<Transform*>(AddComponent(*gameObject, kClassIDTransform, nullptr, nullptr));
        const int parent = parentOf(index);
        if (parent >= 0)
            transform->SetParent(gameObjects[std::size_t(parent)]->QueryTransform(), kNoSetParentOption);
        writer.MapInstanceID(gameObject->GetInstanceID(), 0, 2 * index + 1);
        writer.MapInstanceID(transform->GetInstanceID(), 0, 2 * index + 2);
        gameObjects.push_back(gameObject);
    }
    for (int index = 0; index < count; ++index)
    {
        writer.AddObject(2 * index + 1, *gameObjects[std::size_t(index)]);
        writer.AddObject(2 * index + 2, *gameObjects[std::size_t(index)]->QueryTransform());
    }
    // Children before their fathers: no destruction walks a deep hierarchy.
    for (auto gameObject = gameObjects.rbegin(); gameObject != gameObjects.rend(); ++gameObject)
        DestroyObjectImmediate(*gameObject, false);
    writer.WriteToFile(path);
    return path;
}

int TreeParent(int index)
{
    return index > 0 ? (index - 1) / kBranching : -1;
}

int ChainParent(int index)
{
    return index - 1;
}

int NoParent(int)
{
    return -1;
}

struct LoadFiles
{
    std::string folder;
    std::string sharedAssets;
    std::string level;
};

const LoadFiles& GetLoadFiles()
{
    static const LoadFiles files = []
    {
        LoadFiles made;
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-loading-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        made.folder = pattern;
        made.sharedAssets = WriteSharedAssets(made.folder);
        made.level = WriteLevel(made.folder + "/level0", kGameObjectCount, &TreeParent);
        return made;
    }();
    return files;
}

// What the loading thread does for a level with shared assets.
struct LoadJob
{
    PersistentManager* manager = nullptr;
    const LoadFiles* files = nullptr;
    std::vector<SInt32> sharedLocalIDs;
    std::vector<InstanceID> sharedInstanceIDs;
    std::vector<SInt32> levelLocalIDs;
    std::vector<InstanceID> levelInstanceIDs;
    float progress = 0.0F;
    // The loading thread's own CPU time over the job, read from its thread
    // clock before it ends (published by the thread's exit).
    double cpuSeconds = 0.0;

    static void* Run(void* userData)
    {
        LoadJob& job = *static_cast<LoadJob*>(userData);
        const double cpuStart = ThreadCPUSeconds();
        LoadProgress progress(&job.progress, 0.9F, 0.0F);
        job.manager->LoadFileCompletelyThreaded(job.files->sharedAssets, job.sharedLocalIDs, job.sharedInstanceIDs, -1,
                                                false, &progress);
        job.manager->AllowIntegrationAndWait();
        job.manager->LoadFileCompletelyThreaded(job.files->level, job.levelLocalIDs, job.levelInstanceIDs, -1, true,
                                                &progress);
        job.cpuSeconds = ThreadCPUSeconds() - cpuStart;
        return nullptr;
    }
};

// One background load while the main thread runs frames that each integrate
// for budget milliseconds (first argument); the level is made live in the
// frame after the loading thread ends. The second argument paces the frames
// at 60 Hz (1) or runs them back to back (0): paced, the wall time is mostly
// a count of frames. Reports objects per second over the whole load, the
// longest frame of main-thread work while the thread runs, the frame that
// puts the level in place, and the wall time beside the CPU time of the work
// itself as its baseline: the loading thread's thread clock plus the main
// thread's thread clock inside the integration calls (back-to-back frames
// keep the main thread busy, so the process's CPU time would not show idle
// waits). Before each load the main thread computes for 5 ms of its CPU time
// and the wall time that took is reported beside it, the machine's own
// wall-over-CPU ratio at that moment.
void BM_BackgroundLevelLoad(benchmark::State& state)
{
    const LoadFiles& files = GetLoadFiles();
    const float budget = float(state.range(0)) / 1000.0F;
    const bool paced = state.range(1) != 0;
    double worstStepFrame = 0.0;
    double worstLevelFrame = 0.0;
    double wallSeconds = 0.0;
    double workCPUSeconds = 0.0;
    double computeWallSeconds = 0.0;
    double computeCPUSeconds = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const ComputeTimes compute = ComputeForCPUSeconds(0.005, &ThreadCPUSeconds);
        computeWallSeconds += compute.wallSeconds;
        computeCPUSeconds += compute.cpuSeconds;

        PathNamePersistentManager manager(0, 2);
        LoadJob job;
        job.manager = &manager;
        job.files = &files;

        const double start = GetTimeSinceStartup();
        Thread thread;
        thread.SetName("OrvexPreload");
        thread.Run(&LoadJob::Run, &job);
        double mainCPU = 0.0;
        while (thread.IsRunning())
        {
            const double frameStart = GetTimeSinceStartup();
            // A step while integration is not allowed returns at once and
            // does no work: the thread clock, read thousands of times, would
            // count only itself.
            if (manager.IsIntegrationAllowed())
            {
                const double cpuStart = ThreadCPUSeconds();
                manager.IntegrateThreadedObjectsStep(budget);
                mainCPU += ThreadCPUSeconds() - cpuStart;
            }
            else
                manager.IntegrateThreadedObjectsStep(budget);
            const double work = GetTimeSinceStartup() - frameStart;
            worstStepFrame = std::max(worstStepFrame, work);
            ++frames;
            if (paced)
                Thread::Sleep(kFrameSeconds - work);
        }
        thread.WaitForExit(false);
        const double levelStart = GetTimeSinceStartup();
        const double levelCPUStart = ThreadCPUSeconds();
        manager.IntegrateAllThreadedObjects();
        mainCPU += ThreadCPUSeconds() - levelCPUStart;
        const double end = GetTimeSinceStartup();
        worstLevelFrame = std::max(worstLevelFrame, end - levelStart);
        state.SetIterationTime(end - start);
        wallSeconds += end - start;
        workCPUSeconds += job.cpuSeconds + mainCPU;

        if (Object::LookupInstanceID(job.levelInstanceIDs.back()) == nullptr ||
            Object::LookupInstanceID(job.sharedInstanceIDs.back()) == nullptr)
            state.SkipWithError("the load did not make every object live");
        for (InstanceID instanceID : job.levelInstanceIDs)
            DestroySingleObject(Object::LookupInstanceID(instanceID));
        for (InstanceID instanceID : job.sharedInstanceIDs)
            DestroySingleObject(Object::LookupInstanceID(instanceID));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["objects/s"] =
        benchmark::Counter(double(state.iterations() * kObjectCount), benchmark::Counter::kIsRate);
    state.counters["worst_step_frame_ms"] = worstStepFrame * 1000.0;
    state.counters["level_frame_ms"] = worstLevelFrame * 1000.0;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["wall_ms"] = 1000.0 * wallSeconds / double(state.iterations());
    state.counters["work_cpu_ms"] = 1000.0 * workCPUSeconds / double(state.iterations());
    if (workCPUSeconds > 0.0)
        state.counters["wall_per_work_cpu"] = wallSeconds / workCPUSeconds;
    if (computeCPUSeconds > 0.0)
        state.counters["compute_only_wall_per_cpu"] = computeWallSeconds / computeCPUSeconds;
}
BENCHMARK(BM_BackgroundLevelLoad)
    ->ArgNames({"budget_ms", "paced"})
    ->Args({2, 1})
    ->Args({10, 1})
    ->Args({2, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A level as a level load reads it: the loading thread reads every object
// with a preallocated ID range, then the main thread makes them all live in
// one step. Returns the seconds of both; the objects are destroyed after.
double LoadLevelOnce(const std::string& path, benchmark::State& state)
{
    PathNamePersistentManager manager(0, 2);
    struct Job
    {
        PersistentManager* manager;
        const std::string* path;
        std::vector<SInt32> localIDs;
        std::vector<InstanceID> instanceIDs;
        static void* Run(void* userData)
        {
            Job& job = *static_cast<Job*>(userData);
            job.manager->LoadFileCompletelyThreaded(*job.path, job.localIDs, job.instanceIDs, -1, true, nullptr);
            return nullptr;
        }
    } job{&manager, &path, {}, {}};

    const double start = GetTimeSinceStartup();
    Thread thread;
    thread.SetName("OrvexPreload");
    thread.Run(&Job::Run, &job);
    thread.WaitForExit(false);
    manager.IntegrateAllThreadedObjects();
    const double seconds = GetTimeSinceStartup() - start;

    if (job.instanceIDs.empty() || Object::LookupInstanceID(job.instanceIDs.back()) == nullptr)
        state.SkipWithError("the load did not make every object live");
    // Leaves first, one object at a time.
    for (auto id = job.instanceIDs.rbegin(); id != job.instanceIDs.rend(); ++id)
        DestroySingleObject(Object::LookupInstanceID(*id));
    return seconds;
}

// A chain of game objects (each the child of the one before) beside a flat
// level of the same object count (every game object a root), both loaded in
// each iteration. The iteration time is the chain's; the flat level is the
// baseline: a load that does more than a bounded amount of work per Transform
// shows as chain_over_flat growing with the count.
void BM_ChainLevelLoad(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string& folder = GetLoadFiles().folder;
    const std::string chainPath = WriteLevel(folder + "/chain" + std::to_string(count), count, &ChainParent);
    const std::string flatPath = WriteLevel(folder + "/flat" + std::to_string(count), count, &NoParent);
    double chainSeconds = 0.0;
    double flatSeconds = 0.0;
    for (auto _ : state)
    {
        const double flat = LoadLevelOnce(flatPath, state);
        const double chain = LoadLevelOnce(chainPath, state);
        flatSeconds += flat;
        chainSeconds += chain;
        state.SetIterationTime(chain);
    }
    const double iterations = double(state.iterations());
    state.counters["chain_ms"] = chainSeconds / iterations * 1000.0;
    state.counters["flat_ms"] = flatSeconds / iterations * 1000.0;
    state.counters["chain_over_flat"] = flatSeconds > 0.0 ? chainSeconds / flatSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * 2 * count);
}
BENCHMARK(BM_ChainLevelLoad)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    InitializeObjectModelForBenchmarks();
    TagManager::RegisterDefaultTagsAndLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(GetLoadFiles().folder, ignored);
    return 0;
}
