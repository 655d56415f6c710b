#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
class UnrecordedPhysicsTest : public PhysicsComponentTest
{
protected:
    UnrecordedPhysicsTest() { m_Unrecorded = true; }
};

// 100 unit crates in 20 stacks of five on a floor, each in contact group 2
// (every touching pair is reported every step), kept awake: after a warm-up
// a step, its write-back and its dispatch allocate nothing.
TEST_F(UnrecordedPhysicsTest, ASteadySceneOfRestingBodiesStepsWithoutAllocating)
{
    m_Manager->SetSleepVelocity(0);
    m_Manager->SetSleepAngularVelocity(0);
    Make("Floor", {"BoxCollider"}, nullptr, Vector3f(0, -0.5F, 0), Vector3f(40, 1, 40));
    for (int stack = 0; stack < 20; ++stack)
        for (int level = 0; level < 5; ++level)
        {
            const Vector3f position(float(stack % 5) * 3.0F, 0.5F + float(level), float(stack / 5) * 3.0F);
            Orvex::GameObject& crate = Make("Crate", {"Rigidbody", "BoxCollider"}, nullptr, position);
            Kit().setActorGroup(Get<Rigidbody>(crate).GetActor(), 2);
        }
    for (int step = 0; step < 100; ++step)
        m_Manager->FixedUpdate();
    const unsigned long before = GetThreadEngineAllocationCount();
    for (int step = 0; step < 100; ++step)
        m_Manager->FixedUpdate();
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    // The scene really is busy: every crate touches what is under it.
    EXPECT_GE(BulletPhysicsSDK::CountContactPoints(Scene()), 100 * 4);
}

// Crates made just above a floor where others rested before: their
// manifolds with the floor are made as their boxes come near, steps before
// they touch. Those touches, and the ends and new starts of touches as the
// crates are lifted off the floor and fall back, allocate nothing.
TEST_F(UnrecordedPhysicsTest, TouchesThatStartOnManifoldsMadeStepsBeforeAllocateNothing)
{
    m_Manager->SetSleepVelocity(0);
    m_Manager->SetSleepAngularVelocity(0);
    Make("Floor", {"BoxCollider"}, nullptr, Vector3f(0, -0.5F, 0), Vector3f(40, 1, 40));
    const int kCrates = 6;
    const auto makeCrates = [&](float height)
    {
        std::vector<Orvex::GameObject*> crates;
        for (int index = 0; index < kCrates; ++index)
            crates.push_back(
                &Make("Crate", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(float(index) * 3.0F, height, 0)));
        return crates;
    };
    // The scene has had as many crates touching the floor before.
    for (Orvex::GameObject* crate : makeCrates(0.5F))
    {
        for (int step = 0; step < 10; ++step)
            m_Manager->FixedUpdate();
        DestroyObjectImmediate(crate, true);
    }
    for (int step = 0; step < 10; ++step)
        m_Manager->FixedUpdate();
    // 6 cm above the floor: near enough for a manifold, too far for a point.
    const std::vector<Orvex::GameObject*> crates = makeCrates(0.56F);
    const UInt64 made = BulletPhysicsSDK::CountManifoldsMade(Scene());
    m_Manager->FixedUpdate();
    ASSERT_EQ(BulletPhysicsSDK::CountManifoldsMade(Scene()) - made, UInt64(kCrates));
    ASSERT_EQ(BulletPhysicsSDK::CountContactPoints(Scene()), 0);

    const unsigned long before = GetThreadEngineAllocationCount();
    for (int fall = 0; fall < 3; ++fall)
    {
        for (int step = 0; step < 30; ++step)
            m_Manager->FixedUpdate();
        EXPECT_GE(BulletPhysicsSDK::CountContactPoints(Scene()), kCrates * 4) << "fall " << fall;
        for (Orvex::GameObject* crate : crates)
            crate->QueryTransform()->SetPosition(crate->QueryTransform()->GetPosition() + Vector3f(0, 0.06F, 0));
        m_Manager->FixedUpdate();
    }
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    EXPECT_EQ(BulletPhysicsSDK::CountManifoldsMade(Scene()) - made, UInt64(kCrates));
}

// Colliders without a rigid body that a script moves before every step: each
// move makes Bullet take the collider's proxy out of its broadphase tree and
// insert it anew (into the tree of moving proxies, and back into the one of
// resting proxies once it has rested a while). After a warm-up the moves
// allocate nothing.
TEST_F(UnrecordedPhysicsTest, CollidersWithoutABodyMovedEveryStepMoveWithoutAllocating)
{
    if (kPoolsBypassed)
        GTEST_SKIP() << "under the leak checker the kit keeps no spare tree nodes";
    std::vector<Transform*> posts;
    for (int index = 0; index < 8; ++index)
        posts.push_back(Make("Post", {"BoxCollider"}, nullptr, Vector3f(float(index) * 3.0F, 5, 0)).QueryTransform());
    const auto stepWithMoves = [&](int step)
    {
        // Every post moves each step but one, which rests for a few steps
        // now and then.
        for (size_t index = 0; index < posts.size(); ++index)
        {
            if (index == 1 && step % 10 < 4)
                continue;
            const float phase = float(step) * 0.05F + float(index);
            posts[index]->SetPosition(Vector3f(float(index) * 3.0F, 5.0F * std::cos(phase), 0));
        }
        m_Manager->FixedUpdate();
    };
    for (int step = 0; step < 200; ++step)
        stepWithMoves(step);
    const unsigned long before = GetThreadEngineAllocationCount();
    for (int step = 200; step < 400; ++step)
        stepWithMoves(step);
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
}

