// GameState, the level table and the pausing overlay in the bench: the values
// the class starts with, the table against the game's levels, the level
// lookups in loaded scenes, which volume operations store and what survives a
// restart, reparenting, the sibling test and the overlay's pause.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs the game's GameState code in a bench and checks it through calls by name into
// GameStateChecks, whose replies come back as text or plain values to compare with literals. State
// lasts from one call to the next within a RunInGameBench body, so the order of calls and table
// rows there is part of the test. A fresh start of the class needs another RunInGameBench, as the
// start and restart tests use. What is to outlive a bench goes through the player preferences,
// under the two volume keys here, in a root folder both runs share.
const char kMusicKey[] = "MusicVolume";
const char kSoundKey[] = "SoundVolume";

// One start of the class: what the preferences hold beforehand and what must be read from them.
struct StartCase
{
    const char* name;
    // Runs inside the bench, since the preferences it writes must be those of the process whose
    // class start is checked.
    std::function<void()> stored;
    // The whole State text, so an unexpected change to a field the case is not about, such as the
    // level count, fails it as well.
    const char* state;
    // The stored music volume as the game reads it again.
    float loadedMusic;
};

// Gives each row its own bench, because a second row in the same one would meet a class that has
// already read its volumes.
TEST(GameStateTest, StartsUnpausedWithTheStoredVolumesOrFull)
{
    const StartCase cases[] = {
        {"empty preferences", [] {}, "paused=false locked=false music=1 sound=1 ratings=0,1,2,3 levels=26", 1.0F},
        {"both stored",
         []
         {
             PlayerPrefsSetFloat(kMusicKey, 0.25F);
             // A stored 0 is a real choice of silence and must come back as sound=0, not be taken
             // for a missing value and raised to 1.
             PlayerPrefsSetFloat(kSoundKey, 0.0F);
         },
         "paused=false locked=false music=0.25 sound=0 ratings=0,1,2,3 levels=26", 0.25F},
        // A volume key holding another type reads as the default.
        {"music as an integer",
         []
         {
             // The integer is 0 so that the two readings differ: taken as a number it would give
             // music=0, while the expected music=1 shows that the wrong type counts as nothing
             // stored.
             PlayerPrefsSetInt(kMusicKey, 0);
             PlayerPrefsSetFloat(kSoundKey, 0.75F);
         },
         "paused=false locked=false music=1 sound=0.75 ratings=0,1,2,3 levels=26", 1.0F},
        // Edited volumes are held to 0 to 1; NaN reads as the default.
        {"NaN and infinity",
         []
         {
             // NaN compares false with both bounds, so holding a value to 0 to 1 by comparisons
             // alone need not catch it. It falls back to the default 1, whereas the infinity below
             // reaches 1 by being held to the upper bound.
             PlayerPrefsSetFloat(kMusicKey, std::numeric_limits<float>::quiet_NaN());
             PlayerPrefsSetFloat(kSoundKey, std::numeric_limits<float>::infinity());
         },
         "paused=false locked=false music=1 sound=1 ratings=0,1,2,3 levels=26", 1.0F},
        {"minus infinity and 1e30",
         []
         {
             // Held to the lower bound, this gives 0. A rule that sent every non-finite value to
             // the default would give 1 here, so this row tells the two apart.
             PlayerPrefsSetFloat(kMusicKey, -std::numeric_limits<float>::infinity());
             PlayerPrefsSetFloat(kSoundKey, 1e30F);
         },
         "paused=false locked=false music=0 sound=1 ratings=0,1,2,3 levels=26", 0.0F},
        {"past full and below silence",
         []
         {
             PlayerPrefsSetFloat(kMusicKey, 1.5F);
             PlayerPrefsSetFloat(kSoundKey, -0.5F);
         },
         "paused=false locked=false music=1 sound=0 ratings=0,1,2,3 levels=26", 1.0F},
    };
    for (const StartCase& startCase : cases)
    {
        SCOPED_TRACE(startCase.name);
        // The class starts once per process, at its first use.
        RunInGameBench(
            [&](GameBench& bench)
            {
                // Must come before the State call, which is the first use of the class in this
                // bench; preferences written after it would not show in the starting volumes.
                startCase.stored();
                EXPECT_EQ(bench.Text("GameStateChecks", "State"), startCase.state);
                // The reread follows the same rules as the start: a stored 1.5 gives 1 here, not
                // the raw number.
                EXPECT_EQ(bench.Value<float>("GameStateChecks", "LoadMusicVolume"), startCase.loadedMusic);
            });
    }
}

