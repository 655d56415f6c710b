/*
 * Exercises threaded loading end to end: probe objects are serialized into small files, read
 * through the manager's threaded loaders, and then made live by integration. A loader leaves the
 * objects it read on the manager's list, where they cannot yet be looked up by instance ID. The
 * main thread then integrates them in budgeted steps, all at once, or singly when a PPtr is
 * dereferenced. Steps need a loading thread waiting in AllowIntegrationAndWait, while the other
 * two routes do not. Probes record their wake-up calls, and the shared AfterLoadLog gives the
 * order in which objects were awakened.
 */
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr ClassID kClassIDThreadedProbe = 209;

// A serializable object that records how it was woken up. Off the main
// thread its AfterLoadThreaded resolves its references the way loading-thread
// code must (Object::FindOrLoadObjectLocked).
class ThreadedProbe : public Object
{
    DECLARE_OBJECT_CLASS(ThreadedProbe, Object, kClassIDThreadedProbe, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    ThreadedProbe(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    // Counts the call before the early return, so a wake-up on either thread is visible to the
    // tests. On the main thread nothing is resolved and m_Resolved stays empty.
    void AfterLoadThreaded() override
    {
        ++m_AfterLoadThreadedCalls;
        m_AfterLoadThreadedOnMainThread = Thread::CurrentThreadIsMainThread();
        if (m_AfterLoadThreadedOnMainThread)
            return;
        // Stores whatever the lookup returns, in reference order, so m_Resolved can be compared
        // element by element with m_References.
        for (const PPtr<Object>& reference : m_References)
            m_Resolved.push_back(Object::FindOrLoadObjectLocked(reference.GetInstanceID()));
    }
    // The number of recorded modes is also the number of AfterLoad calls. The ID is logged before
    // the hook runs, so an object the hook loads appears in the log behind this one.
    void AfterLoad(AfterLoadMode mode) override
    {
        m_AfterLoadModes.push_back(mode);
        m_AfterLoadOnMainThread = Thread::CurrentThreadIsMainThread();
        AfterLoadLog().push_back(GetInstanceID());
        // A test's hook runs once, in the first AfterLoad after it was set.
        if (std::function<void()> hook = std::exchange(AfterLoadHook(), nullptr))
            hook();
    }

    // Returns the holder by reference so a test can assign to it. AfterLoad empties the holder
    // before calling the hook, so a nested AfterLoad started by the hook does not run it again.
    static std::function<void()>& AfterLoadHook()
    {
        static std::function<void()> hook;
        return hook;
    }

    // Each test's SetUp calls this, but the class must be registered only once per process, hence
    // the once flag.
    static void RegisterOnce()
    {
        static std::once_flag once;
        // The registry is already initialised in this binary: the record is
        // enough to produce the class.
        std::call_once(once,
                       []
                       {
                           Object::RegisterClass(
                               kClassIDThreadedProbe, kClassIDObject, "ThreadedProbe", int(sizeof(ThreadedProbe)),
                               [](MemLabel label, ObjectCreationMode mode) -> Object*
                               { return ConstructObjectWithLabel<ThreadedProbe>(label, mode, __FILE__, __LINE__); },
                               false);
                       });
    }

    // BuildProbeFile sets this to ten times the local ID, so a loaded probe shows which stored
    // object it came from.
    SInt32 m_Value = 0;
    std::vector<PPtr<Object>> m_References;

    // The fields from here on are not transferred, so a probe read from a file starts with them at
    // their defaults and they describe only that instance.
    int m_AfterLoadThreadedCalls = 0;
    bool m_AfterLoadThreadedOnMainThread = false;
    // Non-owning pointers, filled only when AfterLoadThreaded runs off the main thread. They may
    // point to objects that were not live yet at that moment.
    std::vector<Object*> m_Resolved;
    std::vector<AfterLoadMode> m_AfterLoadModes;
    bool m_AfterLoadOnMainThread = false;
};

// Writes and reads the same two fields in the same order, so one function serves both building the
// test files and loading them.
template <class TransferFunction> void ThreadedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_References, "m_References");
}

IMPLEMENT_OBJECT_SERIALIZE(ThreadedProbe)

// One probe of a test file; references name local IDs of the same file.
struct StoredProbe
{
    SInt32 localID;
    // May name the probe itself or one stored later in the file, which lets a test build cycles
    // and forward references.
    std::vector<SInt32> references;
};

