// The game's own data folder (<build>/Game/Data, the player's default data)
// in the bench: every scene of its build settings loads on its own without an
// error, assertion or exception entry and keeps what the game's components
// require of their scenes (Managed/GameDataFixtures.cs), and the title's first
// frames sign the player in.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace
{
GameBenchOptions GameDataOptions()
{
    GameBenchOptions options;
    options.dataFolder = PathJoin(PathParentDirectory(DefaultDataFolder()), "Game/Data");
    return options;
}

// Frames until no scene is loading or queued (a level's shared scenes come
// in the background).
bool SettleLoading(GameBench& bench)
{
    return bench.RunFramesUntil([] { return !IsLoadingLevel() && !GetPreloadManager().IsLoadingOrQueued(); });
}

// The rows of the requirements the loaded scenes break. The scripts find
// active objects only, so the scenes' inactive game objects (a well a timer
// shows later, a hidden goal group) are handed to the check first.
std::string DataCheckRows()
{
    MonoClass* klass = FindFixtureClass("GameDataCheck");
    if (klass == nullptr)
        return "no data check";
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, true);
    for (Object* object : objects)
    {
        auto* gameObject = static_cast<Orvex::GameObject*>(object);
        if (gameObject->IsPersistent() || gameObject->IsActive())
            continue;
        void* arguments[] = {ScriptingObjectOf(gameObject)};
        CallStaticMethodByName(klass, "AddInactive", arguments);
    }
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(CallStaticMethodByName(klass, "Rows", nullptr)));
}

// The x scale of the active game object of the name (the game's data has no
// bench fixtures); -1 when there is none.
float ScaleX(const char* name)
{
    for (Orvex::GameObject* found : FindGameObjects(name))
        if (found->IsActive())
            return found->QueryTransform()->GetLocalScale().x;
    return -1.0F;
}
} // namespace

TEST(GameDataTest, EveryBuiltSceneLoadsWithoutAFault)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const int count = GetBuildSettings().GetLevelCount();
            EXPECT_EQ(count, 34);
            for (int index = 0; index < count; ++index)
            {
                SCOPED_TRACE(GetBuildSettings().GetLevelName(index));
                ASSERT_TRUE(bench.LoadLevel(index));
                ASSERT_TRUE(SettleLoading(bench));
                bench.StepFrames(3);
                EXPECT_EQ(GetLoadedLevelName(), GetBuildSettings().GetLevelName(index));
                bench.Log().CheckNoUnexpectedEntries();
            }
        },
        GameDataOptions());
}

TEST(GameDataTest, EveryBuiltSceneKeepsItsComponentsRequirements)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            std::string rows;
            for (int index = 0; index < GetBuildSettings().GetLevelCount(); ++index)
            {
                ASSERT_TRUE(bench.LoadLevel(index));
                ASSERT_TRUE(SettleLoading(bench));
                bench.StepFrames(3);
                rows += DataCheckRows();
            }
            EXPECT_EQ(rows, "");
        },
        GameDataOptions());
}

// A level given objects that break the requirements: the check names each,
// and nothing else.
TEST(GameDataTest, TheDataCheckNamesTheObjectsOfASpoiltLevel)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            ASSERT_TRUE(bench.LoadLevel(7));
            ASSERT_TRUE(SettleLoading(bench));
            ASSERT_EQ(DataCheckRows(), "");
            bench.Call("GameDataCheck", "Spoil");
            bench.StepFrames(1);
            const std::string rows = DataCheckRows();
            const std::string level = GetLoadedLevelName() + ": ";
            const std::string expected[] = {
                level + "Spoilt Well: outer radius 0.5 not above inner radius 0.5",
                level + "Spoilt Target: hit target without a collector",
                level + "Spoilt Activator: released index 3 outside 0 to 2",
                level + "Spoilt Layout: screen width layout margin 0.1",
                level + "Spoilt Fast Forward: fast forward outside the in-level bar",
                level + "Spoilt Button: button hit by the rays of Main Camera, Spoilt Camera",
                level + "Spoilt Body: thrown body uses gravity",
                level + "Launcher: body type Spoilt Body uses gravity",
                level + "Launcher: launcher off its start pad by (0, -1)",
            };
            for (const std::string& row : expected)
                EXPECT_NE(rows.find(row + "\n"), std::string::npos) << row << " not in\n" << rows;
            EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), std::size(expected)) << rows;
        },
        GameDataOptions());
}