TEST(GameStateTest, TheLevelTableHoldsTwentySixDistinctScenesWithTheirParTimes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Goal kind 0 for the first level, else a par time in seconds.
            const std::vector<int> parSeconds = {0,   180, 180, 180, 180, 180, 240, 360, 360, 360, 360, 360, 360,
                                                 360, 720, 360, 360, 360, 360, 720, 360, 360, 360, 360, 720, 360};
            // One line per table entry in table order, holding name, flag, goal kind and value
            // separated by blanks; a scene name with a blank in it would shift the fields.
            std::istringstream lines(bench.Text("GameStateChecks", "Levels"));
            std::set<std::string> names;
            std::string line;
            size_t index = 0;
            while (std::getline(lines, line))
            {
                // Stops before parSeconds is read past its end: with a 27th line, index is 26 and
                // the array's last index is 25.
                ASSERT_LT(index, parSeconds.size()) << line;
                std::istringstream fields(line);
                std::string name;
                std::string flag;
                // Stays -1 when the line ends before this field, so a cut-off first entry cannot
                // pass for goal kind 0.
                int kind = -1;
                std::string value;
                fields >> name >> flag >> kind >> value;
                // The set refuses a name it already holds, and second is then false. A duplicate
                // would also make the lookup by name below ambiguous.
                EXPECT_TRUE(names.insert(name).second) << "scene " << name << " twice";
                EXPECT_EQ(flag, "false") << index;
                EXPECT_EQ(kind, index == 0 ? 0 : 1) << index;
                // Compared as text, so the number must be printed without a fraction: 240 for
                // index 6, not 240.0.
                EXPECT_EQ(value, std::to_string(parSeconds[index])) << index;
                // Each entry is found by its own scene name.
                EXPECT_EQ(bench.Text("GameStateChecks", "FindLevel", {GameBench::String(name)}), line) << index;
                ++index;
            }
            // Catches a table that is too short, which the loop alone would accept: 25 lines leave
            // index at 25 against 26.
            EXPECT_EQ(index, parSeconds.size());
        });
}

TEST(GameStateTest, LevelLookupsMatchScenesOrdinallyOutsidersGiveTheEmptyEntryAndIndexZeroAndLoadsKeepTheState)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct FindCase
            {
                // No value stands for a null string, which is a different input from the empty
                // string; both must give the empty entry.
                std::optional<std::string> scene;
                const char* entry;
            };
            const FindCase finds[] = {
                {"Level07", "Level07 false 1 240"}, {"Level01", "Level01 false 0 0"},
                {"Level26", "Level26 false 1 360"}, {"level07", "<none> false 0 0"},
                {"Level07 ", "<none> false 0 0"},   {"Nowhere", "<none> false 0 0"},
                {"", "<none> false 0 0"},           {std::nullopt, "<none> false 0 0"},
            };
            for (const FindCase& find : finds)
            {
                MonoString* scene = find.scene ? GameBench::String(*find.scene) : nullptr;
                EXPECT_EQ(bench.Text("GameStateChecks", "FindLevel", {scene}), find.entry)
                    << find.scene.value_or("(null)");
            }

            struct LoadedCase
            {
                int level;
                const char* name;
                int index;
            };
            // The statics live for the process: level loads leave them alone.
            bool paused = true;
            // Set before the loads, and away from the starting values (false, and 1 for the
            // music), so that a load which reset the statics would show in the State check at the
            // end.
            bench.Call("GameStateChecks", "SetPaused", {&paused});
            float music = 0.5F;
            bench.Call("GameStateChecks", "SetMusicVolume", {&music});
            // Level 0 of the bench is outside the table; 1 and 2 are its first
            // and seventh scenes.
            const LoadedCase loads[] = {{0, "Bench", 0}, {2, "Level07", 6}, {1, "Level01", 0}, {2, "Level07", 6}};
            // Level07 is visited twice with Level01 between, so an index kept from an earlier load
            // would fail. Bench and Level01 both give 0: the index alone does not tell a scene
            // outside the table from the first level.
            for (const LoadedCase& load : loads)
            {
                // Level 0 is the scene the bench is already in, so its row is checked without a
                // load.
                if (load.level != 0)
                {
                    ASSERT_TRUE(bench.LoadLevel(load.level)) << load.level;
                }
                EXPECT_EQ(bench.Text("GameStateChecks", "LoadedLevelName"), load.name);
                EXPECT_EQ(bench.Value<int>("GameStateChecks", "CurrentLevelIndex"), load.index) << load.name;
            }
            EXPECT_EQ(bench.Text("GameStateChecks", "State"),
                      "paused=true locked=false music=0.5 sound=1 ratings=0,1,2,3 levels=26");
        });
}

// A stored float volume, or none.
std::string Stored(const char* key)
{
    // Six decimals cut to four characters leave two decimals: 0.6 becomes 0.600000, then 0.60. The
    // default of -1 lies outside the volume range, so it would print as -1.0 and match no expected
    // volume.
    return PlayerPrefsHasKey(key) ? std::to_string(PlayerPrefsGetFloat(key, -1.0F)).substr(0, 4) : "none";
}