// Builds the file from temporary probes. Each reference gets its own made-up instance ID, mapped
// to the local ID it stands for. For probes {1, {1, 3}} and {3, {1}} the keys are -700002 for 1,
// -700004 for 3 and -700006 for 1 again.
std::vector<UInt8> BuildProbeFile(const std::vector<StoredProbe>& probes)
{
    SerializedFileWriter writer;
    InstanceID nextKey = -700000;
    for (const StoredProbe& stored : probes)
    {
        ThreadedProbe* probe = static_cast<ThreadedProbe*>(
            Object::Produce(kClassIDThreadedProbe, 0, kMemBaseObject, kCreateObjectDefault));
        probe->m_Value = stored.localID * 10;
        for (SInt32 localID : stored.references)
        {
            nextKey -= 2;
            // The key is mapped before the probe goes to AddObject, so the writer already knows
            // the reference's target when it meets it.
            writer.MapInstanceID(nextKey, 0, localID);
            PPtr<Object> reference;
            reference.SetInstanceID(nextKey);
            probe->m_References.push_back(reference);
        }
        writer.AddObject(stored.localID, *probe);
        // The probe is gone before WriteToMemory runs, so the writer must not depend on it after
        // AddObject returns.
        DestroySingleObject(probe);
    }
    return writer.WriteToMemory();
}

// Gives local IDs 1 to count without references. A count of 0 gives an empty list.
std::vector<StoredProbe> PlainProbes(int count)
{
    std::vector<StoredProbe> probes;
    for (SInt32 localID = 1; localID <= count; ++localID)
        probes.push_back({localID, {}});
    return probes;
}

// An engine thread running one function; joined when it goes.
class LoadingThread
{
public:
    // The thread starts in the constructor body, when all the members are initialised, because
    // Entry uses m_Body at once.
    explicit LoadingThread(std::function<void()> body) : m_Body(std::move(body))
    {
        m_Thread.SetName("OrvexPreload");
        m_Thread.Run(&LoadingThread::Entry, this);
    }
    // Joining here keeps m_Body and m_Thread valid for as long as the body runs. Locals captured
    // by reference must be declared before the LoadingThread so that they outlive it.
    ~LoadingThread() { Join(); }
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    bool IsRunning() const { return m_Thread.IsRunning(); }
    // May be called repeatedly: tests join explicitly before reading results, and the destructor
    // then finds the flag set and returns. The flag is a plain bool, so only the owning thread may
    // call this.
    void Join()
    {
        if (m_Joined)
            return;
        m_Thread.WaitForExit(false);
        m_Joined = true;
    }

private:
    // Static because the thread takes a plain function and one pointer; the pointer carries the
    // LoadingThread whose body is to run.
    static void* Entry(void* self)
    {
        static_cast<LoadingThread*>(self)->m_Body();
        return nullptr;
    }

    std::function<void()> m_Body;
    Thread m_Thread;
    bool m_Joined = false;
};

// Gives each test its own folder and manager, and collects in m_Loaded the IDs whose objects have
// to be destroyed afterwards.
class ThreadedLoadingTest : public testing::Test
{
protected:
    // The probe class is registered before a test can build a file from it. The AfterLoad log is
    // shared by the whole process, so entries left by an earlier test are dropped here.
    void SetUp() override
    {
        ThreadedProbe::RegisterOnce();
        m_Folder = MakeTemporaryFolder("threaded");
        ASSERT_FALSE(m_Folder.empty());
        m_Manager = new PathNamePersistentManager(0, 2);
        AfterLoadLog().clear();
    }

