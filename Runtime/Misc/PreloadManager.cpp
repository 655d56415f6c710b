#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{
PreloadManager* gPreloadManager = nullptr;

const char kLoadingThreadName[] = "OrvexPreload";
const size_t kLoadingThreadStackSize = 524288;
const int kLoadingThreadProcessor = 1;
// The longest the idle loading thread waits before it looks at the queue
// again, and the longest Stop and WaitForAllAsyncOperationsToComplete wait
// between their steps, in seconds. Each wait ends early as soon as what it
// waits for happens (an operation queued, the thread asked to end, the thread
// needing the main thread, an operation finished).
const double kIdleSleep = 0.1;
const double kStopStepSleep = 0.01;
const double kWaitStepSleep = 0.02;
// The share of a level operation's progress that reading takes; putting the
// level in place takes it to 1.
const float kReadProgressScale = 0.9F;
// A shared-asset file keeps its preload list at this local ID.
const SInt32 kPreloadDataLocalID = 1;

std::atomic<PreloadManager::PerformHook> gBeforePerformHook{nullptr};
} // namespace

// PreloadManagerOperation -----------------------------------------------------

float PreloadManagerOperation::GetProgress()
{
    // The loaders store the progress through a plain pointer; the figure is
    // for display and may lag a little.
    return std::atomic_ref<float>(m_Progress).load(std::memory_order_relaxed);
}

void PreloadManagerOperation::SetDone()
{
    std::atomic_ref<float>(m_Progress).store(1.0F, std::memory_order_relaxed);
    m_Done.store(true, std::memory_order_release);
}

// PreloadLevelOperation -------------------------------------------------------

PreloadLevelOperation* PreloadLevelOperation::LoadLevel(const std::string& levelPath,
                                                        const std::string& sharedAssetsPath, int levelIndex,
                                                        int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadMode = loadMode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadLevelOperation::Perform()
{
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager == nullptr)
        return;

    // The shared-asset objects the level needs, as the file's preload list
    // names them.
    if (!m_SharedAssetsPath.empty())
    {
        const InstanceID preloadID =
            persistentManager->GetInstanceIDFromPathAndLocalID(m_SharedAssetsPath, kPreloadDataLocalID);
        Object* object = Object::LookupInstanceIDLocked(preloadID);
        if (object == nullptr)
            object = persistentManager->ReadObjectThreaded(preloadID);
        if (object != nullptr && IsDerivedFrom(object, kClassIDPreloadData))
        {
            for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->GetAssets())
                m_PreloadIDs.push_back(asset.GetInstanceID());
        }
    }

    // The level file's objects in file order. Global managers are read once,
    // at start-up; an additive load takes no level managers but the
    // lightmaps.
    std::vector<SInt32> localIDs;
    std::vector<size_t> managerPositions;
    persistentManager->Lock();
    if (SerializedFile* file = persistentManager->GetSerializedFileOfPath(m_LevelPath))
    {
        std::vector<SInt32> liveLocalIDs;
        file->ListLiveLocalIDs(liveLocalIDs);
        for (SInt32 localID : liveLocalIDs)
        {
            const ClassID classID = file->GetClassIDOf(localID);
            if (IsDerivedFromClassID(classID, kClassIDGlobalGameManager))
                continue;
            if (IsDerivedFromClassID(classID, kClassIDLevelGameManager))
            {
                if (m_LoadMode == kLoadAdditiveLevel && classID != kClassIDLightmapSettings)
                    continue;
                managerPositions.push_back(localIDs.size());
            }
            localIDs.push_back(localID);
        }
    }
    persistentManager->Unlock();

    LoadProgress progress(&m_Progress, kReadProgressScale, float(localIDs.size() + m_PreloadIDs.size()));
    persistentManager->LoadObjectsThreaded(m_PreloadIDs.data(), int(m_PreloadIDs.size()), &progress);

    // Every shared asset is made live before the level's objects are read:
    // the level refers to them.
    std::vector<SInt32> sharedLocalIDs;
    std::vector<InstanceID> sharedInstanceIDs;
    persistentManager->LoadFileCompletelyThreaded(m_SharedAssetsPath, sharedLocalIDs, sharedInstanceIDs, -1, false,
                                                  &progress);
    // A main thread waiting for this load learns that there is something to
    // integrate now rather than at its next look.
    if (PreloadManager* manager = GetPreloadManagerIfExists())
        manager->WakeMainThread();
    persistentManager->AllowIntegrationAndWait();

    m_LoadedIDs.assign(localIDs.size(), 0);
    persistentManager->LoadFileCompletelyThreaded(m_LevelPath, localIDs, m_LoadedIDs, int(localIDs.size()), true,
                                                  &progress);

    m_LevelManagers.clear();
    for (size_t position : managerPositions)
    {
        if (position < m_LoadedIDs.size())
            m_LevelManagers.push_back(m_LoadedIDs[position]);
    }
    std::atomic_ref<float>(m_Progress).store(kReadProgressScale, std::memory_order_relaxed);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    RunEngineStep(GetEngineSeams().uploadPendingTextures);
    switch (m_LoadMode)
    {
    case kLoadLevel:
        IntegrateLoadedLevel(m_LevelIndex, m_LevelPath, m_LevelManagers);
        break;
    case kLoadAdditiveLevel:
        IntegrateAdditiveLevel(m_LevelPath, m_LoadedIDs);
        break;
    case kLoadMainData:
        IntegrateMainData(m_LevelManagers);
        break;
    default:
        AssertString("Unknown level load mode.");
        break;
    }
    // SetDone's store of m_Done is a release, IsDone's load an acquire: a
    // thread that sees the operation done sees the integrated level.
    SetDone();
}

