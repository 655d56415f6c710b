// The game on its own data folder (<build>/Game/Data), as a player plays it:
// from the title into the level the continue rule picks, the level's stored
// solution (a throw from the launcher through its stars into the goal), the
// results screen and its next button. The test reads the game's state
// through the game's own classes (the data has no fixtures) and journals what
// it saw; two runs journal the same.
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The level the continue rule picks on an empty store (table entry 1) and
// the entry after it.
const char kContinuedLevel[] = "Level02";
const char kLevelAfterIt[] = "Level03";
// Game seconds after the level's load at which the throw starts: the shared
// scenes have loaded long before, so the finish time (and the score's time
// bonus) does not depend on how fast the loading thread was.
const float kThrowAtLevelSeconds = 4.0F;

// The quads a text object's mesh lays out: the unused ones collapse at the
// origin.
int DrawnQuads(const std::string& name)
{
    Orvex::GameObject* text = FindActiveObject(name);
    auto* filter = text != nullptr ? static_cast<MeshFilter*>(text->FindComponent(kClassIDMeshFilter)) : nullptr;
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh == nullptr)
        return -1;
    std::vector<Vector3f> vertices(mesh->GetVertexCount());
    mesh->GetVertices(vertices.data());
    int quads = 0;
    for (std::size_t first = 0; first + 3 < vertices.size(); first += 4)
    {
        bool collapsed = true;
        for (std::size_t corner = first; corner < first + 4; ++corner)
            collapsed = collapsed && vertices[corner] == Vector3f(0.0F, 0.0F, 0.0F);
        quads += collapsed ? 0 : 1;
    }
    return quads;
}

// Plays from the title to the level after the first finish; the journal of
// what the player saw, one entry per step.
std::string PlayFromTheTitle(GameBench& bench)
{
    std::ostringstream journal;
    bench.FollowTheClock();
    journal << "start=" << GetLoadedLevelName();

    // Play: the title's play button continues through the loading overlay.
    bool overlayShown = false;
    EXPECT_TRUE(TapObject(bench, "Play Button")) << "the title shows no play button";
    EXPECT_TRUE(bench.RunFramesUntil(
        [&]
        {
            overlayShown = overlayShown || bench.GameValue<bool>("LoadingOverlay", "IsVisible");
            return GetLoadedLevelName() == kContinuedLevel;
        }))
        << "the level did not load; the loaded level is " << GetLoadedLevelName();
    EXPECT_TRUE(overlayShown) << "the loading overlay was not shown";
    journal << " overlay=" << overlayShown << " level=" << GetLoadedLevelName();

    // The shared scenes the level adds, then the fixed time of the throw.
    EXPECT_TRUE(bench.RunFramesUntil([] { return FindActiveObject("Level Bar") != nullptr && FindActiveObject("Results Router"); }))
        << "the shared scenes did not load";
    journal << " bar=" << (FindActiveObject("Pause Button") != nullptr);

    // Pause and resume from the bar: the pause menu replaces the bar while
    // the game stands still. The step lock's toggle flips the global lock.
    struct BarTap
    {
        const char* button;
        bool paused;
        bool locked;
        const char* shown;
        const char* hidden;
    };
    for (const BarTap& tap : {BarTap{"Pause Button", true, false, "Resume Button", "Pause Button"},
                              BarTap{"Resume Button", false, false, "Pause Button", "Resume Button"},
                              BarTap{"Step Lock Button", false, true, "Pause Button", "Resume Button"},
                              BarTap{"Step Lock Button", false, false, "Pause Button", "Resume Button"}})
    {
        SCOPED_TRACE(tap.button);
        EXPECT_TRUE(TapObject(bench, tap.button));
        const bool paused = bench.GameStatic<bool>("GameState", "paused");
        const bool locked = bench.GameStatic<bool>("GameState", "inputLocked");
        EXPECT_EQ(paused, tap.paused);
        EXPECT_EQ(locked, tap.locked);
        EXPECT_NE(FindActiveObject(tap.shown), nullptr);
        EXPECT_EQ(FindActiveObject(tap.hidden), nullptr);
        journal << " " << tap.button << "=" << paused << locked;
    }
    EXPECT_TRUE(bench.RunFramesUntil([] { return GetTimeManager().GetTimeSinceLevelLoad() >= kThrowAtLevelSeconds; }));

    EXPECT_EQ(FindActiveObject("Goal Reached"), nullptr) << "the goal's finish burst shows before the finish";

    // The level's stored solution, its throw from now on.
    LevelSolution solution;
    std::string error;
    EXPECT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + kContinuedLevel + ".json", solution, error)) << error;
    SolutionPlayer player(bench);
    bool counted = false;
    for (const SolutionAction& action : solution.actions)
    {
        if (action.kind == SolutionAction::kWait)
            continue;
        if (!counted)
            player.CountFrom(action.frame);
        counted = true;
        EXPECT_TRUE(player.Apply(action, error)) << error;
    }
    EXPECT_TRUE(bench.RunFramesUntil([&] { return bench.GameValue<bool>("LevelStats", "IsFinished"); }))
        << "the body did not reach the goal";
    journal << " star=" << (FindActiveObject("Star") != nullptr ? "shown" : "collected")
            << " burst=" << (FindActiveObject("Goal Reached") != nullptr);
    const int stars = bench.GameStatic<int>("LevelStats", "stars");
    const int score = bench.GameStatic<int>("LevelStats", "score");
    journal << " finished@" << GetTimeManager().GetTimeSinceLevelLoad() << " stars=" << stars << " score=" << score;
    EXPECT_EQ(stars, solution.stars);

    // The results screen counts up and shows its buttons.
    EXPECT_TRUE(bench.RunFramesUntil([] { return FindActiveObject("Next Button") != nullptr; }))
        << "the results screen did not reach its buttons";
    const std::string level = kContinuedLevel;
    const int bestStars = SignedPrefsInt(bench, level + "_stars");
    const int bestScore = SignedPrefsInt(bench, level + "_score");
    const int continueIndex = PlayerPrefsGetInt("ContinueLevel", -1);
    // The total label draws every digit of the total.
    const std::string total = std::to_string(bench.GameValue<int>("ScoreBook", "TotalScore"));
    EXPECT_EQ(DrawnQuads("Total"), int(total.size())) << total;
    journal << " best=" << bestStars << "/" << bestScore << " continue=" << continueIndex;
    EXPECT_EQ(bestStars, stars);
    EXPECT_EQ(bestScore, score);
    EXPECT_EQ(continueIndex, 2);

    // Next: the entry after it, through the overlay.
    EXPECT_TRUE(TapObject(bench, "Next Button"));
    EXPECT_TRUE(bench.RunFramesUntil([] { return GetLoadedLevelName() == kLevelAfterIt; }))
        << "next did not load the next level; the loaded level is " << GetLoadedLevelName();
    journal << " next=" << GetLoadedLevelName();
    return journal.str();
}
} // namespace