    // Live objects go first, while the manager still exists, then the manager, and the files on
    // disk last.
    void TearDown() override
    {
        // Not every remembered ID has a live object: one may be 0 for a skipped entry, or belong
        // to an object that was never integrated. The lookup then gives null.
        for (InstanceID instanceID : m_Loaded)
            DestroySingleObject(Object::LookupInstanceID(instanceID));
        // Objects still listed (never integrated) go with the manager.
        delete m_Manager;
        // With an error code remove_all reports a failure there instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string WriteFile(const std::string& name, const std::vector<UInt8>& bytes)
    {
        const std::string path = m_Folder + "/" + name;
        // An EXPECT rather than an ASSERT, because ASSERT macros can only be used in functions
        // returning void. The path is returned even if the write failed.
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }

    // Reads the whole file as the loading thread does (on the calling
    // thread), remembering the IDs for clean-up.
    std::vector<InstanceID> LoadWholeFile(const std::string& path, bool preallocate = false,
                                          LoadProgress* progress = nullptr)
    {
        std::vector<SInt32> localIDs;
        std::vector<InstanceID> instanceIDs;
        // An empty local ID list with a count of -1 asks for the whole file, and the loader fills
        // both lists. A result of 0 means success. The objects are only on the list afterwards,
        // not live.
        EXPECT_EQ(m_Manager->LoadFileCompletelyThreaded(path, localIDs, instanceIDs, -1, preallocate, progress), 0);
        Remember(instanceIDs);
        return instanceIDs;
    }

    void Remember(const std::vector<InstanceID>& instanceIDs)
    {
        m_Loaded.insert(m_Loaded.end(), instanceIDs.begin(), instanceIDs.end());
    }

    // The cast is unchecked, so pass only IDs of probes. Gives null for an object that has not
    // been integrated.
    static ThreadedProbe* Live(InstanceID instanceID)
    {
        return static_cast<ThreadedProbe*>(Object::LookupInstanceID(instanceID));
    }

    static int CountLive(const std::vector<InstanceID>& instanceIDs)
    {
        int live = 0;
        for (InstanceID instanceID : instanceIDs)
            live += Object::LookupInstanceID(instanceID) != nullptr ? 1 : 0;
        return live;
    }

    // Runs AllowIntegrationAndWait on a loading thread and returns once the
    // main thread may integrate.
    std::unique_ptr<LoadingThread> AllowIntegrationOnLoadingThread()
    {
        // The thread blocks in this call until the list has been emptied, and the returned object
        // joins it on destruction. A test therefore has to empty the list before letting go of it.
        auto thread = std::make_unique<LoadingThread>([this] { m_Manager->AllowIntegrationAndWait(); });
        // Without this wait a step could run before integration is allowed and would integrate
        // nothing.
        EXPECT_TRUE(WaitUntil([this] { return m_Manager->IsIntegrationAllowed(); }));
        return thread;
    }

    // One frame's step as the test means it. The waiting loading thread
    // looks at the list now and then, and a step whose try-lock meets a look
    // stops there by design; this thread holds the (recursive) integration
    // mutex around the step, so no look falls inside it.
    void StepWhileTheLoadingThreadWaits(float budget)
    {
        MutexAutoLock lock(m_Manager->GetIntegrationMutexForTests());
        m_Manager->IntegrateThreadedObjectsStep(budget);
    }

    // A test that failed to empty the list lets a waiting loading thread go
    // rather than hang.
    void ReleaseLoadingThread()
    {
        if (!m_Manager->HasThreadedObjectsToIntegrate())
            return;
        // ADD_FAILURE does not leave the function, so the list is still emptied below and the
        // waiting thread can end.
        ADD_FAILURE() << "the threaded-object list was not emptied";
        m_Manager->IntegrateAllThreadedObjects();
    }

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    // IDs for TearDown to clean up. Tests that obtain an ID without LoadWholeFile add it
    // themselves.
    std::vector<InstanceID> m_Loaded;
};

// LoadProgress ------------------------------------------------------------------

struct ProgressCase
{
    float scale;
    float total;
    std::vector<float> steps;
    float expectedDone;
    float expectedOutput;
};

TEST(LoadProgressTest, PublishesTheScaledFractionAndNeverPassesTheTotal)
{
    // The output is scale * done / total: one step of four at scale 0.9 gives 0.9 * 1 / 4 = 0.225.
    // Done is capped at the total, so six steps of four stop at 4 and a single step of 5 counts as
    // 2. With a total of 0 nothing is counted and the output is 1, whatever the scale.
    const ProgressCase cases[] = {
        {0.9F, 4.0F, {1.0F}, 1.0F, 0.225F},
        {0.9F, 4.0F, {1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F}, 4.0F, 0.9F},
        {1.0F, 2.0F, {5.0F}, 2.0F, 1.0F},
        {0.9F, 0.0F, {1.0F}, 0.0F, 1.0F},
    };
    for (const ProgressCase& testCase : cases)
    {
        // No case expects a negative output, so a Step that published nothing would be noticed.
        float output = -1.0F;
        LoadProgress progress(&output, testCase.scale, testCase.total);
        for (float step : testCase.steps)
            progress.Step(step);
        EXPECT_FLOAT_EQ(progress.GetDone(), testCase.expectedDone) << testCase.total;
        EXPECT_FLOAT_EQ(output, testCase.expectedOutput) << testCase.total;
    }

    // The output pointer may be null; steps are still counted.
    LoadProgress withoutOutput(nullptr, 1.0F, 1.0F);
    withoutOutput.Step(1.0F);
    EXPECT_FLOAT_EQ(withoutOutput.GetDone(), 1.0F);
}

// The loading thread and the frames of the main thread -------------------------------

TEST_F(ThreadedLoadingTest, FileReadOnTheLoadingThreadBecomesLiveThroughTheMainThreadsSteps)
{
    // Each probe but the first refers to the one before it, so on the loading thread every
    // reference leads to an object that was already read.
    std::vector<StoredProbe> probes;
    const SInt32 count = 300;
    for (SInt32 localID = 1; localID <= count; ++localID)
        probes.push_back({localID, localID > 1 ? std::vector<SInt32>{localID - 1} : std::vector<SInt32>{}});
    const std::string path = WriteFile("shared.assets", BuildProbeFile(probes));

    float published = 0.0F;
    // Starts with a total of 0; the load itself brings the total to the number of objects, which
    // is checked below.
    LoadProgress progress(&published, 0.9F, 0.0F);
    std::vector<SInt32> localIDs;
    std::vector<InstanceID> instanceIDs;
    int result = -1;
    LoadingThread thread(
        [&]
        {
            result = m_Manager->LoadFileCompletelyThreaded(path, localIDs, instanceIDs, -1, false, &progress);
            // Keeps the loading thread alive until the main thread has integrated everything, so
            // the end of the thread also marks the end of the work.
            m_Manager->AllowIntegrationAndWait();
        });

    // The main thread keeps running frames: one bounded step each. Every
    // read of the clock moves it 1 ms, so a step of a 2 ms budget integrates
    // a few objects however fast the machine is.
    ManualPlatformClock clock;
    clock.SetTickPerRead(0.001);
    ScopedPlatformClock installed(clock);
    int frames = 0;
    const bool ended = WaitUntil(
        [&]
        {
            if (!thread.IsRunning())
                return true;
            // Steps taken while the file is still being read integrate nothing, but they count as
            // frames all the same.
            m_Manager->IntegrateThreadedObjectsStep(0.002F);
            ++frames;
            return false;
        });
    // After a timeout the loading thread may still be waiting for the list to empty, and the Join
    // below would then never return.
    if (!ended)
        ReleaseLoadingThread();
    // The loading thread writes result, localIDs and instanceIDs without a lock, so they may be
    // read only after this join.
    thread.Join();
    Remember(instanceIDs);

    EXPECT_EQ(result, 0);
    EXPECT_GT(frames, 1);
    ASSERT_EQ(instanceIDs.size(), std::size_t(count));
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed());
    EXPECT_FLOAT_EQ(progress.GetTotal(), float(count));
    EXPECT_FLOAT_EQ(progress.GetDone(), float(count));
    EXPECT_FLOAT_EQ(published, 0.9F);
    // Integrated strictly in list order, which is the file's order.
    EXPECT_EQ(AfterLoadLog(), instanceIDs);
    for (std::size_t index = 0; index < instanceIDs.size(); ++index)
    {
        ThreadedProbe* probe = Live(instanceIDs[index]);
        ASSERT_NE(probe, nullptr) << index;
        EXPECT_TRUE(probe->IsPersistent());
        // Index 0 holds local ID 1, so index 4 is local ID 5 with the value 50.
        EXPECT_EQ(probe->m_Value, SInt32(index + 1) * 10);
        EXPECT_EQ(probe->m_AfterLoadThreadedCalls, 1);
        EXPECT_FALSE(probe->m_AfterLoadThreadedOnMainThread);
        EXPECT_EQ(probe->m_AfterLoadModes, std::vector<AfterLoadMode>{kAfterLoadFromDiskThreaded});
        EXPECT_TRUE(probe->m_AfterLoadOnMainThread);
        if (index > 0)
        {
            // The pointer obtained on the loading thread has to be the very object that later went
            // live, not a second copy.
            EXPECT_EQ(probe->m_Resolved, std::vector<Object*>{Live(instanceIDs[index - 1])});
        }
    }
}

