/*
 * Checks a hinge joint component against the physics kit behind it. A test builds one or more
 * bodies, sets the hinge up through its setters or by writing its fields, then reads the kit joint
 * back into a descriptor or steps the manager and measures the body. Fields written directly are
 * followed by Create(), which builds the kit joint from them, while the setters are used on a live
 * hinge. Tests that loop over cases destroy their bodies at the end of a round, so that joint
 * counts and positions start afresh.
 */
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace
{
// The component takes angles in degrees and the kit holds radians, so expected kit values are
// written as fractions of this: 30 degrees is kPi / 6.
const float kPi = std::numbers::pi_v<float>;

class HingeJointTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        // Tests in which a hinge breaks expect the component itself to be gone after the step, not
        // just its kit joint. This gives the physics code the function for destroying an object at
        // once.
        SetPhysicsDestroyImmediateFunction(&DestroyObjectImmediate);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture still stands.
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
        // The anchor is in the door's own space: centre 0.5 plus -0.5 puts the hinge at the world
        // origin, which the position checks below rely on.
        hinge.SetAnchor(Vector3f(-0.5F, 0, 0));
        return hinge;
    }
    // Goes through the hinge's game object, so the hinge must still exist. A test that expects it
    // to break has to fetch the actor beforehand.
    NxActor* ActorOf(Orvex::HingeJoint& hinge) { return Get<Rigidbody>(hinge.GetGameObject()).GetActor(); }
    // The door's turn about Y in degrees.
    float DoorAngle(Orvex::HingeJoint& hinge)
    {
        // A turn by a about Y takes the X axis to (cos a, 0, -sin a), hence the negated z. For 30
        // degrees x is (0.866, 0, -0.5) and atan2(0.5, 0.866) gives 30 back. The result lies
        // between -180 and 180, so whole turns are lost.
        const Vector3f x = RotateVectorByQuat(Kit().getGlobalRotation(ActorOf(hinge)), Vector3f(1, 0, 0));
        return std::atan2(-x.z, x.x) * 180.0F / kPi;
    }
    std::vector<std::string> JointCalls() const
    {
        // Picks from the log the lines that name a revolute joint. To count the calls of one
        // operation, clear m_Log just before it.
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
    // The limits are given the wrong way round on purpose. The kit must get the smaller angle as
    // low, and each bounce has to move with its angle: -30 with 0.5 becomes low, 30 with 0.25
    // becomes high.
    hinge.m_Limits.min = 30;
    hinge.m_Limits.minBounce = 0.25F;
    hinge.m_Limits.max = -30;
    hinge.m_Limits.maxBounce = 0.5F;
    hinge.m_UseMotor = true;
    hinge.m_Motor.targetVelocity = 90;
    hinge.m_Motor.force = 10;
    hinge.m_Spring.targetPosition = 45;
    // The fields above were written directly, so the kit joint knows nothing of them until it is
    // built again.
    hinge.Create();
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.flags, UInt32(kNxRevoluteLimitEnabled | kNxRevoluteMotorEnabled));
    EXPECT_NEAR(desc.limit.low.value, -kPi / 6, 1e-6F);
    EXPECT_EQ(desc.limit.low.restitution, 0.5F);
    EXPECT_NEAR(desc.limit.high.value, kPi / 6, 1e-6F);
    EXPECT_EQ(desc.limit.high.restitution, 0.25F);
    EXPECT_NEAR(desc.motor.velTarget, kPi / 2, 1e-6F);
    // The spring is not switched on and its flag is absent above, yet its target is still
    // converted and handed over.
    EXPECT_NEAR(desc.spring.targetValue, kPi / 4, 1e-6F);
    EXPECT_EQ(desc.maxForce, 3.4028235e38F);
    EXPECT_EQ(desc.maxTorque, 3.4028235e38F);
    EXPECT_EQ(desc.actor[0], ActorOf(hinge));
    EXPECT_EQ(desc.actor[1], nullptr);
    // Own frame in the body's frame; the world frame at index 1.
    EXPECT_EQ(desc.localAnchor[0], Vector3f(-0.5F, 0, 0));
    EXPECT_EQ(desc.localAxis[0], Vector3f(0, 1, 0));
    // Index 1 has no actor, so its frame is the world's: the door's centre (0.5, 0, 0) plus the
    // anchor (-0.5, 0, 0) is the origin.
    EXPECT_EQ(desc.localAnchor[1], Vector3f(0, 0, 0));
    EXPECT_EQ(desc.localAxis[1], Vector3f(0, 1, 0));
}

