// Cases that need a runtime or a set of assemblies of their own: each runs in
// a child process that starts its own runtime.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <mono/metadata/assembly.h>

namespace
{
namespace fs = std::filesystem;

// A new data folder whose Managed folder holds copies of the given built
// assemblies (name in the folder, built file).
std::string MakeDataFolder(const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string pattern = MakeTemporaryFolder("mono-test");
    // An empty path means no folder was made. Going on would create "Managed" relative to the
    // current directory, so the empty string is passed to the caller instead.
    if (pattern.empty())
        return pattern;
    // Made even for an empty list: MakeDataFolder({}) gives a folder whose Managed folder exists
    // but holds nothing.
    fs::create_directories(fs::path(pattern) / "Managed");
    // copy_file throws when the source is absent or the target name already exists, so the names
    // in one list must differ.
    for (const auto& [name, source] : files)
        fs::copy_file(source, fs::path(pattern) / "Managed" / name);
    return pattern;
}

std::string Built(const std::string& name)
{
    return MonoTestManagedFolder() + "/" + name;
}

// Counts the entries whose whole text is the load error for this path. The path has to be spelled
// as the manager logs it, relative to the data folder: "Managed/Broken.dll", not the full path.
int CountLoadErrors(const ScriptLog& log, const std::string& path, int instanceID)
{
    int count = 0;
    for (const ScriptLogEntry& entry : log.Entries())
    {
        if (entry.message == "Loading script assembly \"" + path + "\" failed!")
        {
            // Mode and instance are expectations rather than part of the match: an entry with the
            // right text but another mode fails the test and still counts, so a wrong mode isn't
            // mistaken for an absent message.
            EXPECT_EQ(entry.mode, 0x44);
            EXPECT_EQ(entry.instanceID, instanceID);
            ++count;
        }
    }
    return count;
}

TEST(AssemblyLoadingTest, TwoSearchPathsAreJoinedAndPrinted)
{
    RunInFreshProcess(
        []
        {
            // The first search folder has no assemblies, so a lookup by name succeeds only if the
            // second entry is searched too.
            const std::string empty = MakeDataFolder({});
            // The capture starts before the runtime does, because the paths are printed during the
            // start.
            testing::internal::CaptureStdout();
            ASSERT_TRUE(StartTestScriptingRuntime({empty, MonoTestManagedFolder()}));
            const std::string printed = testing::internal::GetCapturedStdout();
            // Compared as a whole, so the order, the indices and the absence of any other output
            // are all checked.
            EXPECT_EQ(printed, "Mono path[0] = '" + empty + "'\nMono path[1] = '" + MonoTestManagedFolder() + "'\n");
            // Found only through the second path.
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoAssemblyName* name = TakeRuntimeResult(mono_assembly_name_new("GameScripts"));
            EXPECT_NE(mono_assembly_load(name, nullptr, &status), nullptr);
            // The runtime's free releases the name's members, not the name.
            mono_assembly_name_free(name);
            // Must follow mono_assembly_name_free, which still reads the struct to release its
            // members.
            mono_free(name);
            EXPECT_EQ(GetPlatformAssemblyFolders(), (std::vector<std::string>{empty, MonoTestManagedFolder()}));
        });
}

TEST(AssemblyLoadingTest, AnAbsentLaterAssemblyIsNotInTheLoadSetAndLogsNothing)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            // Two of the four names below get a file. "Skipped.dll" in slot 1 and "Absent.dll" in
            // slot 3 have none, and neither may log an error.
            const std::string data = MakeDataFolder(
                {{"OrvexEngine.dll", Built("OrvexEngine.dll")}, {"GameScripts.dll", Built("GameScripts.dll")}});
            ScriptLog log;
            testing::internal::CaptureStdout();
            MonoManager* manager =
                MakeLoadedMonoManager(data, {"OrvexEngine.dll", "Skipped.dll", "GameScripts.dll", "Absent.dll"});
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(log.Entries().size(), 0U);
            // Images are indexed by position in the name list, gaps included: GameScripts.dll is
            // still 2 although nothing was loaded for slot 1, and Absent.dll leaves 3 null.
            EXPECT_NE(manager->GetImage(2), nullptr);
            EXPECT_EQ(manager->GetImage(3), nullptr);
        });
}