TEST(GameDataTest, TheTitleSignsThePlayerIn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(GetLoadedLevelName(), "Title");
            ASSERT_TRUE(bench.RunFramesUntil(
                [&bench] { return bench.Log().CountLines("Game Center: the player is signed in.") > 0; }));
        },
        GameDataOptions());
}

// A tap on a menu button (a world point of the menu, which lies around
// x = 1000, away from every level's view) reaches the scene it names.
TEST(GameDataTest, MenuButtonsReachTheirScenes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct Tap
            {
                const char* from;
                Vector3f point;
                const char* to;
            };
            for (const Tap& tap : {Tap{"Title", Vector3f(1000.0F, -0.45F, 0.0F), "LevelSelect"},
                                   Tap{"LevelSelect", Vector3f(994.6F, -4.0F, 0.0F), "Title"}})
            {
                SCOPED_TRACE(tap.from);
                ASSERT_EQ(GetLoadedLevelName(), tap.from);
                bench.StepFrames(2);
                bench.Fingers().PressAt(0, tap.point);
                bench.StepFrames(1);
                bench.Fingers().Lift(0);
                ASSERT_TRUE(bench.RunFramesUntil([&tap] { return GetLoadedLevelName() == tap.to; }));
            }
        },
        GameDataOptions());
}

// The bench's screen is the 480 × 320 landscape screen: the title's camera
// (a 15 × 10 view fitted to it, 32 pixels a unit, centred on x = 1000) shows
// the levels button at (1000, -0.45), so a tap at the screen point below it
// opens the level select.
TEST(GameDataTest, ScreenPointTapsReachTheButtonsUnderThem)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(GetScreenManager().GetWidth(), 480);
            EXPECT_EQ(GetScreenManager().GetHeight(), 320);
            bench.StepFrames(2);
            bench.Fingers().Press(0, Vector2f(240.0F, 160.0F - 0.45F * 32.0F));
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            EXPECT_TRUE(bench.RunFramesUntil([] { return GetLoadedLevelName() == "LevelSelect"; }));
        },
        GameDataOptions());
}

// The menus' headings grow in once and rest at their own size; the play
// buttons pulse gently for as long as the menu shows.
TEST(GameDataTest, MenuHeadingsEaseInAndPlayButtonsPulse)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct Menu
            {
                int level;
                const char* heading;
                const char* playButton;
            };
            for (const Menu& menu :
                 {Menu{0, "Title", "Play Button"}, Menu{1, "Heading", nullptr}, Menu{2, "Heading", "Play Button"}})
            {
                SCOPED_TRACE(menu.level);
                ASSERT_TRUE(bench.LoadLevel(menu.level));
                ASSERT_TRUE(SettleLoading(bench));
                const float first = ScaleX(menu.heading);
                EXPECT_GT(first, 0.0F);
                EXPECT_LT(first, 1.0F);
                float smallest = 2.0F;
                float largest = 0.0F;
                for (int frame = 0; frame < 60; ++frame)
                {
                    bench.StepFrames(1);
                    if (menu.playButton != nullptr)
                    {
                        const float pulse = ScaleX(menu.playButton);
                        smallest = std::min(smallest, pulse);
                        largest = std::max(largest, pulse);
                    }
                }
                EXPECT_FLOAT_EQ(ScaleX(menu.heading), 1.0F);
                if (menu.playButton != nullptr)
                {
                    EXPECT_GE(smallest, 1.0F);
                    EXPECT_LT(smallest, 1.01F);
                    EXPECT_GT(largest, 1.05F);
                    EXPECT_LE(largest, 1.06F);
                }
            }
        },
        GameDataOptions());
}
