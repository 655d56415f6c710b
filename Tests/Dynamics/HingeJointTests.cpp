#include "Runtime/Dynamics/HingeJoint.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
const float kPi = std::numbers::pi_v<float>;

class HingeJointTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        SetPhysicsDestroyImmediateFunction(&DestroyObjectImmediate);
    }
    void TearDown() override
    {
        SetPhysicsDestroyImmediateFunction(nullptr);
        PhysicsComponentTest::TearDown();
    }
    // A 1 x 1 x 1 door centred at (0.5, 0, 0), hinged to the world about Y
    // at its left edge; gravity runs along the hinge.
    Orvex::HingeJoint& Door()
    {
        Orvex::GameObject& door = Make("Door", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0.5F, 0, 0));
        Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(door, "HingeJoint", nullptr));
        hinge.SetAxis(Vector3f(0, 1, 0));
        hinge.SetAnchor(Vector3f(-0.5F, 0, 0));
        return hinge;
    }
    NxActor* ActorOf(Orvex::HingeJoint& hinge) { return Get<Rigidbody>(hinge.GetGameObject()).GetActor(); }
    // The door's turn about Y in degrees.
    float DoorAngle(Orvex::HingeJoint& hinge)
    {
        const Vector3f x = RotateVectorByQuat(Kit().getGlobalRotation(ActorOf(hinge)), Vector3f(1, 0, 0));
        return std::atan2(-x.z, x.x) * 180.0F / kPi;
    }
    std::vector<std::string> JointCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& line : m_Log)
            if (line.find("RevoluteJoint") != std::string::npos)
                calls.push_back(line);
        return calls;
    }
};

TEST_F(HingeJointTest, TheDescriptorCarriesRadiansSwappedLimitsFlagsAndBreakLimits)
{
    Orvex::HingeJoint& hinge = Door();
    hinge.m_UseLimits = true;
    hinge.m_Limits.min = 30;
    hinge.m_Limits.minBounce = 0.25F;
    hinge.m_Limits.max = -30;
    hinge.m_Limits.maxBounce = 0.5F;
    hinge.m_UseMotor = true;
    hinge.m_Motor.targetVelocity = 90;
    hinge.m_Motor.force = 10;
    hinge.m_Spring.targetPosition = 45;
    hinge.Create();
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.flags, UInt32(kNxRevoluteLimitEnabled | kNxRevoluteMotorEnabled));
    EXPECT_NEAR(desc.limit.low.value, -kPi / 6, 1e-6F);
    EXPECT_EQ(desc.limit.low.restitution, 0.5F);
    EXPECT_NEAR(desc.limit.high.value, kPi / 6, 1e-6F);
    EXPECT_EQ(desc.limit.high.restitution, 0.25F);
    EXPECT_NEAR(desc.motor.velTarget, kPi / 2, 1e-6F);
    EXPECT_NEAR(desc.spring.targetValue, kPi / 4, 1e-6F);
    EXPECT_EQ(desc.maxForce, 3.4028235e38F);
    EXPECT_EQ(desc.maxTorque, 3.4028235e38F);
    EXPECT_EQ(desc.actor[0], ActorOf(hinge));
    EXPECT_EQ(desc.actor[1], nullptr);
    // Own frame in the body's frame; the world frame at index 1.
    EXPECT_EQ(desc.localAnchor[0], Vector3f(-0.5F, 0, 0));
    EXPECT_EQ(desc.localAxis[0], Vector3f(0, 1, 0));
    EXPECT_EQ(desc.localAnchor[1], Vector3f(0, 0, 0));
    EXPECT_EQ(desc.localAxis[1], Vector3f(0, 1, 0));
}

TEST_F(HingeJointTest, ARefusedDescriptorLeavesNoKitJointAndNoLogLine)
{
    Orvex::HingeJoint& hinge = Door();
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    LogCapture log;
    hinge.m_Spring.spring = -1;
    hinge.Create();
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(HingeJointTest, SetAnchorOnALiveHingeReplacesOnlyTheAnchors)
{
    Orvex::HingeJoint& hinge = Door();
    m_Log.clear();
    hinge.SetAnchor(Vector3f(-0.5F, 0.5F, 0));
    EXPECT_EQ(JointCalls().size(), 2u); // save and load, no new joint
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.localAnchor[0], Vector3f(-0.5F, 0.5F, 0));
    EXPECT_EQ(desc.localAnchor[1], Vector3f(0, 0.5F, 0));
    EXPECT_EQ(desc.localAxis[0], Vector3f(0, 1, 0));
}