TEST(AssemblyLoadingTest, AnInvalidLaterAssemblyIsReportedAndTheRestLoads)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            const std::string data = MakeDataFolder(
                {{"OrvexEngine.dll", Built("OrvexEngine.dll")}, {"GameScripts.dll", Built("GameScripts.dll")}});
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before the reload reads the file. The file exists but can't be parsed, which is a
            // different case from an absent one.
            std::ofstream(data + "/Managed/Broken.dll") << "not an assembly";
            // The manager opens its assemblies by the relative path "Managed/...", so the data
            // folder has to be the current directory before the reload.
            SetCurrentDirectory(data);
            MonoManager* manager = static_cast<MonoManager*>(
                Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
            manager->SetAssemblyNames({"OrvexEngine.dll", "Skipped.dll", "Broken.dll", "GameScripts.dll"});
            ScriptLog log;
            testing::internal::CaptureStdout();
            // Called directly on a bare manager, since the result code is part of what is checked.
            const MonoManager::ReloadResult result = manager->ReloadAssembly(manager->GetAssembliesToLoad());
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(result, MonoManager::kReloadSomeFailed);
            // Searched for rather than compared, as a reload may print other lines around it.
            EXPECT_NE(printed.find("Failed loading assembly Managed/Broken.dll\n"), std::string::npos) << printed;
            EXPECT_EQ(CountLoadErrors(log, "Managed/Broken.dll", manager->GetInstanceID()), 1);
            // Together with the count above, this shows that the broken file's error is the sole
            // entry: Skipped.dll, which has no file either, logs nothing.
            EXPECT_EQ(log.Entries().size(), 1U);
            // The broken assembly in slot 2 keeps its place, so GameScripts.dll is found at 3 and
            // not moved down.
            EXPECT_NE(manager->GetImage(3), nullptr);
            // One failed later assembly doesn't stop the class tables from being built from the
            // engine assembly.
            EXPECT_NE(manager->ClassIDToScriptClass(kClassIDTransform), nullptr);
        });
}

TEST(AssemblyLoadingTest, WithoutTheEngineAssemblyTheTablesStayEmpty)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            // The engine assembly is left out here but does exist in the runtime's search folder.
            // The error expected below therefore also shows that the manager doesn't fall back to
            // the search path for it.
            const std::string data = MakeDataFolder({{"GameScripts.dll", Built("GameScripts.dll")}});
            SetCurrentDirectory(data);
            MonoManager* manager = static_cast<MonoManager*>(
                Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
            manager->SetAssemblyNames({"OrvexEngine.dll", "Skipped.dll", "GameScripts.dll"});
            ScriptLog log;
            testing::internal::CaptureStdout();
            const MonoManager::ReloadResult result = manager->ReloadAssembly(manager->GetAssembliesToLoad());
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(result, MonoManager::kReloadEngineAssemblyMissing);
            EXPECT_EQ(CountLoadErrors(log, "Managed/OrvexEngine.dll", manager->GetInstanceID()), 1);
            EXPECT_EQ(printed.find("- Completed reload"), std::string::npos);
            EXPECT_EQ(manager->GetClassIDTableSize(), 0);
            EXPECT_EQ(GetClassIDToScriptClassTable(), nullptr);
            // GameScripts.dll is present in the folder, yet its slot stays null: without the
            // engine assembly no later one is kept.
            EXPECT_EQ(manager->GetImage(2), nullptr);
            for (void* entry : manager->GetCommonClasses().entries)
                EXPECT_EQ(entry, nullptr);
            // With no class table, asking for a wrapper has to give null rather than read through
            // the null table.
            EXPECT_EQ(NewScriptingWrapperForClassID(kClassIDTransform), nullptr);
        });
}

