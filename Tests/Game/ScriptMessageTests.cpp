// Game scripts in the bench: the game's assembly loads beside the engine's,
// and fixture components receive every engine message, call form and
// coroutine wait the game relies on, in the frames they are due; the fingers
// of the bench reach scripts in the frames asked for.
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Game/Support/GameBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(GameBenchTest, TheGameAssemblyLoadsBesideTheEngineAndTheFixtures)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (const char* name : {"GameState", "SignedPrefs", "ButtonInput", "TouchRouter", "TouchRegistry",
                                     "PausingOverlay", "GameTexts", "LevelEntry", "LevelGoal", "StarRating"})
                EXPECT_NE(GetMonoManager().FindClassInAssembly("GameScripts.dll", "", name), nullptr) << name;
            EXPECT_NE(bench.FixtureClass("Journal"), nullptr);
            bench.StepFrames(3);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}
} // namespace
