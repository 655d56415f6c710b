/*
 * Checks how a mesh becomes collision data: its vertices and triangles are extracted and welded,
 * cooked into a stream, and made into a triangle or convex shape that the mesh caches. Small
 * helpers build the meshes, and Cook reads a cooked stream back so that tests can compare its
 * points, indices and flags. Later tests follow the cache: which changes flag it as dirty, and how
 * a loading thread leaves cooked streams that AfterLoad turns into shapes. In the slot calls true
 * selects the convex slot and false the triangle slot.
 */
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Math/Color.h"
#include "Tests/Filters/MeshTestSupport.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// An empty triangle list leaves the mesh with vertices alone, which several tests need. The helper
// uses EXPECT because ASSERT can't be used in a function that returns a value.
ObjectHandle<Mesh> MeshOf(const std::vector<Vector3f>& positions, const std::vector<UInt32>& triangles)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    mesh->SetVertices(positions.data(), int(positions.size()));
    if (!triangles.empty())
    {
        EXPECT_TRUE(mesh->SetSubMeshTriangles(triangles.data(), int(triangles.size()), 0, false));
    }
    return mesh;
}

// A unit quad in the y = 0 plane, facing +y.
ObjectHandle<Mesh> UnitQuad()
{
    // The edges from vertex 0 to 1 and from 0 to 2 are (0, 0, 1) and (1, 0, 1), and their cross
    // product is (0, 1, 0), so this order faces +y. The two triangles meet on the diagonal where x
    // equals z.
    return MeshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3});
}

// A cube of side 1 around the origin with four vertices per face.
ObjectHandle<Mesh> Cube24()
{
    // Three axes, two sides and four corners give 24 vertices, and two triangles per face give 36
    // indices. Each cube corner occurs three times, once for each face that meets there, which is
    // what welding has to undo.
    std::vector<Vector3f> positions;
    std::vector<UInt32> triangles;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5F, 0.5F})
        {
            // Taken before the corners are added, so it is the index of this face's first vertex:
            // 0, 4, 8 and so on up to 20.
            const UInt32 first = UInt32(positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                float p[3];
                p[axis] = side;
                // The other two axes follow in cyclic order, and the four corners go round the
                // face: (-, -), (+, -), (+, +), (-, +). For axis 1 and side 0.5, corner 2 gives
                // (0.5, 0.5, 0.5).
                p[(axis + 1) % 3] = (corner == 1 || corner == 2) ? 0.5F : -0.5F;
                p[(axis + 2) % 3] = corner >= 2 ? 0.5F : -0.5F;
                positions.push_back(Vector3f(p[0], p[1], p[2]));
            }
            triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    return MeshOf(positions, triangles);
}

// Cooks into an empty stream and parses that same stream at once, so a test sees what was really
// written. If cooking fails, the second expectation is likely to fail as well; the first failure
// is the one to look at.
PhysicsMeshCooking::CookedMesh Cook(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, UInt32 type)
{
    MemoryStream stream(nullptr, 0);
    EXPECT_TRUE(CollisionMeshData::CookToStream(mesh, convex, matrix, type, stream));
    PhysicsMeshCooking::CookedMesh cooked;
    EXPECT_TRUE(PhysicsMeshCooking::ReadCookedMesh(stream, cooked));
    return cooked;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = x;
    matrix.Get(1, 1) = y;
    matrix.Get(2, 2) = z;
    // A translation added on purpose, so that a test notices if the whole matrix is applied. With
    // Scale(2, 3, 4) the point (1, 1, 1) would land on (102, 3, 4) and not on (2, 3, 4).
    matrix.Get(0, 3) = 100.0F;
    return matrix;
}
} // namespace