// A reload stops the loading thread and waits for its operations, which from
// inside a level load would re-enter the load: while one is queued (or runs)
// the reload is refused and nothing loads; once it is done the reload runs.
TEST(AssemblyLoadingTest, AReloadIsRefusedWhileALevelLoadIsQueued)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            const std::string data = MakeDataFolder({{"OrvexEngine.dll", Built("OrvexEngine.dll")}});
            SetCurrentDirectory(data);
            MonoManager* manager = static_cast<MonoManager*>(
                Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
            manager->SetAssemblyNames({"OrvexEngine.dll"});
            // An operation that finishes as soon as it is run, so its done flag tells whether the
            // queue has been processed.
            struct QueuedLoad : PreloadManagerOperation
            {
                void Perform() override { SetDone(); }
            };
            // The test keeps using this pointer after the queue has finished with it, and gives up
            // its reference with Release once the flag has been read.
            QueuedLoad* load = new QueuedLoad();
            GetPreloadManager().AddToQueue(load);

            ScriptLog log;
            testing::internal::CaptureStdout();
            EXPECT_EQ(manager->ReloadAssembly(manager->GetAssembliesToLoad()), MonoManager::kReloadRefusedWhileLoading);
            EXPECT_EQ(log.CountContaining("The script assemblies cannot be reloaded while a level is loading."), 1);
            EXPECT_EQ(manager->GetImage(0), nullptr);
            // Still not done: the refused reload neither ran the queued operation nor waited for
            // it.
            EXPECT_FALSE(load->IsDone());

            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
            EXPECT_TRUE(load->IsDone());
            load->Release();
            // The same call on the same manager now completes, so a refusal leaves nothing behind
            // that blocks a later reload.
            EXPECT_EQ(manager->ReloadAssembly(manager->GetAssembliesToLoad()), MonoManager::kReloadCompleted);
            testing::internal::GetCapturedStdout();
            EXPECT_NE(manager->GetImage(0), nullptr);
            DeletePreloadManager();
        });
}

TEST(AssemblyLoadingTest, AMissingRequiredClassIsNamedOnceAndTheRestIsFilled)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            // A differently built engine assembly, without WaitForSeconds, is copied under the
            // usual name, so the manager loads it like the normal one.
            const std::string data = MakeDataFolder({{"OrvexEngine.dll", MonoTestNoWaitFolder() + "/OrvexEngine.dll"}});
            ScriptLog log;
            testing::internal::CaptureStdout();
            MonoManager* manager = MakeLoadedMonoManager(data, {"OrvexEngine.dll"});
            testing::internal::GetCapturedStdout();
            // An assertion rather than an expectation, because the next line indexes the first
            // entry and an empty log would be read out of bounds.
            ASSERT_EQ(log.Entries().size(), 1U);
            EXPECT_EQ(log.Entries()[0].message,
                      "Mono Class WaitForSeconds couldn't be found! This might lead to random crashes later on!");
            const ScriptingClassTable& table = manager->GetCommonClasses();
            // Just the entry of the absent class is null. Other classes and a method are looked up
            // as well, to show that the search carried on after the failure.
            EXPECT_EQ(table.GetClass(kScriptingWaitForSeconds), nullptr);
            EXPECT_NE(table.GetClass(kScriptingWaitForFixedUpdate), nullptr);
            EXPECT_NE(table.GetMethod(kScriptingClearCachedLayouts), nullptr);
            EXPECT_NE(table.GetClass(kScriptingGcUserProfileData), nullptr);
        });
}

TEST(AssemblyLoadingTest, ASecondAfterLoadIsReportedAndLoadsAgain)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            testing::internal::CaptureStdout();
            // This does the first load, so the AfterLoad call below is the second one for this
            // manager.
            MonoManager* manager = MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
            Object* asset = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
            // The old wrapper is kept in a local so that its side of the link can be read after
            // the second load.
            MonoObject* wrapper = ScriptingObjectOf(asset);
            // Created after the first load, so the entries counted below belong to the second.
            ScriptLog log;
            manager->AfterLoad(kAfterLoadDefault);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(log.CountContaining("Reload Assembly may not be called multiple times in the player"), 1);
            EXPECT_EQ(log.Entries().size(), 1U);
            // Every wrapper was unbound; a new one is made.
            EXPECT_EQ(asset->GetCachedScriptingObject(), nullptr);
            // The link is cut in both directions: the asset forgets its wrapper, and the old
            // wrapper no longer points at the native object.
            EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
            EXPECT_NE(ScriptingObjectOf(asset), nullptr);
            EXPECT_NE(manager->GetCommonClasses().GetClass(kScriptingMonoBehaviour), nullptr);
        });
}

