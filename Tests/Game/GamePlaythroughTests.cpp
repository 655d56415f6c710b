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
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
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
// Frames a step of the play may wait for what it taps or reaches: two minutes
// of game time, so that a step that never comes fails well within the test's
// timeout. The longest, a results screen counting up a large score, takes
// about half a minute.
const int kPlaythroughWaitFrames = 2 * 60 * 30;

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

    // The shared scenes the level adds, in place between frames whatever the
    // loading thread's speed, then the fixed time of the throw.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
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
    EXPECT_TRUE(bench.StepFramesUntil([] { return GetTimeManager().GetTimeSinceLevelLoad() >= kThrowAtLevelSeconds; },
                                      kPlaythroughWaitFrames));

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
    EXPECT_TRUE(bench.StepFramesUntil([&] { return bench.GameValue<bool>("LevelStats", "IsFinished"); },
                                      kPlaythroughWaitFrames))
        << "the body did not reach the goal";
    journal << " star=" << (FindActiveObject("Star") != nullptr ? "shown" : "collected")
            << " burst=" << (FindActiveObject("Goal Reached") != nullptr);
    const int stars = bench.GameStatic<int>("LevelStats", "stars");
    const int score = bench.GameStatic<int>("LevelStats", "score");
    journal << " finished@" << GetTimeManager().GetTimeSinceLevelLoad() << " stars=" << stars << " score=" << score;
    EXPECT_EQ(stars, solution.stars);

    // The results screen counts up and shows its buttons.
    EXPECT_TRUE(
        bench.StepFramesUntil([] { return FindActiveObject("Next Button") != nullptr; }, kPlaythroughWaitFrames))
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

// Two runs of play, each in a fresh bench on the game's data and an empty
// store; the journal each run gave (also when its checks stopped it early).
std::vector<std::string> JournalsOfTwoRuns(const std::function<void(GameBench&, std::string&)>& play)
{
    const std::string folder = MakeTemporaryFolder("playthrough");
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    std::vector<std::string> journals;
    for (const char* run : {"first", "second"})
    {
        RunInGameBench(
            [&](GameBench& bench)
            {
                std::string journal;
                play(bench, journal);
                std::ofstream(folder + "/" + run) << journal;
            },
            options);
        std::ifstream written(folder + "/" + run);
        journals.emplace_back(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    }
    return journals;
}
} // namespace

// The whole game from the title on an empty store: the level the continue
// rule picks, every level after it by the results screen's next button, then
// from the level select every level not finished yet, each by its stored
// solution. The journal gives one line per finish.
namespace
{
const int kTableEntries = 26;
// The table entry the continue rule picks on an empty store.
const int kFirstContinueEntry = 1;
// The slots of one page of the level select ("Level Slot 1" to "Level Slot 10").
const int kSlotsPerPage = 10;
// Frames a finish may take after a solution's last action.
const int kPlaythroughFinishFrames = 600;

std::string EntryLevel(int entry)
{
    const int number = entry + 1;
    return std::string("Level") + (number < 10 ? "0" : "") + std::to_string(number);
}

class FullPlaythrough
{
public:
    explicit FullPlaythrough(GameBench& bench) : m_Bench(bench) {}

    // Plays to the end in the level select; false (the test failed) when a
    // step did not come.
    bool Play()
    {
        m_Bench.FollowTheClock();
        if (!Tap("Play Button"))
            return false;
        for (int entry = kFirstContinueEntry; entry < kTableEntries; ++entry)
        {
            if (!PlayLevel(entry) || !Tap("Next Button"))
                return false;
        }
        if (!ReachScene("LevelSelect"))
            return false;
        for (int entry = 0; entry < kTableEntries; ++entry)
        {
            if (m_Bench.GameValue<bool>("LevelStats", "IsLevelCompleted", {&entry}))
                continue;
            if (!OpenSlot(entry) || !PlayLevel(entry) || !Tap("Levels Button") || !ReachScene("LevelSelect"))
                return false;
        }
        return true;
    }

    const std::string& Journal() const { return m_Journal; }
    int ScoreSum() const { return m_ScoreSum; }
    int LastEntry() const { return m_LastEntry; }

    // Every slot of every page, paged forward from the first page by the
    // next-page arrow, as "<index>:<star entry>:<open|locked>".
    std::vector<std::string> EverySlot()
    {
        std::vector<std::string> slots;
        for (int page = 0; page * kSlotsPerPage < kTableEntries; ++page)
        {
            EXPECT_EQ(PageOffset(), page * kSlotsPerPage);
            std::istringstream shown(m_Bench.Text("PlaythroughLevelSelect", "ShownSlots"));
            for (std::string slot; shown >> slot;)
                slots.push_back(slot);
            if ((page + 1) * kSlotsPerPage < kTableEntries && !Tap("Next Page"))
                break;
        }
        return slots;
    }

private:
    // What it taps comes in game time: its scene was reached before.
    bool Tap(const std::string& name)
    {
        if (!m_Bench.StepFramesUntil([&] { return FindActiveObject(name) != nullptr; }, kPlaythroughWaitFrames))
        {
            ADD_FAILURE() << "no \"" << name << "\" in " << GetLoadedLevelName();
            return false;
        }
        return TapObject(m_Bench, name);
    }

