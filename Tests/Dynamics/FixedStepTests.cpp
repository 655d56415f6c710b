#include "Runtime/Dynamics/RigidbodyInterpolationInfo.h"
#include "Runtime/Input/TimeManager.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <cmath>

namespace
{
bool NearlyEqual(const Vector3f& a, const Vector3f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// A kit with a time manager on a stopped clock, and the physics part of the
// player loop's frame: the frame's fixed steps (the physics poses put back
// before the first), then the interpolation.
class FixedStepTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        m_Time = ProduceForTest<TimeManager>();
        m_Time->Reset();
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time.get());
        m_Time->SetFixedDeltaTime(0.02F);
        m_Time->ResetTime();
        // The two special updates after a reset.
        m_Time->Update();
        m_Time->Update();
        while (m_Time->StepFixedTime())
            m_Manager->FixedUpdate();
    }

    void TearDown() override
    {
        PhysicsComponentTest::TearDown();
        SetGameManager(ManagerContext::kTimeManager, nullptr);
    }

    // One frame `seconds` after the last; answers the number of fixed steps.
    int Frame(double seconds)
    {
        m_Clock.Advance(seconds);
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            if (steps == 0)
                m_Manager->ResetInterpolations();
            m_Manager->FixedUpdate();
            ++steps;
        }
        m_Manager->Interpolate();
        return steps;
    }

    Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject().QueryTransform(); }

    ManualPlatformClock m_Clock;
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
};

TEST_F(FixedStepTest, ABoxFallsFollowsItsBodyLandsSleepsAndIsNoLongerWritten)
{
    Make("Floor", {"BoxCollider"}, nullptr, Vector3f(0, 0, 0), Vector3f(20, 1, 20));
    Rigidbody& body = Get<Rigidbody>(Make("Box", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 3, 0)));
    Transform& transform = TransformOf(body);
    int frame = 0;
    for (; frame < 500 && !body.IsSleeping(); ++frame)
    {
        ASSERT_EQ(Frame(0.02), 1);
        EXPECT_TRUE(NearlyEqual(transform.GetPosition(), body.GetPosition(), 1e-5F)) << frame;
    }
    ASSERT_TRUE(body.IsSleeping());
    EXPECT_GT(frame, 20);
    EXPECT_NEAR(transform.GetPosition().y, 1.0F, 0.01F);
    // Asleep: a silently moved Transform stays where it was put.
    transform.SetPositionAndRotationSilently(Vector3f(7, 7, 7), Quaternionf::identity);
    Frame(0.02);
    EXPECT_EQ(transform.GetPosition(), Vector3f(7, 7, 7));
}

TEST_F(FixedStepTest, InterpolationSmoothsBetweenStepsAndThePhysicsPoseComesBackBeforeTheNext)
{
    Rigidbody& body = Get<Rigidbody>(Make("Box", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 10, 0)));
    body.SetInterpolation(1);
    Transform& transform = TransformOf(body);
    ASSERT_EQ(Frame(0.02), 1);
    ASSERT_EQ(Frame(0.02), 1);
    const float previous = body.GetInterpolationInfo()->previousPosition.y;
    const float current = body.GetPosition().y;
    ASSERT_LT(current, previous);
    // Right at the step: t = 0, the pose before it.
    EXPECT_NEAR(transform.GetPosition().y, previous, 1e-5F);
    // Half a step later: half way.
    ASSERT_EQ(Frame(0.01), 0);
    EXPECT_NEAR(transform.GetPosition().y, 0.5F * (previous + current), 1e-5F);
    // The next frame's step starts from the physics pose, and writes the new
    // one.
    ASSERT_EQ(Frame(0.01), 1);
    EXPECT_NEAR(body.GetInterpolationInfo()->previousPosition.y, current, 1e-6F);
    EXPECT_NEAR(transform.GetPosition().y, current, 1e-5F);
}

struct InterpolationCase
{
    const char* name;
    int mode;
    bool teleport;
    bool sleep;
    double frameAfterStep;
};

