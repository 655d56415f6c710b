/*
 * Checks the box, sphere and capsule colliders against a physics kit that records its calls as
 * text in m_Log. A test builds game objects with Make, changes a collider through its setters,
 * then asks the kit what became of the shape or actor, so the path from component field to
 * simulation is covered in one go. Several tests also step the scene and look at where a body ends
 * up, to show that a shape really holds others or lets them through. Make and the manager come
 * from the shared fixture. State outside it, such as the kit options and the primitive seams, has
 * to be put back by the test that changed it.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/PrimitiveSkeletons.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Tests/Support/StoredForms.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <cmath>

namespace
{
// Compared for equality with the last captured log entry, so the wording here must change together
// with the message the collider logs.
const char* const kIllegal =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kNoActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

class ColliderTest : public PhysicsComponentTest
{
protected:
    // Steps the kit's scene directly, without the manager's fixed update, so the tests that use it
    // read positions from the Rigidbody and not from a Transform. One step is 0.02 s, so 50 steps
    // make one simulated second.
    void Steps(int count)
    {
        for (int step = 0; step < count; ++step)
            Kit().simulate(Scene(), 0.02F);
    }
    // The pose is relative to the shape's actor. For a collider on a child of a body it therefore
    // contains the child's offset as well as the collider's own centre. The collider must have a
    // shape when this is called.
    Vector3f LocalPosition(Collider& collider)
    {
        Vector3f position;
        Quaternionf rotation;
        Kit().getShapeLocalPose(collider.GetShape(), position, rotation);
        return position;
    }
    Quaternionf LocalRotation(Collider& collider)
    {
        Vector3f position;
        Quaternionf rotation;
        Kit().getShapeLocalPose(collider.GetShape(), position, rotation);
        return rotation;
    }
    // A sphere of radius 0.5 dropped from height; where it rests.
    float RestingHeightOfSphereDroppedFrom(float height)
    {
        Orvex::GameObject& ball = Make("Ball", {"Rigidbody", "SphereCollider"}, nullptr, Vector3f(0, height, 0));
        // 150 steps of 0.02 s give three simulated seconds for the fall and for the ball to
        // settle.
        Steps(150);
        const float resting = Get<Rigidbody>(ball).GetPosition().y;
        // The height is read before the ball goes, and the ball is removed so that a second drop
        // in the same test meets an empty column.
        DestroyObjectImmediate(&ball, true);
        return resting;
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped: (0, 0, 0, 1) and (0, 0, 0, -1) give -1 and count as equal. Both inputs must have unit
// length.
bool SameRotation(const Quaternionf& a, const Quaternionf& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // The dot product is the cosine of half the angle between the two, so a tolerance of 1e-5
    // accepts a difference of about half a degree.
    return std::fabs(std::fabs(dot) - 1.0F) < 1e-5F;
}
} // namespace

TEST_F(ColliderTest, DerivedValuesReachTheKitShape)
{
    // The scale is in place before the collider is added. The negative x must not give a negative
    // half size: (2, 4, 6) times (1, 0.5, 2) is (2, 2, 12), and half of that is (1, 1, 6).
    Orvex::GameObject& boxObject = Make("Box", {}, nullptr, Vector3f(0, 0, 0), Vector3f(-1, 0.5F, 2));
    AddComponentsByName(boxObject, {"BoxCollider"});
    Get<BoxCollider>(boxObject).SetSize(Vector3f(2, 4, 6));
    EXPECT_EQ(Kit().getBoxDimensions(Get<BoxCollider>(boxObject).GetShape()), Vector3f(1, 1, 6));

    // A sphere cannot stretch, so the largest scale axis decides: 0.5 * 3 = 1.5.
    EXPECT_EQ(
        Kit().getSphereRadius(
            Get<SphereCollider>(Make("S", {"SphereCollider"}, nullptr, Vector3f(), Vector3f(1, 3, 2))).GetShape()),
        1.5F);
    // A scale of zero does not give a radius of zero; the result is held at a small positive
    // floor.
    EXPECT_EQ(
        Get<SphereCollider>(Make("S", {"SphereCollider"}, nullptr, Vector3f(), Vector3f(0, 0, 0))).GetScaledRadius(),
        0.00001F);

    // The kit's capsule height is the straight part between the caps. The default height of 1
    // minus two radii of 0.5 leaves nothing, so the floor of 0.00001 applies; a height of 3 leaves
    // 3 - 1 = 2.
    CapsuleCollider& capsule = Get<CapsuleCollider>(Make("C", {"CapsuleCollider"}));
    EXPECT_EQ(Kit().getCapsuleRadius(capsule.GetShape()), 0.5F);
    EXPECT_EQ(Kit().getCapsuleHeight(capsule.GetShape()), 0.00001F);
    capsule.SetHeight(3);
    EXPECT_EQ(Kit().getCapsuleHeight(capsule.GetShape()), 2.0F);
    capsule.SetHeight(1);

    Orvex::GameObject& wide = Make("W", {}, nullptr, Vector3f(), Vector3f(4, 1, 1));
    AddComponentsByName(wide, {"CapsuleCollider"});
    CapsuleCollider& sideways = Get<CapsuleCollider>(wide);
    sideways.SetDirection(0);
    // The x scale of 4 widens the radius to 0.5 * 4 = 2 even though the capsule now lies along x.
    // Two caps of radius 2 use up the height whether it is scaled by 1 or by 4, so the straight
    // part falls to the floor.
    EXPECT_EQ(Kit().getCapsuleRadius(sideways.GetShape()), 2.0F);
    EXPECT_EQ(Kit().getCapsuleHeight(sideways.GetShape()), 0.00001F);
}

// The kit's capsule stands along y, so the direction is expressed as a turn in the shape's local
// pose. Neither transform is rotated here, which leaves that turn as the whole local rotation.
TEST_F(ColliderTest, CapsuleFramesTurnTheKitAxisToTheDirection)
{
    Orvex::GameObject& body = Make("Body", {"Rigidbody"});
    Orvex::GameObject& child = Make("Child", {"CapsuleCollider"}, &body);
    CapsuleCollider& capsule = Get<CapsuleCollider>(child);
    const float degrees = 3.14159265F / 180.0F;
    struct Case
    {
        int direction;
        Quaternionf turn;
    };
    // A quarter turn about z lays the axis along x, and one about x lays it along z. For y the
    // expected turn is a half turn about x, which leaves a capsule looking the same. The
    // out-of-range direction 7 is expected to behave like y.
    const Case cases[] = {
        {0, AxisAngleToQuaternion(Vector3f(0, 0, 1), 90 * degrees)},
        {1, AxisAngleToQuaternion(Vector3f(1, 0, 0), 180 * degrees)},
        {2, AxisAngleToQuaternion(Vector3f(1, 0, 0), 90 * degrees)},
        {7, AxisAngleToQuaternion(Vector3f(1, 0, 0), 180 * degrees)},
    };
    for (const Case& entry : cases)
    {
        capsule.SetDirection(entry.direction);
        EXPECT_TRUE(SameRotation(LocalRotation(capsule), entry.turn)) << entry.direction;
    }
    // An unchanged direction still rebuilds the pose.
    m_Log.clear();
    // The loop's last case already left the direction at 7, so this call changes no value, yet
    // exactly one new pose must be sent.
    capsule.SetDirection(7);
    EXPECT_EQ(Calls("setShapeLocalPose(").size(), 1u);
}

TEST_F(ColliderTest, ACentreOnABodysChildIsScaledIntoThePoseNotTheShape)
{
    Orvex::GameObject& body = Make("Body", {"Rigidbody"});
    Orvex::GameObject& child = Make("Child", {}, &body, Vector3f(0, 2, 0), Vector3f(2, 2, 2));
    AddComponentsByName(child, {"BoxCollider"});
    BoxCollider& box = Get<BoxCollider>(child);
    box.SetCenter(Vector3f(0, 1, 0));
    // The centre is scaled and then added to the child's offset: 2 + 1 * 2 = 4. The half sizes
    // below stay at 1 * 2 / 2 = 1, so the centre has no part in them.
    ExpectNear(LocalPosition(box), Vector3f(0, 4, 0), 1e-5F, "centre");
    EXPECT_TRUE(SameRotation(LocalRotation(box), Quaternionf::identity));
    EXPECT_EQ(Kit().getBoxDimensions(box.GetShape()), Vector3f(1, 1, 1));
}

TEST_F(ColliderTest, FlattenedBoxesHoldASphereAtTheirTrueHeight)
{
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"});
    Get<BoxCollider>(floor).SetSize(Vector3f(10, 0, 10));
    // The floor has no thickness and lies at height 0, so the ball's centre must rest one radius
    // above it.
    EXPECT_NEAR(RestingHeightOfSphereDroppedFrom(1.0F), 0.5F, 0.001F);
    // The plate tested next lies at height 0 too. If this floor stayed, it would hold the second
    // ball and the result would say nothing about the plate.
    DestroyObjectImmediate(&floor, true);

    Orvex::GameObject& platform = Make("Platform", {"Rigidbody"});
    // A dynamic platform would fall under the ball; a kinematic one stays in place without
    // support.
    Get<Rigidbody>(platform).SetIsKinematic(true);
    Orvex::GameObject& plate = Make("Plate", {"BoxCollider"}, &platform, Vector3f(0, 0, 0));
    // The collider exists already, so this also checks that a later scale change reaches the live
    // shape: 1 * 10 / 2 = 5 along x and z, and a true 0 along y.
    plate.QueryTransform()->SetLocalScale(Vector3f(10, 0, 10));
    EXPECT_EQ(Kit().getBoxDimensions(Get<BoxCollider>(plate).GetShape()), Vector3f(5, 0, 5));
    EXPECT_NEAR(RestingHeightOfSphereDroppedFrom(3.0F), 0.5F, 0.001F);
}

TEST_F(ColliderTest, SkeletonsAreBuiltVertexForVertex)
{
    // The first argument is the full size and the last a shrink factor: half of 1 times 0.5 puts
    // the corners 0.25 from the centre. The centre itself is not shrunk, so y runs from 0.75 to
    // 1.25.
    const PrimitiveSkeleton box = MakeBoxSkeleton(Vector3f(1, 1, 1), Vector3f(0, 1, 0), 0.5F);
    // The corner order can be read from the index: adding 4 selects negative x, adding 2 upper y
    // and adding 1 upper z. Corner 5 is 4 + 1, which gives (-0.25, 0.75, 0.25). The indices below
    // rely on this order.
    const Vector3f corners[] = {{0.25F, 0.75F, -0.25F},  {0.25F, 0.75F, 0.25F},   {0.25F, 1.25F, -0.25F},
                                {0.25F, 1.25F, 0.25F},   {-0.25F, 0.75F, -0.25F}, {-0.25F, 0.75F, 0.25F},
                                {-0.25F, 1.25F, -0.25F}, {-0.25F, 1.25F, 0.25F}};
    ASSERT_EQ(box.vertices.size(), 8u);
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(box.vertices[std::size_t(index)], corners[index]) << index;
    // Six faces of two triangles with three indices each make 36. The first six indices cover the
    // face at positive x, corners 0 to 3.
    ASSERT_EQ(box.indices.size(), 36u);
    EXPECT_EQ(std::vector<UInt32>(box.indices.begin(), box.indices.begin() + 6),
              (std::vector<UInt32>{0, 1, 3, 0, 3, 2}));

    const PrimitiveSkeleton sphere = MakeSphereSkeleton(1.0F, Vector3f(0, 0, 0), 1.0F);
    EXPECT_EQ(sphere.vertices,
              (std::vector<Vector3f>{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}));
    // Vertex 0 is the bottom pole, 1 to 4 the ring and 5 the top pole. The top fan walks the ring
    // the other way round (5, 2, 1 against 0, 1, 2), which keeps the winding the same as seen from
    // outside.
    EXPECT_EQ(sphere.indices,
              (std::vector<UInt32>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4}));

    const PrimitiveSkeleton capsule = MakeCapsuleSkeleton(1.0F, 4.0F, 1.0F);
    // The height of 4 is the straight part: the rings lie at -2 and 2, and the poles one radius
    // further out at -3 and 3.
    EXPECT_EQ(capsule.vertices, (std::vector<Vector3f>{{0, -3, 0},
                                                       {-1, -2, 0},
                                                       {0, -2, -1},
                                                       {1, -2, 0},
                                                       {0, -2, 1},
                                                       {-1, 2, 0},
                                                       {0, 2, -1},
                                                       {1, 2, 0},
                                                       {0, 2, 1},
                                                       {0, 3, 0}}));
    // Four triangles for each cap and eight for the side make 16, or 48 indices. The last one
    // joins the top pole 9 to both ends of the upper ring, 8 and 5, and so closes it.
    EXPECT_EQ(capsule.indices.size(), 48u);
    EXPECT_EQ(std::vector<UInt32>(capsule.indices.end() - 3, capsule.indices.end()), (std::vector<UInt32>{9, 5, 8}));

    // The kit keeps what it is given, and a swept sphere that fits inside.
    NxCCDSkeleton* skeleton = CreateSkeleton(Kit(), box);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(BulletPhysicsSDK::GetSkeletonVertices(*skeleton), box.vertices);
    EXPECT_EQ(BulletPhysicsSDK::GetSkeletonIndices(*skeleton), box.indices);
    // The largest sphere around the box's centre that stays inside touches the faces, 0.25 away.
    EXPECT_NEAR(BulletPhysicsSDK::GetSkeletonInsideRadius(*skeleton), 0.25F, 1e-6F);
    // Both strides are 12 bytes: three floats for a vertex and three 32-bit indices for a
    // triangle.
    EXPECT_EQ(Calls("createCCDSkeleton(").back(),
              "createCCDSkeleton(vertices=8 triangles=12 strides=12/12 flags=0) -> skeleton1");
    // The skeleton was created here and belongs to no shape, so the test has to release it.
    Kit().releaseCCDSkeleton(skeleton);
}

TEST_F(ColliderTest, ACollidersPlaceFollowsTheNearestActiveBody)
{
    Orvex::GameObject& root = Make("Root", {"Rigidbody"});
    Orvex::GameObject& middle = Make("Middle", {}, &root);
    Orvex::GameObject& leaf = Make("Leaf", {"BoxCollider"}, &middle);
    BoxCollider& box = Get<BoxCollider>(leaf);
    EXPECT_EQ(ActorOf(box), Get<Rigidbody>(root).GetActor());

    // A body on an inactive game object is passed over.
    AddComponentsByName(middle, {"Rigidbody"});
    EXPECT_EQ(ActorOf(box), Get<Rigidbody>(middle).GetActor());
    middle.Deactivate(Orvex::kNormalDeactivate);
    // Create is called by hand while Middle is inactive. Its search for a body must go past
    // Middle's Rigidbody, which still exists, and end at Root's.
    box.Create(nullptr);
    EXPECT_EQ(ActorOf(box), Get<Rigidbody>(root).GetActor());
    middle.Activate();

    // Re-parented away from every body: a static actor of its own.
    leaf.QueryTransform()->SetParent(nullptr, kNoSetParentOption);
    EXPECT_TRUE(IsStatic(box));
}

// The reverse of the usual order: both colliders start without a body, and the later Rigidbody has
// to collect the one beside it and the one on the child.
TEST_F(ColliderTest, ABodyAddedLaterTakesTheCollidersBelowIt)
{
    Orvex::GameObject& parent = Make("Parent", {"BoxCollider"});
    Orvex::GameObject& child = Make("Child", {"SphereCollider"}, &parent, Vector3f(0, 2, 0));
    ASSERT_TRUE(IsStatic(Get<BoxCollider>(parent)));
    AddComponentsByName(parent, {"Rigidbody"});
    Rigidbody& body = Get<Rigidbody>(parent);
    EXPECT_EQ(ActorOf(Get<BoxCollider>(parent)), body.GetActor());
    EXPECT_EQ(ActorOf(Get<SphereCollider>(child)), body.GetActor());
    // Exactly two shapes on the actor shows that neither collider was left out or attached twice.
    EXPECT_EQ(Kit().getNbShapes(body.GetActor()), 2);
}

TEST_F(ColliderTest, ARemovedBodyLeavesItsColliderStaticAndSolid)
{
    Orvex::GameObject& block = Make("Block", {"Rigidbody", "BoxCollider"});
    Get<BoxCollider>(block).SetSize(Vector3f(4, 1, 4));
    Rigidbody& body = Get<Rigidbody>(block);
    body.SetIsKinematic(true);
    // Destroys the component and not its game object, so the box collider lives on and needs a
    // static actor of its own.
    DestroyObjectImmediate(&body, true);
    BoxCollider& box = Get<BoxCollider>(block);
    ASSERT_TRUE(IsStatic(box));
    // The block's top is at 0.5 and the ball's radius is 0.5, so the ball's centre rests at 1.0.
    EXPECT_NEAR(RestingHeightOfSphereDroppedFrom(2.0F), 1.0F, 0.01F);
}

TEST_F(ColliderTest, ALayerChangeMovesTheShapeToItsGroup)
{
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"});
    Get<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    floor.SetLayer(10);
    Orvex::GameObject& box = Make("Box", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 1, 0));
    std::vector<UInt32> matrix(32, 0xFFFFFFFFu);
    // The matrix has one row of 32 bits for each layer. The pair is cleared in both rows, 8 and
    // 10, to keep the matrix symmetric.
    matrix[8] &= ~(1u << 10);
    matrix[10] &= ~(1u << 8);
    m_Manager->SetLayerCollisionMatrix(matrix);
    m_Manager->ApplyLayerCollisionMatrix();
    // The box has not been moved to layer 8 yet, so the floor still holds it at 0.5 + 0.5 = 1.0.
    // This shows that the later fall comes from the layer change.
    Steps(20);
    ASSERT_NEAR(Get<Rigidbody>(box).GetPosition().y, 1.0F, 0.01F);
    box.SetLayer(8);
    EXPECT_EQ(Kit().getShapeGroup(Get<BoxCollider>(box).GetShape()), 8);
    // The box starts out touching the floor. A centre below 0 is under the floor's own middle,
    // which a supported box could not reach.
    Steps(30);
    EXPECT_LT(Get<Rigidbody>(box).GetPosition().y, 0.0F);
}

TEST_F(ColliderTest, ASerializedCopyResizesALiveBoxAtOnce)
{
    BoxCollider& live = Get<BoxCollider>(Make("Live", {"BoxCollider"}));
    ObjectHandle<BoxCollider> source = ProduceForTest<BoxCollider>();
    source->Reset();
    source->SetSize(Vector3f(4, 2, 6));
    // A serialized copy that keeps the live collider's game object (the
    // general copy clears that link).
    ReadStoredForm(live, WriteStoredForm(*source, kIsCloningObject), kIsCloningObject);
    // No setter runs on the live box, so the new size has to reach its existing shape through the
    // load itself. The kit holds half sizes: (4, 2, 6) becomes (2, 1, 3).
    live.AfterLoad(kAfterLoadInstantiateOrCode);
    EXPECT_EQ(live.GetSize(), Vector3f(4, 2, 6));
    EXPECT_EQ(Kit().getBoxDimensions(live.GetShape()), Vector3f(2, 1, 3));
}

TEST_F(ColliderTest, TriggerFlagsFollowTheSwitchAndTheRaycastSetting)
{
    m_Manager->SetRaycastsHitTriggers(false);
    BoxCollider& box = Get<BoxCollider>(Make("Box", {"BoxCollider"}));
    box.SetIsTrigger(true);
    EXPECT_TRUE(Kit().getShapeFlag(box.GetShape(), kNxShapeTriggerFlags));
    EXPECT_TRUE(Kit().getShapeFlag(box.GetShape(), kNxShapeDisableRaycasting));
    // Changing the setting leaves existing shapes as they are: the flag raised when the box became
    // a trigger is still up on the next line. Switching the trigger off is what clears it.
    m_Manager->SetRaycastsHitTriggers(true);
    EXPECT_TRUE(Kit().getShapeFlag(box.GetShape(), kNxShapeDisableRaycasting));
    box.SetIsTrigger(false);
    EXPECT_FALSE(Kit().getShapeFlag(box.GetShape(), 7));
    EXPECT_FALSE(Kit().getShapeFlag(box.GetShape(), kNxShapeDisableRaycasting));
}

TEST_F(ColliderTest, ABoxFallsThroughATriggerBox)
{
    Orvex::GameObject& floor = Make("Trigger", {"BoxCollider"});
    Get<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    Get<BoxCollider>(floor).SetIsTrigger(true);
    Orvex::GameObject& box = Make("Box", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 1.5F, 0));
    Steps(50);
    // The trigger's underside is at -0.5, so a box of half height 0.5 whose centre is below -1.0
    // has passed right through.
    EXPECT_LT(Get<Rigidbody>(box).GetPosition().y, -1.0F);
}

TEST_F(ColliderTest, ABodyOfTriggersOnlyGetsPlainMassProperties)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody"});
    Orvex::GameObject& child = Make("Child", {"BoxCollider"}, &gameObject, Vector3f(3, 0, 0));
    Rigidbody& body = Get<Rigidbody>(gameObject);
    body.SetMass(4);
    EXPECT_NE(Kit().getCMassLocalPosition(body.GetActor()), Vector3f(0, 0, 0));
    // Before this the solid box at x = 3 pulls the centre of mass off the origin. As a trigger it
    // no longer counts, and with no solid shape left the body keeps its mass of 4 but gets a
    // centred mass and a unit inertia tensor.
    Get<BoxCollider>(child).SetIsTrigger(true);
    EXPECT_EQ(Kit().getMass(body.GetActor()), 4.0F);
    EXPECT_EQ(Kit().getCMassLocalPosition(body.GetActor()), Vector3f(0, 0, 0));
    EXPECT_EQ(Kit().getMassSpaceInertiaTensor(body.GetActor()), Vector3f(1, 1, 1));
}

TEST_F(ColliderTest, MassFromShapesFollowsTheirVolumesAndNeverMovesTheActor)
{
    Orvex::GameObject& gameObject = Make("Body", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(1, 2, 3));
    // Scaled to a volume of 3 at x = 4, against a volume of 1 at the origin: (1 * 0 + 3 * 4) / 4 =
    // 3.
    Make("Heavy", {"BoxCollider"}, &gameObject, Vector3f(4, 0, 0), Vector3f(3, 1, 1));
    Rigidbody& body = Get<Rigidbody>(gameObject);
    // Volumes 1 and 3: the centre lies three quarters of the way over.
    ExpectNear(Kit().getCMassLocalPosition(body.GetActor()), Vector3f(3, 0, 0), 1e-5F, "centre");
    ExpectNear(body.GetPosition(), Vector3f(1, 2, 3), 1e-5F, "actor");
    body.SetCenterOfMass(Vector3f(0, -1, 0));
    ExpectNear(body.GetPosition(), Vector3f(1, 2, 3), 1e-5F, "actor after the centre moved");
    // Flat boxes have no volume: equal shares.
    Orvex::GameObject& flat = Make("Flat", {"Rigidbody"});
    // Weighting by volume would divide zero by zero here. Equal shares give (-1 + 3) / 2 = 1.
    Make("A", {"BoxCollider"}, &flat, Vector3f(-1, 0, 0), Vector3f(1, 0, 1));
    Make("B", {"BoxCollider"}, &flat, Vector3f(3, 0, 0), Vector3f(1, 0, 1));
    ExpectNear(Kit().getCMassLocalPosition(Get<Rigidbody>(flat).GetActor()), Vector3f(1, 0, 0), 1e-5F, "flat");
}

TEST_F(ColliderTest, SetEnabledWithTheCurrentValueDoesNothing)
{
    BoxCollider& box = Get<BoxCollider>(Make("Box", {"BoxCollider"}));
    // Creating the box has filled the log; clearing it means that whatever is found below came
    // from SetEnabled.
    m_Log.clear();
    box.SetEnabled(true);
    EXPECT_TRUE(m_Log.empty());
    box.SetEnabled(false);
    EXPECT_EQ(box.GetShape(), nullptr);
    box.SetEnabled(true);
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(ColliderTest, AStaticActorsGroupFollowsTheSupportedMessages)
{
    BoxCollider& box = Get<BoxCollider>(Make("Box", {"BoxCollider"}));
    // With both messages wanted, the stay group 2 wins over the enter and exit group 1.
    box.SupportedMessagesDidChange(Orvex::kHasCollisionStay | Orvex::kHasCollisionEnterExit);
    EXPECT_EQ(Kit().getActorGroup(ActorOf(box)), 2);
    box.SupportedMessagesDidChange(Orvex::kHasCollisionEnterExit);
    EXPECT_EQ(Kit().getActorGroup(ActorOf(box)), 1);
    box.SupportedMessagesDidChange(0);
    EXPECT_EQ(Kit().getActorGroup(ActorOf(box)), 0);
}

TEST_F(ColliderTest, IllegalParametersAndPosesAreReported)
{
    {
        LogCapture log;
        Orvex::GameObject& gameObject = Make("Box", {});
        AddComponentsByName(gameObject, {"BoxCollider"});
        BoxCollider& box = Get<BoxCollider>(gameObject);
        box.SetSize(Vector3f(std::nanf(""), 1, 1));
        box.ReCreate();
        box.Create(nullptr);
        EXPECT_EQ(box.GetShape(), nullptr);
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_FALSE(entries.empty());
        // The entry must also carry the collider's instance ID, which ties the message to the
        // component at fault.
        EXPECT_EQ(entries.back().message, kIllegal);
        EXPECT_EQ(entries.back().instanceID, box.GetInstanceID());
    }
    {
        Orvex::GameObject& body = Make("Body", {"Rigidbody"});
        Orvex::GameObject& child = Make("Child", {}, &body);
        child.QueryTransform()->SetLocalPosition(Vector3f(std::nanf(""), 0, 0));
        // Capturing starts after the transform has been given its nan, so what is found here was
        // logged while the collider was being added.
        LogCapture log;
        AddComponentsByName(child, {"SphereCollider"});
        EXPECT_EQ(Get<SphereCollider>(child).GetShape(), nullptr);
        EXPECT_TRUE(log.Contains(kNotFinite));
    }
    {
        Orvex::GameObject& lone = Make("Lone", {});
        lone.QueryTransform()->SetLocalPosition(Vector3f(std::nanf(""), 0, 0));
        m_Log.clear();
        LogCapture log;
        // With no body above it the collider gets a static actor. Unlike the child of a body, its
        // nan position is neither reported nor sent to the kit as a global pose.
        AddComponentsByName(lone, {"BoxCollider"});
        EXPECT_TRUE(log.Empty());
        EXPECT_TRUE(Calls("setShapeGlobalPose(").empty());
    }
    {
        RecordingPhysicsSDK::Options options;
        options.log = &m_Log;
        options.failActors = true;
        RecordingPhysicsSDK::SetOptions(options);
        LogCapture log;
        Make("Refused", {"BoxCollider"});
        EXPECT_TRUE(log.Contains(kNoActor));
        // The options are set through a static call and outlive this block, so the refusal of
        // actors has to be lifted here.
        RecordingPhysicsSDK::SetOptions(RecordingPhysicsSDK::Options());
    }
}

TEST_F(ColliderTest, ResetFullWithoutBoundsGivesTheResetValues)
{
    Orvex::GameObject& gameObject = Make("Shapes", {"BoxCollider", "SphereCollider", "CapsuleCollider"});
    BoxCollider& box = Get<BoxCollider>(gameObject);
    SphereCollider& sphere = Get<SphereCollider>(gameObject);
    CapsuleCollider& capsule = Get<CapsuleCollider>(gameObject);
    box.SetSize(Vector3f(3, 3, 3));
    sphere.SetRadius(3);
    capsule.SetHeight(7);
    capsule.SetDirection(2);
    // The object has no mesh to take bounds from, so the sizes fall back to their defaults.
    box.ResetFull();
    sphere.ResetFull();
    capsule.ResetFull();
    EXPECT_EQ(box.GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(box.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(sphere.GetRadius(), 0.5F);
    EXPECT_EQ(capsule.GetRadius(), 0.5F);
    EXPECT_EQ(capsule.GetHeight(), 1.0F);
    // ResetFull leaves the direction alone: it is still the 2 set above, while the height has gone
    // from 7 back to 1.
    EXPECT_EQ(capsule.GetDirection(), 2);
}

TEST_F(ColliderTest, BoundsOfSpheresAndCapsules)
{
    Orvex::GameObject& gameObject = Make("Shapes", {"SphereCollider", "CapsuleCollider"}, nullptr, Vector3f(1, 2, 3));
    AABB sphere = Get<SphereCollider>(gameObject).GetBounds();
    EXPECT_EQ(sphere.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(sphere.GetExtent(), Vector3f(0.5F, 0.5F, 0.5F));
    CapsuleCollider& capsule = Get<CapsuleCollider>(gameObject);
    capsule.SetHeight(3);
    capsule.SetDirection(0);
    AABB bounds = capsule.GetBounds();
    ExpectNear(bounds.GetCenter(), Vector3f(1, 2, 3), 1e-5F, "capsule centre");
    // The height of 3 includes the caps, so the capsule reaches 1.5 either way along x and one
    // radius along y and z.
    ExpectNear(bounds.GetExtent(), Vector3f(1.5F, 0.5F, 0.5F), 1e-5F, "capsule extent");
}

namespace
{
// Test meshes by the primitive rows' mesh names: centre c, extents e.
struct PrimitiveMesh
{
    const char* name;
    Vector3f center;
    Vector3f extents;
};
const PrimitiveMesh kPrimitiveMeshes[] = {
    {"New-Sphere.fbx", Vector3f(0, 0.5F, 0), Vector3f(1, 2, 3)},
    {"New-Capsule.fbx", Vector3f(0, 0, 1), Vector3f(0.5F, 1, 0.75F)},
    {"New-Cylinder.fbx", Vector3f(0, 0, 0), Vector3f(1, 1.5F, 2)},
    {"Cube.fbx", Vector3f(1, 0, 0), Vector3f(0.5F, 0.25F, 2)},
};
// Runs parallel to kPrimitiveMeshes, index for index, and must be filled before SetTestMesh is
// used.
std::vector<Mesh*> gPrimitiveMeshes;

// Put in place of the seam that gives a primitive its mesh. The name is compared by content, and a
// name missing from the table leaves the filter without a mesh.
void SetTestMesh(Orvex::Component& filter, Object*, const char* name)
{
    for (std::size_t index = 0; index < std::size(kPrimitiveMeshes); ++index)
        if (std::string(kPrimitiveMeshes[index].name) == name)
            static_cast<MeshFilter&>(filter).SetSharedMesh(PPtr<Mesh>(gPrimitiveMeshes[index]));
}
} // namespace

TEST_F(ColliderTest, PrimitivesFitTheirCollidersToTheirMeshes)
{
    // The classes are set up once per process, even if this test is repeated.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Renderer::InitializeClass();
                       MeshFilter::InitializeClass();
                       MeshRenderer::InitializeClass();
                       BuildMessageHandlerTables();
                   });
    for (const PrimitiveMesh& entry : kPrimitiveMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        // Two opposite corners are enough, since the bounds are what the colliders are fitted to.
        // The sphere's mesh spans (-1, -1.5, -3) to (1, 2.5, 3).
        const Vector3f corners[2] = {entry.center - entry.extents, entry.center + entry.extents};
        mesh->SetVertices(corners, 2);
        mesh->RecalculateBounds();
        gPrimitiveMeshes.push_back(mesh);
    }
    PrimitiveResourceSeams& seams = GetPrimitiveResourceSeams();
    // A copy, not a reference, so it still holds the original functions after the next line
    // changes the shared seams.
    const PrimitiveResourceSeams saved = seams;
    seams.setSharedMesh = &SetTestMesh;

    auto make = [this](int type) -> Orvex::GameObject&
    {
        Orvex::GameObject* made = CreatePrimitive(type);
        m_Made.push_back(made->GetInstanceID());
        return *made;
    };
    SphereCollider& sphere = Get<SphereCollider>(make(kPrimitiveSphere));
    // The radius is the largest of the extents 1, 2 and 3.
    EXPECT_EQ(sphere.GetRadius(), 3.0F);
    EXPECT_EQ(sphere.GetCenter(), Vector3f(0, 0.5F, 0));
    CapsuleCollider& capsule = Get<CapsuleCollider>(make(kPrimitiveCapsule));
    // The radius is the larger of the x and z extents, 0.5 and 0.75, and the height is twice the y
    // extent. The cylinder follows the same rule: radius 2 and height 2 * 1.5 = 3.
    EXPECT_EQ(capsule.GetRadius(), 0.75F);
    EXPECT_EQ(capsule.GetHeight(), 2.0F);
    EXPECT_EQ(capsule.GetCenter(), Vector3f(0, 0, 1));
    CapsuleCollider& cylinder = Get<CapsuleCollider>(make(kPrimitiveCylinder));
    EXPECT_EQ(cylinder.GetRadius(), 2.0F);
    EXPECT_EQ(cylinder.GetHeight(), 3.0F);
    EXPECT_EQ(cylinder.GetDirection(), 1);
    BoxCollider& cube = Get<BoxCollider>(make(kPrimitiveCube));
    EXPECT_EQ(cube.GetSize(), Vector3f(1, 0.5F, 4));
    EXPECT_EQ(cube.GetCenter(), Vector3f(1, 0, 0));
    EXPECT_NE(cube.GetShape(), nullptr);

    // Without the meshes the colliders keep their Reset values.
    seams = saved;
    BoxCollider& plain = Get<BoxCollider>(make(kPrimitiveCube));
    EXPECT_EQ(plain.GetSize(), Vector3f(1, 1, 1));
    SphereCollider& plainSphere = Get<SphereCollider>(make(kPrimitiveSphere));
    EXPECT_EQ(plainSphere.GetRadius(), 0.5F);

    // The newest objects go first, and an ID whose object is already gone is skipped. The meshes
    // are destroyed afterwards, because the mesh filters refer to them until then.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectImmediate(object, true);
    m_Made.clear();
    for (Mesh* mesh : gPrimitiveMeshes)
        DestroySingleObject(mesh);
    gPrimitiveMeshes.clear();
}

TEST_F(ColliderTest, ATriggerOnABodyWithSolidShapesNeitherCollidesNorWeighs)
{
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"});
    Get<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    Orvex::GameObject& body = Make("Body", {"Rigidbody", "BoxCollider"}, nullptr, Vector3f(0, 2, 0));
    Orvex::GameObject& sensor = Make("Sensor", {"BoxCollider"}, &body, Vector3f(3, 0, 0));
    BoxCollider& trigger = Get<BoxCollider>(sensor);
    // Half of this height is 2, so if the trigger collided it would hold the body at 0.5 + 2 = 2.5
    // instead of 1.0.
    trigger.SetSize(Vector3f(1, 4, 1));
    trigger.SetIsTrigger(true);
    Rigidbody& rigidbody = Get<Rigidbody>(body);
    EXPECT_EQ(Kit().getCMassLocalPosition(rigidbody.GetActor()), Vector3f(0, 0, 0));
    Steps(100);
    // The solid box rests on the floor; the tall trigger beside it would
    // hold it higher, and tilt it, if it collided.
    EXPECT_NEAR(rigidbody.GetPosition().y, 1.0F, 0.01F);
    // The y part of the turned up axis is the cosine of the tilt, so this allows less than three
    // degrees.
    EXPECT_NEAR(RotateVectorByQuat(rigidbody.GetRotation(), Vector3f(0, 1, 0)).y, 1.0F, 1e-3F);
    // Turned solid, it joins the body's shape and its mass.
    trigger.SetIsTrigger(false);
    // The sensor's volume of 4 at x = 3 now joins the body's 1 at the origin: 12 / 5 = 2.4, well
    // beyond the bound.
    EXPECT_GT(Kit().getCMassLocalPosition(rigidbody.GetActor()).x, 1.0F);
}