TEST_F(HingeJointTest, ARefusedDescriptorLeavesNoKitJointAndNoLogLine)
{
    Orvex::HingeJoint& hinge = Door();
    // Makes sure there is a joint to lose; otherwise the null check after the refusal would hold
    // without Create having done anything.
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    LogCapture log;
    hinge.m_Spring.spring = -1;
    hinge.Create();
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    // The earlier joint must be gone from the scene too, not merely forgotten by the component.
    EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(HingeJointTest, SetAnchorOnALiveHingeReplacesOnlyTheAnchors)
{
    Orvex::HingeJoint& hinge = Door();
    // Door() has already made joint calls of its own. They are dropped here so that the count
    // covers SetAnchor alone.
    m_Log.clear();
    hinge.SetAnchor(Vector3f(-0.5F, 0.5F, 0));
    EXPECT_EQ(JointCalls().size(), 2u); // save and load, no new joint
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.localAnchor[0], Vector3f(-0.5F, 0.5F, 0));
    // The world anchor has to follow the new local one: (0.5, 0, 0) + (-0.5, 0.5, 0) = (0, 0.5,
    // 0).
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
    // In the limits case the motor stays on and drives the door in the positive direction, so it
    // comes to rest against the upper limit of 30. In the spring case the motor is off and the
    // door settles at the spring's target of 45.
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
        // Both thresholds are lowered, since a door near its target may be slow in its turning as
        // well as in the movement of its centre.
        m_Manager->SetSleepAngularVelocity(0.001F);
        for (int step = 0; step < 300; ++step)
            m_Manager->FixedUpdate();
        // NaN compares unequal to everything, itself included, so the marker has to be tested with
        // isnan.
        if (std::isnan(c.expectedAngle))
            EXPECT_NEAR(Kit().getAngularVelocity(ActorOf(hinge)).y, kPi / 2, 0.01F);
        else
            EXPECT_NEAR(DoorAngle(hinge), c.expectedAngle, 1.0F);
        // The hinge stays at its anchor.
        const Vector3f x = RotateVectorByQuat(Kit().getGlobalRotation(ActorOf(hinge)), Vector3f(-0.5F, 0, 0));
        // x is the way from the door's centre to its hinged edge, turned with the door. Added to
        // the centre it gives that edge's world position, which must stay at the origin.
        EXPECT_LT(Magnitude(Kit().getGlobalPosition(ActorOf(hinge)) + x), 0.01F);
        // Takes the hinge away with its door. Left in place, it would share its position with the
        // door of the next round.
        DestroyObjectImmediate(&hinge.GetGameObject(), true);
    }
}