TEST_F(FixedStepTest, InterpolationCases)
{
    const InterpolationCase cases[] = {
        {"interpolated mid step", 1, false, false, 0.01},
        {"extrapolated past a step", 2, false, false, 0.03},
        {"teleported keeps its pose", 1, true, false, 0.01},
        {"asleep is left alone", 1, false, true, 0.01},
    };
    for (const InterpolationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvex::GameObject& gameObject = Make("Box", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0));
        Rigidbody& body = Get<Rigidbody>(gameObject);
        body.SetUseGravity(false);
        body.SetAngularDrag(0.0F);
        body.SetInterpolation(c.mode);
        body.SetVelocity(Vector3f(1, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 2, 0));
        Transform& transform = TransformOf(body);
        // The first step after SetInterpolation only clears teleported.
        ASSERT_EQ(Frame(0.02), 1);
        if (c.mode == 2)
        {
            EXPECT_EQ(body.GetInterpolationInfo()->previousPosition, Vector3f(0, 0, 0));
        }
        const Vector3f before = body.GetInterpolationInfo()->previousPosition;
        const Vector3f now = body.GetPosition();
        if (c.teleport)
            transform.SetPosition(Vector3f(4, 4, 4));
        if (c.sleep)
        {
            Kit().putToSleep(body.GetActor());
            transform.SetPositionAndRotationSilently(Vector3f(5, 5, 5), Quaternionf::identity);
        }
        // 0.01 s: no step. 0.03 s: one step at 0.02 and 0.01 s past it... the
        // time since the last step is what matters.
        const int steps = Frame(c.frameAfterStep);
        const float dt = float(m_Time->GetCurTime() - m_Time->GetFixedTime().m_CurFrameTime);
        if (c.teleport)
            EXPECT_EQ(transform.GetPosition(), Vector3f(4, 4, 4));
        else if (c.sleep)
            EXPECT_EQ(transform.GetPosition(), Vector3f(5, 5, 5));
        else if (c.mode == 1)
        {
            ASSERT_EQ(steps, 0);
            EXPECT_TRUE(NearlyEqual(transform.GetPosition(), 0.5F * (before + now), 1e-5F));
        }
        else
        {
            const Vector3f current = body.GetPosition();
            EXPECT_TRUE(NearlyEqual(transform.GetPosition(), current + Vector3f(dt, 0, 0), 1e-5F));
            const Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 1, 0), 2.0F * dt) * body.GetRotation();
            const Quaternionf rotation = transform.GetRotation();
            EXPECT_NEAR(std::fabs(Dot(rotation, expected)), 1.0F, 1e-5F);
        }
        DestroyObjectImmediate(&gameObject, true);
    }
}

TEST(InterpolationFactorTest, ClampsAndSubtractsInDoubleAfterADayOfPlay)
{
    float dt = 0.0F;
    EXPECT_FLOAT_EQ(PhysicsManager::InterpolationFactor(10.0, 10.0, 0.02F, &dt), 0.0F);
    EXPECT_FLOAT_EQ(PhysicsManager::InterpolationFactor(10.05, 10.0, 0.02F, &dt), 1.0F);
    EXPECT_NEAR(dt, 0.05F, 1e-6F);
    EXPECT_FLOAT_EQ(PhysicsManager::InterpolationFactor(9.99, 10.0, 0.02F, &dt), 0.0F);
    EXPECT_NEAR(PhysicsManager::InterpolationFactor(86400.005, 86400.0, 0.02F), 0.25F, 1e-4F);
}

TEST_F(FixedStepTest, AnExtrapolatedBodyWithoutSpinKeepsItsRotation)
{
    Rigidbody& body = Get<Rigidbody>(Make("Box", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0)));
    body.SetUseGravity(false);
    body.SetInterpolation(2);
    body.SetAngularVelocity(Vector3f(0, 0.000005F, 0));
    Frame(0.02);
    Frame(0.01);
    EXPECT_EQ(TransformOf(body).GetRotation(), body.GetRotation());
}

