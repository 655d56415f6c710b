/*
 * Runs the player's start-up and clean-up against small data folders and checks the answers, the
 * printed text, the error log and the manager slots left behind. Start-up goes in a fixed order:
 * the scripting runtime, the phase without graphics, the graphics phase, then a first level. The
 * failure cases call the two phases directly, while the others go through StartEngine or
 * StartPlayer and then look at the result. Managers, seams and the error log are state of the
 * whole process, so what a test creates, destroys or replaces stays inside its own child process.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// A start-up that fails: the data folder (a Tests/Player/Data case, or empty
// for a folder without "mainData"), the phase that fails and what start-up
// prints.
struct StartUpFailure
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    // Must not be null, because its first character is read to tell the empty case from a folder
    // name.
    const char* dataCase;
    // True when the first phase has to answer false; false when that phase has to succeed and the
    // graphics phase is the one that fails.
    bool failsWithoutGraphics;
    // The whole standard output of both phases, compared exactly, so line ends count too.
    const char* printed;
};

// googletest finds this by argument-dependent lookup. Without it a failing case would be shown as
// the raw bytes of the struct, which are mostly pointers.
void PrintTo(const StartUpFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class StartUpFailureTest : public testing::TestWithParam<StartUpFailure>
{
};

TEST_P(StartUpFailureTest, PrintsItsTextAndAnswersFalse)
{
    // The lambda holds this copy by reference, so it has to outlive the RunInFreshProcess call.
    const StartUpFailure failure = GetParam();
    RunInFreshProcess(
        [&failure]
        {
            // A newly made temporary folder has no "mainData", which is exactly what the case with
            // the empty name needs.
            const std::string folder =
                failure.dataCase[0] != '\0' ? TestDataFolder(failure.dataCase) : MakeTemporaryFolder();
            // Started before the capture, so that what the runtime prints, such as its "Mono
            // path[0]" line, stays out of the compared text.
            ASSERT_TRUE(StartScriptingRuntimeForData(folder));
            testing::internal::CaptureStdout();
            const bool noGraphics = PlayerInitEngineNoGraphics(folder, MakeTemporaryFolder());
            // The graphics phase needs a successful first phase, so && skips it after a failure.
            // For a first-phase case, graphics is then false without any call.
            const bool graphics = noGraphics && PlayerInitEngineGraphics();
            // Ends the capture before the expectations, so that their failure messages reach the
            // real output.
            const std::string printed = testing::internal::GetCapturedStdout();
            // For WrongGlobalManager the flag is false, so noGraphics has to be true and the
            // failure must come from the second phase; for the other three it has to be false.
            EXPECT_EQ(noGraphics, !failure.failsWithoutGraphics);
            EXPECT_FALSE(graphics);
            EXPECT_EQ(printed, failure.printed);
        });
}

// The first three texts have no version banner, because the graphics phase prints it and was never
// reached. The last one starts with the banner and ends in two line ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailureTest,
    testing::Values(StartUpFailure{"NoMainData", "", true, "No mainData file was found, quitting player!\n"},
                    StartUpFailure{"NoPlayerSettings", "NoPlayerSettings", true,
                                   "PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"},
                    StartUpFailure{"InputManagerAsBuildSettings", "InputManagerAsBuildSettings", true,
                                   "PlayerInitEngineNoGraphics settings: Could not preload global game manager #11\n"},
                    StartUpFailure{"WrongGlobalManager", "WrongGlobalManager", false,
                                   "Initialize engine version: 1.6.0f1\n"
                                   "Begin MonoManager ReloadAssembly\n"
                                   "PlayerInitEngineGraphics: Could not load global game manager #7\n\n"}),
    [](const testing::TestParamInfo<StartUpFailure>& info) { return std::string(info.param.name); });

// The first phase does not see the duplicate, which is made after it; the graphics phase finds it
// when it loads the global managers, and fails.
TEST(PlayerStartUpTest, ADuplicatedGlobalManagerFailsTheGraphicsPhase)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartScriptingRuntimeForData(TestDataFolder("Minimal")));
            ASSERT_TRUE(PlayerInitEngineNoGraphics(TestDataFolder("Minimal"), MakeTemporaryFolder()));
            // The main data has no time manager: a default one is made, and
            // this one is a second.
            ASSERT_NE(CreateGameManager(kClassIDTimeManager), nullptr);
            // Capturing starts after the first phase, so the expected text is that of the graphics
            // phase alone.
            testing::internal::CaptureStdout();
            EXPECT_FALSE(PlayerInitEngineGraphics());
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed, "Initialize engine version: 1.6.0f1\n"
                               "Begin MonoManager ReloadAssembly\n"
                               "PlayerInitEngineGraphics: PlayerLoadGlobalManagers:  Too many instances of "
                               "TimeManager\n\n");
        });
}

TEST(PlayerStartUpTest, MainDataWithoutATagManagerGetsADefaultOne)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            GameManager* tags = GetGameManagerIfExists(ManagerContext::kTagManager);
            ASSERT_NE(tags, nullptr);
            EXPECT_EQ(tags->GetClassID(), kClassIDTagManager);
            EXPECT_STREQ(tags->GetName(), "TagManager");
            // Made at run time, not read from the file.
            EXPECT_LT(tags->GetInstanceID(), 0);
            // Together with the negative ID this tells a default manager from one read from
            // "mainData", which is persistent, as the settings managers below are.
            EXPECT_FALSE(tags->IsPersistent());

            // Every global slot whose class this player has is filled; the
            // classes without code leave theirs empty.
            for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            {
                // Comparing the two booleans checks both directions: a slot with a class must be
                // filled, and a slot that answers kClassIDNone must be empty.
                const bool built = GetManagerClassIDInPlayer(slot) != kClassIDNone;
                EXPECT_EQ(GetGameManagerIfExists(slot) != nullptr, built) << "slot " << slot;
            }
            // The animation manager has code and no entry in the file.
            GameManager* animation = GetGameManagerIfExists(ManagerContext::kAnimationManager);
            ASSERT_NE(animation, nullptr);
            EXPECT_EQ(animation->GetClassID(), kClassIDAnimationManager);
            EXPECT_NE(GetPlayerLoopSeams().animationUpdate, nullptr);
            // The settings managers came from the file.
            EXPECT_TRUE(GetGameManager(ManagerContext::kPlayerSettings).IsPersistent());
            EXPECT_TRUE(GetGameManager(ManagerContext::kBuildSettings).IsPersistent());
        });
}

TEST(PlayerStartUpTest, TheBannerIsPrintedOnce)
{
    RunInFreshProcess(
        []
        {
            testing::internal::CaptureStdout();
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            // StartEngine has already been through the graphics phase, so this is a repeated call:
            // it must still answer true but print no second banner.
            EXPECT_TRUE(InitializeEngineGraphics());
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(CountOccurrences(printed, "Initialize engine version: 1.6.0f1\n"), 1) << printed;
        });
}

TEST(PlayerStartUpTest, FileObjectsGetIDsOfAtLeast10000AfterTheGlobalManagers)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            // Objects in files get positive IDs and run-time objects negative ones. Both ranges
            // have to start beyond 10000 once the global managers are loaded, hence the mirrored
            // check on a new manager below.
            EXPECT_GE(GetPersistentManager()->GetInstanceIDFromPathAndLocalID("level0", 1), 10000);
            GameManager* manager = CreateGameManager(kClassIDNotificationManager);
            ASSERT_NE(manager, nullptr);
            EXPECT_LT(manager->GetInstanceID(), -10000);
            DestroySingleObject(manager);
        });
}

// The call is given one time manager and one object that is no manager, while a second time
// manager and an empty notification slot are waiting to be noticed.
TEST(PlayerStartUpTest, SetManagersFromLoadedUsesTheFirstOfSeveralAndFillsEmptySlots)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            GameManager* first = GetGameManagerIfExists(ManagerContext::kTimeManager);
            ASSERT_NE(first, nullptr);
            GameManager* second = CreateGameManager(kClassIDTimeManager);
            // Destroying the manager also empties its slot, which the next line confirms before
            // the refill is tested.
            DestroySingleObject(GetGameManagerIfExists(ManagerContext::kNotificationManager));
            ASSERT_EQ(GetGameManagerIfExists(ManagerContext::kNotificationManager), nullptr);
            Object* notAManager = Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault);

            // Created after the set-up, so the entry counts below belong to SetManagersFromLoaded
            // alone.
            ErrorLog log;
            // The second time manager is deliberately not in the list, yet it is counted as a
            // duplicate and ends up in the slot.
            SetManagersFromLoaded({first->GetInstanceID(), notAManager->GetInstanceID()});

            EXPECT_EQ(log.Count("Multiple managers are loaded of type: TimeManager"), 1);
            EXPECT_EQ(log.Count("manager == NULL"), 1);
            // One entry for the duplicate and one for the game object make two, so filling the
            // empty notification slot must log nothing.
            EXPECT_EQ(log.Entries().size(), 2u);
            // The first in instance-ID order: the later run-time ID is lower.
            EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kTimeManager), second);
            GameManager* notifications = GetGameManagerIfExists(ManagerContext::kNotificationManager);
            ASSERT_NE(notifications, nullptr);
            EXPECT_STREQ(notifications->GetName(), "NotificationManager");
        });
}

TEST(PlayerStartUpTest, ALevelWithoutASceneOfRenderersGetsADefaultOne)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
            ASSERT_NE(operation, nullptr);
            // Loading advances as frames run, so the scene slot is worth reading only after the
            // operation is done.
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            // Gives the operation back after its last use; the pointer is not touched again.
            operation->Release();
            GameManager* scene = GetGameManagerIfExists(ManagerContext::kScene);
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ(scene->GetClassID(), kClassIDScene);
            EXPECT_STREQ(scene->GetName(), "Scene");
        });
}

TEST(PlayerStartUpTest, TheDefaultDataFillsTheNavigationSlots)
{
    RunInFreshProcess(
        []
        {
            // Opened before start-up, so that an error in either phase or in the first level fails
            // the test.
            ErrorLog log;
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            // The layers as "mainData" stores them at local ID 18.
            GameManager* layers = GetGameManagerIfExists(ManagerContext::kNavMeshLayers);
            ASSERT_NE(layers, nullptr);
            EXPECT_EQ(layers->GetClassID(), kClassIDNavMeshLayers);
            EXPECT_TRUE(layers->IsPersistent());
            // Looking the ID up by path and local ID proves that the slot holds this very object
            // from the file, not another of the same class.
            EXPECT_EQ(layers->GetInstanceID(), GetPersistentManager()->GetInstanceIDFromPathAndLocalID("mainData", 18));
            EXPECT_EQ(static_cast<NavMeshLayers*>(layers)->GetLayer(1).name, "Not Walkable");
            // The level has none: a default one, made at run time, that set
            // no crowd up.
            GameManager* settings = GetGameManagerIfExists(ManagerContext::kNavMeshSettings);
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(settings->GetClassID(), kClassIDNavMeshSettings);
            EXPECT_FALSE(settings->IsPersistent());
            // Instance ID 0 means that the settings refer to no navigation mesh, which fits the
            // crowd manager existing without a crowd.
            EXPECT_EQ(static_cast<NavMeshSettings*>(settings)->GetNavMesh().GetInstanceID(), 0);
            ASSERT_NE(GetCrowdManager(), nullptr);
            EXPECT_EQ(GetCrowdManager()->GetCrowd(), nullptr);
            EXPECT_NE(GetPlayerLoopSeams().updateNavMeshAgents, nullptr);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}

TEST(PlayerShutdownTest, CleanupLeavesNoObjectBehind)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            // A further level is loaded first, so clean-up also has to deal with what a level
            // change leaves alive.
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            operation->Release();
            // Without live objects beforehand, the count of 0 after clean-up would prove nothing.
            ASSERT_GT(Object::FindAllDerivedObjects(kClassIDObject, nullptr, false), 0);

            ErrorLog log;
            EXPECT_TRUE(PlayerCleanup());

            EXPECT_EQ(Object::FindAllDerivedObjects(kClassIDObject, nullptr, false), 0);
            // Runs to kManagerCount, not just kGlobalManagerCount as in the default manager test,
            // so slots beyond the global ones are checked too.
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                EXPECT_EQ(GetGameManagerIfExists(slot), nullptr) << "slot " << slot;
            EXPECT_EQ(GetPreloadManagerIfExists(), nullptr);
            EXPECT_EQ(GetPersistentManager(), nullptr);
            // The class clean-up ran after the objects were gone.
            EXPECT_EQ(GetCrowdManager(), nullptr);
            EXPECT_EQ(GetPlayerLoopSeams().updateNavMeshAgents, nullptr);
            // The streamed part is evaluated only when the expectation fails, and then there is an
            // entry, so front() is never called on an empty vector.
            EXPECT_TRUE(log.Entries().empty()) << log.Entries().front();
        });
}
} // namespace

namespace
{
TEST(PlayerScriptingTest, StartingTheEngineMeetsTheRuntimeAndCleanupShutsItDownLast)
{
    RunInFreshProcess(
        []
        {
            // Capturing starts before StartEngine, because the runtime prints its path before the
            // first phase begins.
            testing::internal::CaptureStdout();
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_NE(printed.find("Mono path[0] = '" + TestDataFolder("Minimal") + "/Managed'\n"), std::string::npos);
            // No manager in the data: an empty one, whose reload stops
            // without an engine assembly and without an error.
            EXPECT_NE(printed.find("Begin MonoManager ReloadAssembly\n"), std::string::npos);
            EXPECT_EQ(printed.find("- Completed reload"), std::string::npos);
            GameManager* mono = GetGameManagerIfExists(ManagerContext::kMonoManager);
            ASSERT_NE(mono, nullptr);
            EXPECT_EQ(mono->GetClassID(), kClassIDMonoManager);
            EXPECT_NE(GetEngineSeams().collectManagedGarbage, nullptr);
            EXPECT_NE(GetEngineSeams().attachThreadToScriptingDomain, nullptr);

            // The runtime is shut down after the engine's clean-up: the
            // engine's objects still had the host when they were destroyed.
            static bool hostDuringEngineCleanup = false;
            // Saved before the seam is replaced, so the replacement can still run the real step.
            // Both variables are static because a lambda without captures can use them.
            static PlayerLoopSeams::Step engineCleanup = GetPlayerLoopSeams().cleanupEngine;
            GetPlayerLoopSeams().cleanupEngine = []
            {
                // The host is noted before the real clean-up step runs, which shows that it was
                // still there when that step began.
                hostDuringEngineCleanup = GetScriptingHost() != nullptr;
                RunPlayerLoopStep(engineCleanup);
            };
            testing::internal::CaptureStdout();
            PlayerCleanup();
            testing::internal::GetCapturedStdout();
            // True here and a null host below together prove the order: engine clean-up first,
            // then the shutdown of the runtime, both within PlayerCleanup.
            EXPECT_TRUE(hostDuringEngineCleanup);
            EXPECT_FALSE(IsScriptingRuntimeStarted());
            EXPECT_EQ(GetScriptingHost(), nullptr);
        });
}
} // namespace
