/*
 * Cooks small meshes into memory streams and checks that a stream loads back only as the kind of
 * mesh it holds, that a damaged stream is refused with one exact log message, and that an unusable
 * description does not cook. Data runs from a description through a Cook call into a MemoryStream,
 * then through the matching Create call to a PhysicsMesh, which the matching Release call ends.
 * The same four points serve the triangle mesh and the hull, and the damage cases depend on the
 * byte layout that those sizes give.
 */
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
const float kPoints[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
// Both triangles share the diagonal from point 0 to point 2. The indices are 16 bits wide, so a
// description that uses them has to carry kMesh16BitIndices.
const UInt16 kTriangles[] = {0, 1, 2, 0, 2, 3};

TriangleMeshDesc QuadDesc()
{
    TriangleMeshDesc desc;
    desc.pointCount = 4;
    desc.triangleCount = 2;
    desc.points = kPoints;
    desc.triangles = kTriangles;
    desc.flags = PhysicsMeshCooking::kMesh16BitIndices;
    return desc;
}

std::vector<UInt8> Bytes(const MemoryStream& stream)
{
    return std::vector<UInt8>(stream.GetBuffer(), stream.GetBuffer() + stream.GetWritePosition());
}

// Copies the value in host byte order; memcpy lets the offset be unaligned. The caller keeps
// offset + 4 within the buffer.
void Poke(std::vector<UInt8>& bytes, std::size_t offset, UInt32 value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}
} // namespace

TEST(PhysicsMeshCooking, CookedStreamsMakeTheirOwnKindOfMeshOnly)
{
    MemoryStream triangles(nullptr, 0);
    ASSERT_TRUE(PhysicsMeshCooking::CookTriangleMesh(QuadDesc(), triangles));
    MemoryStream hull(nullptr, 0);
    ConvexMeshDesc convex;
    convex.pointCount = 4;
    convex.points = kPoints;
    ASSERT_TRUE(PhysicsMeshCooking::CookConvexMesh(convex, hull));

    PhysicsMesh* mesh = PhysicsMeshCooking::CreateTriangleMesh(triangles);
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(PhysicsMeshCooking::GetShape(mesh), nullptr);
    PhysicsMeshCooking::ReleaseTriangleMesh(mesh);
    PhysicsMesh* made = PhysicsMeshCooking::CreateConvexMesh(hull);
    ASSERT_NE(made, nullptr);
    PhysicsMeshCooking::ReleaseConvexMesh(made);

    // Creating the hull has read the stream, so it is rewound; the refusal below then comes from
    // the kind in the header and not from a used-up stream.
    hull.SetReadPosition(0);
    LogCapture log;
    EXPECT_EQ(PhysicsMeshCooking::CreateTriangleMesh(hull), nullptr);
    EXPECT_EQ(log.Count("The cooked collision mesh cannot be read: a triangle mesh was asked for and the stream "
                        "holds a hull."),
              1);
}

TEST(PhysicsMeshCooking, DamagedStreamsAreRefusedBeforeAnythingIsTrusted)
{
    MemoryStream cooked(nullptr, 0);
    ASSERT_TRUE(PhysicsMeshCooking::CookTriangleMesh(QuadDesc(), cooked));
    const std::vector<UInt8> valid = Bytes(cooked);
    // Header at 0, 4 points at 24, 2 triangles at 72, bounds at 84, the
    // tree's size at 108 and the tree at 112.
    ASSERT_GT(valid.size(), 112u);
    struct Case
    {
        const char* name;
        std::function<void(std::vector<UInt8>&)> damage;
        const char* reason;
    };
    // The offsets follow from the mesh: 24 + 4 points * 12 bytes = 72, and 72 + 2 triangles * 6
    // bytes = 84. A count of 0x40000000 points times 12 bytes is 0x300000000, whose low 32 bits
    // are zero, so a size kept in 32 bits would wrap and seem to fit. Byte 76 lies in the third
    // index, and 9 is past the last point, 3. Cutting to 100 bytes ends inside the bounds, and 20
    // bytes is less than the 24-byte header.
    const Case cases[] = {
        {"magic", [](std::vector<UInt8>& b) { b[0] ^= 1; }, "the stream does not start with the cooked-mesh magic"},
        {"version", [](std::vector<UInt8>& b) { Poke(b, 4, 2); }, "the stream has another cooked-mesh version"},
        {"kind", [](std::vector<UInt8>& b) { Poke(b, 8, 7); }, "the stream holds an unknown kind of mesh"},
        {"points", [](std::vector<UInt8>& b) { Poke(b, 16, 0x40000000); },
         "the stream holds fewer points or triangles than its header says"},
        {"triangles", [](std::vector<UInt8>& b) { Poke(b, 20, 0xFFFFFFFF); },
         "the stream holds fewer points or triangles than its header says"},
        {"index", [](std::vector<UInt8>& b) { b[72 + 4] = 9; }, "a triangle names a point past the points"},
        {"point", [](std::vector<UInt8>& b) { Poke(b, 24, 0x7FC00000); }, "a point is not a finite number"},
        {"tree size", [](std::vector<UInt8>& b) { Poke(b, 108, 0xFFFFFF00); },
         "the triangle tree is longer than the stream"},
        {"tree shorter", [](std::vector<UInt8>& b) { Poke(b, 108, 16); }, "its triangle tree does not match its size"},
        {"cut short", [](std::vector<UInt8>& b) { b.resize(100); }, "the stream ends before the triangle tree"},
        {"header only", [](std::vector<UInt8>& b) { b.resize(20); }, "the stream is shorter than its header"},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt8> bytes = valid;
        c.damage(bytes);
        MemoryStream stream(nullptr, 0);
        stream.WriteBytes(bytes.data(), UInt32(bytes.size()));
        LogCapture log;
        EXPECT_EQ(PhysicsMeshCooking::CreateTriangleMesh(stream), nullptr) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, std::string("The cooked collision mesh cannot be read: ") + c.reason + ".")
            << c.name;
    }
}

TEST(PhysicsMeshCooking, DescriptionsTheKitCannotUseCookNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(TriangleMeshDesc&)> damage;
    };
    const float notFinite[] = {0, 0, 0, INFINITY, 0, 0, 1, 0, 1, 0, 0, 1};
    // With four points the valid indices are 0 to 3, so 4 is the first one out of range.
    const UInt16 pastThePoints[] = {0, 1, 4, 0, 2, 3};
    const Case cases[] = {
        {"no triangles", [](TriangleMeshDesc& d) { d.triangleCount = 0; }},
        {"no points", [](TriangleMeshDesc& d) { d.pointCount = 0; }},
        {"infinite point", [&](TriangleMeshDesc& d) { d.points = notFinite; }},
        {"index past the points", [&](TriangleMeshDesc& d) { d.triangles = pastThePoints; }},
    };
    for (const Case& c : cases)
    {
        TriangleMeshDesc desc = QuadDesc();
        c.damage(desc);
        MemoryStream stream(nullptr, 0);
        EXPECT_FALSE(PhysicsMeshCooking::CookTriangleMesh(desc, stream)) << c.name;
        // Refusal has to come before the first byte is written, so that no partial mesh is left in
        // the stream.
        EXPECT_EQ(stream.GetWritePosition(), 0u) << c.name;
    }
    ConvexMeshDesc convex;
    convex.pointCount = 4;
    convex.points = notFinite;
    MemoryStream stream(nullptr, 0);
    EXPECT_FALSE(PhysicsMeshCooking::CookConvexMesh(convex, stream));
}