// A new joint never breaks: its limits read as +infinity, which the kit gets
// as its largest force. Stored limits, the kit's largest among them, read back
// as they were stored.
TEST_F(HingeJointTest, ANewJointsBreakLimitsAreInfiniteAndStoredOnesStayAsStored)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Orvex::HingeJoint& hinge = Door();
    EXPECT_EQ(hinge.GetBreakForce(), infinity);
    EXPECT_EQ(hinge.GetBreakTorque(), infinity);
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.maxForce, 3.4028235e38F);
    EXPECT_EQ(desc.maxTorque, 3.4028235e38F);

    // Taken while both limits are still infinite, so that loading it later has to bring infinity
    // back over finite values.
    const std::vector<UInt8> fresh = WriteStoredForm(hinge);
    hinge.SetBreakForce(3.4028235e38F);
    hinge.SetBreakTorque(5.0F);
    const std::vector<UInt8> stored = WriteStoredForm(hinge);
    ReadStoredForm(hinge, fresh);
    EXPECT_EQ(hinge.GetBreakForce(), infinity);
    EXPECT_EQ(hinge.GetBreakTorque(), infinity);
    ReadStoredForm(hinge, stored);
    // The kit is given this same number for an infinite limit, so the component must keep the two
    // apart itself: a stored largest float may not come back as infinity.
    EXPECT_EQ(hinge.GetBreakForce(), 3.4028235e38F);
    EXPECT_EQ(hinge.GetBreakTorque(), 5.0F);
}

TEST_F(HingeJointTest, AHeavyBodyBreaksAWeakHingeInTheFirstStepAndNeverAnInfiniteOne)
{
    for (const float limit : {1.0F, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(limit);
        Orvex::GameObject& weight = Make("Weight", {"Rigidbody", "BoxCollider", "ConstantForce"});
        // At 9.81 a mass of 10 weighs about 98, far above the limit of 1, so a single step is
        // enough to break the hinge.
        Get<Rigidbody>(weight).SetMass(10);
        Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(weight, "HingeJoint", nullptr));
        hinge.SetAnchor(Vector3f(0, 1, 0));
        hinge.SetBreakForce(limit);
        // The step may destroy the hinge, after which the reference must not be used. The ID can
        // still be looked up and then gives null.
        const InstanceID id = hinge.GetInstanceID();
        m_Manager->FixedUpdate();
        // An exact comparison is sound here, because limit is a copy of the same literal.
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

// A body hanging still falls asleep; the hinge weakened then breaks and the
// body, released, falls instead of staying where it hung.
TEST_F(HingeJointTest, AHingeThatBreaksWakesTheBodyItHeldAsleep)
{
    Orvex::GameObject& weight = Make("Weight", {"Rigidbody", "BoxCollider"});
    Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(weight, "HingeJoint", nullptr));
    hinge.SetAnchor(Vector3f(0, 1, 0));
    const InstanceID id = hinge.GetInstanceID();
    for (int step = 0; step < 5; ++step)
        m_Manager->FixedUpdate();
    // Fetched while the hinge lives. The actor belongs to the body and outlasts the joint, so it
    // can still be asked after the break.
    NxActor* actor = ActorOf(hinge);
    const float hung = Kit().getGlobalPosition(actor).y;
    // Sleep is forced rather than waited for, so the break is certain to meet a sleeping body.
    Kit().putToSleep(actor);
    hinge.SetBreakForce(0.001F);
    hinge.SetBreakTorque(0.001F);
    m_Manager->FixedUpdate();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_FALSE(Kit().isSleeping(actor));
    for (int step = 0; step < 25; ++step)
        m_Manager->FixedUpdate();
    // The margin tells a real fall from a small settling. With steps of 0.02 s, 25 of them make
    // half a second, in which a free body falls about 1.2.
    EXPECT_LT(Kit().getGlobalPosition(actor).y, hung - 0.5F);
    DestroyObjectImmediate(&weight, true);
}

TEST_F(HingeJointTest, DestroyingTheConnectedBodyDetachesTheJointSafely)
{
    Orvex::HingeJoint& hinge = Door();
    Orvex::GameObject& other = Make("Other", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(-1, 0, 0));
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(other)));
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // The hinge now refers to a body that is gone. The steps that follow run before any new
    // Create, so the scene has to cope with that state by itself.
    DestroyObjectImmediate(&other, true);
    for (int step = 0; step < 5; ++step)
        m_Manager->FixedUpdate();
    // The next Create sees the changed actors and makes a world joint.
    hinge.Create();
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.actor[1], nullptr);
    // The count shows that Create replaced the old joint and did not add a second one beside it.
    EXPECT_EQ(Kit().getNbJoints(Scene()), 1);
}
// The descriptor the kit gets for each flag combination and for the axes
// and anchors the hinge space treats specially.
TEST_F(HingeJointTest, DescriptorsForFlagsAxesAndAnchors)
{
    Orvex::GameObject& body = Make("Body", {"Rigidbody", "BoxCollider"});
    Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(body, "HingeJoint", nullptr));
    NxRevoluteJointDesc desc;
    // Adding the component has already built a kit joint, so the defaults can be read without
    // calling Create.
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    EXPECT_EQ(desc.flags, 0u);
    EXPECT_EQ(desc.spring.spring, 0.0F);
    EXPECT_EQ(desc.motor.maxForce, 0.0F);
    EXPECT_EQ(desc.limit.low.value, 0.0F);
    EXPECT_EQ(desc.limit.high.value, 0.0F);
    EXPECT_EQ(desc.maxForce, 3.4028235e38F);
    // Runs through all eight combinations. The bits are chosen to equal the kit's own flags, so
    // the descriptor must give back the loop value: 5 means limits and spring without the motor.
    for (UInt32 flags = 0; flags < 8; ++flags)
    {
        hinge.m_UseLimits = (flags & 1) != 0;
        hinge.m_UseMotor = (flags & 2) != 0;
        hinge.m_UseSpring = (flags & 4) != 0;
        hinge.Create();
        Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
        EXPECT_EQ(desc.flags, flags);
    }

    struct Case
    {
        Vector3f anchor, axis, normal;
    };
    // Stands in as the normal when the anchor lies along the axis and so gives no sideways
    // direction to derive one from.
    const Vector3f perpendicular = OrthoNormalVector(Vector3f(1, 0, 0));
    // A zero axis and one only 0.001 long must both be replaced by X. The expected normal agrees
    // with axis cross anchor, (1, 0, 0) x (0, 1, 0) = (0, 0, 1); for the anchor (2, 0, 0) that
    // product is zero, so the perpendicular is expected.
    const Case cases[] = {
        {Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, 1, 0), Vector3f(0, 0.001F, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(2, 0, 0), Vector3f(1, 0, 0), perpendicular},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis.y);
        hinge.SetAnchor(c.anchor);
        hinge.SetAxis(c.axis);
        Vector3f anchor, axis, normal;
        hinge.CalculateGlobalHingeSpace(anchor, axis, normal);
        EXPECT_EQ(axis, Vector3f(1, 0, 0));
        EXPECT_EQ(normal, c.normal);
        Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
        // The body is not turned, so the global directions checked above and the local ones in the
        // descriptor are the same.
        EXPECT_EQ(desc.localAxis[0], Vector3f(1, 0, 0));
        EXPECT_EQ(desc.localNormal[0], c.normal);
    }
}