// The wrappers are made on a thread of their own that then detaches, and the
// collection runs below a scrubbed stretch of stack: the collector scans the
// native stacks of attached threads conservatively.
bool MakeWrappersOnAnotherThread(Object* held, const std::vector<Object*>& dropped)
{
    // Written by the thread through the reference capture and read after join, so no lock is
    // needed.
    bool made = false;
    std::thread(
        [&]
        {
            // A thread has to be attached before it touches managed objects; the wrappers below
            // are created on it.
            AttachToScriptingDomain(GetScriptingRootDomain());
            // The managed side stores this wrapper, which from then on is what keeps the held
            // asset alive.
            void* arguments[] = {ScriptingObjectOf(held)};
            CallScript("HeldAssets", "Hold", arguments);
            made = arguments[0] != nullptr;
            // The first null wrapper makes the result false and, through the short circuit, ends
            // the creation of further ones.
            for (Object* asset : dropped)
                made = made && ScriptingObjectOf(asset) != nullptr;
            // Once detached, this thread's stack is no longer scanned, so wrapper pointers left on
            // it can't keep the dropped assets alive.
            DetachFromScriptingDomain();
        })
        .join();
    return made;
}

// Kept out of line so that the buffer has a frame of its own and the collection is called from
// deeper in the stack than the caller's frame.
[[gnu::noinline]] void CollectBelowAScrubbedStack()
{
    // Volatile keeps the compiler from dropping the writes. The 65536 bytes cover the area that
    // earlier, deeper calls used, where stale wrapper pointers may remain.
    volatile char scrub[64 * 1024];
    for (size_t index = 0; index < sizeof(scrub); ++index)
        scrub[index] = 0;
    GarbageCollectSharedAssets(true);
}

TEST(AssemblyLoadingTest, AnAssetHeldOnlyByManagedCodeSurvivesTheCollector)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            testing::internal::CaptureStdout();
            MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
            Object* held = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
            // Assets are followed by ID from here on: after the collection a pointer to an
            // unloaded one would dangle, while a lookup by ID gives null.
            const InstanceID heldID = held->GetInstanceID();
            std::vector<Object*> dropped;
            std::vector<InstanceID> droppedIDs;
            for (int index = 0; index < 16; ++index)
            {
                dropped.push_back(Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault));
                droppedIDs.push_back(dropped.back()->GetInstanceID());
            }
            // Without this check, a failed wrapper creation could pass for a successful unload, as
            // an asset with no wrapper has nothing managed to hold it.
            ASSERT_TRUE(MakeWrappersOnAnotherThread(held, dropped));
            dropped.clear();
            CollectBelowAScrubbedStack();
            testing::internal::GetCapturedStdout();
            // No native object refers to this asset; the reference stored by the script is its
            // sole holder.
            EXPECT_NE(Object::LookupInstanceID(heldID), nullptr);
            // The collector itself reads each wrapper while it weakens the
            // engine's handles, so a stale copy on its own stack may keep one
            // or two alive (conservative scanning); the others go.
            int unloaded = 0;
            for (InstanceID instanceID : droppedIDs)
                unloaded += Object::LookupInstanceID(instanceID) == nullptr ? 1 : 0;
            // With 16 dropped assets at least 14 must be gone. The size is cast to int so that the
            // subtraction and the comparison are signed.
            EXPECT_GE(unloaded, int(droppedIDs.size()) - 2);
        });
}

TEST(AssemblyLoadingTest, CleanupRemovesTheHostAndTheSeams)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
            // Checked first so that the null host after the cleanup proves a removal and not a
            // host that was never installed.
            ASSERT_NE(GetScriptingHost(), nullptr);
            CleanupScriptingRuntime();
            EXPECT_EQ(GetScriptingHost(), nullptr);
            EXPECT_FALSE(IsScriptingRuntimeStarted());
        });
}
} // namespace
