#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/WakeEvent.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <string>
#include <vector>

// One unit of work of the loading thread: read on the thread (Perform), then
// put in place on the main thread while the thread waits
// (IntegrateMainThread), then completed on the main thread (the waiting
// coroutine resumes and the manager drops its reference).
class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() = default;

    // AsyncOperation. Progress and done are written by the loading thread
    // (progress through the threaded loaders) and read by scripts on the main
    // thread; done is set last, after a memory barrier.
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override;
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread, with the manager's loading mutex held.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits for it.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // The player loop completes the operation in the frame after it was
    // queued, whatever the cost.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    void SetDone();

    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    // Written through a plain pointer by the threaded loaders.
    float m_Progress = 0.0F;
};

// Reads a level (its shared assets, then its level file) on the loading
// thread and puts it in place on the main thread in one of three modes.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum LoadMode
    {
        // Replaces the scene, keeping the objects marked to survive.
        kLoadLevel = 0,
        // Puts the level's objects beside the current scene.
        kLoadAdditiveLevel = 1,
        // The first load at start-up: level 0 from the main data file.
        kLoadMainData = 2,
    };

    // Makes the operation and queues it on the preload manager. The caller
    // owns one reference and must Release it.
    static PreloadLevelOperation* LoadLevel(const std::string& levelPath, const std::string& sharedAssetsPath,
                                            int levelIndex, int loadMode, bool mustCompleteNextFrame);

    // PreloadManagerOperation
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    int GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int GetLoadMode() const { return m_LoadMode; }
    // Filled by Perform: the shared-asset objects its preload list named, the
    // level managers and every object read from the level file, in file
    // order.
    const std::vector<InstanceID>& GetPreloadIDs() const { return m_PreloadIDs; }
    const std::vector<InstanceID>& GetLevelManagers() const { return m_LevelManagers; }
    const std::vector<InstanceID>& GetLoadedIDs() const { return m_LoadedIDs; }

private:
    PreloadLevelOperation() = default;

    std::vector<InstanceID> m_PreloadIDs;
    // -1 for a streamed level file.
    int m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    int m_LoadMode = kLoadLevel;
    bool m_MustCompleteNextFrame = false;
    std::vector<InstanceID> m_LevelManagers;
    std::vector<InstanceID> m_LoadedIDs;
};

// Owns the loading thread ("OrvexPreload") and the queue of load operations.
// Operations run one at a time: the highest priority first, then queue order.
// The main thread drives everything else once per frame (UpdatePreloading):
// it starts the thread, makes loaded objects live within a time budget that
// the thread's priority chooses, puts a read operation in place while the
// thread waits, and completes finished operations. One per process.
//
// Locks: the queue mutex guards the queue, the finished list and the
// performing pointer and is never held while an operation performs or
// integrates; the loading thread holds the loading mutex while an operation
// performs and integrates, and IsLoadingOrQueued tests that without taking
// it.
class PreloadManager
{
public:
    PreloadManager();
    // Stops the thread when it still runs.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread: takes one reference of the operation and queues it.
    void AddToQueue(PreloadManagerOperation* operation);

    // Main thread, once per frame: waits for every operation when one of the
    // queued or performing ones must complete next frame, else one single
    // step.
    void UpdatePreloading();
    // Main thread: starts the thread when there is work, integrates loaded
    // objects within the budget, puts an operation that awaits it in place
    // and completes the finished operations.
    void UpdatePreloadingSingleStep();
    // Main thread: single steps until nothing is loading or queued. Whenever
    // there is nothing to integrate it waits until the loading thread hands
    // something over (WakeMainThread) or finishes an operation, at most
    // 0.02 s.
    void WaitForAllAsyncOperationsToComplete();
    // Main thread, for good: lets the thread finish the operation it performs
    // (integrating on the way), joins it, completes the finished operations
    // and drops the queued ones without resuming their scripts. The thread
    // does not start again afterwards.
    void Stop();
    // Main thread, not for good: waits for every operation
    // (WaitForAllAsyncOperationsToComplete), then lets the idle thread end
    // and joins it. The thread starts again with the next queued operation.
    void StopThreadUntilNextOperation();
    // True while an operation performs or integrates or waits in the queue;
    // a finished one does not count.
    bool IsLoadingOrQueued();
    // Any thread: ends a wait of the main thread in
    // WaitForAllAsyncOperationsToComplete or Stop early, because the loading
    // thread is about to need it.
    void WakeMainThread();

    // The loading thread's priority (ThreadPriority): normal until the thread
    // starts, below normal from then on unless changed.
    int GetBackgroundLoadingPriority() const { return m_Thread.GetPriority(); }
    void SetBackgroundLoadingPriority(int priority) { m_Thread.SetPriority(priority); }
    // The integration budget of a loading priority, in seconds.
    static float GetIntegrationBudget(int priority);

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    // Tests only: the loading thread calls hook with each operation it took
    // from the queue, before the operation performs, so that a test can hold
    // the thread there and look at the state in between. Null (the default)
    // calls nothing.
    typedef void (*PerformHook)(PreloadManagerOperation& operation);
    static void SetBeforePerformHookForTests(PerformHook hook);

private:
    static void* RunThread(void* userData);
    void Run();
    // Moves the finished list out under the queue mutex, then resumes each
    // operation's coroutine and releases it.
    void CompleteFinishedOperations();
    // Lets the loading thread leave its loop once the operation it performs
    // is done, waking it when it idles.
    void RequestThreadEnd();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_LoadingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Performing = nullptr;
    std::atomic<PreloadManagerOperation*> m_AwaitingIntegration{nullptr};
    // Captured on the main thread before the thread starts; the thread
    // attaches to it.
    std::atomic<void*> m_ScriptingDomain{nullptr};
    std::atomic<bool> m_QuitRequested{false};
    // Set while the loading thread holds the loading mutex.
    std::atomic<bool> m_LoadingMutexHeld{false};
    // Set by RequestThreadEnd, cleared when the thread starts.
    std::atomic<bool> m_ThreadEndRequested{false};
    // Set by the thread when it leaves its loop (before Thread marks it no
    // longer running).
    std::atomic<bool> m_RunReturned{false};
    // The loading thread waits on it for work, and is notified when an
    // operation is queued or the thread is asked to end.
    WakeEvent m_QueueEvent;
    // The main thread waits on it, and is notified when the loading thread
    // hands something over, finishes an operation or ends.
    WakeEvent m_MainThreadEvent;
};

// Made on first use (thread not started, queue empty).
PreloadManager& GetPreloadManager();
// Null before the first GetPreloadManager and after DeletePreloadManager.
PreloadManager* GetPreloadManagerIfExists();
// Stop, then frees the manager (player clean-up).
void DeletePreloadManager();
// Stop when the manager exists (quitting).
void StopPreloadManagerIfExists();
// StopThreadUntilNextOperation when the manager exists (the assemblies are
// about to load).
void StopPreloadThreadIfExists();
