/*
 * Checks how mesh colliders obtain, share, rebuild and release the cooked meshes behind their
 * shapes, using a running kit. The fixture builds meshes, puts colliders on them and keeps the
 * meshes until the end of the test. Ownership is observed from outside: equal kit mesh pointers
 * mean sharing, and the live mesh count shows whether a copy was cooked or released. That count is
 * compared with a baseline taken inside the same test, so the place where the baseline is read
 * matters.
 */
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Tests/Dynamics/Support/RecordingPhysicsSDK.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <vector>

namespace
{
class MeshColliderTest : public PhysicsComponentTest
{
protected:
    // The meshes go first, while the base class still has the kit running and the game objects
    // alive. Colliders left on them lose their shapes at this point, and the base class then
    // destroys the objects.
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        PhysicsComponentTest::TearDown();
    }

    // The fixture owns the returned mesh and destroys it in TearDown. The check on the triangles
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value. An
    // empty triangle list is accepted too and gives a mesh that yields no shape.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<UInt32>& triangles)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->SetVertices(positions.data(), int(positions.size()));
        EXPECT_TRUE(mesh->SetSubMeshTriangles(triangles.data(), int(triangles.size()), 0, false));
        mesh->RecalculateBounds();
        m_Meshes.push_back(mesh);
        return *mesh;
    }

    // A unit cube around the origin, every face wound outwards.
    Mesh& Cube()
    {
        // Bits 0, 1 and 2 of the index choose the side in x, y and z: index 6 is binary 110, so
        // the corner is (-0.5, 0.5, 0.5).
        std::vector<Vector3f> corners;
        for (int index = 0; index < 8; ++index)
            corners.push_back(Vector3f((index & 1) - 0.5F, ((index >> 1) & 1) - 0.5F, ((index >> 2) & 1) - 0.5F));
        // Each row walks around the rim of one face, so entries 0, 1, 2 and 0, 2, 3 split it into
        // two triangles. The direction of the walk is free, since the loop below corrects it.
        const UInt32 faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        std::vector<UInt32> triangles;
        for (const auto& face : faces)
            for (const UInt32 last : {2, 3})
            {
                const UInt32 t[3] = {face[0], face[last - 1], face[last]};
                const Vector3f& a = corners[t[0]];
                const Vector3f normal = Cross(corners[t[1]] - a, corners[t[2]] - a);
                // The cube is centred on the origin, so the sum of the three corners points out
                // through the triangle, and a negative dot product means an inward winding.
                // Corners 0, 2, 6 give the normal (1, 0, 0) and the sum (-1.5, 0.5, -0.5); the dot
                // is -1.5, so the triangle is stored as 0, 6, 2.
                const bool outward = Dot(normal, a + corners[t[1]] + corners[t[2]]) > 0;
                triangles.insert(triangles.end(), {t[0], outward ? t[1] : t[2], outward ? t[2] : t[1]});
            }
        return NewMesh(corners, triangles);
    }

    MeshCollider& Collider(Orvex::GameObject& gameObject) { return Get<MeshCollider>(gameObject); }
    // The object gets its scale before the collider is added and the mesh is set, so the first
    // cooking already sees the final scale. The components in more are added ahead of the
    // collider.
    MeshCollider& OnMesh(const char* name, Mesh& mesh, const Vector3f& scale = Vector3f(1, 1, 1),
                         std::initializer_list<const char*> more = {})
    {
        Orvex::GameObject& gameObject = Make(name, more, nullptr, Vector3f(0, 0, 0), scale);
        MeshCollider& collider =
            *static_cast<MeshCollider*>(AddComponentByName(gameObject, "MeshCollider", nullptr));
        collider.SetSharedMesh(mesh.GetInstanceID());
        return collider;
    }
    PhysicsMesh* KitMesh(MeshCollider& collider) { return Kit().getShapeMesh(collider.GetShape()); }

    // Raw owning pointers: a test that destroys a mesh itself must take it out of here first, or
    // TearDown destroys it again.
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshColliderTest, UnscaledCollidersShareTheKitMeshAndScaledOnesOwnACopy)
{
    Mesh& cube = Cube();
    MeshCollider& first = OnMesh("First", cube);
    MeshCollider& second = OnMesh("Second", cube);
    ASSERT_NE(first.GetShape(), nullptr);
    EXPECT_TRUE(first.UsesSharedKitMesh());
    EXPECT_EQ(KitMesh(first), KitMesh(second));
    EXPECT_EQ(KitMesh(first), cube.GetCollisionMeshData().GetCachedShape(false));
    // Baseline with the cube's one cached mesh serving both colliders.
    const std::size_t shared = PhysicsMeshCooking::GetLiveMeshCount();

    // Destroying one leaves the other's shape whole.
    DestroyObjectImmediate(&first.GetGameObject(), true);
    RaycastHit hit;
    // The ray starts at y = 5 and goes down, so it meets the top face of the unscaled cube at y =
    // 0.5. The hit shows that the shared kit mesh outlived the first collider, whose reference is
    // no longer valid.
    EXPECT_TRUE(second.Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 10, hit));
    EXPECT_NEAR(hit.point.y, 0.5F, 1e-4F);

    MeshCollider& scaled = OnMesh("Scaled", cube, Vector3f(2, 2, 2));
    EXPECT_FALSE(scaled.UsesSharedKitMesh());
    EXPECT_EQ(PhysicsMeshCooking::GetLiveMeshCount(), shared + 1);
    // Half the edge of 1, times the scale of 2.
    EXPECT_NEAR(scaled.GetBounds().GetExtent().x, 1.0F, 1e-4F);
    scaled.Cleanup();
    EXPECT_EQ(PhysicsMeshCooking::GetLiveMeshCount(), shared);
    // A scale change cooks again, and back to unscaled the shared mesh serves.
    scaled.Create(nullptr);
    scaled.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(scaled.UsesSharedKitMesh());
    EXPECT_EQ(PhysicsMeshCooking::GetLiveMeshCount(), shared);
}