// PreloadManager --------------------------------------------------------------

PreloadManager::PreloadManager()
{
    m_Thread.SetName(kLoadingThreadName);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    {
        MutexAutoLock lock(m_QueueMutex);
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_QueueEvent.Notify();
}

void PreloadManager::RequestThreadEnd()
{
    m_ThreadEndRequested.store(true);
    m_QueueEvent.Notify();
}

float PreloadManager::GetIntegrationBudget(int priority)
{
    switch (priority)
    {
    case kLowPriority:
        return 0.002F;
    case kBelowNormalPriority:
        return 0.004F;
    case kNormalPriority:
        return 0.010F;
    case kHighPriority:
        return 0.050F;
    default:
        return 0.004F;
    }
}

void* PreloadManager::RunThread(void* userData)
{
    static_cast<PreloadManager*>(userData)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    const EngineSeams& seams = GetEngineSeams();
    void* domain = m_ScriptingDomain.exchange(nullptr);
    if (seams.attachThreadToScriptingDomain != nullptr)
        seams.attachThreadToScriptingDomain(domain);

    while (!m_QuitRequested.load() && !m_ThreadEndRequested.load() && !m_Thread.IsQuitSignaled())
    {
        // The ticket comes before the look at the queue: an operation queued
        // (or an end requested) right after the look ends the wait.
        const WakeEvent::Ticket ticket = m_QueueEvent.GetTicket();
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            m_QueueMutex.Unlock();
            m_QueueEvent.WaitFor(ticket, kIdleSleep);
            continue;
        }
        // The highest priority; among equal ones the first queued.
        std::vector<PreloadManagerOperation*>::iterator chosen = m_Queue.begin();
        for (std::vector<PreloadManagerOperation*>::iterator it = m_Queue.begin() + 1; it != m_Queue.end(); ++it)
        {
            if ((*it)->GetPriority() > (*chosen)->GetPriority())
                chosen = it;
        }
        PreloadManagerOperation* operation = *chosen;
        m_Performing = operation;
        m_Queue.erase(chosen);
        m_QueueMutex.Unlock();

        m_LoadingMutex.Lock();
        m_LoadingMutexHeld.store(true);
        if (PerformHook hook = gBeforePerformHook.load())
            hook(*operation);
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            // The main thread integrates while this thread waits.
            m_AwaitingIntegration.store(operation, std::memory_order_seq_cst);
            m_MainThreadEvent.Notify();
            m_IntegrationSemaphore.WaitForSignal();
        }
        m_QueueMutex.Lock();
        m_Finished.push_back(operation);
        m_Performing = nullptr;
        m_QueueMutex.Unlock();
        m_LoadingMutexHeld.store(false);
        m_LoadingMutex.Unlock();
        m_MainThreadEvent.Notify();
    }

    RunEngineStep(seams.detachThreadFromScriptingRuntime);
    m_RunReturned.store(true);
    m_MainThreadEvent.Notify();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexAutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_Performing != nullptr)
            mustComplete = mustComplete || m_Performing->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else
        UpdatePreloadingSingleStep();
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    const EngineSeams& seams = GetEngineSeams();
    if (!m_Thread.IsRunning() && !m_QuitRequested.load())
    {
        bool hasWork;
        {
            MutexAutoLock lock(m_QueueMutex);
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            m_ScriptingDomain.store(seams.getCurrentScriptingDomain != nullptr ? seams.getCurrentScriptingDomain()
                                                                               : nullptr);
            m_Thread.SetPriority(kBelowNormalPriority);
            m_ThreadEndRequested.store(false);
            m_RunReturned.store(false);
            m_Thread.Run(&PreloadManager::RunThread, this, kLoadingThreadStackSize, kLoadingThreadProcessor);
        }
    }

    RunEngineStep(seams.uploadPendingTextures);

    if (PersistentManager* persistentManager = GetPersistentManager())
        persistentManager->IntegrateThreadedObjectsStep(GetIntegrationBudget(m_Thread.GetPriority()));

    if (PreloadManagerOperation* operation = m_AwaitingIntegration.exchange(nullptr, std::memory_order_seq_cst))
    {
        operation->IntegrateMainThread();
        // The hand-back: the post is a release and the loading thread's wait
        // an acquire (sem_post and sem_wait synchronize memory), so that
        // thread goes on with everything the integration wrote in view.
        m_IntegrationSemaphore.Signal();
    }

    CompleteFinishedOperations();
}