TEST(GameStateTest, MusicSettersOnlySetWhileSaveAndTheSoundSetterStoreAndStoredVolumesSurviveARestart)
{
    const std::string root = MakeTemporaryFolder("game-prefs");
    GameBenchOptions options;
    // Both runs get these options and so the same root, which is how the second finds the first
    // one's preferences.
    options.root = root;
    RunInGameBench(
        [](GameBench& bench)
        {
            struct VolumeCase
            {
                const char* operation;
                float value;
                const char* volumes;
                const char* storedMusic;
                const char* storedSound;
            };
            // The rows build on each other. The third sets the music to 0.2 while the stored 0.60
            // stays, and that gap is what the second run relies on to tell stored from merely set.
            const VolumeCase cases[] = {
                {"SetMusicVolume", 0.3F, "0.3 1", "none", "none"},
                {"SaveMusicVolume", 0.6F, "0.6 1", "0.60", "none"},
                {"SetMusicVolume", 0.2F, "0.2 1", "0.60", "none"},
                {"SetSoundVolume", 0.4F, "0.2 0.4", "0.60", "0.40"},
            };
            // Nothing stored yet: the stored music volume reads as full.
            EXPECT_EQ(bench.Value<float>("GameStateChecks", "LoadMusicVolume"), 1.0F);
            for (const VolumeCase& volumeCase : cases)
            {
                // Arguments are passed by address as untyped pointers, so the value is copied out
                // of the const row first.
                float value = volumeCase.value;
                bench.Call("GameStateChecks", volumeCase.operation, {&value});
                EXPECT_EQ(bench.Text("GameStateChecks", "Volumes"), volumeCase.volumes) << volumeCase.operation;
                EXPECT_EQ(Stored(kMusicKey), volumeCase.storedMusic) << volumeCase.operation;
                EXPECT_EQ(Stored(kSoundKey), volumeCase.storedSound) << volumeCase.operation;
            }
            // Reading the stored volume changes nothing.
            EXPECT_EQ(bench.Value<float>("GameStateChecks", "LoadMusicVolume"), 0.6F);
            EXPECT_EQ(bench.Text("GameStateChecks", "Volumes"), "0.2 0.4");
            // As the engine does when the application ends.
            PlayerPrefsSynchronize(StoreFile::kWaitForLock);
        },
        options);
    // The next run starts with what was stored, not with what was only set.
    RunInGameBench([](GameBench& bench) { EXPECT_EQ(bench.Text("GameStateChecks", "Volumes"), "0.6 0.4"); }, options);
}

struct ReparentCase
{
    const char* name;
    Vector3f parentPosition;
    float yaw;
    float scale;
};

TEST(GameStateTest, ReparentKeepLocalKeepsTheLocalPositionUnderAnyParentPose)
{
    const ReparentCase cases[] = {
        {"moved", Vector3f(5.0F, -1.0F, 2.0F), 0.0F, 1.0F},
        {"turned", Vector3f(0.0F, 0.0F, 0.0F), 90.0F, 1.0F},
        {"scaled", Vector3f(0.0F, 0.0F, 0.0F), 0.0F, 2.0F},
        {"moved, turned and scaled", Vector3f(-3.0F, 4.0F, 1.0F), 135.0F, 0.5F},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // Three different components, so that swapped axes would show.
            const Vector3f childPosition(1.0F, 2.0F, 3.0F);
            for (const ReparentCase& reparent : cases)
            {
                SCOPED_TRACE(reparent.name);
                Vector3f parentPosition = reparent.parentPosition;
                float yaw = reparent.yaw;
                float scale = reparent.scale;
                Vector3f child = childPosition;
                bench.Call("GameStateChecks", "MakeReparentScene", {&parentPosition, &yaw, &scale, &child});
                bool withParent = true;
                bench.Call("GameStateChecks", "Reparent", {&withParent});
                Orvex::GameObject* childObject = FindGameObject("Child");
                ASSERT_NE(childObject, nullptr);
                Transform& transform = *childObject->QueryTransform();
                ASSERT_NE(transform.GetParent(), nullptr);
                EXPECT_EQ(transform.GetParent()->GetGameObject().GetName(), std::string("Parent"));
                // The local position is what must survive. For the moved case the parent at (5,
                // -1, 2) puts the child at (6, 1, 5) in the world; keeping the world position
                // instead would leave a local position of (-4, 3, 1).
                const Vector3f local = transform.GetLocalPosition();
                EXPECT_NEAR(local.x, 1.0F, 1e-5F);
                EXPECT_NEAR(local.y, 2.0F, 1e-5F);
                EXPECT_NEAR(local.z, 3.0F, 1e-5F);
                // The world position follows the parent's pose.
                const Vector3f expected = transform.GetParent()->TransformPoint(local);
                const Vector3f world = transform.GetPosition();
                // Wider than the local tolerance, since the world position also carries the
                // rounding of the parent's turn and scale.
                EXPECT_NEAR(world.x, expected.x, 1e-4F);
                EXPECT_NEAR(world.y, expected.y, 1e-4F);
                EXPECT_NEAR(world.z, expected.z, 1e-4F);

                // Back to the root (no parent): the same local position, now
                // in the world.
                withParent = false;
                bench.Call("GameStateChecks", "Reparent", {&withParent});
                EXPECT_EQ(bench.Text("GameStateChecks", "Pose", {GameBench::String("Child")}),
                          "local=(1, 2, 3) parent=<root>");
                // The next pass looks up Child by name again, so this pass's objects must be gone
                // first; the frame stepped afterwards lets the clearing take effect.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            // A destroyed parent counts as none; without a child nothing
            // happens; neither logs anything.
            Vector3f parentPosition(5.0F, 0.0F, 0.0F);
            float yaw = 0.0F;
            float scale = 1.0F;
            Vector3f child = childPosition;
            bench.Call("GameStateChecks", "MakeReparentScene", {&parentPosition, &yaw, &scale, &child});
            bench.Call("BenchScene", "Destroy", {GameBench::String("Parent")});
            bench.StepFrames(1);
            // Still asks for the parent, though it has been destroyed, so the root result comes
            // from how a dead parent is treated and not from passing none.
            bool withParent = true;
            bench.Call("GameStateChecks", "Reparent", {&withParent});
            EXPECT_EQ(bench.Text("GameStateChecks", "Pose", {GameBench::String("Child")}),
                      "local=(1, 2, 3) parent=<root>");
            bench.Call("GameStateChecks", "ReparentNothing");
        });
}