TEST_F(FixedStepTest, WriteBackGoesParentsFirstAndLeavesTransformDrivenKinematicBodiesAlone)
{
    // Three falling bodies nested: a child written before its parent would
    // be carried off its own pose by the parent's write.
    Orvex::GameObject& root = Make("Root", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0));
    Orvex::GameObject& child = Make("Child", {"Rigidbody"}, &root, Vector3f(1, 0, 0));
    Orvex::GameObject& grandchild = Make("Grandchild", {"Rigidbody"}, &child, Vector3f(1, 0, 0));
    Get<Rigidbody>(grandchild).SetUseGravity(false);
    Get<Rigidbody>(child).SetVelocity(Vector3f(0, 0, 3));
    // Lists are filled children first here, to show the order comes from the
    // depth, not from the order of creation.
    for (Orvex::GameObject* gameObject : {&grandchild, &child, &root})
        Get<Rigidbody>(*gameObject).AddToDepthList();
    // A body at depth 63 and beyond shares the last list and comes last.
    Orvex::GameObject* parent = nullptr;
    for (int depth = 0; depth < 62; ++depth)
        parent = &Make("Level", {}, parent);
    Orvex::GameObject& deepParent = Make("Deep parent", {"Rigidbody"}, parent, Vector3f(0, 0, 0));
    Orvex::GameObject& deep = Make("Deep", {"Rigidbody"}, &deepParent, Vector3f(0, 1, 0));
    Get<Rigidbody>(deep).SetVelocity(Vector3f(2, 0, 0));

    // Kinematic bodies: one placed by its Transform, one by SetPosition.
    Rigidbody& byTransform = Get<Rigidbody>(Make("By transform", {"Rigidbody"}));
    byTransform.SetIsKinematic(true);
    Rigidbody& bySetPosition = Get<Rigidbody>(Make("By SetPosition", {"Rigidbody"}));
    bySetPosition.SetIsKinematic(true);

    // A sleeping child carried by its awake parent.
    Orvex::GameObject& carrier = Make("Carrier", {"Rigidbody"}, nullptr, Vector3f(20, 10, 0));
    Rigidbody& carried = Get<Rigidbody>(Make("Carried", {"Rigidbody"}, &carrier, Vector3f(0, 1, 0)));

    for (int frame = 0; frame < 3; ++frame)
    {
        TransformOf(byTransform).SetPosition(Vector3f(0, -5, float(frame)));
        bySetPosition.SetPosition(Vector3f(5, 0, float(frame)));
        TransformOf(bySetPosition).SetPositionAndRotationSilently(Vector3f(9, 9, 9), Quaternionf::identity);
        Kit().putToSleep(carried.GetActor());
        ASSERT_EQ(Frame(0.02), 1);
        for (Orvex::GameObject* gameObject : {&root, &child, &grandchild, &deepParent, &deep, &carrier})
        {
            Rigidbody& body = Get<Rigidbody>(*gameObject);
            EXPECT_TRUE(NearlyEqual(TransformOf(body).GetPosition(), body.GetPosition(), 1e-4F))
                << gameObject->GetName() << " frame " << frame;
        }
        EXPECT_EQ(TransformOf(byTransform).GetPosition(), Vector3f(0, -5, float(frame)));
        EXPECT_EQ(TransformOf(bySetPosition).GetPosition(), Vector3f(5, 0, float(frame)));
        // The carried child went along with its parent, and its actor too.
        EXPECT_TRUE(carried.IsSleeping());
        EXPECT_TRUE(NearlyEqual(carried.GetPosition(), TransformOf(carried).GetPosition(), 1e-4F));
        EXPECT_TRUE(
            NearlyEqual(carried.GetPosition(), Get<Rigidbody>(carrier).GetPosition() + Vector3f(0, 1, 0), 1e-4F));
    }
    EXPECT_LT(Get<Rigidbody>(root).GetPosition().y, 10.0F);
}