    int PageOffset() { return m_Bench.Value<int>("PlaythroughLevelSelect", "PageOffset"); }

    bool ReachScene(const std::string& scene)
    {
        if (m_Bench.RunFramesUntil([&] { return GetLoadedLevelName() == scene; }, kPlaythroughWaitFrames))
            return true;
        ADD_FAILURE() << scene << " did not load; the loaded scene is " << GetLoadedLevelName();
        return false;
    }

    // Pages the level select to the entry's page and taps its slot; the
    // second entry's slot starts its introduction, whose play button goes on.
    bool OpenSlot(int entry)
    {
        const int pageOffset = entry / kSlotsPerPage * kSlotsPerPage;
        for (int offset = PageOffset(); offset != pageOffset;)
        {
            if (!Tap(offset < pageOffset ? "Next Page" : "Previous Page"))
                return false;
            const int paged = PageOffset();
            if (paged == offset)
            {
                ADD_FAILURE() << "the page arrow did not page from " << offset << " towards " << pageOffset;
                return false;
            }
            offset = paged;
        }
        if (!Tap("Level Slot " + std::to_string(entry % kSlotsPerPage + 1)))
            return false;
        if (entry == 1)
            return ReachScene("LevelIntro") && Tap("Play Button");
        return true;
    }

    // The level's solution from its load on, to the finish; one journal
    // line.
    bool PlayLevel(int entry)
    {
        const std::string level = EntryLevel(entry);
        LevelSolution solution;
        std::string error;
        if (!ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error))
        {
            ADD_FAILURE() << level << " has no solution to play: " << error;
            return false;
        }
        if (!ReachScene(level))
            return false;
        // Frames count from the level's load, as the solution was recorded.
        SolutionPlayer player(m_Bench);
        player.CountFrom(int(std::lround(GetTimeManager().GetTimeSinceLevelLoad() / GameBench::kFrameSeconds)));
        for (const SolutionAction& action : solution.actions)
        {
            if (!player.Apply(action, error))
            {
                ADD_FAILURE() << level << ": " << error;
                return false;
            }
        }
        if (!player.RunUntilFinished(kPlaythroughFinishFrames))
        {
            ADD_FAILURE() << level << " did not finish";
            return false;
        }
        const int stars = m_Bench.GameStatic<int>("LevelStats", "stars");
        const int score = m_Bench.GameStatic<int>("LevelStats", "score");
        EXPECT_EQ(stars, solution.stars) << level;
        m_Journal += level + " finished@" + std::to_string(player.Frame()) + " stars=" + std::to_string(stars) +
                     " score=" + std::to_string(score) + "\n";
        m_ScoreSum += score;
        m_LastEntry = entry;
        return true;
    }

    GameBench& m_Bench;
    std::string m_Journal;
    int m_ScoreSum = 0;
    int m_LastEntry = -1;
};
} // namespace

TEST(GamePlaythroughTest, EveryLevelFromTheTitleToTheLevelSelect)
{
    const std::vector<std::string> journals = JournalsOfTwoRuns(
        [](GameBench& bench, std::string& journal)
        {
            SeedScriptRand(&FixedCalendarClock);
            FullPlaythrough playthrough(bench);
            const bool ended = playthrough.Play();
            journal = playthrough.Journal();
            ASSERT_TRUE(ended);
            EXPECT_EQ(GetLoadedLevelName(), "LevelSelect");
            std::vector<std::string> expected;
            for (int entry = 0; entry < kTableEntries; ++entry)
                expected.push_back(std::to_string(entry) + ":stars3:open");
            EXPECT_EQ(playthrough.EverySlot(), expected);
            EXPECT_EQ(bench.GameValue<int>("ScoreBook", "TotalScore"), playthrough.ScoreSum());
            EXPECT_EQ(PlayerPrefsGetInt("ContinueLevel", -1), playthrough.LastEntry() + 1);
        });
    EXPECT_EQ(std::count(journals[0].begin(), journals[0].end(), '\n'), kTableEntries) << journals[0];
    EXPECT_EQ(journals[0], journals[1]);
}

TEST(GamePlaythroughTest, FromTheTitleThroughALevelToTheNext)
{
    const std::vector<std::string> journals =
        JournalsOfTwoRuns([](GameBench& bench, std::string& journal) { journal = PlayFromTheTitle(bench); });
    EXPECT_NE(journals[0], "");
    EXPECT_EQ(journals[0], journals[1]);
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
