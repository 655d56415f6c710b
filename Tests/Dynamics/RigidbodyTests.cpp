/*
 * Checks Rigidbody components by stepping a real physics scene and comparing velocities, positions
 * and flags with values worked out by hand. Most cases make a body through FreeBody, change it,
 * call StepOnce one or more times and read the body back. Others clear m_Log first and then look
 * at which physics calls a setter caused, so the order of clearing and calling matters there. The
 * last case switches actor creation off through static options and has to switch it on again for
 * whatever runs later.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/RigidbodyInterpolationInfo.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <bit>
#include <cmath>

namespace
{
// Adds two helpers to the shared component fixture, so that the cases start from the same
// undisturbed body and the same step length.
class RigidbodyTest : public PhysicsComponentTest
{
protected:
    // A body without shapes: mass m, inertia (1, 1, 1), no gravity.
    Rigidbody& FreeBody(float mass)
    {
        // Each call makes another object and none is destroyed here, so loops leave earlier bodies
        // in the scene. They have no shapes and cannot touch each other.
        Rigidbody& body = Get<Rigidbody>(Make("Body", {"Rigidbody"}));
        body.SetUseGravity(false);
        // Zero damping keeps the torque results exact; a case that wants angular drag must set it
        // after this helper.
        body.SetAngularDrag(0.0F);
        body.SetMass(mass);
        return body;
    }
    // The expected numbers in the tables are worked out for this default of 0.02 seconds; another
    // step length changes the results of modes 0 and 5.
    void StepOnce(float seconds = 0.02F) { Kit().simulate(Scene(), seconds); }
};

// One row of a table: the mode to pass and the velocity component expected before and after the
// first step.
struct ForceModeCase
{
    int mode;
    // Nonzero just for modes 1 and 2, which change the velocity during the call itself; the other
    // modes wait for the next step.
    float afterCall;
    // Must also hold after a second step for forces, since a push acts once.
    float afterStep;
};

// Mass 2, inertia 1, a push of 2 on x (and a twist of 2 about z).
const ForceModeCase kForceModes[] = {
    {0, 0.0F, 0.02F}, {1, 1.0F, 1.0F}, {2, 2.0F, 2.0F}, {5, 0.0F, 0.04F}, {3, 0.0F, 1.0F}, {4, 0.0F, 2.0F},
};
// With inertia 1 the division changes nothing, so mode 0 equals mode 5 (2 * 0.02 = 0.04) and modes
// 1 to 4 all end at 2.
const ForceModeCase kTorqueModes[] = {
    {0, 0.0F, 0.04F}, {1, 2.0F, 2.0F}, {2, 2.0F, 2.0F}, {5, 0.0F, 0.04F}, {3, 0.0F, 2.0F}, {4, 0.0F, 2.0F},
};
} // namespace

TEST_F(RigidbodyTest, ForceModesChangeTheVelocityAsTheirTableSays)
{
    // Modes 0, 1 and 3 divide by the mass, the others do not; modes 0 and 5 also multiply by the
    // step. So mode 0 gives 2 / 2 * 0.02 = 0.02, mode 5 gives 2 * 0.02 = 0.04, modes 1 and 3 give
    // 2 / 2 = 1, and modes 2 and 4 give 2.
    for (const ForceModeCase& entry : kForceModes)
    {
        // A fresh body for each row, because velocity left by the previous row would add to this
        // one.
        Rigidbody& body = FreeBody(2.0F);
        body.AddForce(Vector3f(2, 0, 0), entry.mode);
        EXPECT_NEAR(body.GetVelocity().x, entry.afterCall, 1e-5F) << "mode " << entry.mode;
        StepOnce();
        EXPECT_NEAR(body.GetVelocity().x, entry.afterStep, 1e-5F) << "mode " << entry.mode;
        StepOnce();
        // A force that stayed stored would show here: mode 0 would read 0.04 instead of 0.02.
        EXPECT_NEAR(body.GetVelocity().x, entry.afterStep, 1e-5F) << "mode " << entry.mode << ", second step";
    }
    for (const ForceModeCase& entry : kTorqueModes)
    {
        // The mass of 2 must not enter the angular result; a body without shapes keeps inertia 1.
        Rigidbody& body = FreeBody(2.0F);
        body.AddTorque(Vector3f(0, 0, 2), entry.mode);
        EXPECT_NEAR(body.GetAngularVelocity().z, entry.afterCall, 1e-5F) << "torque mode " << entry.mode;
        StepOnce();
        EXPECT_NEAR(body.GetAngularVelocity().z, entry.afterStep, 1e-5F) << "torque mode " << entry.mode;
    }
}

// Mode 9 is in neither table. Such a call must leave both velocities at zero even after a step,
// and must log one message.
TEST_F(RigidbodyTest, AnUnknownForceModeAddsNothingAndIsReported)
{
    Rigidbody& body = FreeBody(2.0F);
    // Starts after the body is made, so that messages from its creation are not counted.
    LogCapture log;
    body.AddForce(Vector3f(2, 0, 0), 9);
    body.AddTorque(Vector3f(2, 0, 0), 9);
    StepOnce();
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 0, 0));
    // One message from the force and one from the torque.
    EXPECT_EQ(log.Entries().size(), 2u);
}

// A quarter turn about z takes the body's own x axis to world y, so a relative push on x must
// appear as speed on y. Mode 2 acts at once, hence no step.
TEST_F(RigidbodyTest, RelativeForcesActInTheBodysFrame)
{
    Rigidbody& body = FreeBody(1.0F);
    body.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265F / 2));
    body.AddRelativeForce(Vector3f(1, 0, 0), 2);
    EXPECT_NEAR(body.GetVelocity().y, 1.0F, 1e-5F);
    EXPECT_NEAR(body.GetVelocity().x, 0.0F, 1e-5F);
}

// Follows 31 steps of drag with a recurrence kept in double, so that the expected values gather
// far less rounding error than the simulated ones.
TEST_F(RigidbodyTest, LinearDragFollowsTheAimLinesRecurrence)
{
    Rigidbody& body = FreeBody(1.0F);
    body.SetDrag(0.5F);
    body.SetVelocity(Vector3f(10, 0, 0));
    double position = body.GetPosition().x;
    double velocity = 10.0;
    for (int step = 0; step < 31; ++step)
    {
        StepOnce();
        // The position moves with the speed from before the damping, so this line must come first:
        // the first step adds 10 * 0.02 = 0.2, and only then does the speed fall to 10 * 0.99 =
        // 9.9.
        position += velocity * 0.02;
        velocity *= 1.0 - 0.5 * 0.02;
        // The tolerance grows with the distance, and the added 1e-6 keeps it from vanishing near
        // zero.
        EXPECT_NEAR(body.GetPosition().x, position, std::fabs(position) * 1e-5 + 1e-6) << step;
        EXPECT_NEAR(body.GetVelocity().x, velocity, velocity * 1e-5) << step;
    }
    EXPECT_EQ(body.GetDrag(), 0.5F);
}

// The speed factor per step is 1 - drag * 0.02, held within 0 to 1. Drag 5 gives 0.9; drag 60
// would give -0.2 and becomes 0; drag -1 would give 1.02 and becomes 1.
TEST_F(RigidbodyTest, DragIsClampedPerStepButStoredAsSet)
{
    struct Case
    {
        float drag;
        float factor;
    };
    for (const Case& entry : {Case{5.0F, 0.9F}, Case{60.0F, 0.0F}, Case{-1.0F, 1.0F}})
    {
        Rigidbody& body = FreeBody(1.0F);
        body.SetDrag(entry.drag);
        body.SetVelocity(Vector3f(10, 0, 0));
        StepOnce();
        EXPECT_NEAR(body.GetVelocity().x, 10.0F * entry.factor, 1e-4F) << entry.drag;
        StepOnce();
        // The factor applies again in each step, so drag 5 leaves 8.1 of the initial 10.
        EXPECT_NEAR(body.GetVelocity().x, 10.0F * entry.factor * entry.factor, 1e-4F) << entry.drag;
        // The clamping must not leak into the property: 60 and -1 read back unchanged.
        EXPECT_EQ(body.GetDrag(), entry.drag);
    }
}

// Each step multiplies the spin by 1 - 0.05 * 0.02 = 0.999, which takes 3 down to about 2.970 in
// ten steps.
TEST_F(RigidbodyTest, AngularDragDampsTheAngularSpeed)
{
    Rigidbody& body = FreeBody(1.0F);
    body.SetAngularDrag(0.05F);
    body.SetAngularVelocity(Vector3f(0, 3, 0));
    double speed = 3.0;
    for (int step = 0; step < 10; ++step)
    {
        StepOnce();
        speed *= 1.0 - 0.05 * 0.02;
        EXPECT_NEAR(body.GetAngularVelocity().y, speed, speed * 1e-5);
    }
}

TEST_F(RigidbodyTest, ASlowBodySleepsAfterItsCounterAndAFastOneNever)
{
    // The threshold lies between the two speeds used below, 0.1 and 0.2.
    m_Manager->SetSleepVelocity(0.15F);
    Rigidbody& slow = FreeBody(1.0F);
    Rigidbody& fast = FreeBody(1.0F);
    slow.SetVelocity(Vector3f(0.1F, 0, 0));
    fast.SetVelocity(Vector3f(0.2F, 0, 0));
    // Zero means not asleep yet; the steps count from 1 so that zero stays free for this.
    int asleepAt = 0;
    for (int step = 1; step <= 100; ++step)
    {
        StepOnce();
        if (asleepAt == 0 && slow.IsSleeping())
            asleepAt = step;
        // Checked in each step, since a body that slept briefly and woke again would pass a check
        // at the end.
        ASSERT_FALSE(fast.IsSleeping()) << step;
    }
    // At 0.02 seconds a step, 20 to 22 steps are 0.40 to 0.44 seconds below the threshold.
    EXPECT_GE(asleepAt, 20);
    EXPECT_LE(asleepAt, 22);
}

TEST_F(RigidbodyTest, AWokenBodyStaysAwakeForAtLeastItsCounter)
{
    Rigidbody& body = FreeBody(1.0F);
    // A body at rest needs about 20 steps to fall asleep, so 30 are enough.
    for (int step = 0; step < 30; ++step)
        StepOnce();
    ASSERT_TRUE(body.IsSleeping());
    // Calls the physics layer directly to choose the counter: 0.2 seconds are 10 steps, half the
    // time a body normally stays awake.
    Kit().wakeUp(body.GetActor(), 0.2F);
    int awakeSteps = 0;
    // The limit of 100 ends the loop when the body does not fall asleep again, and the upper bound
    // below then fails.
    while (!body.IsSleeping() && awakeSteps < 100)
    {
        StepOnce();
        ++awakeSteps;
    }
    EXPECT_GE(awakeSteps, 10);
    EXPECT_LE(awakeSteps, 12);
}

// FreeBody has turned gravity off, so turning it on is a real change and must wake the body
// exactly once.
TEST_F(RigidbodyTest, GravityOnRecordsAWakeWithItsCounter)
{
    Rigidbody& body = FreeBody(1.0F);
    m_Log.clear();
    body.SetUseGravity(true);
    const std::vector<std::string> wakes = Calls("wakeUp(");
    ASSERT_EQ(wakes.size(), 1u);
    // Compares the counter's bits, which the log holds beside the decimal text. This pattern is
    // the float just below 0.4F, so a rounding change in the last bit is noticed.
    EXPECT_NE(wakes[0].find("0x3ECCCCCC"), std::string::npos) << wakes[0];
}

TEST_F(RigidbodyTest, ConstraintsKeepTheFreezeBitsOnly)
{
    Rigidbody& body = FreeBody(1.0F);
    // 0x81 is 128 + 1, both outside the accepted bits 2 to 64, so nothing may be stored or passed
    // on.
    body.SetConstraints(0x81);
    EXPECT_EQ(body.GetConstraints(), 0);
    for (UInt32 flag = 2; flag <= 64; flag <<= 1)
        EXPECT_FALSE(Kit().readBodyFlag(body.GetActor(), flag)) << flag;

    // Bit 2 holds the position on x and bit 16 the rotation about x, as the checks below show; the
    // other axes stay free.
    body.SetConstraints(2 | 16);
    const Vector3f start = body.GetPosition();
    body.AddForce(Vector3f(1, 1, 1), 2);
    body.AddTorque(Vector3f(1, 1, 1), 2);
    for (int step = 0; step < 10; ++step)
        StepOnce();
    EXPECT_EQ(body.GetPosition().x, start.x);
    // The push gives speed 1, so ten steps cover about 0.2, well above the 0.1 asked for.
    EXPECT_GT(body.GetPosition().y, start.y + 0.1F);
    EXPECT_EQ(body.GetAngularVelocity().x, 0.0F);
    EXPECT_GT(std::fabs(body.GetAngularVelocity().y), 0.5F);
}

// CheckConsistency raises unusable masses to 1e-7. NaN is listed because it compares false with
// every number, so a plain "less than" check would let it through.
TEST_F(RigidbodyTest, ConsistencyKeepsTheMassPositive)
{
    for (float mass : {0.0F, std::nanf(""), -3.0F, 1e-7F})
    {
        ObjectHandle<Rigidbody> body = ProduceForTest<Rigidbody>();
        body->Reset();
        body->SetMass(mass);
        body->CheckConsistency();
        EXPECT_EQ(body->GetMass(), 1e-7F) << mass;
    }
    // A mass just above the limit must pass through unchanged.
    ObjectHandle<Rigidbody> body = ProduceForTest<Rigidbody>();
    body->SetMass(2e-7F);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 2e-7F);
}

// The pushes must stop inside the component: no force, torque or wake call may reach the physics
// layer.
TEST_F(RigidbodyTest, AKinematicBodyTakesNoForceAndStaysAsItWas)
{
    Rigidbody& body = FreeBody(1.0F);
    body.SetIsKinematic(true);
    m_Log.clear();
    body.AddForce(Vector3f(1, 0, 0), 2);
    body.AddTorque(Vector3f(1, 0, 0), 2);
    EXPECT_TRUE(Calls("addForce(").empty());
    EXPECT_TRUE(Calls("addTorque(").empty());
    EXPECT_TRUE(Calls("wakeUp(").empty());
}

// Deactivation moves the actor to the inactive scene and keeps it, so both velocities and the
// gravity flag must survive the way there and back.
TEST_F(RigidbodyTest, DeactivatingAndActivatingKeepsTheVelocity)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"});
    Rigidbody& body = Get<Rigidbody>(gameObject);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 2, 3));
    body.SetAngularVelocity(Vector3f(0, 1, 0));
    gameObject.Deactivate(Orvex::kNormalDeactivate);
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(Kit().getActorScene(body.GetActor()), GetInactivePhysicsScene());
    gameObject.Activate();
    EXPECT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetAngularVelocity(), Vector3f(0, 1, 0));
    EXPECT_TRUE(Kit().readBodyFlag(body.GetActor(), kNxBodyDisableGravity));
}

// Compares the stored forms after Reset, because a live body also has an actor to update and a
// detached one has none. The setters first move the live body away from its defaults.
TEST_F(RigidbodyTest, ResetWithAndWithoutAnActorGivesTheSameFields)
{
    Rigidbody& live = Get<Rigidbody>(Make("Live", {"Rigidbody"}));
    live.SetMass(3);
    live.SetDrag(2);
    live.SetConstraints(4);
    live.SetIsKinematic(true);
    live.SetInterpolation(1);
    live.Reset();
    ObjectHandle<Rigidbody> detached = ProduceForTest<Rigidbody>();
    detached->Reset();
    EXPECT_EQ(WriteStoredForm(live, kIsCloningObject), WriteStoredForm(*detached, kIsCloningObject));
    EXPECT_FALSE(live.IsKinematic());
}

TEST_F(RigidbodyTest, ContinuousCollisionRecreatesTheCollidersWithSkeletons)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody", "BoxCollider"});
    Make("Child", {"SphereCollider"}, &gameObject, Vector3f(0, 2, 0));
    Rigidbody& body = Get<Rigidbody>(gameObject);
    // The child's sphere belongs to the parent's actor, hence two shapes.
    ASSERT_EQ(Kit().getNbShapes(body.GetActor()), 2);
    body.SetCollisionDetectionMode(2);
    // Still two: the recreated shapes replace the old ones. Shape pointers taken before the mode
    // change must not be used after it.
    ASSERT_EQ(Kit().getNbShapes(body.GetActor()), 2);
    for (int index = 0; index < 2; ++index)
    {
        NxShape* shape = Kit().getShape(body.GetActor(), index);
        EXPECT_TRUE(Kit().getShapeFlag(shape, kNxShapeDynamicDynamicCCD));
        EXPECT_NE(Kit().getShapeCCDSkeleton(shape), nullptr);
    }
    EXPECT_EQ(Calls("createCCDSkeleton(").size(), 2u);
    // Looks past the physics interface at the Bullet body, because continuous collision there
    // needs a swept sphere radius above zero.
    EXPECT_GT(BulletPhysicsSDK::GetBody(body.GetActor())->getCcdSweptSphereRadius(), 0.0F);
    m_Log.clear();
    // Setting the mode it already has must cause no physics call at all.
    body.SetCollisionDetectionMode(2);
    EXPECT_TRUE(m_Log.empty());
    // Mode 0 must detach the skeletons and release both that were made.
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(Kit().getShapeCCDSkeleton(Kit().getShape(body.GetActor(), 0)), nullptr);
    EXPECT_EQ(Calls("releaseCCDSkeleton(").size(), 2u);
}

TEST_F(RigidbodyTest, AnimatedKinematicPlatformCarriesItsLoadAndATeleportedOneDoesNot)
{
    for (bool animated : {true, false})
    {
        Orvex::GameObject& platform = Make("Platform", {"Rigidbody", "BoxCollider"});
        // The half height of 0.1 puts the top at y = 0.1, where the unit load box centred at 0.6
        // has its bottom. The length of 40 keeps the load on the platform.
        Get<BoxCollider>(platform).SetSize(Vector3f(40, 0.2F, 4));
        Rigidbody& platformBody = Get<Rigidbody>(platform);
        platformBody.SetIsKinematic(true);
        Orvex::GameObject& load = Make("Load", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 0.6F, 0));
        Rigidbody& loadBody = Get<Rigidbody>(load);
        // Lets the load settle, so that startX does not include movement from the first contact.
        for (int step = 0; step < 20; ++step)
            StepOnce();
        const float startX = loadBody.GetPosition().x;
        Transform& transform = *platform.QueryTransform();
        for (int step = 1; step <= 10; ++step)
        {
            // Moves 0.1 per step, which is 0.1 / 0.02 = 5 units a second.
            const Vector3f target(0.1F * float(step), 0, 0);
            if (animated)
            {
                // Sends the change message by hand to add the animation flag, which turns the move
                // into one with a velocity. SetPosition in the other branch teleports the
                // platform.
                transform.SetPositionAndRotationSilently(target, Quaternionf::identity);
                transform.SendTransformChanged(int(kPositionChanged | kAnimatePhysicsChanged));
            }
            else
            {
                transform.SetPosition(target);
            }
            EXPECT_TRUE(platformBody.GetPoseFromTransform());
            StepOnce();
            EXPECT_NEAR(platformBody.GetVelocity().x, animated ? 5.0F : 0.0F, 1e-3F);
        }
        // The platform itself travels 1.0; the load has to follow by friction, so a small part of
        // that is enough.
        const float moved = loadBody.GetPosition().x - startX;
        if (animated)
            EXPECT_GT(moved, 0.05F);
        else
            EXPECT_NEAR(moved, 0.0F, 0.005F);
        // Both must go before the second pass, or its platform would overlap this one.
        DestroyObjectImmediate(&platform, true);
        DestroyObjectImmediate(&load, true);
    }
}

// The floor's top is at 0.5 and so is the bottom of the box at y = 1, so they touch without
// overlapping. Contacts must hold once the box turns dynamic.
TEST_F(RigidbodyTest, AKinematicBoxMadeDynamicStaysOnTheFloor)
{
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"}, nullptr, Vector3f(0, 0, 0), Vector3f(20, 1, 20));
    Orvex::GameObject& box = Make("Box", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 1, 0));
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetIsKinematic(true);
    for (int step = 0; step < 10; ++step)
        StepOnce();
    body.SetIsKinematic(false);
    // Starts at the initial height, so the minimum records sinking but not a bounce upwards.
    float lowest = 1.0F;
    for (int step = 0; step < 50; ++step)
    {
        StepOnce();
        lowest = std::min(lowest, body.GetPosition().y);
    }
    EXPECT_NEAR(lowest, 1.0F, 0.001F);
    EXPECT_TRUE(Get<BoxCollider>(floor).GetShape() != nullptr);
}

TEST_F(RigidbodyTest, SetPositionTeleportsAndClearsPoseFromTransform)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"});
    Rigidbody& body = Get<Rigidbody>(gameObject);
    body.SetIsKinematic(true);
    gameObject.QueryTransform()->SetPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(body.GetPoseFromTransform());
    // Setting the position on the body overrides the pending move from the transform: the step
    // must end at 3, not 1, and the jump must not count as velocity.
    body.SetPosition(Vector3f(3, 0, 0));
    EXPECT_FALSE(body.GetPoseFromTransform());
    StepOnce();
    EXPECT_EQ(body.GetPosition(), Vector3f(3, 0, 0));
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(RigidbodyTest, WhileWritingBackOnlyASleepingBodyTakesATransformChange)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"});
    Rigidbody& body = Get<Rigidbody>(gameObject);
    body.SetUseGravity(false);
    body.SetInterpolation(1);
    // Enabling interpolation marks the info as teleported, so the mark is cleared to see whether
    // the next change sets it.
    body.GetInterpolationInfo()->teleported = 0;
    // Switches the manager to the state it has while results are written to the transforms. An
    // awake body must then ignore the change, or it would be moved by its own result.
    m_Manager->SetColliderTransformMessagesEnabled(false);
    gameObject.QueryTransform()->SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(body.GetInterpolationInfo()->teleported, 0);

    // A sleeping body must take the change even now, and note it as a teleport.
    Kit().putToSleep(body.GetActor());
    gameObject.QueryTransform()->SetPosition(Vector3f(6, 0, 0));
    EXPECT_EQ(body.GetPosition(), Vector3f(6, 0, 0));
    EXPECT_EQ(body.GetInterpolationInfo()->teleported, 1);
    m_Manager->SetColliderTransformMessagesEnabled(true);
}

TEST_F(RigidbodyTest, DepthListsAndInterpolationInfo)
{
    Orvex::GameObject* parent = nullptr;
    // Sixty-three nested levels put the next object at depth 63, which uses the last list and logs
    // the warning.
    for (int depth = 0; depth < 63; ++depth)
        parent = &Make("Level", {}, parent);
    LogCapture log;
    Orvex::GameObject& deep = Make("Deep", {"Rigidbody"}, parent);
    Rigidbody& body = Get<Rigidbody>(deep);
    const std::string text = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    const int entered = log.Count(text);
    // Creation may enter the list more than once, so later counts are compared with this one.
    EXPECT_GE(entered, 1);
    EXPECT_EQ(&m_Manager->GetDepthList(63).front(), &body.GetDepthNode());
    // Adding it again must warn again and leave the node at the front of the same list.
    body.AddToDepthList();
    EXPECT_EQ(log.Count(text), entered + 1);
    EXPECT_EQ(&m_Manager->GetDepthList(63).front(), &body.GetDepthNode());

    Rigidbody& shallow = Get<Rigidbody>(Make("Shallow", {"Rigidbody"}));
    EXPECT_EQ(&m_Manager->GetDepthList(0).front(), &shallow.GetDepthNode());
    EXPECT_EQ(shallow.GetInterpolationInfo(), nullptr);
    shallow.SetInterpolation(2);
    ASSERT_NE(shallow.GetInterpolationInfo(), nullptr);
    EXPECT_EQ(shallow.GetInterpolationInfo()->teleported, 1);
    EXPECT_EQ(&m_Manager->GetInterpolationList().front(), shallow.GetInterpolationInfo());
    // Deactivation takes the body off both lists, yet the interpolation setting remains, so
    // activation makes the info anew.
    shallow.GetGameObject().Deactivate(Orvex::kNormalDeactivate);
    EXPECT_EQ(shallow.GetInterpolationInfo(), nullptr);
    EXPECT_FALSE(shallow.GetDepthNode().IsInList());
    shallow.GetGameObject().Activate();
    EXPECT_NE(shallow.GetInterpolationInfo(), nullptr);
    shallow.SetInterpolation(0);
    EXPECT_EQ(shallow.GetInterpolationInfo(), nullptr);
    EXPECT_TRUE(m_Manager->GetInterpolationList().empty());
}

TEST_F(RigidbodyTest, ABodyWithoutAnActorIgnoresEveryOperation)
{
    RecordingPhysicsSDK::Options options;
    // SetOptions replaces the whole struct, so the log is named again beside the new setting.
    options.log = &m_Log;
    options.failActors = true;
    RecordingPhysicsSDK::SetOptions(options);
    LogCapture log;
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody", "BoxCollider", "ConstantForce"});
    Rigidbody& body = Get<Rigidbody>(gameObject);
    // Everything below relies on this: with an actor present the checks would prove nothing.
    ASSERT_EQ(body.GetActor(), nullptr);
    EXPECT_TRUE(
        log.Contains("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?"));
    body.SetMass(3);
    // Mass, drag and the kinematic setting are kept in the component and read back without an
    // actor.
    EXPECT_EQ(body.GetMass(), 3.0F);
    body.SetDrag(2);
    EXPECT_EQ(body.GetDrag(), 2.0F);
    body.SetIsKinematic(true);
    EXPECT_TRUE(body.IsKinematic());
    body.SetVelocity(Vector3f(1, 1, 1));
    // Velocity lives in the actor, so without one the value is lost and reads zero.
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    body.AddForce(Vector3f(1, 1, 1), 0);
    body.AddRelativeTorque(Vector3f(1, 1, 1), 0);
    body.SetPosition(Vector3f(1, 1, 1));
    body.SetRotation(Quaternionf::identity);
    body.SetCenterOfMass(Vector3f(1, 1, 1));
    body.SetUseGravity(false);
    body.SetConstraints(2);
    body.SetDetectCollisions(false);
    body.SetCollisionDetectionMode(1);
    body.SetInterpolation(1);
    EXPECT_FALSE(body.IsSleeping());
    // Interpolation was asked for, but without an actor there is nothing to interpolate.
    EXPECT_EQ(body.GetInterpolationInfo(), nullptr);
    Get<ConstantForce>(gameObject).FixedUpdate();
    gameObject.QueryTransform()->SetPosition(Vector3f(2, 2, 2));
    gameObject.Deactivate(Orvex::kNormalDeactivate);
    gameObject.Activate();
    body.Reset();
    // The options are static and outlive this case; left as they are, later tests would get no
    // actors.
    RecordingPhysicsSDK::SetOptions(RecordingPhysicsSDK::Options());
}
