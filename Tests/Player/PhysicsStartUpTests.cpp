#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

// The player's own start-up fills slot 10: from "mainData" local ID 11 when
// the file holds a physics manager there, else with a new one.
TEST(PhysicsStartUpTest, TheDefaultDataLoadsItsPhysicsManagerWithItsSettings)
{
    RunInFreshProcess(
        []
        {
            ErrorLog log;
            ASSERT_TRUE(StartEngine(DefaultDataFolder()));
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            ASSERT_NE(GetPhysicsSDK(), nullptr);
            PhysicsManager* physics = GetPhysicsManagerIfExists();
            ASSERT_NE(physics, nullptr);
            EXPECT_EQ(physics->GetClassID(), kClassIDPhysicsManager);
            EXPECT_TRUE(physics->IsPersistent());
            EXPECT_EQ(physics->GetInstanceID(),
                      GetPersistentManager()->GetInstanceIDFromPathAndLocalID("mainData", 11));
            // The default data's values (no kit would answer 0.2, 0.8, 1,
            // 100 and 1).
            EXPECT_EQ(physics->GetBounceThreshold(), 2.0F);
            EXPECT_EQ(physics->GetSleepVelocity(), 0.15F);
            EXPECT_EQ(physics->GetSleepAngularVelocity(), 0.14F);
            EXPECT_EQ(physics->GetMaxAngularVelocity(), 7.0F);
            EXPECT_EQ(physics->GetMinPenetrationForPenalty(), 0.01F);
            EXPECT_EQ(physics->GetSolverIterationCount(), 6);
            EXPECT_TRUE(physics->GetRaycastsHitTriggers());
            EXPECT_EQ(physics->GetLayerCollisionMatrix(), std::vector<UInt32>(32, 0xFFFFFFFFu));
            EXPECT_EQ(GetPhysicsSDK()->getGravity(GetPhysicsScene()), Vector3f(0, -9.81F, 0));
        });
}

TEST(PhysicsStartUpTest, MainDataWithoutAPhysicsManagerGetsANewOne)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartEngine(TestDataFolder("Minimal")));
            PhysicsManager* physics = GetPhysicsManagerIfExists();
            ASSERT_NE(physics, nullptr);
            EXPECT_FALSE(physics->IsPersistent());
            EXPECT_LT(physics->GetInstanceID(), 0);
            EXPECT_STREQ(physics->GetName(), "PhysicsManager");
            EXPECT_EQ(physics->GetMinPenetrationForPenalty(), 0.01F);
            NxMaterialDesc material;
            ASSERT_TRUE(GetPhysicsSDK()->getMaterialDesc(GetPhysicsScene(), 0, material));
            EXPECT_EQ(material.dynamicFriction, 0.6F);
        });
}

// Level 0 of the default data on game time driven by the test (a stopped
// clock advanced by 1/60 s before each frame), with its level switcher
// deactivated so that the level stays: crate C rests on crates A and B from
// the start and sleeps where it is; crate D falls onto the ground, lands and
// sleeps there.
TEST(PhysicsStartUpTest, TheDefaultLevelsCratesComeToRestAndSleep)
{
    RunInFreshProcess(
        []
        {
            ErrorLog log;
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            Orvex::GameObject* switcher = FindGameObject("Level Switcher");
            ASSERT_NE(switcher, nullptr);
            switcher->Deactivate(Orvex::kNormalDeactivate);
            ManualPlatformClock clock;
            clock.SetStopped(true);
            PlatformClock* previous = SetPlatformClock(&clock);
            GetTimeManager().ResetTime();

            Orvex::GameObject* crates[2] = {FindGameObject("Crate C"), FindGameObject("Crate D")};
            ASSERT_NE(crates[0], nullptr);
            ASSERT_NE(crates[1], nullptr);
            const float startHeight = crates[0]->QueryTransform()->GetPosition().y;
            for (int frame = 0; frame < 100; ++frame)
            {
                clock.Advance(1.0 / 60.0);
                PlayerLoop();
            }
            SetPlatformClock(previous);
            EXPECT_EQ(GetLoadedLevel(), 0);
            Rigidbody* bodies[2];
            for (int index = 0; index < 2; ++index)
            {
                bodies[index] = static_cast<Rigidbody*>(crates[index]->FindComponent(kClassIDRigidbody));
                ASSERT_NE(bodies[index], nullptr);
            }
            EXPECT_NEAR(crates[0]->QueryTransform()->GetPosition().y, startHeight, 0.01F);
            EXPECT_TRUE(bodies[0]->IsSleeping());
            EXPECT_NEAR(crates[1]->QueryTransform()->GetPosition().y, 0.5F, 0.005F);
            EXPECT_TRUE(bodies[1]->IsSleeping());
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}

// A script's OnTriggerEnter(Collider) on a trigger volume receives the other
// collider: a body and a character controller that start inside it are
// named in the log once each. A hinge too weak for its body breaks, and the
// body's script hears of it once, with the force.
TEST(PhysicsStartUpTest, AScriptOnATriggerLogsTheColliderThatEntered)
{
    RunInFreshProcess(
        []
        {
            const std::string output = RunDataHeadless(TestDataFolder("Triggers"), 10);
            EXPECT_EQ(CountOccurrences(output, "Entered by Ball\n"), 1) << output;
            EXPECT_EQ(CountOccurrences(output, "Entered by Walker\n"), 1) << output;
            EXPECT_EQ(CountOccurrences(output, "Joint broke above 1\n"), 1) << output;
        });
}