TEST_F(HingeJointTest, StoredFormOrderConsistencyAndReset)
{
    Orvex::GameObject& body = Make("Body", {"Rigidbody", "BoxCollider", "MeshFilter"});
    Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(body, "HingeJoint", nullptr));
    // The limits in stored order; the hardness is not stored.
    TypeTree tree;
    GenerateTypeTree(hinge, tree);
    const TypeTree* limits = FindTypeTreeChild(tree, "m_Limits");
    ASSERT_NE(limits, nullptr);
    std::vector<std::string> names;
    for (const TypeTree& child : limits->m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"min", "max", "minBounce", "maxBounce"}));
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Anchor")->m_MetaFlag & 0x800, 0x800);
    // A marker value whose four bytes are unlikely to turn up in the record by chance; finding
    // them would mean the hardness had been written.
    hinge.m_Limits.minHardness = 12345.0F;
    hinge.m_Limits.maxHardness = 12345.0F;
    const std::vector<UInt8> form = WriteStoredForm(hinge);
    const float hardness = 12345.0F;
    // Tries every byte offset, so the search does not depend on how the fields are aligned. The
    // bound keeps the four-byte comparison inside the record.
    for (std::size_t at = 0; at + 4 <= form.size(); ++at)
        EXPECT_NE(std::memcmp(&form[at], &hardness, 4), 0) << at;

    // A stored connected body that is the own one is cleared.
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(body)));
    hinge.CheckConsistency();
    EXPECT_EQ(hinge.GetConnectedBody().GetInstanceID(), 0);

    // Reset: the anchor at the top of the local bounds, the axis X; the
    // records stay.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    // These corners give bounds whose centre is at 0 in x and z and whose top is at y = 3, hence
    // the anchor (0, 3, 0) expected after Reset.
    const Vector3f corners[2] = {Vector3f(-1, -2, -1), Vector3f(1, 3, 1)};
    mesh->SetVertices(corners, 2);
    mesh->RecalculateBounds();
    Get<MeshFilter>(body).SetSharedMesh(PPtr<Mesh>(mesh));
    hinge.m_UseMotor = true;
    hinge.m_Motor.force = 7;
    // Moves the axis off X first, so that finding X after Reset proves it was set again.
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetBreakForce(9);
    hinge.Reset();
    EXPECT_EQ(hinge.GetAnchor(), Vector3f(0, 3, 0));
    EXPECT_EQ(hinge.GetAxis(), Vector3f(1, 0, 0));
    EXPECT_TRUE(hinge.m_UseMotor);
    EXPECT_EQ(hinge.m_Motor.force, 7.0F);
    EXPECT_EQ(hinge.GetBreakForce(), 9.0F);
    DestroyObjectImmediate(&body, true);
    // The mesh was produced here and is only referred to by the filter, so it is destroyed
    // separately, once the body that uses it is gone.
    DestroySingleObject(mesh);
}

