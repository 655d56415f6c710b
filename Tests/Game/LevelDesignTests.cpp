// The level table's design, played on the game's own data as the solutions
// are (the level on a fresh bench, the bar waited for, the throw at frame 90):
// a throw that misses comes back by itself, as every level has a boundary
// just outside its view that destroys a thrown body; and after the training
// level and the one that brings in the wells, no straight throw (aimed at the
// goal or at a star, at any of the launcher's speeds) finishes with three
// stars: the wells, pads, counters and props of a level are what wins it. An
// object that answers collisions meets a body as one collider.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelPlan.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Game frames (1/30 s each) a missed throw may take to come back: two seconds.
const int kReturnFrames = 60;
// The launcher's shortest drag (its minDrag): the slowest throw, 5 units a
// second, which takes longest to leave the view.
const float kSlowestDrag = 2.0F;
// The drag of a throw at 6 units a second, a seventh of the way from its
// minDrag (2, 5 units a second) to its maxDrag (10, 12 units a second).
const float kSixUnitsASecondDrag = 2.0F + 8.0F / 7.0F;
// Drag lengths across the launcher's speed range, a unit apart (5 units a
// second at its minDrag of 2 to 12 at its maxDrag of 10).
const float kStraightDrags[] = {2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F, 8.0F, 9.0F, 10.0F};
// Frames a straight throw may fly before it counts as over without a finish.
const int kFlightFrames = 600;
// The first level whose straight throws are swept: Level01 trains the throw,
// Level02 brings in the wells.
const int kFirstSweptLevel = 3;

// "Level01" to "Level26", from the entry of the number given.
std::vector<std::string> TableLevels(int first)
{
    std::vector<std::string> levels;
    for (int number = first; number <= 26; ++number)
        levels.push_back((number < 10 ? "Level0" : "Level") + std::to_string(number));
    return levels;
}

struct Target
{
    std::string name;
    Vector3f point;
};

// The level's goals, then its shown stars (LevelDesignBench.Targets).
std::vector<Target> Targets(GameBench& bench)
{
    std::vector<Target> targets;
    std::istringstream lines(bench.Text("LevelDesignBench", "Targets"));
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t yAt = line.rfind(' ');
        const std::size_t xAt = line.rfind(' ', yAt - 1);
        if (yAt == std::string::npos || xAt == std::string::npos)
            continue;
        targets.push_back({line.substr(0, xAt), Vector3f(std::stof(line.substr(xAt + 1, yAt - xAt - 1)),
                                                         std::stof(line.substr(yAt + 1)), 0.0F)});
    }
    return targets;
}

Vector3f LauncherPosition()
{
    Orvex::GameObject* launcher = FindActiveObject("Launcher");
    return launcher != nullptr ? launcher->QueryTransform()->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

// Starts the level and plays it as the recorder's single throw does up to
// the frame of its throw (the bar has come), and on while a shared scene is
// still loading (the loading thread may be slow on a loaded machine): a body
// that ends during a load keeps its stars (Collector.ReleaseAll). False with
// the reason when the level does not load or its bar does not come.
bool ReachThrowFrame(SolutionPlayer& player, const std::string& level, std::string& error)
{
    const LevelPlan plan = SingleThrowPlan(level);
    if (!StartTableLevel(player.Bench(), level))
    {
        error = level + " does not load";
        return false;
    }
    if (!PlayPlan(player, plan, 0, {}, error) || !player.StepTo(plan.steps.back().frame))
        return false;
    const auto loaded = [] { return !IsLoadingLevel() && !GetPreloadManager().IsLoadingOrQueued(); };
    if (!loaded() && !player.Bench().RunFramesUntil(
                         [&]
                         {
                             player.CountFrom(player.Frame() + 1);
                             return loaded();
                         }))
    {
        error = "the shared scenes of " + level + " did not load";
        return false;
    }
    return true;
}

class MissedThrowTest : public testing::TestWithParam<std::string>
{
};

// The slowest throw straight away from the goal, its body carrying every
// star of the level, leaves the view: within two seconds of game time the
// body is gone in one pop, the launcher idle (the next press arms it) and
// every star shows again.
TEST_P(MissedThrowTest, ComesBackWithItsStarsWithinTwoSeconds)
{
    const std::string level = GetParam();
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            SolutionPlayer player(bench);
            std::string error;
            ASSERT_TRUE(ReachThrowFrame(player, level, error)) << error;
            const int stars = bench.Value<int>("LevelDesignBench", "RecordStars");
            ASSERT_GT(stars, 0);
            const std::vector<Target> targets = Targets(bench);
            ASSERT_FALSE(targets.empty()) << "no goal";
            Vector3f away = LauncherPosition() - targets.front().point;
            away.z = 0.0F;
            ASSERT_TRUE(PlayThrow(player, player.Frame(), NormalizeSafe(away) * kSlowestDrag, error)) << error;
            player.Step(1);
            ASSERT_EQ(bench.Value<int>("LevelDesignBench", "GiveStarsToBody"), stars) << "no body took the stars";
            int frames = 0;
            while (frames < kReturnFrames && !(bench.Value<bool>("LevelDesignBench", "LauncherIdle") &&
                                               bench.Value<int>("LevelDesignBench", "ShownStars") == stars))
            {
                player.Step(1);
                ++frames;
            }
            EXPECT_TRUE(bench.Value<bool>("LevelDesignBench", "LauncherIdle"))
                << "after " << frames << " frames: " << bench.Text("LevelDesignBench", "LauncherState");
            EXPECT_EQ(bench.Value<int>("LevelDesignBench", "ShownStars"), stars) << "after " << frames << " frames";
            EXPECT_EQ(CountSceneObjects("Pop(Clone)"), 1) << "pops of the body";
            EXPECT_FALSE(bench.GameValue<bool>("LevelStats", "IsFinished"));
        },
        options);
}

