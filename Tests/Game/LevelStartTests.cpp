// The start of a level in the bench: the bootstrap of the bench's level
// "Level02" (the last-level key, the pause flag, the statistics of the new
// attempt, its start-up copy, and the three shared scenes added in order at
// high background priority, low again once they are in); the continue
// button's choice of level; the save-version check against stored versions.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The bench's level with a bootstrap (build index 3, table index 1), whose
// next level is "Level09" and whose start-up copy is its "Level02 Spawn".
const int kBootstrapLevel = 3;
const int kFirstTableLevel = 1;
const char kLastLevelKey[] = "LastLevel";
const char kContinueIndexKey[] = "ContinueLevel";
const char kSaveVersionKey[] = "SaveVersion";
const char kMarkers[] = "LevelBar Marker.awake PauseMenu Marker.awake Results Marker.awake";

int LoadingPriority(GameBench& bench)
{
    return bench.Value<int>("LevelStartChecks", "LoadingPriority");
}

TEST(LevelStartTest, TheBootstrapStartsTheAttemptAndAddsTheSharedScenesInOrderAtHighPriorityUntilTheyAreIn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int stars = 2;
            int score = 150000;
            bench.Call("LevelStartChecks", "StoreSigned", {GameBench::String("Level02_stars"), &stars});
            bench.Call("LevelStartChecks", "StoreSigned", {GameBench::String("Level02_score"), &score});
            bench.Call("LevelStartChecks", "Disturb");
            EXPECT_EQ(bench.Text("LevelStartChecks", "State"),
                      "paused=true level=9 stars=3 before=false best=-1 next=<none> instance=<none>");
            const int priorityBefore = LoadingPriority(bench);

            // The frame that loads the level wakes the bootstrap and starts it.
            ASSERT_TRUE(bench.LoadLevel(kBootstrapLevel));
            EXPECT_EQ(PlayerPrefsGetInt(kLastLevelKey, -1), kBootstrapLevel);
            EXPECT_EQ(bench.Text("LevelStartChecks", "State"),
                      "paused=false level=3 stars=0 before=true best=150000 next=Level09 instance=Level02 Bootstrap");
            EXPECT_NE(priorityBefore, 4);
            EXPECT_EQ(LoadingPriority(bench), 4);
            // One start-up copy, made in the bootstrap's Start.
            EXPECT_EQ(bench.TakeJournal(), "Level02 Spawn.awake Level02 Spawn(Clone).awake");

            // Frame by frame: the scenes that came in and the priority after
            // the frame. The waiting routine looks after the frame's loading
            // step, so the frame that brings the last scene ends low.
            std::string journal;
            int frames = 0;
            const bool allIn = bench.RunFramesUntil(
                [&]
                {
                    ++frames;
                    const std::string came = bench.TakeJournal();
                    journal += (journal.empty() || came.empty() ? "" : " ") + came;
                    const bool done = journal == kMarkers;
                    EXPECT_EQ(LoadingPriority(bench), done ? 0 : 4) << "frame " << frames << ": " << journal;
                    return done || journal.size() > sizeof(kMarkers);
                });
            ASSERT_TRUE(allIn);
            EXPECT_EQ(journal, kMarkers);
            EXPECT_GE(frames, 3);
            bench.StepFrames(3);
            EXPECT_EQ(LoadingPriority(bench), 0);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

struct ContinueCase
{
    const char* name;
    // Before the row: the level to load (none: keep the loaded one), the
    // stored continue index (none: no index stored), the bootstrap's next
    // level (none: leave it).
    std::optional<int> level;
    std::optional<int> stored;
    std::optional<std::string> nextLevel;
    const char* chosen;
};

TEST(LevelStartTest, ContinuePicksTheBootstrapsNextLevelElseTheStoredIndexElseTheSecondLevel)
{
    const ContinueCase cases[] = {
        {"no bootstrap, nothing stored", std::nullopt, std::nullopt, std::nullopt, "Level02"},
        {"a stored index", std::nullopt, 5, std::nullopt, "Level06"},
        {"the last entry", std::nullopt, 25, std::nullopt, "Level26"},
        {"past the table", std::nullopt, 26, std::nullopt, "Level01"},
        {"below the table (an edited store)", std::nullopt, -3, std::nullopt, "Level01"},
        {"a bootstrap with its next level", kBootstrapLevel, 5, std::nullopt, "Level09"},
        {"a bootstrap without one", std::nullopt, 5, std::string(), "Level06"},
        {"the bootstrap gone with its level", kFirstTableLevel, 7, std::nullopt, "Level08"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ContinueCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                if (row.level)
                {
                    ASSERT_TRUE(bench.LoadLevel(*row.level));
                }
                if (row.stored)
                    PlayerPrefsSetInt(kContinueIndexKey, *row.stored);
                if (row.nextLevel)
                    bench.Call("LevelStartChecks", "SetNextLevel", {GameBench::String(*row.nextLevel)});
                EXPECT_EQ(bench.Text("LevelStartChecks", "ContinueLevelName"), row.chosen);
            }
            // A tap on a continue button reaches its click handler.
            for (bool loadAsynchronously : {false, true})
                EXPECT_TRUE(bench.Value<bool>("LevelStartChecks", "ClickContinue", {&loadAsynchronously}));
        });
}

struct SaveVersionCase
{
    std::optional<int> stored;
    bool forceReset;
    bool kept;
};

TEST(LevelStartTest, TheSaveVersionCheckWipesOlderStoresOrAnyWhenForcedAndStoresTheCurrentVersion)
{
    const SaveVersionCase cases[] = {
        {std::nullopt, false, false},
        {std::nullopt, true, false},
        {4, false, false},
        {4, true, false},
        {5, false, true},
        {5, true, false},
        {6, false, true},
        {6, true, false},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            const auto store = []
            {
                PlayerPrefsSetInt("Level02_stars", 3);
                PlayerPrefsSetFloat("MusicVolume", 0.5F);
            };
            const auto kept = [] { return PlayerPrefsHasKey("Level02_stars") && PlayerPrefsHasKey("MusicVolume"); };
            for (const SaveVersionCase& row : cases)
            {
                std::ostringstream name;
                name << "stored " << (row.stored ? std::to_string(*row.stored) : "none") << ", forced "
                     << row.forceReset;
                SCOPED_TRACE(name.str());
                PlayerPrefsDeleteAll();
                store();
                if (row.stored)
                    PlayerPrefsSetInt(kSaveVersionKey, *row.stored);
                bool forceReset = row.forceReset;
                bench.Call("LevelStartChecks", "WakeSaveVersionCheck", {&forceReset});
                EXPECT_EQ(kept(), row.kept);
                EXPECT_EQ(PlayerPrefsGetInt(kSaveVersionKey, -1), 5);
            }
            // An old store is wiped once: the next start keeps what was
            // stored since.
            PlayerPrefsDeleteAll();
            PlayerPrefsSetInt(kSaveVersionKey, 4);
            store();
            bool forceReset = false;
            bench.Call("LevelStartChecks", "WakeSaveVersionCheck", {&forceReset});
            EXPECT_FALSE(kept());
            store();
            bench.Call("LevelStartChecks", "WakeSaveVersionCheck", {&forceReset});
            EXPECT_TRUE(kept());
        });
}
} // namespace
