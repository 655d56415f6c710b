/*
 * Runs a PreloadManager from the test thread and checks what its loading thread and the main
 * thread do, in what order and how often. The tests queue recording operations, step the manager,
 * then look at the shared journal, the flags on the operation or the count of deletions.
 * References decide what a test may touch: one that inspects an operation after completion keeps
 * its own reference and releases it last, while the others release right after AddToQueue and
 * leave the manager's reference to keep it alive. The integration budgets are checked apart, as a
 * plain table without a manager.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the test operations did, in order, from either thread.
struct Journal
{
    void Add(const std::string& entry)
    {
        // Perform adds from the loading thread and IntegrateMainThread from the main one, so the
        // vector needs the lock.
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    // Returns a copy made under the lock, so a test can compare it while the other thread may
    // still be adding.
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }

    std::mutex mutex;
    std::vector<std::string> entries;
};

// An operation that records its steps under a label. With integrate set it
// asks for the main thread's integration and becomes done there; otherwise
// it is done when it has performed.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(Journal& journal, std::string label, bool integrate, bool mustComplete = false)
        : m_Journal(journal), m_Label(std::move(label)), m_Integrate(integrate), m_MustComplete(mustComplete)
    {
    }

    void Perform() override
    {
        // Polls in 1 ms naps. A held operation blocks its thread here, so a test must clear m_Held
        // before it waits for the manager to become idle.
        while (m_Held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Recorded before SetDone, so that whoever sees the operation done also finds the flag and
        // the journal entry in place.
        m_PerformedOnMainThread = Thread::CurrentThreadIsMainThread();
        m_Journal.Add("perform " + m_Label);
        if (!m_Integrate)
            SetDone();
    }
    void IntegrateMainThread() override
    {
        m_IntegratedOnMainThread = Thread::CurrentThreadIsMainThread();
        m_Journal.Add("integrate " + m_Label);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return m_Integrate; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }

    // Atomic because the last reference may be dropped on either thread.
    static std::atomic<int> s_Deleted;

    // While set, Perform waits: the test decides when reading is over.
    std::atomic<bool> m_Held{false};
    // Both flags start at the opposite of what the integration test expects, so a step that did
    // not run at all fails the test too.
    bool m_PerformedOnMainThread = true;
    bool m_IntegratedOnMainThread = false;

protected:
    // Protected, so a test cannot delete an operation or put it on the stack; its life ends
    // through Release.
    ~RecordingOperation() override { ++s_Deleted; }

private:
    // Held by reference: the journal must outlive the operation.
    Journal& m_Journal;
    std::string m_Label;
    bool m_Integrate;
    bool m_MustComplete;
};

std::atomic<int> RecordingOperation::s_Deleted{0};

// Single steps until the manager is idle, waiting for the loading thread's
// hand-overs in between (the manager's own wait), then completes what
// finished last.
void StepUntilIdle(PreloadManager& manager)
{
    manager.WaitForAllAsyncOperationsToComplete();
    manager.UpdatePreloadingSingleStep();
}

// Counts instead of flags, so that a second call shows up as 2.
struct CoroutineRecord
{
    int resumed = 0;
    int cleanedUp = 0;
};

// userData must be the CoroutineRecord given to SetCoroutineCallback; the object argument is not
// needed for counting.
void ResumeRecord(Object*, void* userData)
{
    ++static_cast<CoroutineRecord*>(userData)->resumed;
}

void CleanUp(void* userData)
{
    ++static_cast<CoroutineRecord*>(userData)->cleanedUp;
}

class PreloadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        // The counter is static and keeps its value between tests, so each one has to start from
        // zero to compare exact counts.
        RecordingOperation::s_Deleted = 0;
    }

    // A fixture member outlives the managers, which are local to the test bodies, so operations
    // can still write to it while a manager is being destroyed.
    Journal m_Journal;
};

TEST_F(PreloadManagerTest, HigherPriorityIsPerformedFirstAndEqualOnesInQueueOrder)
{
    PreloadManager manager;
    RecordingOperation* low = new RecordingOperation(m_Journal, "low", false);
    RecordingOperation* high = new RecordingOperation(m_Journal, "high", false);
    RecordingOperation* firstEqual = new RecordingOperation(m_Journal, "first equal", false);
    RecordingOperation* secondEqual = new RecordingOperation(m_Journal, "second equal", false);
    // The other three keep the priority they were constructed with. Queued as low, high, first,
    // second, they are performed as high, low, first, second.
    high->SetPriority(5);
    // All are queued before the thread starts, so the order is the manager's
    // choice alone.
    for (RecordingOperation* operation : {low, high, firstEqual, secondEqual})
    {
        manager.AddToQueue(operation);
        operation->Release();
    }
    StepUntilIdle(manager);

    const std::vector<std::string> expected = {"perform high", "perform low", "perform first equal",
                                               "perform second equal"};
    EXPECT_EQ(m_Journal.Entries(), expected);
    // The test released its references in the loop, so four deletions mean the manager gave back
    // its own for each operation.
    EXPECT_EQ(RecordingOperation::s_Deleted, 4);
}

TEST_F(PreloadManagerTest, IntegrationRunsOnTheMainThreadWhileTheLoadingThreadWaits)
{
    PreloadManager manager;
    RecordingOperation* operation = new RecordingOperation(m_Journal, "level", true);
    manager.AddToQueue(operation);
    StepUntilIdle(manager);

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0F);
    EXPECT_FALSE(operation->m_PerformedOnMainThread);
    EXPECT_TRUE(operation->m_IntegratedOnMainThread);
    // The manager gave its reference back; the caller's is the last one.
    EXPECT_EQ(operation->GetRetainCount(), 1);
    operation->Release();
    EXPECT_EQ(RecordingOperation::s_Deleted, 1);
}

TEST_F(PreloadManagerTest, CompletionResumesTheWaitingCoroutineOnce)
{
    // The object and the record are declared before the manager and so are destroyed after it; the
    // callback's pointers stay valid for the manager's whole life.
    ObjectHandle<Orvex::GameObject> behaviour = ProduceForTest<Orvex::GameObject>();
    CoroutineRecord record;
    PreloadManager manager;
    RecordingOperation* operation = new RecordingOperation(m_Journal, "level", true);
    operation->SetCoroutineCallback(&ResumeRecord, behaviour.get(), &record, &CleanUp);
    manager.AddToQueue(operation);
    operation->Release();
    StepUntilIdle(manager);
    // One step more than needed: a callback that was kept after completion would raise the counts
    // to 2 here.
    manager.UpdatePreloadingSingleStep();

    EXPECT_EQ(record.resumed, 1);
    EXPECT_EQ(record.cleanedUp, 1);
    EXPECT_EQ(RecordingOperation::s_Deleted, 1);
}

TEST_F(PreloadManagerTest, AnOperationThatMustCompleteNextFrameIsFinishedByOneUpdate)
{
    PreloadManager manager;
    RecordingOperation* background = new RecordingOperation(m_Journal, "background", true);
    RecordingOperation* urgent = new RecordingOperation(m_Journal, "urgent", true, true);
    manager.AddToQueue(background);
    manager.AddToQueue(urgent);

    // A single call with no wait around it: the urgent operation alone must make this update
    // finish the queue.
    manager.UpdatePreloading();

    // Everything queued is done, not only the urgent one.
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_TRUE(background->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    background->Release();
    urgent->Release();
}

TEST_F(PreloadManagerTest, WithoutAnUrgentOperationOneUpdateDoesNotWaitForTheLoad)
{
    PreloadManager manager;
    RecordingOperation* operation = new RecordingOperation(m_Journal, "level", true);
    // Set before queueing, since the thread could otherwise pass the check in Perform before the
    // test looks.
    operation->m_Held = true;
    manager.AddToQueue(operation);

    // The first update starts the thread and returns while it reads.
    manager.UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(manager.IsLoadingOrQueued());

    operation->m_Held = false;
    StepUntilIdle(manager);
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

TEST_F(PreloadManagerTest, StopDropsQueuedOperationsWithoutResumingTheirScripts)
{
    ObjectHandle<Orvex::GameObject> behaviour = ProduceForTest<Orvex::GameObject>();
    CoroutineRecord record;
    PreloadManager manager;
    RecordingOperation* operation = new RecordingOperation(m_Journal, "never", true);
    operation->SetCoroutineCallback(&ResumeRecord, behaviour.get(), &record, &CleanUp);
    manager.AddToQueue(operation);
    operation->Release();

    // No update came before, so the thread was not started by one and the journal must stay empty.
    manager.Stop();

    EXPECT_EQ(record.resumed, 0);
    // The user data is cleaned up even though the callback is not called, otherwise whoever
    // allocated it would leak it.
    EXPECT_EQ(record.cleanedUp, 1);
    EXPECT_EQ(RecordingOperation::s_Deleted, 1);
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_TRUE(m_Journal.Entries().empty());
    // A stopped manager does not start its thread again.
    RecordingOperation* late = new RecordingOperation(m_Journal, "late", false);
    manager.AddToQueue(late);
    late->Release();
    manager.UpdatePreloadingSingleStep();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, BackgroundLoadingPriorityIsNormalUntilTheThreadStarts)
{
    PreloadManager manager;
    EXPECT_EQ(manager.GetBackgroundLoadingPriority(), kNormalPriority);
    RecordingOperation* operation = new RecordingOperation(m_Journal, "level", false);
    manager.AddToQueue(operation);
    operation->Release();
    // This step starts the thread, and with it the reported priority changes from normal to below
    // normal.
    manager.UpdatePreloadingSingleStep();
    EXPECT_EQ(manager.GetBackgroundLoadingPriority(), kBelowNormalPriority);
    manager.SetBackgroundLoadingPriority(kHighPriority);
    EXPECT_EQ(manager.GetBackgroundLoadingPriority(), kHighPriority);
    StepUntilIdle(manager);
}

struct BudgetCase
{
    int priority;
    float seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BudgetCase; without it, failures would show the raw bytes of the struct.
void PrintTo(const BudgetCase& budget, std::ostream* out)
{
    *out << "priority " << budget.priority;
}

class PreloadIntegrationBudgetTest : public testing::TestWithParam<BudgetCase>
{
};

TEST_P(PreloadIntegrationBudgetTest, LoadingPriorityChoosesTheFrameBudget)
{
    EXPECT_FLOAT_EQ(PreloadManager::GetIntegrationBudget(GetParam().priority), GetParam().seconds);
}

// The last two cases pass bare numbers: 3 and -1 both get 0.004 seconds, the same budget as
// kBelowNormalPriority.
INSTANTIATE_TEST_SUITE_P(Priorities, PreloadIntegrationBudgetTest,
                         testing::Values(BudgetCase{kLowPriority, 0.002F}, BudgetCase{kBelowNormalPriority, 0.004F},
                                         BudgetCase{kNormalPriority, 0.010F}, BudgetCase{kHighPriority, 0.050F},
                                         BudgetCase{3, 0.004F}, BudgetCase{-1, 0.004F}));
} // namespace