TEST_F(FixedStepTest, AWrittenHierarchyEndsAtItsLastWriteAndCarriesItsKinematicChild)
{
    // A falling root, an awake child body that drifts sideways under it, a
    // plain transform below that child, and a kinematic child of the root
    // that its Transform places.
    Orvex::GameObject& root = Make("Root", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0));
    Orvex::GameObject& child = Make("Child", {"Rigidbody"}, &root, Vector3f(1, 0, 0));
    Get<Rigidbody>(child).SetUseGravity(false);
    Get<Rigidbody>(child).SetVelocity(Vector3f(0, 0, 3));
    Transform& leaf = *Make("Leaf", {}, &child, Vector3f(0, 1, 0)).QueryTransform();
    Rigidbody& kinematic = Get<Rigidbody>(Make("Kinematic", {"Rigidbody"}, &root, Vector3f(-1, 0, 0)));
    kinematic.SetIsKinematic(true);
    const Vector3f kinematicStart = kinematic.GetPosition();

    for (int frame = 0; frame < 3; ++frame)
    {
        // The leaf's matrix cached at the last pose must not survive the
        // step's writes of its ancestors.
        (void)leaf.GetLocalToWorldMatrix();
        ASSERT_EQ(Frame(0.02), 1);
        const Matrix4x4f cached = leaf.GetLocalToWorldMatrix();
        const Matrix4x4f fresh = leaf.GetLocalToWorldMatrixNoScale();
        for (int index = 0; index < 16; ++index)
            EXPECT_NEAR(cached[index], fresh[index], 1e-5F) << "frame " << frame << " element " << index;
        EXPECT_TRUE(NearlyEqual(leaf.GetPosition(), Get<Rigidbody>(child).GetPosition() + Vector3f(0, 1, 0), 1e-4F))
            << "frame " << frame;
        // The kinematic child went along with the root, its actor too, and
        // was not written back from its actor's old pose.
        const Vector3f carried = Get<Rigidbody>(root).GetPosition() + Vector3f(-1, 0, 0);
        EXPECT_TRUE(NearlyEqual(TransformOf(kinematic).GetPosition(), carried, 1e-4F)) << "frame " << frame;
        EXPECT_TRUE(kinematic.GetPoseFromTransform());
    }
    EXPECT_LT(Get<Rigidbody>(root).GetPosition().y, 10.0F);
    EXPECT_LT(TransformOf(kinematic).GetPosition().y, kinematicStart.y);
}

TEST_F(FixedStepTest, WriteBackAndInterpolationSendNoColliderTransformMessages)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0));
    Get<Rigidbody>(gameObject).SetInterpolation(1);
    Orvex::GameObject& child = Make("Child", {"BoxCollider"}, &gameObject, Vector3f(0, 1, 0));
    Frame(0.02);
    m_Log.clear();
    Frame(0.02);
    Frame(0.01);
    for (const std::string& call : m_Log)
        EXPECT_EQ(call.find("Shape"), std::string::npos) << call;
    EXPECT_TRUE(m_Manager->GetColliderTransformMessagesEnabled());
    (void)child;
}

TEST_F(FixedStepTest, ResetInterpolationsKeepsTheChildrensCachedMatricesCurrent)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"}, nullptr, Vector3f(0, 10, 0));
    Get<Rigidbody>(gameObject).SetInterpolation(1);
    Orvex::GameObject& child = Make("Child", {}, &gameObject, Vector3f(0, 1, 0));
    Frame(0.02);
    Frame(0.02);
    Frame(0.01);
    Transform& transform = *child.QueryTransform();
    // The cache filled at the smoothed pose.
    (void)transform.GetLocalToWorldMatrix();
    m_Manager->ResetInterpolations();
    const Matrix4x4f cached = transform.GetLocalToWorldMatrix();
    const Matrix4x4f fresh = transform.GetLocalToWorldMatrixNoScale();
    for (int index = 0; index < 16; ++index)
        EXPECT_NEAR(cached[index], fresh[index], 1e-5F) << index;
    EXPECT_NEAR(cached.GetPosition().y, Get<Rigidbody>(gameObject).GetPosition().y + 1.0F, 1e-5F);
}

} // namespace