// A free-spinning motor lets a faster hinge turn on; a plain one brakes it to
// the target.
TEST_F(HingeJointTest, FreeSpinLetsAFasterHingeTurnOn)
{
    for (const int freeSpin : {0, 1})
    {
        SCOPED_TRACE(freeSpin);
        Orvex::HingeJoint& hinge = Door();
        hinge.m_UseMotor = true;
        hinge.m_Motor.targetVelocity = 90;
        hinge.m_Motor.force = 1000;
        hinge.m_Motor.freeSpin = freeSpin;
        hinge.Create();
        // Turning about the hinge: the centre moves with it.
        Kit().setAngularVelocity(ActorOf(hinge), Vector3f(0, 10, 0));
        // Matches the spin: 10 about Y at 0.5 along X moves the centre at 10 x 0.5 = 5 towards -Z.
        // Without it the hinge would have to correct the mismatch and change the speed being
        // measured.
        Kit().setLinearVelocity(ActorOf(hinge), Vector3f(0, 0, -5));
        for (int step = 0; step < 5; ++step)
            m_Manager->FixedUpdate();
        const float speed = Kit().getAngularVelocity(ActorOf(hinge)).y;
        if (freeSpin != 0)
            EXPECT_GT(speed, 5.0F);
        else
            EXPECT_NEAR(speed, kPi / 2, 0.05F);
        DestroyObjectImmediate(&hinge.GetGameObject(), true);
    }
}

