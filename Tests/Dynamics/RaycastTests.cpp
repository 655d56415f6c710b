/*
 * Casts rays into small physics scenes and checks which collider or shape is found, at what
 * distance, and with what surface data. The manager-level tests share one fixture scene: a table
 * of rays goes through the closest, any and all queries, which must agree with each other, and
 * further tests cover a hidden trigger, the order of several hits and a body with children on two
 * layers. The last test builds its actor straight through the kit, because it needs a triangle
 * mesh and the raw face index and barycentric values. No test steps the simulation, so objects
 * stay where they were placed.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Ray.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace
{
const float kRayInfinity = std::numeric_limits<float>::infinity();
// The largest finite float, so a query that adds to or multiplies this distance can overflow where
// an infinite one would not change.
const float kLargestFloat = 3.4028235e38F;
// All bits set, so every layer's bit passes the mask.
const int kAllLayers = -1;

// A miss and a hit can then both be compared as strings with the expected name in a table row.
const char* NameOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetGameObject().GetName() : "none";
}

// A small scene along +z from the origin: "Near", a unit box on layer 0 at
// z = 5 with a sphere of radius 0.5 behind it at z = 8; "Layer8", a unit box
// on layer 8 at x = 2; "Trigger", a trigger box at x = -2 made while
// raycasts do not hit triggers (its shape hides from the scene queries).
class RaycastTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        Make("Near", {"BoxCollider"}, nullptr, Vector3f(0, 0, 5));
        Make("Sphere", {"SphereCollider"}, nullptr, Vector3f(0, 0, 8));
        Orvex::GameObject& layer8 = Make("Layer8", {"BoxCollider"}, nullptr, Vector3f(2, 0, 5));
        layer8.SetLayer(8);
        // The order matters: the trigger is made while the setting is off, and turning it on again
        // below does not bring the trigger back into scene queries, as the "HiddenTrigger" row
        // expects.
        m_Manager->SetRaycastsHitTriggers(false);
        Orvex::GameObject& trigger = Make("Trigger", {"BoxCollider"}, nullptr, Vector3f(-2, 0, 5));
        m_Trigger = &Get<BoxCollider>(trigger);
        m_Trigger->SetIsTrigger(true);
        m_Manager->SetRaycastsHitTriggers(true);
    }
    BoxCollider* m_Trigger = nullptr;
};

struct RayCase
{
    const char* name;
    Vector3f origin;
    Vector3f direction;
    // May be infinite, zero or negative; the rows with the last two expect no hit.
    float distance;
    int layerMask;
    // The collider hit first ("none": no hit), and where.
    const char* hit;
    // Not read when the expected hit is "none", so those rows hold 0.
    float hitDistance;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RayCase; without it a failure would print the struct's raw bytes.
void PrintTo(const RayCase& c, std::ostream* out)
{
    *out << c.name;
}

class RaycastCaseTest : public RaycastTest, public testing::WithParamInterface<RayCase>
{
};

TEST_P(RaycastCaseTest, ClosestAnyAndAllAgree)
{
    const RayCase& c = GetParam();
    const Ray ray(c.origin, c.direction);
    RaycastHit hit;
    const bool found = m_Manager->Raycast(ray, c.distance, hit, c.layerMask);
    EXPECT_EQ(m_Manager->RaycastAny(ray, c.distance, c.layerMask), found);
    EXPECT_EQ(m_Manager->RaycastAll(ray, c.distance, c.layerMask).empty(), !found);
    // The collider is read only after a hit, so a miss never depends on what the query left in the
    // result.
    EXPECT_STREQ(found ? NameOf(hit.collider) : "none", c.hit);
    if (!found)
        return;
    // For "FromFarAway" the tolerance asks for the exact float: near 1e6 floats lie 0.0625 apart,
    // so even the neighbour of 1000004.5 would fail.
    EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3F);
    const Vector3f expected = ray.GetPoint(c.hitDistance);
    EXPECT_NEAR(Magnitude(hit.point - expected), 0.0F, 1e-3F);
    // Every hit here is on a face turned towards the ray.
    EXPECT_NEAR(Dot(hit.normal, ray.GetDirection()), -1.0F, 1e-3F);
    // The scene holds only boxes and spheres, which have no triangles to report; a mesh's values
    // are checked in the last test.
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_EQ(hit.uv.x, 0.0F);
}

// The near box spans z = 4.5 to 5.5, hence 4.5 from the origin and a miss at length 4.4. From z =
// 20 backwards the sphere's far side at 8.5 comes first, after 11.5. The negative row starts at z
// = 6, where a length of -1 taken backwards would end inside the box, yet must find nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastCaseTest,
    testing::Values(RayCase{"ClosestOfTwo", {0, 0, 0}, {0, 0, 1}, 100, kAllLayers, "Near", 4.5F},
                    RayCase{"Infinity", {0, 0, 0}, {0, 0, 1}, kRayInfinity, kAllLayers, "Near", 4.5F},
                    RayCase{"LargestFloat", {0, 0, 0}, {0, 0, 1}, kLargestFloat, kAllLayers, "Near", 4.5F},
                    RayCase{"FromFarAway", {0, 0, -1e6F}, {0, 0, 1}, kRayInfinity, kAllLayers, "Near", 1e6F + 4.5F},
                    RayCase{"Backwards", {0, 0, 20}, {0, 0, -1}, kRayInfinity, kAllLayers, "Sphere", 11.5F},
                    RayCase{"TooShort", {0, 0, 0}, {0, 0, 1}, 4.4F, kAllLayers, "none", 0},
                    RayCase{"ZeroDistance", {0, 0, 4.5F}, {0, 0, 1}, 0, kAllLayers, "none", 0},
                    RayCase{"NegativeDistance", {0, 0, 6}, {0, 0, 1}, -1, kAllLayers, "none", 0},
                    RayCase{"NoLayer", {0, 0, 0}, {0, 0, 1}, kRayInfinity, 0, "none", 0},
                    RayCase{"Layer8", {2, 0, 0}, {0, 0, 1}, kRayInfinity, 1 << 8, "Layer8", 4.5F},
                    RayCase{"WithoutLayer8", {2, 0, 0}, {0, 0, 1}, kRayInfinity, ~(1 << 8), "none", 0},
                    RayCase{"HiddenTrigger", {-2, 0, 0}, {0, 0, 1}, kRayInfinity, kAllLayers, "none", 0}),
    [](const testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, AHiddenTriggerAnswersItsOwnRayAndADisabledColliderAnswersNone)
{
    BoxCollider& collider = *m_Trigger;
    ASSERT_TRUE(Kit().getShapeFlag(collider.GetShape(), kNxShapeDisableRaycasting));
    const Ray ray(Vector3f(-2, 0, 0), Vector3f(0, 0, 1));
    RaycastHit hit;
    EXPECT_FALSE(m_Manager->Raycast(ray, kRayInfinity, hit, kAllLayers));
    ASSERT_TRUE(collider.Raycast(ray, kRayInfinity, hit));
    EXPECT_EQ(hit.collider, &collider);
    EXPECT_NEAR(hit.distance, 4.5F, 1e-3F);
    // Its own ray misses what lies beside it.
    EXPECT_FALSE(collider.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), kRayInfinity, hit));
    // The same ray hit just above, so only the disabled state can account for the miss.
    collider.SetEnabled(false);
    EXPECT_FALSE(collider.Raycast(ray, kRayInfinity, hit));
}

TEST_F(RaycastTest, AllHitsComeInBulletsOrderWithOneHitPerCollider)
{
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    // This is a reference to a vector the manager reuses, so everything about these hits must be
    // checked before the next RaycastAll.
    const std::vector<RaycastHit>& hits = m_Manager->RaycastAll(ray, kRayInfinity, kAllLayers);
    ASSERT_EQ(hits.size(), 2u);
    // The order Bullet's own all-hits query reports the objects in.
    btCollisionWorld::AllHitsRayResultCallback bullet(btVector3(0, 0, 0), btVector3(0, 0, 100));
    // A finite end is needed here; z = 100 lies well beyond the sphere, whose far side is at 8.5.
    BulletPhysicsSDK::GetWorld(Scene())->rayTest(btVector3(0, 0, 0), btVector3(0, 0, 100), bullet);
    ASSERT_EQ(bullet.m_collisionObjects.size(), 2);
    for (int index = 0; index < 2; ++index)
    {
        const NxActor* actor = static_cast<const NxActor*>(bullet.m_collisionObjects[index]->getUserPointer());
        EXPECT_EQ(ActorOf(*hits[std::size_t(index)].collider), actor) << index;
    }
    // Bullet's order need not be by distance, so the nearer and farther hits are picked out by
    // value: 5 - 0.5 and 8 - 0.5.
    EXPECT_NEAR(std::min(hits[0].distance, hits[1].distance), 4.5F, 1e-3F);
    EXPECT_NEAR(std::max(hits[0].distance, hits[1].distance), 7.5F, 1e-3F);
    // The vector is emptied by the next query.
    EXPECT_TRUE(m_Manager->RaycastAll(ray, 1, kAllLayers).empty());
}

TEST_F(RaycastTest, ACompoundBodysChildIsFoundByItsOwnLayer)
{
    Orvex::GameObject& body = Make("Body", {"Rigidbody"}, nullptr, Vector3f(0, 5, 0));
    Get<Rigidbody>(body).SetIsKinematic(true);
    Orvex::GameObject& left = Make("Left", {}, &body, Vector3f(-1, 0, 0));
    left.SetLayer(8);
    AddComponentsByName(left, {"BoxCollider"});
    Orvex::GameObject& right = Make("Right", {}, &body, Vector3f(1, 0, 0));
    right.SetLayer(9);
    AddComponentsByName(right, {"BoxCollider"});
    // Both boxes sit on one actor, so the layer must be judged per shape; a mask tested against
    // the whole body could not tell them apart.
    ASSERT_EQ(ActorOf(Get<BoxCollider>(left)), ActorOf(Get<BoxCollider>(right)));

    struct Case
    {
        float x;
        int mask;
        const char* hit;
    };
    // Each ray goes straight down through one box. At x = -1 it crosses "Left", on layer 8, so the
    // mask for layer 9 must give no hit even though the body has a child on that layer.
    const Case cases[] = {{-1, 1 << 8, "Left"}, {1, 1 << 8, "none"}, {1, 1 << 9, "Right"}, {-1, 1 << 9, "none"}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        const bool found = m_Manager->Raycast(Ray(Vector3f(c.x, 10, 0), Vector3f(0, -1, 0)), kRayInfinity, hit, c.mask);
        EXPECT_STREQ(found ? NameOf(hit.collider) : "none", c.hit) << c.x << " " << c.mask;
    }
}

TEST_F(PhysicsTest, AMeshChildBesideABoxChildGivesItsShapeTriangleAndBarycentricPoint)
{
    MakeManager();
    // A 2 x 2 quad at y = 0 of two triangles.
    PhysicsMesh* mesh = MakeTriangleMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3});
    ASSERT_NE(mesh, nullptr);
    // A kinematic body: a box on layer 8 at its origin and the quad on
    // layer 9, 3 units along +x and turned about y.
    NxBoxShapeDesc box;
    box.dimensions = Vector3f(0.5F, 0.5F, 0.5F);
    box.group = 8;
    NxTriangleMeshShapeDesc quad;
    quad.meshData = mesh;
    quad.group = 9;
    quad.localPosition = Vector3f(3, 0, 0);
    quad.localRotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F);
    NxBodyDesc body;
    body.flags = kNxBodyKinematic;
    NxActorDesc desc;
    // The order here sets the indices passed to getShape below: 0 for the box, 1 for the quad.
    desc.shapes = {&box, &quad};
    desc.body = &body;
    desc.globalPosition = Vector3f(0, 1, 0);
    NxActor* actor = Kit().createActor(Scene(), desc);
    ASSERT_NE(actor, nullptr);
    NxShape* boxShape = Kit().getShape(actor, 0);
    NxShape* quadShape = Kit().getShape(actor, 1);

    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F);
    // Must match the points and index triples given to MakeTriangleMesh, since the reported face
    // index is looked up in these tables.
    const Vector3f corners[] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    struct Case
    {
        // A point in the quad's frame, or none: the box's centre.
        bool onQuad;
        Vector3f local;
        UInt32 mask;
        // The shape expected, null for a miss.
        NxShape* shape;
    };
    // Points on the quad in each triangle, and the box.
    const Case cases[] = {{true, Vector3f(-0.4F, 0, 0.5F), 1u << 9, quadShape},
                          {true, Vector3f(0.5F, 0, -0.3F), 1u << 9, quadShape},
                          {true, Vector3f(-0.4F, 0, 0.5F), 1u << 8, nullptr},
                          {false, Vector3f(), 1u << 8, boxShape},
                          {false, Vector3f(), 1u << 9, nullptr}};
    for (const Case& c : cases)
    {
        // The quad's centre in the world is the body's (0, 1, 0) plus the local (3, 0, 0); the
        // point is turned with the quad before it is added.
        const Vector3f target = c.onQuad ? Vector3f(3, 1, 0) + RotateVectorByQuat(turn, c.local) : Vector3f(0, 1, 0);
        NxRay ray;
        ray.orig = target + Vector3f(0, 5, 0);
        ray.dir = Vector3f(0, -1, 0);
        NxRaycastHit hit;
        EXPECT_EQ(Kit().raycastClosestShape(Scene(), ray, hit, c.mask, kLargestFloat), c.shape);
        if (c.shape != quadShape)
            continue;
        // Stops the test before an index outside the two triangles is used below.
        ASSERT_LT(hit.faceID, 2u);
        EXPECT_NEAR(hit.distance, 5.0F, 1e-3F);
        const int* t = triangles[hit.faceID];
        // The weights are 1 - u - v, u and v for the first, second and third corner. For (-0.4, 0,
        // 0.5) in triangle 0, 1, 2 they are 0.25, 0.45 and 0.3: x = -0.25 - 0.45 + 0.3 = -0.4 and
        // z = -0.25 + 0.45 + 0.3 = 0.5.
        const Vector3f mix = corners[t[0]] * (1 - hit.u - hit.v) + corners[t[1]] * hit.u + corners[t[2]] * hit.v;
        EXPECT_NEAR(Magnitude(mix - c.local), 0.0F, 1e-3F) << hit.faceID;
        EXPECT_GE(hit.u, 0.0F);
        EXPECT_GE(hit.v, 0.0F);
        EXPECT_LE(hit.u + hit.v, 1.0F);
    }
    // The two points lie in different triangles.
    NxRaycastHit first, second;
    NxRay ray;
    ray.dir = Vector3f(0, -1, 0);
    ray.orig = Vector3f(3, 6, 0) + RotateVectorByQuat(turn, cases[0].local);
    ASSERT_NE(Kit().raycastClosestShape(Scene(), ray, first, ~0u, kLargestFloat), nullptr);
    ray.orig = Vector3f(3, 6, 0) + RotateVectorByQuat(turn, cases[1].local);
    ASSERT_NE(Kit().raycastClosestShape(Scene(), ray, second, ~0u, kLargestFloat), nullptr);
    // The quad is split along x = z; the first point has x below z and the second x above it, so a
    // face index that never changed would fail here.
    EXPECT_NE(first.faceID, second.faceID);

    // The actor goes first because its quad shape was made from the mesh.
    Kit().releaseActor(actor);
    PhysicsMeshCooking::ReleaseTriangleMesh(mesh);
}

} // namespace