TEST(GamePlaythroughTest, FromTheTitleThroughALevelToTheNext)
{
    const std::string folder = MakeTemporaryFolder("playthrough");
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    for (const char* run : {"first", "second"})
    {
        RunInGameBench(
            [&](GameBench& bench)
            {
                std::ofstream(folder + "/" + run) << PlayFromTheTitle(bench);
            },
            options);
    }
    std::ifstream first(folder + "/first");
    std::ifstream second(folder + "/second");
    std::string firstJournal;
    std::string secondJournal;
    std::getline(first, firstJournal);
    std::getline(second, secondJournal);
    EXPECT_NE(firstJournal, "");
    EXPECT_EQ(firstJournal, secondJournal);
}

// The developer scene (the last of the build, outside the level table and the
// menus): its preview panel finds the effects of its three resource folders
// and keeps a hidden copy of each loop and interface effect.
TEST(GamePlaythroughTest, TheEffectPreviewSceneFindsTheEffectsOfItsFolders)
{
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(bench.LoadLevel(33));
            ASSERT_EQ(GetLoadedLevelName(), "EffectPreview");
            bench.StepFrames(2);
            std::vector<Object*> objects;
            Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, false);
            std::vector<std::string> hiddenCopies;
            for (Object* object : objects)
            {
                auto* gameObject = static_cast<Orvex::GameObject*>(object);
                if (!gameObject->IsPersistent() && !gameObject->IsActive())
                    hiddenCopies.push_back(gameObject->GetName());
            }
            std::sort(hiddenCopies.begin(), hiddenCopies.end());
            EXPECT_EQ(hiddenCopies, (std::vector<std::string>{"Drift(Clone)", "Glow(Clone)", "Sparkle(Clone)",
                                                              "Stars Rising(Clone)"}));
        },
        options);
}

// Every prefab of the gameplay assets (Data/Game/gameplay.assets.json) comes
// alive in a level without an error: a copy of each, apart from the others,
// runs for a second of frames.
TEST(GamePlaythroughTest, EveryGameplayPrefabComesAliveInALevel)
{
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(bench.LoadLevel(7));
            struct Prefab
            {
                SInt32 localID;
                const char* name;
            };
            const Prefab prefabs[] = {{100, "Body Positive"}, {120, "Body Negative"}, {200, "Star"},
                                      {220, "Goal"}, {240, "Start Pad"}, {250, "Launch Pad"},
                                      {260, "Launcher"}, {300, "Force Well"}, {320, "Stepped Well"},
                                      {340, "Attractor Well"}, {360, "Guide Well"}, {400, "Hazard"},
                                      {420, "Block"}, {440, "Crate"}, {460, "Body Catcher"}, {500, "Pop"},
                                      {520, "Star Burst"}, {540, "Hit Sparks"}, {600, "Glow"},
                                      {620, "Drift"}, {700, "Sparkle"}, {720, "Stars Rising"}};
            float x = -40.0F;
            for (const Prefab& prefab : prefabs)
            {
                SCOPED_TRACE(prefab.name);
                Object* source = Object::IDToPointer(
                    GetPersistentManager()->GetInstanceIDFromPathAndLocalID("gameplay.assets", prefab.localID));
                ASSERT_NE(source, nullptr);
                EXPECT_STREQ(static_cast<Orvex::GameObject*>(source)->GetName(), prefab.name);
                x += 4.0F;
                EXPECT_NE(InstantiateSingle(*source, Vector3f(x, 20.0F, 0.0F), Quaternionf::identity), nullptr);
            }
            bench.StepFrames(30);
        },
        options);
}