// Bodies that a script turns before every step, their colliders on their own
// objects, half of them off centre: a turn leaves the shape's pose on the
// body as it was, and after a warm-up the turns allocate nothing (the kit
// keeps the bodies' Bullet objects as they are). Under a parent stretched
// along x a turn does move an off-centre shape on its body, and the shape
// follows.
TEST_F(UnrecordedPhysicsTest, BodiesTurnedEveryStepKeepTheirActorsUnlessATurnMovesTheShapeOnTheBody)
{
    const Vector3f centre(0.5F, 0.25F, 0);
    std::vector<Orvex::GameObject*> turned;
    for (int index = 0; index < 4; ++index)
    {
        turned.push_back(&Make("Comet", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(float(index) * 3.0F, 0, 0)));
        Get<Rigidbody>(*turned.back()).SetUseGravity(false);
        if (index % 2 == 1)
            Get<BoxCollider>(*turned.back()).SetCenter(centre);
    }
    const auto stepWithTurns = [&](int step)
    {
        for (size_t index = 0; index < turned.size(); ++index)
            turned[index]->QueryTransform()->SetRotation(
                AxisAngleToQuaternion(Vector3f(0, 0, 1), float(step) * 0.1F + float(index)));
        m_Manager->FixedUpdate();
    };
    for (int step = 0; step < 50; ++step)
        stepWithTurns(step);
    const unsigned long before = GetThreadEngineAllocationCount();
    for (int step = 50; step < 150; ++step)
        stepWithTurns(step);
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    Vector3f position;
    Quaternionf rotation;
    Kit().getShapeLocalPose(Get<BoxCollider>(*turned[1]).GetShape(), position, rotation);
    EXPECT_TRUE(CompareApproximately(position, centre, 1e-5F));

    Orvex::GameObject& stretched = Make("Stretched", {}, nullptr, Vector3f(0, 10, 0), Vector3f(2, 1, 1));
    Orvex::GameObject& body = Make("Comet", {"Rigidbody", "BoxCollider"}, &stretched);
    Get<Rigidbody>(body).SetUseGravity(false);
    BoxCollider& box = Get<BoxCollider>(body);
    box.SetCenter(Vector3f(1, 0, 0));
    Kit().getShapeLocalPose(box.GetShape(), position, rotation);
    EXPECT_TRUE(CompareApproximately(position, Vector3f(2, 0, 0), 1e-5F));
    body.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964F));
    Kit().getShapeLocalPose(box.GetShape(), position, rotation);
    EXPECT_TRUE(CompareApproximately(position, Vector3f(1, 0, 0), 1e-5F));
}

// FNV-1a over the bits of every body's final pose.
UInt64 HashPoses(PhysicsSDK& kit, const std::vector<NxActor*>& actors)
{
    UInt64 hash = 1469598103934665603ull;
    auto add = [&](float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    for (NxActor* actor : actors)
    {
        const Vector3f position = kit.getGlobalPosition(actor);
        const Quaternionf rotation = kit.getGlobalRotation(actor);
        for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
            add(value);
    }
    return hash;
}

// 50 bodies of three shapes dropped in a heap, 500 steps: the final poses
// are bit for bit the ones stored (a change of the kit's stepping, its
// reports' side effects or Bullet shows here).
TEST_F(PhysicsTest, AFixedSceneOfFiftyBodiesEndsInTheStoredPoses)
{
    MakeManager();
    StaticBox(Vector3f(0, -0.5F, 0), Vector3f(10, 0.5F, 10), 0);
    std::vector<NxActor*> actors;
    for (int index = 0; index < 50; ++index)
    {
        NxBoxShapeDesc box;
        box.dimensions = Vector3f(0.3F, 0.2F, 0.4F);
        NxSphereShapeDesc sphere;
        sphere.radius = 0.35F;
        NxCapsuleShapeDesc capsule;
        capsule.radius = 0.2F;
        capsule.height = 0.5F;
        const NxShapeDesc* shapes[3] = {&box, &sphere, &capsule};
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(shapes[index % 3]);
        actor.body = &body;
        actor.globalPosition =
            Vector3f(float(index % 5) * 0.45F - 1.0F, 1.0F + float(index / 5) * 0.8F, float(index % 3) * 0.3F);
        actor.globalRotation = AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, float(index % 4), 0.5F)), float(index));
        actors.push_back(Kit().createActor(Scene(), actor));
        ASSERT_NE(actors.back(), nullptr);
    }
    Step(500);
    EXPECT_EQ(HashPoses(Kit(), actors), 3421734396689597817ull);
    for (NxActor* actor : actors)
        Kit().releaseActor(actor);
}
} // namespace