// A horizontal bar hinged at one end about a vertical axis: the hinge carries
// the moment of its weight about the anchor, m g L / 2.
TEST_F(HingeJointTest, TheBreakTorqueIsTheMomentAboutTheAnchor)
{
    const float mass = 2.0F;
    const float length = 2.0F;
    // With these numbers 2 x 9.81 x 2 / 2 = 19.62. The factors give limits of 29.43, which must
    // hold, and 9.81, which must break.
    const float moment = mass * 9.81F * length / 2;
    for (const float factor : {1.5F, 0.5F})
    {
        SCOPED_TRACE(factor);
        Orvex::GameObject& bar = Make("Bar", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(length / 2, 5, 0));
        Get<BoxCollider>(bar).SetSize(Vector3f(length, 0.1F, 0.1F));
        Get<Rigidbody>(bar).SetMass(mass);
        Orvex::HingeJoint& hinge = *static_cast<Orvex::HingeJoint*>(AddComponentByName(bar, "HingeJoint", nullptr));
        hinge.SetAxis(Vector3f(0, 1, 0));
        hinge.SetAnchor(Vector3f(-length / 2, 0, 0));
        // The break force keeps its infinite default, so only the torque can break this hinge.
        hinge.SetBreakTorque(factor * moment);
        const InstanceID id = hinge.GetInstanceID();
        // The weak hinge has to go in the very first step, while the strong one must last through
        // a hundred.
        const int steps = factor > 1 ? 100 : 1;
        for (int step = 0; step < steps; ++step)
            m_Manager->FixedUpdate();
        EXPECT_EQ(Object::IDToPointer(id) != nullptr, factor > 1);
        DestroyObjectImmediate(&bar, true);
    }
}

TEST_F(HingeJointTest, AMovedCentreOfMassKeepsTheHingeAtItsAnchor)
{
    Orvex::HingeJoint& hinge = Door();
    Orvex::GameObject& door = hinge.GetGameObject();
    // A second box far out on the door moves its centre of mass.
    Orvex::GameObject& weight = Make("Weight", {"BoxCollider"}, &door, Vector3f(2, 0, 0));
    // The weight has no Rigidbody of its own and counts only through its shape. Without one the
    // centre of mass would not move and the test would show nothing.
    ASSERT_NE(Get<BoxCollider>(weight).GetShape(), nullptr);
    hinge.m_UseMotor = true;
    hinge.m_Motor.targetVelocity = 90;
    hinge.m_Motor.force = 100;
    hinge.Create();
    for (int step = 0; step < 50; ++step)
        m_Manager->FixedUpdate();
    // Measured through the door's transform, because the body's centre of mass is no longer at the
    // middle of the door.
    const Vector3f anchor = door.QueryTransform()->TransformPoint(Vector3f(-0.5F, 0, 0));
    EXPECT_LT(Magnitude(anchor - Vector3f(0, 0, 0)), 0.01F);
    // Proves that the motor did turn the door; one that stood still would pass the anchor check as
    // well.
    EXPECT_GT(std::fabs(DoorAngle(hinge)), 10.0F);
}

// Bodies going away under a live hinge: its connected body deactivated and
// back, its own game object destroyed whole; steps in between.
TEST_F(HingeJointTest, BodiesGoingAwayLeaveTheHingeSafe)
{
    Orvex::HingeJoint& hinge = Door();
    Orvex::GameObject& other = Make("Other", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(-1, 0, 0));
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(other)));
    other.Deactivate(Orvex::kNormalDeactivate);
    for (int step = 0; step < 5; ++step)
        m_Manager->FixedUpdate();
    other.Activate();
    hinge.Create();
    NxRevoluteJointDesc desc;
    Kit().saveRevoluteJointToDesc(hinge.GetKitJoint(), desc);
    // The actor is asked for again after the reactivation, since one kept from before need not be
    // the current one.
    EXPECT_EQ(desc.actor[1], Get<Rigidbody>(other).GetActor());
    EXPECT_EQ(Kit().getNbJoints(Scene()), 1);

    // Deactivating the hinge's own game object releases the joint.
    hinge.GetGameObject().Deactivate(Orvex::kNormalDeactivate);
    // Checked before the object is activated again, so that the release is seen by itself.
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
    hinge.GetGameObject().Activate();
    hinge.Create();
    // Exactly one joint: activating the object and then calling Create must not leave two behind.
    EXPECT_EQ(Kit().getNbJoints(Scene()), 1);

    DestroyObjectImmediate(&hinge.GetGameObject(), true);
    for (int step = 0; step < 5; ++step)
        m_Manager->FixedUpdate();
    EXPECT_EQ(Kit().getNbJoints(Scene()), 0);
}
} // namespace