// Level02's throws that miss: straight down onto the view's lower edge, and
// into its lower left corner, where the left and lower edges overlap and the
// body meets both in one step (at 234 degrees, 6 units a second and faster).
// Each ends in one pop, and the launcher is idle again.
TEST(Level02MissTest, EndsInOnePopOnAnEdgeAndInACorner)
{
    struct Miss
    {
        const char* name;
        float degrees;
        float drag;
    };
    const Miss misses[] = {
        {"down onto the lower edge", 270.0F, kSlowestDrag},
        {"into the lower left corner at 6 units a second", 234.0F, kSixUnitsASecondDrag},
        {"into the lower left corner at 12 units a second", 234.0F, 10.0F},
    };
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Miss& miss : misses)
            {
                SCOPED_TRACE(miss.name);
                SolutionPlayer player(bench);
                std::string error;
                ASSERT_TRUE(ReachThrowFrame(player, "Level02", error)) << error;
                const float radians = miss.degrees * kDeg2Rad;
                const Vector3f drag(std::cos(radians) * miss.drag, std::sin(radians) * miss.drag, 0.0F);
                ASSERT_TRUE(PlayThrow(player, player.Frame(), drag, error)) << error;
                player.Step(kReturnFrames);
                EXPECT_EQ(CountSceneObjects("Pop(Clone)"), 1) << "pops of the body";
                EXPECT_TRUE(bench.Value<bool>("LevelDesignBench", "LauncherIdle"))
                    << bench.Text("LevelDesignBench", "LauncherState");
            }
        },
        options);
}

class StraightThrowTest : public testing::TestWithParam<std::string>
{
};

// Each straight throw, on a freshly loaded level, flies until the level
// finishes, the launcher is idle again or kFlightFrames have passed; none
// finishes with three stars.
TEST_P(StraightThrowTest, NoneFinishesWithThreeStars)
{
    const std::string level = GetParam();
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            std::string error;
            std::vector<Target> targets;
            Vector3f launcher;
            {
                SolutionPlayer survey(bench);
                ASSERT_TRUE(ReachThrowFrame(survey, level, error)) << error;
                targets = Targets(bench);
                launcher = LauncherPosition();
            }
            ASSERT_GT(targets.size(), 1U) << "no goal and stars to aim at";
            std::string winners;
            for (const Target& target : targets)
            {
                Vector3f aim = target.point - launcher;
                aim.z = 0.0F;
                for (float drag : kStraightDrags)
                {
                    SolutionPlayer player(bench);
                    ASSERT_TRUE(ReachThrowFrame(player, level, error)) << error;
                    ASSERT_TRUE(PlayThrow(player, player.Frame(), NormalizeSafe(aim) * drag, error)) << error;
                    player.Step(1);
                    for (int frame = 0; frame < kFlightFrames && !bench.GameValue<bool>("LevelStats", "IsFinished") &&
                                        !bench.Value<bool>("LevelDesignBench", "ThrowOver");
                         ++frame)
                        player.Step(1);
                    if (bench.GameValue<bool>("LevelStats", "IsFinished") &&
                        bench.GameStatic<int>("LevelStats", "stars") == 3)
                        winners +=
                            "aimed at " + target.name + ", dragged " + std::to_string(static_cast<int>(drag)) + "\n";
                }
            }
            EXPECT_EQ(winners, "") << level << " is won with three stars by straight throws";
        },
        options);
}

class LevelColliderTest : public testing::TestWithParam<std::string>
{
};

// A collider without a body is an actor of its own, and each actor a body
// touches sends its game object messages of its own: an object with two such
// colliders that a body meets at once gets two OnCollisionEnter in one step.
// So once the level is up (shape meshes add their colliders when they wake),
// an object whose scripts answer collision messages has at most one solid
// collider without a body.
TEST_P(LevelColliderTest, AnObjectAnsweringCollisionsHasOneSolidColliderWithoutABody)
{
    const std::string level = GetParam();
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            SolutionPlayer player(bench);
            std::string error;
            ASSERT_TRUE(ReachThrowFrame(player, level, error)) << error;
            std::vector<Object*> objects;
            Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, false);
            std::string doubled;
            for (Object* object : objects)
            {
                auto& gameObject = *static_cast<Orvex::GameObject*>(object);
                if (gameObject.IsPersistent() || !gameObject.IsActive() ||
                    (gameObject.GetSupportedMessages() & (Orvex::kHasCollisionStay | Orvex::kHasCollisionEnterExit)) ==
                        0)
                    continue;
                int solid = 0;
                for (int index = 0; index < gameObject.GetComponentCount(); ++index)
                {
                    auto* collider = dynamic_cast<Collider*>(gameObject.GetComponentPtrAtIndex(index));
                    solid += collider != nullptr && collider->GetShape() != nullptr && !collider->GetIsTrigger() &&
                                     collider->FindAttachedRigidbody(nullptr) == nullptr
                                 ? 1
                                 : 0;
                }
                if (solid > 1)
                    doubled += gameObject.GetName() + std::string(" has ") + std::to_string(solid) + "\n";
            }
            EXPECT_EQ(doubled, "");
        },
        options);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelColliderTest, testing::ValuesIn(TableLevels(1)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Levels, StraightThrowTest, testing::ValuesIn(TableLevels(kFirstSweptLevel)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Levels, MissedThrowTest, testing::ValuesIn(TableLevels(1)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