TEST_F(ThreadedLoadingTest, ReferencesResolvedOnTheLoadingThreadFindTheObjectsBeingReadAndReadOthersOnce)
{
    // 1 refers to itself and to 3, which is read on demand and refers back.
    const std::string path = WriteFile("level.assets", BuildProbeFile({{1, {1, 3}}, {2, {}}, {3, {1}}}));
    LoadProgress progress;
    std::vector<SInt32> localIDs;
    std::vector<InstanceID> instanceIDs;
    LoadingThread thread([&]
                         { m_Manager->LoadFileCompletelyThreaded(path, localIDs, instanceIDs, -1, false, &progress); });
    // The body only reads and does not wait for integration, so the thread ends by itself and no
    // steps are needed.
    thread.Join();
    Remember(instanceIDs);
    ASSERT_EQ(instanceIDs.size(), 3U);
    // Object 3 is read early, on behalf of object 1, and must not be counted again when its own
    // turn in the file comes.
    EXPECT_FLOAT_EQ(progress.GetDone(), 3.0F);

    m_Manager->IntegrateAllThreadedObjects();
    ThreadedProbe* first = Live(instanceIDs[0]);
    ThreadedProbe* third = Live(instanceIDs[2]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    // The reference of object 1 to itself is resolved while that object is still being read, and
    // must find it rather than start another read.
    EXPECT_EQ(first->m_Resolved, (std::vector<Object*>{first, third}));
    EXPECT_EQ(third->m_Resolved, std::vector<Object*>{first});
    // Read once each: one AfterLoad apiece.
    EXPECT_EQ(AfterLoadLog().size(), 3U);
    EXPECT_EQ(third->m_AfterLoadThreadedCalls, 1);
}

// Step integration ------------------------------------------------------------

TEST_F(ThreadedLoadingTest, StepWhileIntegrationIsDisallowedIntegratesNothing)
{
    const std::vector<InstanceID> instanceIDs = LoadWholeFile(WriteFile("a.assets", BuildProbeFile(PlainProbes(3))));
    ASSERT_EQ(instanceIDs.size(), 3U);
    // Read but not integrated: the objects cannot be looked up yet, though the manager knows them
    // as loadable and finds them on its list.
    EXPECT_EQ(CountLive(instanceIDs), 0);
    EXPECT_TRUE(m_Manager->HasThreadedObjectsToIntegrate());
    EXPECT_TRUE(m_Manager->IsInstanceIDLoadable(instanceIDs[1]));
    EXPECT_NE(m_Manager->FindThreadedObject(instanceIDs[1]), nullptr);

    // The budget is ample, so only the missing permission can keep the step from integrating.
    m_Manager->IntegrateThreadedObjectsStep(10.0F);
    EXPECT_EQ(CountLive(instanceIDs), 0);
    EXPECT_TRUE(AfterLoadLog().empty());

    // Whole-list integration does not ask.
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(CountLive(instanceIDs), 3);
}

struct BudgetCase
{
    const char* name;
    float budget;
    // Seconds the manual clock advances on each read; 0 makes time stand still.
    double tickPerClockRead;
    // How many of the five objects on the list the first step should integrate.
    std::size_t expectedIntegrated;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const BudgetCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class StepBudgetTest : public ThreadedLoadingTest, public testing::WithParamInterface<BudgetCase>
{
};

TEST_P(StepBudgetTest, OneStepIntegratesAtLeastOneObjectThenStopsWhenTheBudgetIsSpent)
{
    const BudgetCase& testCase = GetParam();
    const std::vector<InstanceID> instanceIDs = LoadWholeFile(WriteFile("a.assets", BuildProbeFile(PlainProbes(5))));

    // Replaces the clock before the step runs, so the number of clock reads decides when the
    // budget is spent, not the speed of the machine.
    ManualPlatformClock clock;
    clock.SetTime(100.0);
    clock.SetTickPerRead(testCase.tickPerClockRead);
    ScopedPlatformClock installed(clock);
    std::unique_ptr<LoadingThread> waiting = AllowIntegrationOnLoadingThread();

    StepWhileTheLoadingThreadWaits(testCase.budget);
    // Integration takes the list from the front, so the expected log is the first
    // expectedIntegrated IDs in file order.
    const std::vector<InstanceID> front(instanceIDs.begin(), instanceIDs.begin() + long(testCase.expectedIntegrated));
    EXPECT_EQ(AfterLoadLog(), front);
    EXPECT_EQ(std::size_t(CountLive(instanceIDs)), testCase.expectedIntegrated);

    // Later frames (each integrating at least one object) finish the list;
    // the loading thread then stops waiting.
    for (std::size_t frame = 0; frame < instanceIDs.size() && m_Manager->HasThreadedObjectsToIntegrate(); ++frame)
        StepWhileTheLoadingThreadWaits(testCase.budget);
    ReleaseLoadingThread();
    waiting->Join();
    EXPECT_EQ(AfterLoadLog(), instanceIDs);
    EXPECT_FALSE(m_Manager->IsIntegrationAllowed());
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Budgets, StepBudgetTest,
                         testing::Values(
                             // The clock never moves: a budget of 0 is never exceeded.
                             BudgetCase{"StillClockZeroBudget", 0.0F, 0.0, 5},
                             // Every read moves it: the first object only.
                             BudgetCase{"MovingClockZeroBudget", 0.0F, 0.001, 1},
                             // 1, 2 and then 3 ms after the start: the third ends the step.
                             BudgetCase{"ThreeMillisecondsPassTheBudget", 0.0025F, 0.001, 3},
                             BudgetCase{"ListEndsWithinTheBudget", 1.0F, 0.001, 5}),
                         [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

TEST_F(ThreadedLoadingTest, UncompletedFrontEntryStallsTheStepWithOneError)
{
    // Added before the file is read, so this entry stands at the front of the list with its read
    // never completed.
    ThreadedObjectEntry* unfinished = m_Manager->AddThreadedEntry(987654);
    ASSERT_NE(unfinished, nullptr);
    const std::vector<InstanceID> instanceIDs = LoadWholeFile(WriteFile("a.assets", BuildProbeFile(PlainProbes(3))));
    std::unique_ptr<LoadingThread> waiting = AllowIntegrationOnLoadingThread();

    {
        // Recording starts only now and ends with the block, so just the messages of this one step
        // are counted.
        LogRecorder log;
        StepWhileTheLoadingThreadWaits(1.0F);
        EXPECT_EQ(log.Count("Stalling Integration because ThreadAwake for object is not completed"), 1);
        EXPECT_EQ(log.GetMessages().size(), 1U);
    }
    // The three objects behind the entry are complete, but a step does not overtake an unfinished
    // front entry.
    EXPECT_EQ(CountLive(instanceIDs), 0);

    // Once the read completes (it produced nothing) the entry is dropped and
    // the rest follows; the budget is the real clock's, so a slow step may
    // leave some for the next one.
    m_Manager->FinishThreadedRead(*unfinished);
    // The list holds one entry more than there are objects, hence <=: up to four frames for three
    // objects. The bound also ends the loop if the steps stop making progress.
    for (std::size_t frame = 0; frame <= instanceIDs.size() && m_Manager->HasThreadedObjectsToIntegrate(); ++frame)
        StepWhileTheLoadingThreadWaits(1.0F);
    ReleaseLoadingThread();
    waiting->Join();
    EXPECT_EQ(CountLive(instanceIDs), 3);
    EXPECT_EQ(Object::LookupInstanceID(987654), nullptr);
}

// Single-object and whole-list integration ----------------------------------------

TEST_F(ThreadedLoadingTest, MainThreadDereferenceIntegratesThatObjectAheadOfTheList)
{
    const std::vector<InstanceID> instanceIDs = LoadWholeFile(WriteFile("a.assets", BuildProbeFile(PlainProbes(3))));

    PPtr<ThreadedProbe> third;
    third.SetInstanceID(instanceIDs[2]);
    // Converting the PPtr to a pointer is the dereference that integrates the object, without any
    // loading thread having allowed integration.
    ThreadedProbe* object = third;
    ASSERT_NE(object, nullptr);
    // The threaded mode shows that the object already read was taken from the list instead of
    // being read from the file again.
    EXPECT_EQ(object->m_AfterLoadModes, std::vector<AfterLoadMode>{kAfterLoadFromDiskThreaded});
    EXPECT_EQ(Live(instanceIDs[0]), nullptr);
    EXPECT_EQ(Live(instanceIDs[1]), nullptr);
    EXPECT_EQ(static_cast<ThreadedProbe*>(third), object);
    EXPECT_EQ(m_Manager->FindThreadedObject(instanceIDs[2]), nullptr);

    m_Manager->IntegrateAllThreadedObjects();
    // The third object was awakened by the dereference and has left the list, so whole-list
    // integration adds only the first two, in their order.
    EXPECT_EQ(AfterLoadLog(), (std::vector<InstanceID>{instanceIDs[2], instanceIDs[0], instanceIDs[1]}));
    EXPECT_EQ(object->m_AfterLoadModes.size(), 1U);
}

TEST_F(ThreadedLoadingTest, DereferenceOfAnUncompletedEntryReportsAndReadsTheObjectOnTheMainThread)
{
    const std::string path = WriteFile("a.assets", BuildProbeFile(PlainProbes(2)));
    // Assigns an ID for the object without reading it.
    const InstanceID instanceID = m_Manager->GetInstanceIDFromPathAndLocalID(path, 2);
    m_Loaded.push_back(instanceID);
    // Stands for an object whose threaded read has begun but not ended, so there is nothing on the
    // list to hand out.
    ThreadedObjectEntry* unfinished = m_Manager->AddThreadedEntry(instanceID);
    ASSERT_NE(unfinished, nullptr);

    LogRecorder log;
    PPtr<ThreadedProbe> reference;
    reference.SetInstanceID(instanceID);
    ThreadedProbe* object = reference;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(log.Count("Internal thread activation error. Activating object that has not been fully thread loaded."),
              1);
    // Plain disk mode, unlike the threaded mode of an integrated object: the dereference read the
    // file itself.
    EXPECT_EQ(object->m_AfterLoadModes, std::vector<AfterLoadMode>{kAfterLoadFromDisk});

    // The entry finishes late and without an object; integrating it must leave the object that is
    // already live in place.
    m_Manager->FinishThreadedRead(*unfinished);
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(Live(instanceID), object);
}

TEST_F(ThreadedLoadingTest, WholeListIntegrationAwakensInAfterLoadOrder)
{
    SerializedFileWriter writer;
    // The classes are stored in an order that differs from the awakening order, so merely
    // following the file would fail the test.
    const ClassID classes[] = {kTestClassScriptBehaviour, kTestClassGameObject,   kTestClassMaterial,
                               kTestClassRigidbody,       kTestClassMeshRenderer, kTestClassMaterial};
    for (SInt32 localID = 1; localID <= SInt32(std::size(classes)); ++localID)
        writer.AddObjectData(localID, classes[localID - 1], nullptr, 0);
    const std::vector<InstanceID> ids = LoadWholeFile(WriteFile("level.assets", writer.WriteToMemory()));
    ASSERT_EQ(ids.size(), 6U);

    // The queue carries the objects from Begin, which makes them live, to End, which awakens them.
    // Splitting the call lets the test look at the state in between.
    AfterLoadQueue queue;
    m_Manager->BeginIntegrateAllThreadedObjects(queue);
    // Live before any of them is awakened: a file may be closed in between.
    EXPECT_EQ(CountLive(ids), 6);
    EXPECT_TRUE(AfterLoadLog().empty());
    m_Manager->EndIntegrateAllThreadedObjects(queue);

    // Other objects, rigid bodies, game objects and components, scripts;
    // each group by ascending ID.
    EXPECT_EQ(AfterLoadLog(), (std::vector<InstanceID>{ids[2], ids[5], ids[3], ids[1], ids[4], ids[0]}));
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
}

// An AfterLoad that reads an object of another file takes the file mutex and
// then the integration mutex: the batch must be awakened outside the latter,
// so that the two are never taken in the opposite order (a loading thread
// reading a file waits for the integration mutex with the file mutex held).
TEST_F(ThreadedLoadingTest, WholeListIntegrationAwakensOutsideTheIntegrationMutex)
{
    const std::vector<InstanceID> ids = LoadWholeFile(WriteFile("a.assets", BuildProbeFile(PlainProbes(1))));
    ASSERT_EQ(ids.size(), 1U);
    const std::string other = WriteFile("b.assets", BuildProbeFile(PlainProbes(1)));
    const InstanceID otherID = m_Manager->GetInstanceIDFromPathAndLocalID(other, 1);
    m_Loaded.push_back(otherID);

    bool otherThreadGotTheMutex = false;
    ThreadedProbe* read = nullptr;
    // The hook captures locals by reference, so it has to run before this test ends; the
    // integration below uses it up.
    ThreadedProbe::AfterLoadHook() = [&]
    {
        // The integration mutex is recursive, so a TryLock on this thread would succeed even if
        // the thread already held it. Only another thread can tell whether it is free.
        std::thread(
            [&]
            {
                Mutex& mutex = m_Manager->GetIntegrationMutexForTests();
                otherThreadGotTheMutex = mutex.TryLock();
                if (otherThreadGotTheMutex)
                    mutex.Unlock();
            })
            .join();
        PPtr<ThreadedProbe> reference;
        reference.SetInstanceID(otherID);
        // Loads the object of the second file on the main thread, from inside the AfterLoad of the
        // first.
        read = reference;
    };
    m_Manager->IntegrateAllThreadedObjects();

    EXPECT_TRUE(otherThreadGotTheMutex);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Value, 10);
    EXPECT_EQ(AfterLoadLog(), (std::vector<InstanceID>{ids[0], otherID}));
}

// The loaders ---------------------------------------------------------------------

TEST_F(ThreadedLoadingTest, PreallocatedRangeGivesComputedIDsThatStopMappingAfterTheLoad)
{
    // The remapper is read and changed only between the manager's Lock and Unlock.
    m_Manager->Lock();
    m_Manager->GetRemapper().SetHighestInstanceID(20000);
    const std::size_t mappedBefore = m_Manager->GetRemapper().GetMappedCount();
    m_Manager->Unlock();

    // Local IDs 3 and 4 are left out, to show that the computed IDs keep the gap.
    const std::string path = WriteFile("level0", BuildProbeFile({{1, {}}, {2, {}}, {5, {}}}));
    const std::vector<InstanceID> ids = LoadWholeFile(path, true);
    // From a highest ID of 20000, local ID n gets 20002 + 2 * n: 1 gives 20004, 2 gives 20006 and
    // 5 gives 20012.
    EXPECT_EQ(ids, (std::vector<InstanceID>{20004, 20006, 20012}));

    m_Manager->Lock();
    EXPECT_EQ(m_Manager->GetRemapper().GetHighestInstanceID(), 20012);
    EXPECT_FALSE(m_Manager->GetRemapper().HasPreallocatedRange());
    // The IDs were computed from the range and not entered one by one, so the number of mappings
    // is as before.
    EXPECT_EQ(m_Manager->GetRemapper().GetMappedCount(), mappedBefore);
    m_Manager->Unlock();
    // With the range gone, the ID no longer leads back to a file, and the path comes back empty.
    EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(20004), "");

    m_Manager->IntegrateAllThreadedObjects();
    for (InstanceID instanceID : ids)
    {
        ThreadedProbe* probe = Live(instanceID);
        ASSERT_NE(probe, nullptr);
        EXPECT_FALSE(probe->IsPersistent());
    }
    EXPECT_EQ(Live(20012)->m_Value, 50);
}

TEST_F(ThreadedLoadingTest, LoadObjectsReadsEachListedObjectOnceAndSkipsTheRest)
{
    const std::string path = WriteFile("a.assets", BuildProbeFile(PlainProbes(3)));
    const InstanceID first = m_Manager->GetInstanceIDFromPathAndLocalID(path, 1);
    const InstanceID second = m_Manager->GetInstanceIDFromPathAndLocalID(path, 2);
    const InstanceID live = m_Manager->GetInstanceIDFromPathAndLocalID(path, 3);
    // An ID can be had for a file that does not exist; the failure shows only when the object is
    // to be read.
    const InstanceID missingFile = m_Manager->GetInstanceIDFromPathAndLocalID(m_Folder + "/absent.assets", 1);
    m_Loaded = {first, second, live};
    PPtr<ThreadedProbe> liveReference;
    liveReference.SetInstanceID(live);
    ThreadedProbe* liveObject = liveReference;
    ASSERT_NE(liveObject, nullptr);
    // Drops the entry made by loading the live object, so the log below holds only what
    // LoadObjectsThreaded brought in.
    AfterLoadLog().clear();

    // Two objects to read, then a repeat, a zero ID, an ID with no mapping, one in an absent file
    // and one already live.
    const InstanceID requested[] = {first, second, first, 0, 123456, missingFile, live};
    LoadProgress progress(nullptr, 1.0F, float(std::size(requested)));
    m_Manager->LoadObjectsThreaded(requested, int(std::size(requested)), &progress);
    // Skipped entries count as progress too, so all seven steps are made although only two objects
    // are read.
    EXPECT_FLOAT_EQ(progress.GetDone(), float(std::size(requested)));
    EXPECT_TRUE(m_Manager->IsBeingLoadedThreaded(first));
    EXPECT_FALSE(m_Manager->IsBeingLoadedThreaded(live));

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(AfterLoadLog(), (std::vector<InstanceID>{first, second}));
    EXPECT_EQ(Live(live), liveObject);
    EXPECT_TRUE(Live(first)->IsPersistent());

    // Nothing to do for an empty request.
    m_Manager->LoadObjectsThreaded(requested, 0, &progress);
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
}

TEST_F(ThreadedLoadingTest, FileThatCannotBeOpenedReadsNothing)
{
    std::vector<SInt32> localIDs;
    std::vector<InstanceID> instanceIDs;
    LoadProgress progress;
    // Asks for a preallocated range, so that the failure path is also checked for leaving none
    // behind. A file that cannot be opened gives 1 instead of 0.
    EXPECT_EQ(
        m_Manager->LoadFileCompletelyThreaded(m_Folder + "/absent.assets", localIDs, instanceIDs, -1, true, &progress),
        1);
    EXPECT_TRUE(instanceIDs.empty());
    EXPECT_FALSE(m_Manager->HasThreadedObjectsToIntegrate());
    m_Manager->Lock();
    EXPECT_FALSE(m_Manager->GetRemapper().HasPreallocatedRange());
    m_Manager->Unlock();
}

TEST_F(ThreadedLoadingTest, ExplicitListReadsTheGivenObjectsAndSkipsRepeatsAndLiveOnes)
{
    const std::string path = WriteFile("a.assets", BuildProbeFile(PlainProbes(4)));
    const InstanceID liveID = m_Manager->GetInstanceIDFromPathAndLocalID(path, 4);
    m_Loaded.push_back(liveID);
    PPtr<ThreadedProbe> liveReference;
    liveReference.SetInstanceID(liveID);
    ASSERT_NE(static_cast<ThreadedProbe*>(liveReference), nullptr);
    AfterLoadLog().clear();

    // With the count of 4 below, only 2, 2, 4 and 1 are asked for: a repeat and a live object
    // among them.
    std::vector<SInt32> localIDs = {2, 2, 4, 1, 3};
    std::vector<InstanceID> instanceIDs;
    LoadProgress progress(nullptr, 1.0F, 4.0F);
    // The last local ID lies beyond the count.
    EXPECT_EQ(m_Manager->LoadFileCompletelyThreaded(path, localIDs, instanceIDs, 4, false, &progress), 0);
    Remember(instanceIDs);
    // Each requested local ID keeps its own slot, so the two lists stay parallel; the slot of the
    // live object holds 0.
    ASSERT_EQ(instanceIDs.size(), 4U);
    EXPECT_EQ(instanceIDs[2], 0);
    // The repeat and the live object advance the progress like the two that were read.
    EXPECT_FLOAT_EQ(progress.GetDone(), 4.0F);

    m_Manager->IntegrateAllThreadedObjects();
    // Awakened by ascending ID: local ID 2 got its ID before local ID 1.
    EXPECT_EQ(AfterLoadLog(), (std::vector<InstanceID>{instanceIDs[0], instanceIDs[3]}));
    // Asking for the ID does not read the object, so the lookup shows that local ID 3 was left
    // alone.
    EXPECT_EQ(Live(m_Manager->GetInstanceIDFromPathAndLocalID(path, 3)), nullptr);
}
} // namespace