TEST(GameStateTest, HasNamedSiblingLooksAmongTheChildrenOfTheObjectsParent)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("GameStateChecks", "MakeFamily");
            struct SiblingCase
            {
                // The object whose parent is searched; other is the name looked for among that
                // parent's children.
                const char* object;
                const char* other;
                bool expected;
            };
            // "" passes none.
            const SiblingCase cases[] = {
                {"Left", "Right", true},     {"Right", "Left", true},   {"Left", "Left", true},
                {"Left", "Stranger", false}, {"Left", "Parent", false}, {"Loner", "Stranger", false},
                {"Loner", "Loner", false},   {"", "Right", false},      {"Left", "", false},
            };
            for (const SiblingCase& sibling : cases)
            {
                const bool found =
                    bench.Value<bool>("GameStateChecks", "HasNamedSibling",
                                      {GameBench::String(sibling.object), GameBench::String(sibling.other)});
                EXPECT_EQ(found, sibling.expected) << sibling.object << " / " << sibling.other;
            }
        });
}

TEST(GameStateTest, ThePausingOverlayPausesWhileActiveAndHideEndsItOrDoesNothingWithoutOne)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct OverlayStep
            {
                const char* call;
                // No value means the call takes no argument, which is not the same as passing
                // false.
                std::optional<bool> argument;
                const char* state;
            };
            // Each row starts from the state the one before left. Hiding turns off both overlay
            // and panel; the last row turns on the overlay alone and the game pauses with the
            // panel still inactive, so the pause follows the overlay and not the panel.
            const OverlayStep steps[] = {
                {"HideOverlay", std::nullopt, "paused=false overlay=missing panel=missing instance=none"},
                {"MakeOverlay", true, "paused=true overlay=active panel=active instance=set"},
                {"SetOverlayActive", false, "paused=false overlay=inactive panel=active instance=set"},
                {"SetOverlayActive", true, "paused=true overlay=active panel=active instance=set"},
                {"HideOverlay", std::nullopt, "paused=false overlay=inactive panel=inactive instance=set"},
                {"SetOverlayActive", true, "paused=true overlay=active panel=inactive instance=set"},
            };
            for (const OverlayStep& step : steps)
            {
                // Gives the argument an address for the call; the false filled in for a missing
                // one is not passed on.
                bool argument = step.argument.value_or(false);
                bench.Call("GameStateChecks", step.call,
                           step.argument ? std::vector<void*>{&argument} : std::vector<void*>{});
                EXPECT_EQ(bench.Text("GameStateChecks", "Overlay"), step.state) << step.call;
            }
            // Gone with its object: Hide does nothing.
            bench.Call("BenchScene", "Destroy", {GameBench::String("Overlay")});
            bench.StepFrames(1);
            // The last row left the game paused, so the paused=false expected below also shows
            // that the pause does not outlive the destroyed overlay.
            bench.Call("GameStateChecks", "HideOverlay");
            EXPECT_EQ(bench.Text("GameStateChecks", "Overlay"),
                      "paused=false overlay=missing panel=missing instance=none");
        });
}
} // namespace