void PreloadManager::CompleteFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        MutexAutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        operation->Release();
    }
}

void PreloadManager::SetBeforePerformHookForTests(PerformHook hook)
{
    gBeforePerformHook.store(hook);
}

void PreloadManager::WakeMainThread()
{
    m_MainThreadEvent.Notify();
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    while (IsLoadingOrQueued())
    {
        // Taken before the step looks at the thread's hand-overs, so that one
        // made during the step ends the wait below at once.
        const WakeEvent::Ticket ticket = m_MainThreadEvent.GetTicket();
        UpdatePreloadingSingleStep();
        PersistentManager* persistentManager = GetPersistentManager();
        if (persistentManager == nullptr || !persistentManager->HasThreadedObjectsToIntegrate())
            m_MainThreadEvent.WaitFor(ticket, kWaitStepSleep);
    }
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_LoadingMutexHeld.load())
        return true;
    MutexAutoLock lock(m_QueueMutex);
    return m_Performing != nullptr || !m_Queue.empty();
}

void PreloadManager::Stop()
{
    m_QuitRequested.store(true);
    RequestThreadEnd();
    while (m_Thread.IsRunning())
    {
        const WakeEvent::Ticket ticket = m_MainThreadEvent.GetTicket();
        UpdatePreloadingSingleStep();
        if (m_RunReturned.load())
            break;
        m_MainThreadEvent.WaitFor(ticket, kStopStepSleep);
    }
    m_Thread.WaitForExit(true);

    CompleteFinishedOperations();

    std::vector<PreloadManagerOperation*> dropped;
    {
        MutexAutoLock lock(m_QueueMutex);
        dropped.swap(m_Queue);
        dropped.insert(dropped.end(), m_Finished.begin(), m_Finished.end());
        m_Finished.clear();
    }
    // Outside the lock: a release may delete the operation.
    for (PreloadManagerOperation* operation : dropped)
    {
        operation->CancelCoroutine();
        operation->Release();
    }
    m_ScriptingDomain.store(nullptr);
}

void PreloadManager::StopThreadUntilNextOperation()
{
    WaitForAllAsyncOperationsToComplete();
    // The queue is empty: the thread idles, is woken by the end request and
    // ends (detaching from the scripting runtime); Run starts it afresh.
    RequestThreadEnd();
    m_Thread.WaitForExit(true);
    CompleteFinishedOperations();
}

// Process-wide instance -------------------------------------------------------

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerIfExists()
{
    return gPreloadManager;
}

void DeletePreloadManager()
{
    if (gPreloadManager == nullptr)
        return;
    gPreloadManager->Stop();
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

void StopPreloadManagerIfExists()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->Stop();
}

void StopPreloadThreadIfExists()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->StopThreadUntilNextOperation();
}
