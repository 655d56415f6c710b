/*
 * Checks how levels are found, loaded and put in place, each case in a fresh process because the
 * engine and the recorders here are global. A test starts the engine on a data folder, lets the
 * first level load, then queues a level operation and steps frames or the preload manager until it
 * is done. Two callbacks, installed before start-up, collect logged errors and the level indices
 * sent to Transforms; the tests compare these lists with the scene that results. An operation is
 * released by the test once it has finished with it.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The arguments are the level's name and its index, in this order; NotInBuildMessage fills them in
// for comparison with the log.
const char kNotInBuild[] = "Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                           "settings.\nTo add a level to the build settings use the menu File->Build Settings...";

std::string NotInBuildMessage(const std::string& name, int index)
{
    char text[512];
    std::snprintf(text, sizeof(text), kNotInBuild, name.c_str(), index);
    return text;
}

// Every error the log received while it lives.
std::vector<std::string> gErrors;

// Keeps errors and asserts; messages of other types are dropped, so a warning does not fail a test
// that expects an empty list.
void RecordError(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (LogTypeFromMode(mode) == kLogTypeError || LogTypeFromMode(mode) == kLogTypeAssert)
        gErrors.push_back(message);
}

// The level index each game object's Transform received with
// "OnLevelWasLoaded", by game object name.
std::map<std::string, std::vector<int>> gLevelWasLoaded;

// The unchecked cast and GetInt() hold because the callback is registered for the Transform class
// and with an integer parameter. Indices are appended, so a message sent twice would show as {1,
// 1} and not pass as {1}.
void RecordLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    gLevelWasLoaded[transform.GetGameObject().GetName()].push_back(data.GetInt());
}

// Start-up of the player with every Transform listening to "OnLevelWasLoaded"
// and the error log recorded.
bool StartListeningPlayer(const std::string& dataFolder)
{
    gErrors.clear();
    gLevelWasLoaded.clear();
    // Set before the engine starts, so that errors of the start-up itself are recorded as well.
    SetLogPreprocessCallback(&RecordError);
    // Handlers are registered before the graphics phase builds the tables.
    if (!StartEngine(
            dataFolder, []
            { RegisterMessageCallback(kClassIDTransform, kOnLevelWasLoaded, &RecordLevelWasLoaded, kIntParameter); }))
        return false;
    // The tests therefore begin with level 0 in place. If the engine does not start, no level is
    // loaded and the caller's ASSERT_TRUE ends the test.
    PlayerLoadFirstLevel();
    return true;
}

// The test's gate for the loading thread: it waits there before each
// operation performs until the test signals.
Semaphore* gPerformGate = nullptr;

// Runs on the loading thread and blocks it. gPerformGate must point to a living semaphore for as
// long as this hook is installed.
void WaitAtPerformGate(PreloadManagerOperation&)
{
    gPerformGate->WaitForSignal();
}

// Answers false for a missing object as well as for an inactive one, so a false result alone does
// not show that the object exists.
bool IsActive(const std::string& name)
{
    Orvex::GameObject* gameObject = FindGameObject(name);
    return gameObject != nullptr && gameObject->IsActive();
}

// A request, by name or by index, and what it must resolve to. An empty name goes with a valid
// index, and the index -1 goes with a name.
struct LevelFiles
{
    const char* name;
    int index;
    const char* levelPath;
    const char* sharedAssetsPath;
    int resolvedIndex;
};

// Google Test finds this by argument-dependent lookup and uses it to print the parameter; without
// it the struct would be shown as raw bytes.
void PrintTo(const LevelFiles& files, std::ostream* out)
{
    *out << "level '" << files.name << "' (" << files.index << ")";
}

class LevelPathNamesTest : public testing::TestWithParam<LevelFiles>
{
};

TEST_P(LevelPathNamesTest, LevelsResolveToTheirFiles)
{
    const LevelFiles files = GetParam();
    RunInFreshProcess(
        [&files]
        {
            ASSERT_TRUE(StartEngine(DefaultDataFolder()));
            // The outputs start with values no level has, so a call that returns true without
            // writing them fails the comparisons.
            std::string levelPath = "stale";
            std::string sharedAssetsPath = "stale";
            int index = -2;
            EXPECT_TRUE(GetLevelPathNames(files.name, files.index, levelPath, sharedAssetsPath, index));
            EXPECT_EQ(levelPath, files.levelPath);
            EXPECT_EQ(sharedAssetsPath, files.sharedAssetsPath);
            EXPECT_EQ(index, files.resolvedIndex);
        });
}

// The main data is level 0, so the level files count from one less than the index: index 1 is
// "level0" but has "sharedassets1.assets". The name "garden" finds the level listed as "Garden",
// so case does not matter.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPathNamesTest,
                         testing::Values(LevelFiles{"", 0, "mainData", "sharedassets0.assets", 0},
                                         LevelFiles{"", 1, "level0", "sharedassets1.assets", 1},
                                         LevelFiles{"Start", -1, "mainData", "sharedassets0.assets", 0},
                                         LevelFiles{"garden", -1, "level0", "sharedassets1.assets", 1}));

TEST(LevelLoadingTest, ALevelOutsideTheBuildIsRefusedWithoutAnOperation)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(TestDataFolder("Minimal")));
            // By a name no level has, by an index past the list, and by a
            // listed level whose file is missing.
            const struct
            {
                const char* name;
                int index;
                // The index the message must show, which can differ from the one asked for: an
                // unknown name gives -1, 7 is repeated as given, and "Third" is found in the list
                // at 2 before its file turns out to be missing.
                int loggedIndex;
            } cases[] = {{"Nowhere", -1, -1}, {"", 7, 7}, {"Third", -1, 2}};
            for (const auto& level : cases)
            {
                // Emptied for each case, so the count below covers this case's two calls alone.
                gErrors.clear();
                std::string levelPath = "stale";
                std::string sharedAssetsPath = "stale";
                int index = 5;
                // A refusal also resets the outputs: the stale paths become empty and the index
                // goes from 5 to -1, so a caller cannot go on with old values.
                EXPECT_FALSE(GetLevelPathNames(level.name, level.index, levelPath, sharedAssetsPath, index));
                EXPECT_TRUE(levelPath.empty() && sharedAssetsPath.empty());
                EXPECT_EQ(index, -1);
                EXPECT_EQ(LoadLevelAsync(level.name, level.index, false, false), nullptr);
                // Both refused calls above report, GetLevelPathNames first, so two errors are
                // expected.
                ASSERT_EQ(gErrors.size(), 2u);
                EXPECT_EQ(gErrors[0], NotInBuildMessage(level.name, level.loggedIndex));
                EXPECT_FALSE(IsLoadingLevel());
            }
            // Three refusals later the first level is still the loaded one.
            EXPECT_EQ(GetLoadedLevel(), 0);
        });
}

TEST(LevelLoadingTest, TheFirstLevelComesFromTheMainDataThroughTheLoadingThread)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(DefaultDataFolder()));
            // The streamed front() is evaluated only when the check fails, that is when the list
            // has an element, so an empty list is not read.
            EXPECT_TRUE(gErrors.empty()) << gErrors.front();
            EXPECT_EQ(GetLoadedLevel(), 0);
            EXPECT_EQ(GetLoadedLevelName(), "Start");
            EXPECT_EQ(GetLevelCount(), 2);
            EXPECT_FALSE(IsLoadingLevel());

            Orvex::GameObject* world = FindGameObject("World");
            ASSERT_NE(world, nullptr);
            EXPECT_TRUE(world->IsActive());
            // Scene objects, not assets: they belong to no file any more.
            EXPECT_FALSE(world->IsPersistent());
            // The comparison includes the order of the children, not only their names.
            EXPECT_EQ(ChildNames(*world), (std::vector<std::string>{"Ground", "Crates", "Turntable", "Player"}));
            EXPECT_TRUE(IsActive("Crate B"));
            EXPECT_TRUE(IsActive("Main Camera"));
            // The preload list of "sharedassets0.assets" brought its prefab:
            // an asset, never activated.
            Orvex::GameObject* prefab = FindGameObject("Crate Prefab");
            ASSERT_NE(prefab, nullptr);
            EXPECT_TRUE(prefab->IsPersistent());
            EXPECT_FALSE(prefab->IsActive());
            // The main data is not a replacing load: nobody is told.
            EXPECT_TRUE(gLevelWasLoaded.empty());
            EXPECT_LT(GetTimeManager().GetTimeSinceLevelLoad(), 1.0);
        });
}

TEST(LevelLoadingTest, AReplacingLoadKeepsWhatWasKeptAndTellsTheNewIndex)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(DefaultDataFolder()));
            // These pointers are used again after the load. That is valid only because the objects
            // are kept; a pointer to any object of the replaced scene would dangle.
            Orvex::GameObject* world = FindGameObject("World");
            Orvex::GameObject* crates = FindGameObject("Crates");
            Orvex::GameObject* ground = FindGameObject("Ground");
            ASSERT_TRUE(world != nullptr && crates != nullptr && ground != nullptr);
            // The whole "World" hierarchy is kept by one of its components.
            DontDestroyOnLoad(world->QueryTransform());
            // An inactive kept object stays inactive; one marked never-saved
            // keeps the mark.
            crates->SetActiveRecursively(false);
            ground->SetHideFlags(kDontSave);
            // Taken before the load, to show afterwards that the object is the same one and not a
            // new object of the same name.
            const InstanceID worldID = world->GetInstanceID();

            PreloadLevelOperation* operation = LoadLevelAsync("Garden", -1, false, false);
            ASSERT_NE(operation, nullptr);
            // Loading counts as begun once the operation is queued, before any frame has run.
            EXPECT_TRUE(IsLoadingLevel());
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            // Gives up the test's hold on the operation, so it is not touched after this.
            operation->Release();

            EXPECT_TRUE(gErrors.empty()) << gErrors.front();
            EXPECT_EQ(GetLoadedLevel(), 1);
            EXPECT_EQ(GetLoadedLevelName(), "Garden");
            // Level 0's own scene is gone, level 1's is there.
            EXPECT_EQ(FindGameObjects("Main Camera").size(), 1u);
            EXPECT_TRUE(IsActive("Garden"));
            EXPECT_TRUE(IsActive("Hedge Segment 2"));
            // One is the kept child of "World", the other came with the new level.
            EXPECT_EQ(FindGameObjects("Player").size(), 2u);

            ASSERT_EQ(FindGameObject("World"), world);
            EXPECT_EQ(world->GetInstanceID(), worldID);
            EXPECT_TRUE(world->IsActive());
            // Being kept leaves no hide flags behind on an object that had none, unlike "Ground",
            // whose own mark must survive.
            EXPECT_EQ(world->GetHideFlags(), 0);
            EXPECT_EQ(ChildNames(*world), (std::vector<std::string>{"Ground", "Crates", "Turntable", "Player"}));
            EXPECT_FALSE(crates->IsActive());
            EXPECT_FALSE(IsActive("Crate A"));
            EXPECT_EQ(ground->GetHideFlags(), kDontSave);

            // Every active game object heard the new index once; the inactive
            // ones did not.
            EXPECT_EQ(gLevelWasLoaded["World"], std::vector<int>{1});
            EXPECT_EQ(gLevelWasLoaded["Garden"], std::vector<int>{1});
            EXPECT_EQ(gLevelWasLoaded["Main Camera"], std::vector<int>{1});
            // Uses count() because operator[] would insert an empty entry for a name that was
            // never recorded.
            EXPECT_EQ(gLevelWasLoaded.count("Crates"), 0u);
            EXPECT_LT(GetTimeManager().GetTimeSinceLevelLoad(), 1.0);
        });
}

TEST(LevelLoadingTest, AnAdditiveLoadPutsTheLevelBesideTheScene)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(DefaultDataFolder()));
            // The third argument asks for an additive load; the calls that replace the scene pass
            // false.
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, true, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            operation->Release();

            EXPECT_TRUE(gErrors.empty()) << gErrors.front();
            EXPECT_TRUE(IsActive("World"));
            EXPECT_TRUE(IsActive("Garden"));
            // One camera from each level, since nothing was destroyed.
            EXPECT_EQ(FindGameObjects("Main Camera").size(), 2u);
            // An additive load changes neither the current level index nor sends the message.
            EXPECT_EQ(GetLoadedLevel(), 0);
            EXPECT_TRUE(gLevelWasLoaded.empty());
        });
}

TEST(LevelLoadingTest, ABackgroundLoadLeavesTheFrameAndReportsProgressUpToIntegration)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(DefaultDataFolder()));
            Semaphore gate;
            gPerformGate = &gate;
            // Installed before the load is queued, so the operation cannot get past the gate
            // unnoticed.
            PreloadManager::SetBeforePerformHookForTests(&WaitAtPerformGate);
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
            ASSERT_NE(operation, nullptr);
            // The loading thread is held before it reads anything.
            EXPECT_EQ(operation->GetProgress(), 0.0F);

            // The frame's preload step starts the thread and returns: the
            // level is put in place by a later frame.
            GetPreloadManager().UpdatePreloading();
            EXPECT_FALSE(operation->IsDone());
            EXPECT_TRUE(IsActive("World"));
            EXPECT_EQ(GetPreloadManager().GetBackgroundLoadingPriority(), kBelowNormalPriority);

            // Done is set by the integration on this thread, so every sample
            // below is taken before it.
            gate.Signal();
            bool progressAboveReadShare = false;
            ASSERT_TRUE(WaitUntil(
                [operation, &progressAboveReadShare]
                {
                    // Sampled before UpdatePreloading, which may put the level in place and move
                    // the progress to 1. Sampling after it would set the flag on the last round of
                    // a correct load.
                    progressAboveReadShare = progressAboveReadShare || operation->GetProgress() > 0.9F;
                    GetPreloadManager().UpdatePreloading();
                    return operation->IsDone();
                }));
            // The gate is a local variable, so the hook that waits on it is removed before it goes
            // out of scope.
            PreloadManager::SetBeforePerformHookForTests(nullptr);
            EXPECT_FALSE(progressAboveReadShare);
            EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0F);
            EXPECT_EQ(GetLoadedLevel(), 1);
            operation->Release();
        });
}

TEST(LevelLoadingTest, ALoadThatMustCompleteNextFrameIsDoneAfterOneFrameStep)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(DefaultDataFolder()));
            // The fourth argument demands completion in the next frame's preload step.
            PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
            ASSERT_NE(operation, nullptr);
            // A single call has to be enough: here it waits for the loading thread and puts the
            // level in place before returning, where the background load needs later calls.
            GetPreloadManager().UpdatePreloading();
            EXPECT_TRUE(operation->IsDone());
            EXPECT_FALSE(IsLoadingLevel());
            EXPECT_EQ(GetLoadedLevel(), 1);
            operation->Release();
        });
}

TEST(LevelLoadingTest, ALevelWithoutSharedAssetsStillLoads)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartListeningPlayer(TestDataFolder("Minimal")));
            EXPECT_TRUE(IsActive("First Level Object"));
            PreloadLevelOperation* operation = LoadLevelAsync("Second", -1, false, false);
            ASSERT_NE(operation, nullptr);
            ASSERT_TRUE(RunFramesUntilDone(*operation));
            operation->Release();
            EXPECT_TRUE(gErrors.empty()) << gErrors.front();
            // The load replaces the scene, so the object that was active above must be gone.
            EXPECT_TRUE(FindGameObjects("First Level Object").empty());
            Orvex::GameObject* second = FindGameObject("Second Level Object");
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(ChildNames(*second), std::vector<std::string>{"Second Level Child"});
            // The message reaches the Transform of a child object too, not only that of the root.
            EXPECT_EQ(gLevelWasLoaded["Second Level Child"], std::vector<int>{1});
        });
}
} // namespace