TEST(CollisionMeshData, MeshWithoutVerticesGivesNoShapeUntilItHasSome)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    // Asking too early must not settle the answer. The null is not remembered, and the same mesh
    // gives shapes further down once it has data.
    EXPECT_EQ(mesh->GetTriangleCollisionMesh(), nullptr);
    EXPECT_EQ(mesh->GetConvexCollisionMesh(), nullptr);
    // Four points that do not share a plane, so the hull has a volume.
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->SetVertices(positions, 4);
    // Vertices without triangles still make a hull, not a triangle mesh.
    EXPECT_EQ(mesh->GetTriangleCollisionMesh(), nullptr);
    EXPECT_NE(mesh->GetConvexCollisionMesh(), nullptr);
    const UInt32 triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetSubMeshTriangles(triangles, 6, 0, false));
    PhysicsMesh* shape = mesh->GetTriangleCollisionMesh();
    EXPECT_NE(shape, nullptr);
    EXPECT_EQ(mesh->GetTriangleCollisionMesh(), shape) << "made once, then cached";
}

TEST(CollisionMeshData, OneTriangleIsCookedTwice)
{
    ObjectHandle<Mesh> mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    const PhysicsMeshCooking::CookedMesh cooked = Cook(*mesh, false, Matrix4x4f::identity, 1);
    EXPECT_EQ(cooked.kind, PhysicsMeshCooking::kCookedTriangles);
    EXPECT_EQ(cooked.flags, UInt32(PhysicsMeshCooking::kMesh16BitIndices));
    EXPECT_EQ(cooked.points.size(), 3u);
    // The three indices appear twice in the same winding, so a single triangle is stored as two.
    // The point count stays at 3.
    EXPECT_EQ(cooked.triangles, (std::vector<UInt16>{0, 1, 2, 0, 1, 2}));
}