// Cooked triangles of a closed mesh, each normal by its winding, point out of
// it: unscaled, and mirrored by a scale of (-1, 1, 1).
TEST_F(MeshColliderTest, AMirroringScaleCooksTheWindingFlipped)
{
    Mesh& cube = Cube();
    for (const Vector3f& scale : {Vector3f(1, 1, 1), Vector3f(-1, 1, 1)})
    {
        SCOPED_TRACE(scale.x);
        MeshCollider& collider = OnMesh("Mirror", cube, scale);
        std::vector<Vector3f> points;
        std::vector<UInt16> triangles;
        PhysicsMeshCooking::GetMeshData(KitMesh(collider), points, triangles);
        ASSERT_EQ(triangles.size(), 36u);
        for (std::size_t t = 0; t < triangles.size(); t += 3)
        {
            // Negating x turns a winding around, so a copy that only scaled the points would have
            // its normals face inwards. The sum of the corners again serves as the outward
            // direction, because the mirrored cube stays centred on the origin.
            const Vector3f& a = points[triangles[t]];
            const Vector3f& b = points[triangles[t + 1]];
            const Vector3f& c = points[triangles[t + 2]];
            EXPECT_GT(Dot(Cross(b - a, c - a), a + b + c), 0.0F) << t / 3;
        }
        // Shows that the scale is cooked into the points: corner 0 has x = -0.5 unscaled and +0.5
        // when mirrored.
        EXPECT_EQ(points[0].x, -0.5F * scale.x);
        DestroyObjectImmediate(&collider.GetGameObject(), true);
    }
}

TEST_F(MeshColliderTest, EdgeMeshesAndSettingTheSameMesh)
{
    // One triangle cooks two.
    Mesh& triangle = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}, {0, 1, 2});
    MeshCollider& single = OnMesh("Single", triangle);
    std::vector<Vector3f> points;
    std::vector<UInt16> triangles;
    PhysicsMeshCooking::GetMeshData(KitMesh(single), points, triangles);
    EXPECT_EQ(triangles, (std::vector<UInt16>{0, 1, 2, 0, 1, 2}));

    // A mesh without triangles gives no shape; no mesh clears the cooked ID.
    Mesh& points2 = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {});
    MeshCollider& flat = OnMesh("Flat", points2);
    EXPECT_EQ(flat.GetShape(), nullptr);
    // The ID is recorded although no shape came out of it, so it tells which mesh was tried, not
    // that a shape exists.
    EXPECT_EQ(flat.GetCookedMeshID(), points2.GetInstanceID());
    flat.SetSharedMesh(0);
    EXPECT_EQ(flat.GetCookedMeshID(), 0);

    // The mesh the shape is built from: no kit call at all.
    m_Log.clear();
    single.SetSharedMesh(triangle.GetInstanceID());
    EXPECT_TRUE(m_Log.empty());
    // Inactive, a new mesh is only stored.
    Mesh& cube = Cube();
    single.GetGameObject().Deactivate(Orvex::kNormalDeactivate);
    single.SetSharedMesh(cube.GetInstanceID());
    EXPECT_EQ(single.GetSharedMesh().GetInstanceID(), cube.GetInstanceID());
    EXPECT_EQ(single.GetShape(), nullptr);
}

