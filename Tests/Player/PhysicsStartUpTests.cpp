#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/PersistentManager.h"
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