// The type is read as bits. Types 2 and 4 both apply the scale. Bit 8 leaves the points alone,
// swaps the last two indices of each triangle, so {1, 3, 2} becomes {1, 2, 3}, and raises the
// flags from 2 to 3. Type 4 | 8 does both. The scale used has no negative factor, so the swap
// comes from the type and not from the matrix.
TEST(CollisionMeshData, TransformTypeScalesAndMirrorsTheCookedMesh)
{
    ObjectHandle<Mesh> mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {0, 1, 2, 1, 3, 2});
    struct Case
    {
        UInt32 type;
        Vector3f corner;
        UInt32 flags;
        std::vector<UInt16> triangles;
    };
    const Case cases[] = {
        {1, {1, 1, 1}, 2, {0, 1, 2, 1, 3, 2}},     {2, {2, 3, 4}, 2, {0, 1, 2, 1, 3, 2}},
        {4, {2, 3, 4}, 2, {0, 1, 2, 1, 3, 2}},     {8, {1, 1, 1}, 3, {0, 2, 1, 1, 2, 3}},
        {4 | 8, {2, 3, 4}, 3, {0, 2, 1, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const PhysicsMeshCooking::CookedMesh cooked = Cook(*mesh, false, Scale(2, 3, 4), c.type);
        // Point 3 is read next, so a shorter list has to stop the test here. That point is (1, 1,
        // 1), where each axis shows its own factor.
        ASSERT_EQ(cooked.points.size(), 4u);
        EXPECT_EQ(cooked.points[3], c.corner) << "type " << c.type << ": the translation never applies";
        EXPECT_EQ(cooked.flags, c.flags) << c.type;
        EXPECT_EQ(cooked.triangles, c.triangles) << c.type;
    }
}

TEST(CollisionMeshData, CubeWeldsToEightCornersAndItsHullHasThem)
{
    ObjectHandle<Mesh> cube = Cube24();
    ASSERT_EQ(cube->GetVertexCount(), 24u);
    std::vector<Vector3f> positions;
    std::vector<UInt16> triangles;
    std::vector<int> remap;
    // Welding merges positions but drops no triangles: 24 vertices shrink to 8 while the 36
    // indices stay. The remap keeps one entry for each vertex of the source mesh, hence 24.
    ASSERT_TRUE(CollisionMeshData::ExtractTriangles(*cube, positions, triangles, remap));
    EXPECT_EQ(positions.size(), 8u);
    EXPECT_EQ(triangles.size(), 36u);
    EXPECT_EQ(remap.size(), 24u);
    for (UInt16 index : triangles)
        EXPECT_LT(index, 8);

    const PhysicsMeshCooking::CookedMesh hull = Cook(*cube, true, Matrix4x4f::identity, 1);
    EXPECT_EQ(hull.kind, PhysicsMeshCooking::kCookedConvex);
    EXPECT_EQ(hull.flags, UInt32(PhysicsMeshCooking::kConvexComputeConvex));
    ASSERT_EQ(hull.points.size(), 8u);
    // Compared exactly, because the cooked hull holds the source's own corner positions, with no
    // margin added and no rounding.
    for (const Vector3f& point : hull.points)
        EXPECT_TRUE(std::fabs(point.x) == 0.5F && std::fabs(point.y) == 0.5F && std::fabs(point.z) == 0.5F);
}

TEST(CollisionMeshData, StripsAreDestrippedInSubmeshOrder)
{
    ObjectHandle<Mesh> mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}}, {});
    // The second submesh has to exist before triangles can be set on index 1.
    mesh->SetSubMeshCount(2);
    const UInt32 strip[] = {0, 1, 2, 3};
    const UInt32 list[] = {2, 3, 4};
    ASSERT_TRUE(mesh->SetSubMeshTriangles(strip, 4, 0, true));
    ASSERT_TRUE(mesh->SetSubMeshTriangles(list, 3, 1, false));
    std::vector<Vector3f> positions;
    std::vector<UInt16> triangles;
    std::vector<int> remap;
    ASSERT_TRUE(CollisionMeshData::ExtractTriangles(*mesh, positions, triangles, remap));
    // The strip 0, 1, 2, 3 yields (0, 1, 2) and then (2, 1, 3): the second triangle is turned
    // round so that both wind the same way. The list of submesh 1 follows. The five positions
    // differ, so welding leaves the indices as they were.
    EXPECT_EQ(triangles, (std::vector<UInt16>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
}

TEST(CollisionMeshData, NothingTheKitCanUseCooksToFalse)
{
    ObjectHandle<Mesh> pointsOnly = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    MemoryStream stream(nullptr, 0);
    EXPECT_FALSE(CollisionMeshData::CookToStream(*pointsOnly, false, Matrix4x4f::identity, 1, stream));
    // One coordinate that is not a number is enough to refuse the mesh, for the hull as well as
    // for the triangles.
    ObjectHandle<Mesh> broken = MeshOf({{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    EXPECT_FALSE(CollisionMeshData::CookToStream(*broken, true, Matrix4x4f::identity, 1, stream));
    EXPECT_FALSE(CollisionMeshData::CookToStream(*broken, false, Matrix4x4f::identity, 1, stream));
    // The three failed calls shared this stream, so a write position of 0 shows that a refusal
    // leaves no partial output behind.
    EXPECT_EQ(stream.GetWritePosition(), 0u);
    EXPECT_EQ(broken->GetTriangleCollisionMesh(), nullptr);
}

TEST(CollisionMeshData, RayHitsTheQuadsTriangleShapeAtItsSurface)
{
    ObjectHandle<Mesh> quad = UnitQuad();
    // Bullet objects of the test's own: the kit's allocator first.
    NovodexAllocator::Install();
    // The shape belongs to the mesh. The quad is declared before the body that uses the shape and
    // is therefore destroyed after it.
    btCollisionShape* shape = PhysicsMeshCooking::GetShape(quad->GetTriangleCollisionMesh());
    ASSERT_NE(shape, nullptr);
    btCollisionObject body;
    body.setCollisionShape(shape);
    struct Ray
    {
        btVector3 from, to;
        bool hit;
    };
    // The first ray comes down on the triangle where x is less than z, the second comes up through
    // the other one, so a hit from behind counts too. The third passes at x = 1.5, beyond the
    // edge.
    const Ray rays[] = {
        {btVector3(0.25F, 1, 0.5F), btVector3(0.25F, -1, 0.5F), true},
        {btVector3(0.9F, -2, 0.1F), btVector3(0.9F, 2, 0.1F), true},
        {btVector3(1.5F, 1, 0.5F), btVector3(1.5F, -1, 0.5F), false},
    };
    for (const Ray& ray : rays)
    {
        btCollisionWorld::ClosestRayResultCallback result(ray.from, ray.to);
        btTransform from, to;
        from.setIdentity();
        from.setOrigin(ray.from);
        to.setIdentity();
        to.setOrigin(ray.to);
        // Tests one object directly, so no collision world or broadphase has to be set up.
        btCollisionWorld::rayTestSingle(from, to, &body, shape, body.getWorldTransform(), result);
        ASSERT_EQ(result.hasHit(), ray.hit);
        if (ray.hit)
        {
            EXPECT_NEAR(result.m_hitPointWorld.y(), 0.0F, 1e-5F);
            EXPECT_NEAR(result.m_hitPointWorld.x(), ray.from.x(), 1e-5F);
        }
    }

    ObjectHandle<Mesh> cube = Cube24();
    btCollisionShape* hull = PhysicsMeshCooking::GetShape(cube->GetConvexCollisionMesh());
    ASSERT_NE(hull, nullptr);
    btVector3 low, high;
    hull->getAabb(btTransform::getIdentity(), low, high);
    // Bounds of a convex shape in Bullet include its collision margin, so the box may be larger
    // than the cube but not smaller.
    EXPECT_GE(high.x(), 0.5F);
    EXPECT_LE(low.y(), -0.5F);
}

TEST(CollisionMeshData, CachedShapesAreFlaggedByPositionAndIndexChangesOnly)
{
    struct Case
    {
        const char* change;
        // A plain function pointer is enough here because the lambdas capture nothing.
        void (*apply)(Mesh&);
        bool flagged;
    };
    const Case cases[] = {
        {"colours",
         [](Mesh& mesh)
         {
             const ColorRGBA32 colors[4] = {};
             mesh.SetColors32(colors, 4);
         },
         false},
        {"normals",
         [](Mesh& mesh)
         {
             const Vector3f normals[4] = {};
             mesh.SetNormals(normals, 4);
         },
         false},
        {"positions",
         [](Mesh& mesh)
         {
             const Vector3f positions[] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}};
             mesh.SetVertices(positions, 4);
         },
         true},
        {"indices",
         [](Mesh& mesh)
         {
             const UInt32 triangles[] = {0, 1, 2};
             mesh.SetSubMeshTriangles(triangles, 3, 0, false);
         },
         true},
    };
    for (const Case& c : cases)
    {
        ObjectHandle<Mesh> quad = UnitQuad();
        c.apply(*quad);
        // With no shape cached there is nothing to go stale, so even a change of positions leaves
        // the flag down. The second pass repeats the same change with a shape in the cache. It
        // sets the same data again, so the flag follows the call and not a comparison of contents.
        EXPECT_FALSE(quad->GetCollisionMeshData().IsDirty()) << c.change << " without cached shapes";
        ASSERT_NE(quad->GetTriangleCollisionMesh(), nullptr);
        c.apply(*quad);
        EXPECT_EQ(quad->GetCollisionMeshData().IsDirty(), c.flagged) << c.change;
    }
}

TEST(CollisionMeshData, AfterLoadFlagsSlotsOfMeshesNotReadFromAFile)
{
    struct Case
    {
        int mode;
        bool flagged;
    };
    for (Case c : {Case{kAfterLoadInstantiateOrCode, true}, Case{kAfterLoadDefault, true},
                   Case{kAfterLoadFromDisk, false}, Case{kAfterLoadFromDiskThreaded, false}})
    {
        ObjectHandle<Mesh> quad = UnitQuad();
        // The first call finds both slots empty and must not flag them in any mode. The second
        // finds a convex shape, which stays valid in the two modes that read from disk and is
        // flagged in the other two.
        quad->AfterLoad(AfterLoadMode(c.mode));
        EXPECT_FALSE(quad->GetCollisionMeshData().IsDirty()) << "empty slots: mode " << c.mode;
        ASSERT_NE(quad->GetConvexCollisionMesh(), nullptr);
        quad->AfterLoad(AfterLoadMode(c.mode));
        EXPECT_EQ(quad->GetCollisionMeshData().IsDirty(), c.flagged) << c.mode;
    }
}

TEST(CollisionMeshData, LoadingThreadCooksStreamsThatBecomeShapesAfterLoad)
{
    ObjectHandle<Mesh> source = Cube24();
    // The flags travel in the written bytes and tell the loading thread what to cook. With 6 both
    // kinds are cooked, and the end of the test shows that 4 alone gives the triangles.
    source->SetMeshUsageFlags(6);
    const std::vector<UInt8> bytes = WriteMesh(*source);

    ObjectHandle<Mesh> loaded = MakeMesh();
    ObjectHandle<Mesh> abandoned = MakeMesh();
    // Cooking on the loading thread allocates Bullet's blocks through the
    // kit's allocator, under the Physics label.
    const std::size_t kitAllocations = NovodexAllocator::GetAllocationCount();
    std::thread loader(
        [&]
        {
            for (Mesh* mesh : {loaded.get(), abandoned.get()})
            {
                ReadMesh(bytes, *mesh);
                mesh->AfterLoadThreaded();
            }
        });
    // Joined before anything is checked, so the test thread does not look at the meshes while they
    // are being cooked.
    loader.join();
    EXPECT_GT(NovodexAllocator::GetAllocationCount(), kitAllocations);

    CollisionMeshData& collision = loaded->GetCollisionMeshData();
    ASSERT_NE(collision.GetCookedStream(true), nullptr);
    ASSERT_NE(collision.GetCookedStream(false), nullptr);
    // GetCachedShape just looks into the slot. Before AfterLoad the work exists as streams and no
    // shape has been made yet.
    EXPECT_EQ(collision.GetCachedShape(true), nullptr);
    loaded->AfterLoad(kAfterLoadFromDiskThreaded);
    EXPECT_EQ(collision.GetCookedStream(true), nullptr);
    EXPECT_EQ(collision.GetCookedStream(false), nullptr);
    PhysicsMesh* convex = collision.GetCachedShape(true);
    PhysicsMesh* triangles = collision.GetCachedShape(false);
    EXPECT_NE(convex, nullptr);
    EXPECT_NE(triangles, nullptr);
    // The getters return the very shapes made in AfterLoad. A different pointer would mean the
    // loading thread's work was thrown away and done again.
    EXPECT_EQ(loaded->GetConvexCollisionMesh(), convex);
    EXPECT_EQ(loaded->GetTriangleCollisionMesh(), triangles);
    EXPECT_FALSE(collision.IsDirty());

    // A mesh destroyed before its AfterLoad (a cancelled load) destroys its
    // streams as streams.
    ASSERT_NE(abandoned->GetCollisionMeshData().GetCookedStream(false), nullptr);
    // No expectation follows, because the check is the destruction itself: freeing a stream as if
    // it were a shape would show up as a crash or in a memory checker.
    abandoned.reset();

    // Usage flags 4 alone cook only the triangle mesh.
    source->SetMeshUsageFlags(4);
    ObjectHandle<Mesh> trianglesOnly = MakeMesh();
    ReadMesh(WriteMesh(*source), *trianglesOnly);
    trianglesOnly->AfterLoadThreaded();
    EXPECT_NE(trianglesOnly->GetCollisionMeshData().GetCookedStream(false), nullptr);
    EXPECT_EQ(trianglesOnly->GetCollisionMeshData().GetCookedStream(true), nullptr);
}