TEST_F(MeshColliderTest, TheMeshGoingTakesTheShapeAlong)
{
    Mesh& cube = Cube();
    MeshCollider& shared = OnMesh("Shared", cube);
    MeshCollider& own = OnMesh("Own", cube, Vector3f(3, 3, 3));
    const std::size_t before = PhysicsMeshCooking::GetLiveMeshCount();
    // The test destroys the cube itself, so the fixture must forget it first.
    m_Meshes.clear();
    DestroySingleObject(&cube);
    EXPECT_EQ(shared.GetShape(), nullptr);
    EXPECT_EQ(own.GetShape(), nullptr);
    // The own copy and the mesh's shared one are both gone.
    EXPECT_EQ(PhysicsMeshCooking::GetLiveMeshCount(), before - 2);
    // Both colliders are still alive without a shape; a simulation step and the destruction of one
    // of them have to cope with that.
    m_Manager->FixedUpdate();
    DestroyObjectImmediate(&shared.GetGameObject(), true);
}

// A copy cooked for a shape the collider then cannot make (the kit makes no
// actor for it) goes at once instead of staying unowned.
TEST_F(MeshColliderTest, AnOwnCopyWithoutAShapeIsReleased)
{
    Mesh& cube = Cube();
    // The scale of 2 rules out the shared mesh, so setting the mesh below has to cook an own copy.
    Orvex::GameObject& holder = Make("Scaled", {}, nullptr, Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    MeshCollider& collider = *static_cast<MeshCollider*>(AddComponentByName(holder, "MeshCollider", nullptr));
    const std::size_t before = PhysicsMeshCooking::GetLiveMeshCount();
    RecordingPhysicsSDK::Options options;
    options.log = &m_Log;
    options.failActors = true;
    RecordingPhysicsSDK::SetOptions(options);
    LogCapture log;
    collider.SetSharedMesh(cube.GetInstanceID());
    // The options outlive this test's locals, so the failure is switched off before the fixture
    // tears down.
    RecordingPhysicsSDK::SetOptions(RecordingPhysicsSDK::Options());
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_FALSE(log.Empty());
    // The baseline was read before the mesh was set, so equality means that neither an own copy
    // nor a cached mesh stays behind.
    EXPECT_EQ(PhysicsMeshCooking::GetLiveMeshCount(), before);
}

TEST_F(MeshColliderTest, EditedPositionsMakeTheNextCreateCookItsOwnCopy)
{
    Mesh& cube = Cube();
    MeshCollider& collider = OnMesh("Edited", cube);
    ASSERT_TRUE(collider.UsesSharedKitMesh());
    std::vector<Vector3f> corners(cube.GetVertexCount());
    cube.GetVertices(corners.data());
    for (Vector3f& corner : corners)
        corner *= 2.0F;
    cube.SetVertices(corners.data(), int(corners.size()));
    EXPECT_TRUE(cube.GetCollisionMeshData().IsDirty());
    // Changing the vertices marks the mesh's collision data dirty, but the shape is rebuilt here.
    // The cached kit mesh has the old positions, so the collider cooks its own: extent 0.5 * 2 =
    // 1.
    collider.Create(nullptr);
    EXPECT_FALSE(collider.UsesSharedKitMesh());
    EXPECT_NEAR(collider.GetBounds().GetExtent().y, 1.0F, 1e-4F);
}

TEST_F(MeshColliderTest, AConvexCubeRestsOnTheFloorAtItsTrueHeight)
{
    // The floor is 1 high and centred at -0.5, so its top lies at y = 0. A cube with half height
    // 0.5 must come to rest with its centre at 0.5, with no visible gap or sinking.
    Orvex::GameObject& floor = Make("Floor", {"BoxCollider"}, nullptr, Vector3f(0, -0.5F, 0));
    Get<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    Mesh& cube = Cube();
    Orvex::GameObject& crate = Make("Crate", {"Rigidbody"}, nullptr, Vector3f(0, 2, 0));
    MeshCollider& collider = *static_cast<MeshCollider*>(AddComponentByName(crate, "MeshCollider", nullptr));
    // Set before the mesh, so the first shape is already the convex one that the assertion below
    // expects.
    collider.SetConvex(true);
    collider.SetSharedMesh(cube.GetInstanceID());
    ASSERT_EQ(Kit().getShapeType(collider.GetShape()), kNxShapeConvex);
    for (int step = 0; step < 150; ++step)
        m_Manager->FixedUpdate();
    EXPECT_NEAR(crate.QueryTransform()->GetPosition().y, 0.5F, 0.001F);
}

TEST_F(MeshColliderTest, ATriangleMeshAloneGivesItsBodyTheTriggerMass)
{
    Mesh& cube = Cube();
    Orvex::GameObject& body = Make("Body", {"Rigidbody"}, nullptr, Vector3f(0, 2, 0));
    AddComponentByName(body, "MeshCollider", nullptr);
    Get<MeshCollider>(body).SetSharedMesh(cube.GetInstanceID());
    NxActor* actor = Get<Rigidbody>(body).GetActor();
    EXPECT_EQ(Kit().getCMassLocalPosition(actor), Vector3f(0, 0, 0));
    // A solid unit cube of mass 1 would have 1/6 on each axis, so the ones show that these values
    // are not computed from the mesh.
    EXPECT_EQ(Kit().getMassSpaceInertiaTensor(actor), Vector3f(1, 1, 1));
    EXPECT_EQ(Kit().getMass(actor), 1.0F);
}

TEST_F(MeshColliderTest, AfterLoadReconcilesTheConvexFlagAndResetTakesTheFiltersMesh)
{
    Mesh& cube = Cube();
    MeshCollider& convex = OnMesh("Convex", cube);
    convex.SetConvex(true);
    convex.SetSmoothSphereCollisions(true);
    EXPECT_EQ(Kit().getShapeMeshFlags(convex.GetShape()), kNxMeshSmoothSphereCollisions);
    const std::vector<UInt8> form = WriteStoredForm(convex, kIsCloningObject);
    MeshCollider& plain = OnMesh("Plain", cube);
    ASSERT_EQ(Kit().getShapeType(plain.GetShape()), kNxShapeMesh);
    // Reading replaces the stored fields under a shape that was built as a triangle mesh.
    // AfterLoad then has to notice the changed convex flag and build the other kind of shape.
    ReadStoredForm(plain, form, kIsCloningObject);
    plain.AfterLoad(kAfterLoadDefault);
    EXPECT_EQ(Kit().getShapeType(plain.GetShape()), kNxShapeConvex);
    EXPECT_EQ(Kit().getShapeMeshFlags(plain.GetShape()), kNxMeshSmoothSphereCollisions);

    TypeTree tree;
    GenerateTypeTree(plain, tree);
    EXPECT_EQ(tree.m_Version, 2);
    ASSERT_NE(FindTypeTreeChild(tree, "m_Mesh"), nullptr);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Mesh")->m_Type, "PPtr<Mesh>");

    Orvex::GameObject& filtered = Make("Filtered", {"MeshFilter"});
    static_cast<MeshFilter*>(filtered.FindComponent(kClassIDMeshFilter))->SetSharedMesh(PPtr<Mesh>(&cube));
    MeshCollider& reset = *static_cast<MeshCollider*>(AddComponentByName(filtered, "MeshCollider", nullptr));
    // Set to true beforehand so that the false after Reset proves the flag was cleared and not
    // merely left at its default.
    reset.SetConvex(true);
    reset.Reset();
    EXPECT_EQ(reset.GetSharedMesh().GetInstanceID(), cube.GetInstanceID());
    EXPECT_FALSE(reset.GetConvex());
    EXPECT_NE(reset.GetShape(), nullptr);
}

TEST_F(MeshColliderTest, CreatePrimitiveGivesThePlaneAMeshCollider)
{
    Orvex::GameObject* plane = CreatePrimitive(kPrimitivePlane);
    ASSERT_NE(plane, nullptr);
    // This object was not created through Make, so its ID is recorded by hand to have TearDown
    // destroy it.
    m_Made.push_back(plane->GetInstanceID());
    Orvex::Component* collider = plane->FindComponent(kClassIDMeshCollider);
    ASSERT_NE(collider, nullptr);
    EXPECT_NE(dynamic_cast<MeshCollider*>(collider), nullptr);
}
} // namespace