// A door hinged about Y: the motor turns it at its target, limits stop it,
// a spring holds it at its target.
TEST_F(HingeJointTest, MotorLimitsAndSpringMoveTheDoor)
{
    struct Case
    {
        const char* name;
        bool limits, motor, spring;
        float expectedAngle; // NaN: check the speed instead
    };
    const Case cases[] = {
        {"motor", false, true, false, std::numeric_limits<float>::quiet_NaN()},
        {"limits", true, true, false, 30.0F},
        {"spring", false, false, true, 45.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvex::HingeJoint& hinge = Door();
        hinge.m_UseLimits = c.limits;
        hinge.m_Limits.min = -30;
        hinge.m_Limits.max = 30;
        hinge.m_UseMotor = c.motor;
        hinge.m_Motor.targetVelocity = 90;
        hinge.m_Motor.force = 100;
        hinge.m_UseSpring = c.spring;
        hinge.m_Spring.spring = 200;
        hinge.m_Spring.damper = 20;
        hinge.m_Spring.targetPosition = 45;
        hinge.Create();
        // A door creeping to its target must not fall asleep before it.
        m_Manager->SetSleepVelocity(0.001F);
        m_Manager->SetSleepAngularVelocity(0.001F);
        for (int step = 0; step < 300; ++step)
            m_Manager->FixedUpdate();
        if (std::isnan(c.expectedAngle))
            EXPECT_NEAR(Kit().getAngularVelocity(ActorOf(hinge)).y, kPi / 2, 0.01F);
        else
            EXPECT_NEAR(DoorAngle(hinge), c.expectedAngle, 1.0F);
        // The hinge stays at its anchor.
        const Vector3f x = RotateVectorByQuat(Kit().getGlobalRotation(ActorOf(hinge)), Vector3f(-0.5F, 0, 0));
        EXPECT_LT(Magnitude(Kit().getGlobalPosition(ActorOf(hinge)) + x), 0.01F);
        DestroyObjectImmediate(&hinge.GetGameObject(), true);
    }
}

TEST_F(HingeJointTest, AHeavyBodyBreaksAWeakHingeInTheFirstStepAndNeverAnInfiniteOne)
{
    for (const float limit : {1.0F, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(limit);
        Orvex::GameObject& weight = Make("Weight", {"Rigidbody", "BoxCollider", "ConstantForce"});
        Get<Rigidbody>(weight).SetMass(10);
        Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(weight, "HingeJoint", nullptr));
        hinge.SetAnchor(Vector3f(0, 1, 0));
        hinge.SetBreakForce(limit);
        const InstanceID id = hinge.GetInstanceID();
        m_Manager->FixedUpdate();
        if (limit == 1.0F)
        {
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
            EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
        }
        else
        {
            for (int step = 0; step < 50; ++step)
                m_Manager->FixedUpdate();
            EXPECT_NE(Object::IDToPointer(id), nullptr);
            EXPECT_EQ(Kit().getNbJoints(Scene()), 1);
        }
        DestroyObjectImmediate(&weight, true);
        EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
    }
}

TEST_F(HingeJointTest, DestroyingTheConnectedBodyDetachesTheJointSafely)
{
    Orvex::HingeJoint& hinge = Door();
    Orvex::GameObject& other = Make("Other", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(-1, 0, 0));
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(other)));
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    DestroyObjectImmediate(&other, true);
    for (int step = 0; step < 5; ++step)
        m_Manager->FixedUpdate();
    // The next Create sees the changed actors and makes a world joint.
    hinge.Create();
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.actor[1], nullptr);
    EXPECT_EQ(Kit().getNbJoints(Scene()), 1);
}
} // namespace
