/*
 * Tests the editing side of Mesh: setting vertices, channels and indices, clearing, collision
 * marks, strips, normals and transformed copies. The MeshEditing fixture registers a probe as the
 * mesh's user, so the notices the mesh sends arrive in MeshEventLog, where their order is checked
 * as well as their presence. That log keeps growing until it is cleared, so a test clears it
 * before the step it watches. Fill supplies the usual starting mesh; rejected calls are judged by
 * comparing the bytes of WriteMesh before and after.
 */
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Tests/Filters/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace
{

// Places the points on a grid 7 wide, with z running through 0, 1, 2. Point 9 is (2, 1, 0).
std::vector<Vector3f> Positions(int count)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(Vector3f(float(i % 7), float(i / 7), float(i % 3)));
    return positions;
}

// A mesh with one probe user whose messages land in MeshEventLog.
class MeshEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMeshTests();
        m_Probe = ProduceForTest<MeshUserProbe>();
        m_Probe->m_Label = "user";
        m_Mesh = MakeMesh();
        m_Node.SetData(m_Probe.get());
        m_Mesh->AddUser(m_Node);
        MeshEventLog().clear();
    }
    void TearDown() override
    {
        m_Mesh.reset();
        MeshEventLog().clear();
    }

    // n vertices with normals, colours and uv0; submesh 0 is the list {0 1 2}.
    void Fill(int n)
    {
        // n has to be at least 3 because the triangle uses vertex 2. Positions come first, since
        // the other setters refuse an array whose length differs from the vertex count. Triangles
        // already in the mesh can make a smaller n fail, so tests that fill repeatedly clear the
        // mesh in between.
        const std::vector<Vector3f> positions = Positions(n);
        m_Mesh->SetVertices(positions.data(), n);
        std::vector<Vector3f> normals(n, Vector3f(0, 1, 0));
        m_Mesh->SetNormals(normals.data(), n);
        std::vector<ColorRGBA32> colors(n, ColorRGBA32(1, 2, 3, 4));
        m_Mesh->SetColors32(colors.data(), n);
        std::vector<Vector2f> uvs(n, Vector2f(0.25F, 0.5F));
        m_Mesh->SetUVChannel(0, uvs.data(), n);
        const UInt32 triangle[] = {0, 1, 2};
        ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(triangle, 3, 0, false));
        MeshEventLog().clear();
    }

    std::vector<std::string> Notices() const { return MeshEventLog(); }

    ObjectHandle<MeshUserProbe> m_Probe;
    Mesh::UserNode m_Node{nullptr};
    ObjectHandle<Mesh> m_Mesh;
};

const std::string kModified = "user OnDidModifyMesh";
const std::string kBounds = "user OnDidModifyMeshBounds";

struct Rejection
{
    const char* what;
    int vertices; // Fill(vertices) first
    std::function<void(Mesh&)> prepare;
    std::function<void(Mesh&)> call;
    // Null: "Mesh.<name> is out of bounds..." with name.
    const char* message;
    const char* name;
};

TEST_F(MeshEditing, RejectionsLogTheirErrorAndLeaveTheMeshUntouched)
{
    // Static, because the lambdas in the table capture nothing and can still use static locals.
    static const std::vector<Vector3f> big = Positions(65536);
    static const std::vector<Vector3f> three = Positions(3);
    static const UInt32 wide[] = {0, 1, 2, 0, 2, 70000};
    static const UInt32 four[] = {0, 1, 2, 3};
    static const UInt16 past16[] = {0, 1, 4};
    static const UInt32 above16[] = {0, 1, 65536};
    static const Vector3f normals[3] = {};
    static const Vector4f tangents[3] = {};
    static const Vector2f uvs[3] = {};
    static const ColorRGBAf colors[3] = {};
    static const ColorRGBA32 colors32[3] = {};
    static const BoneInfluence skin[3] = {};
    const Rejection cases[] = {
        {"65536 vertices", 4, nullptr, [](Mesh& m) { m.SetVertices(big.data(), 65536); },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", nullptr},
        {"3 positions while vertex 3 is used", 4,
         [](Mesh& m)
         {
             // Uses vertex 3, so cutting the mesh to 3 positions would leave an index pointing
             // past the last vertex, 2.
             const UInt32 uses3[] = {1, 2, 3};
             ASSERT_TRUE(m.SetSubMeshTriangles(uses3, 3, 0, false));
         },
         [](Mesh& m) { m.SetVertices(three.data(), 3); },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array.",
         nullptr},
        {"normals", 4, nullptr, [](Mesh& m) { m.SetNormals(normals, 3); }, nullptr, "normals"},
        {"tangents", 4, nullptr, [](Mesh& m) { m.SetTangents(tangents, 3); }, nullptr, "tangents"},
        {"uv", 4, nullptr, [](Mesh& m) { m.SetUVChannel(0, uvs, 3); }, nullptr, "uv"},
        {"uv2", 4, nullptr, [](Mesh& m) { m.SetUVChannel(1, uvs, 3); }, nullptr, "uv2"},
        {"colors", 4, nullptr, [](Mesh& m) { m.SetColors(colors, 3); }, nullptr, "colors"},
        {"colors32", 4, nullptr, [](Mesh& m) { m.SetColors32(colors32, 3); }, nullptr, "colors"},
        {"bone weights", 4, nullptr, [](Mesh& m) { EXPECT_FALSE(m.SetBoneWeights(skin, 3)); }, nullptr, "boneWeights"},
        {"null triangles", 4, nullptr, [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshIndices(nullptr, 3, 0, 4)); },
         "failed setting triangles. triangles is NULL", nullptr},
        {"submesh index", 4, nullptr, [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshTriangles(four, 3, 1, false)); },
         "Failed setting triangles. Submesh index is out of bounds.", nullptr},
        {"list of 4 indices", 4, nullptr, [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshTriangles(four, 4, 0, false)); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", nullptr},
        {"32-bit index 70000 on 10 vertices", 10, nullptr,
         [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshIndices(wide, 6, 0, 4)); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices.", nullptr},
        // Indices are kept in 16 bits: 65536 would be stored as 0.
        {"32-bit index 65536 on 70000 vertices", 4, [](Mesh& m) { m.ResizeVertices(70000, m.GetAvailableChannels()); },
         [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshTriangles(above16, 3, 0, false)); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices.", nullptr},
        {"16-bit index 4 on 4 vertices", 4, nullptr,
         [](Mesh& m) { EXPECT_FALSE(m.SetSubMeshIndices16(past16, 3, 0, false)); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices.", nullptr},
        {"triangles of submesh 1", 4, nullptr,
         [](Mesh& m)
         {
             // The 9 shows that the getter empties the list even when it fails.
             TriangleIndices32 out;
             out.push_back(9);
             m.GetTriangles(out, 1);
             EXPECT_TRUE(out.empty());
         },
         "Failed getting triangles. Submesh index is out of bounds.", nullptr},
    };
    for (const Rejection& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case before may have left a triangle on vertex 3, or 70000 vertices; Fill needs a
        // mesh without them.
        m_Mesh->Clear(false);
        Fill(c.vertices);
        if (c.prepare)
            c.prepare(*m_Mesh);
        MeshEventLog().clear();
        const std::string expected =
            c.message ? std::string(c.message)
                      : std::string("Mesh.") + c.name +
                            " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                            "array.";
        // Taken after prepare, so the comparison covers the tested call alone; the log capture
        // starts later still for the same reason.
        const std::vector<UInt8> before = WriteMesh(*m_Mesh);
        LogCapture log;
        c.call(*m_Mesh);
        EXPECT_EQ(WriteMesh(*m_Mesh), before);
        EXPECT_TRUE(MeshEventLog().empty());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, expected);
        EXPECT_EQ(log.Entries()[0].instanceID, 0);
    }
}

TEST_F(MeshEditing, SettingVerticesNotifiesAndRecomputesBoundsOnlyWhenTheCountChanges)
{
    const std::vector<Vector3f> most = Positions(65535);
    // 65535 is the most the setter takes, 65536 being refused above. The count changes from 0, so
    // a bounds notice follows the modified one.
    m_Mesh->SetVertices(most.data(), 65535);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 65535u);
    EXPECT_EQ(Notices(), (std::vector<std::string>{kModified, kBounds}));
    // The largest y is the row of the last point, 65534 / 7 = 9362; x and z end at 6 and 2 because
    // they are remainders by 7 and 3.
    EXPECT_EQ(m_Mesh->GetLocalAABB().GetMax(), Vector3f(6, 65534 / 7, 2));

    MeshEventLog().clear();
    // The count stays the same here, so only the modified notice arrives.
    m_Mesh->SetVertices(most.data(), 65535);
    EXPECT_EQ(Notices(), (std::vector<std::string>{kModified}));
}

TEST_F(MeshEditing, AddedVerticesGetDefaultsAlsoAfterClearKeepingTheLayout)
{
    struct Case
    {
        const char* what;
        bool clearFirst;
    };
    for (Case c : {Case{"growing 4 to 6", false}, Case{"Clear(true) then 6", true}})
    {
        SCOPED_TRACE(c.what);
        m_Mesh->Clear(false);
        Fill(4);
        if (c.clearFirst)
        {
            m_Mesh->Clear(true);
            ASSERT_EQ(m_Mesh->GetVertexCount(), 0u);
            ASSERT_EQ(m_Mesh->GetAvailableChannels(), kVertex | kNormal | kColor | kUV0);
            // Leave garbage where the next vertices will be.
            VertexData& data = m_Mesh->GetVertexData();
            // Growing to 6, filling with 0xCD and shrinking to 0 leaves bytes behind that a reused
            // block would bring back, so vertices that were not given defaults would be noticed.
            data.Resize(6, data.GetChannelMask());
            std::memset(data.GetDataPtr(), 0xCD, data.GetDataSize());
            data.Resize(0, data.GetChannelMask());
        }
        const std::vector<Vector3f> positions = Positions(6);
        m_Mesh->SetVertices(positions.data(), 6);
        const VertexData& data = m_Mesh->GetVertexData();
        const UInt32 first = c.clearFirst ? 0 : 4;
        for (UInt32 v = first; v < 6; ++v)
        {
            auto at = [&](ShaderChannel channel)
            {
                const VertexData::ChannelInfo& info = data.GetChannel(channel);
                return data.GetDataPtr() + info.offset + v * info.stride;
            };
            EXPECT_EQ(*reinterpret_cast<const Vector3f*>(at(kShaderChannelNormal)), Vector3f(0, 0, 0));
            const ColorRGBA32 color = *reinterpret_cast<const ColorRGBA32*>(at(kShaderChannelColor));
            // A sum of 1020 needs each byte at 255, so new vertices are opaque white, while their
            // normals and uv0 start at zero.
            EXPECT_EQ(color.r + color.g + color.b + color.a, 4 * 255);
            EXPECT_EQ(*reinterpret_cast<const Vector2f*>(at(kShaderChannelTexCoord0)), Vector2f(0, 0));
        }
        if (!c.clearFirst)
        {
            Vector2f uvs[6];
            m_Mesh->GetUV(0, uvs);
            EXPECT_EQ(uvs[3], Vector2f(0.25F, 0.5F));
        }
    }
}

TEST_F(MeshEditing, InitChannelsToDefaultCopiesTheFirstUVSetIntoTheSecond)
{
    Fill(4);
    // The channel has to exist before InitChannelsToDefault can fill it. Vertices 1 and 2 are the
    // ones checked; 0 and 3 are not looked at.
    m_Mesh->FormatVertices(m_Mesh->GetAvailableChannels() | kUV1);
    m_Mesh->InitChannelsToDefault(1, 2, kUV1);
    Vector2f second[4];
    m_Mesh->GetUV(1, second);
    EXPECT_EQ(second[1], Vector2f(0.25F, 0.5F));
    EXPECT_EQ(second[2], Vector2f(0.25F, 0.5F));
}

TEST_F(MeshEditing, EmptyArraysRemoveAChannelAndColoursAreStoredAsBytes)
{
    Fill(4);
    const Vector2f uvs[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    m_Mesh->SetUVChannel(1, uvs, 4);
    ASSERT_TRUE(m_Mesh->GetAvailableChannels() & kUV1);
    MeshEventLog().clear();
    // A count of 0 means removal, even though the pointer is valid. The remaining channels are
    // laid out anew, so uv0 is read back to show that it survived.
    m_Mesh->SetUVChannel(1, uvs, 0);
    EXPECT_EQ(m_Mesh->GetAvailableChannels(), kVertex | kNormal | kColor | kUV0);
    Vector2f first[4];
    m_Mesh->GetUV(0, first);
    EXPECT_EQ(first[3], Vector2f(0.25F, 0.5F));
    // Re-layout and the setter's own notice.
    EXPECT_EQ(Notices(), (std::vector<std::string>{kModified, kModified}));

    // Components are limited to 0..1, then scaled to a byte and rounded: 2 gives 255, -1 gives 0,
    // 0.2 gives 51, and 0.5 gives 127.5, stored as 128. Reading back returns 128 / 255, about
    // 0.502, so a round trip is not exact.
    const ColorRGBAf colors[4] = {{1, 0, 0.5F, 2}, {-1, 0.2F, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    m_Mesh->SetColors(colors, 4);
    ColorRGBA32 stored[4];
    m_Mesh->GetColors32(stored);
    EXPECT_EQ(stored[0].r, 255);
    EXPECT_EQ(stored[0].b, 128);
    EXPECT_EQ(stored[0].a, 255);
    EXPECT_EQ(stored[1].r, 0);
    EXPECT_EQ(stored[1].g, 51);
    ColorRGBAf read[4];
    m_Mesh->GetColors(read);
    EXPECT_FLOAT_EQ(read[0].b, 128 / 255.0F);
}

TEST_F(MeshEditing, ChannelsDirtyRaisesTheCollisionFlagOnlyForPositionsOrIndices)
{
    Fill(4);
    CollisionMeshData& collision = m_Mesh->GetCollisionMeshData();
    // Without a cached shape there is nothing to rebuild.
    m_Mesh->SetChannelsDirty(kVertex, true);
    EXPECT_FALSE(collision.IsDirty());
    // Asking for the collision mesh caches a shape, and from here on the mark can be raised.
    ASSERT_NE(m_Mesh->GetTriangleCollisionMesh(), nullptr);
    struct Case
    {
        UInt32 channels;
        bool indices;
        bool rebuild;
    };
    for (Case c :
         {Case{0, false, false}, Case{kColor | kNormal, false, false}, Case{kVertex, false, true}, Case{0, true, true}})
    {
        // Without this the mark of one case would carry over into the next. A notice goes out in
        // each case, even with no channel and no index change.
        collision.ClearDirty();
        MeshEventLog().clear();
        m_Mesh->SetChannelsDirty(c.channels, c.indices);
        EXPECT_EQ(collision.IsDirty(), c.rebuild);
        EXPECT_EQ(Notices(), (std::vector<std::string>{kModified}));
    }
}

TEST_F(MeshEditing, SubMeshIndicesResizeInPlaceAndLaterSubMeshesFollow)
{
    Fill(6);
    m_Mesh->SetSubMeshCount(2);
    const UInt32 second[] = {3, 4, 5};
    ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(second, 3, 1, false));
    ASSERT_EQ(m_Mesh->GetSubMesh(1).firstByte, 6u);

    MeshEventLog().clear();
    // Triangles 0 1 2 and 1 2 3 count; the four after them repeat a vertex, as 2 3 3 does, so 8
    // indices give 2 triangles. The vertex range still runs to 5.
    const UInt32 strip[] = {0, 1, 2, 3, 3, 4, 4, 5};
    // A cached shape is needed, with its mark lowered, or the dirty check below would prove
    // nothing.
    ASSERT_NE(m_Mesh->GetConvexCollisionMesh(), nullptr);
    m_Mesh->GetCollisionMeshData().ClearDirty();
    ASSERT_TRUE(m_Mesh->SetSubMeshIndices(strip, 8, 0, Mesh::kIndicesStrip));
    const SubMesh& first = m_Mesh->GetSubMesh(0);
    EXPECT_EQ(first.isTriStrip, 2u);
    EXPECT_EQ(first.indexCount, 8u);
    EXPECT_EQ(first.triangleCount, 2u);
    EXPECT_EQ(first.firstVertex, 0u);
    EXPECT_EQ(first.vertexCount, 6u);
    // Submesh 0 grew by 5 indices, or 10 bytes, so submesh 1 moves from byte 6 to 16.
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, 6u + 2 * (8 - 3));
    EXPECT_TRUE(m_Mesh->GetCollisionMeshData().IsDirty()) << "index changes mark cached collision shapes";
    // The bounds notice comes first here, the reverse of SetVertices.
    EXPECT_EQ(Notices(), (std::vector<std::string>{kBounds, kModified}));

    TriangleIndices32 out;
    m_Mesh->GetTriangles(out, 1);
    EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), (std::vector<UInt32>{3, 4, 5}));
    // GetStrips returns the indices as stored, while GetTriangles unrolls them: the odd triangle 1
    // 2 3 comes out as 2 1 3 to keep its winding.
    m_Mesh->GetStrips(out, 0);
    EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), std::vector<UInt32>(strip, strip + 8));
    m_Mesh->GetTriangles(out, 0);
    EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), (std::vector<UInt32>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(m_Mesh->CheckMeshData(), nullptr);

    // Shrinking the count cuts the index buffer and sends nothing.
    MeshEventLog().clear();
    m_Mesh->SetSubMeshCount(1);
    EXPECT_EQ(m_Mesh->GetIndexCount(), 8);
    EXPECT_TRUE(Notices().empty());
}

// A script that switches a sprite between two frames sets the triangles of
// a mesh again and again: once the index buffer has grown to the larger
// frame, the switches keep its memory, with a later submesh moving along.
// Indices read from the mesh's own buffer go in as they were, also when
// their submesh grows over where they lay.
TEST_F(MeshEditing, TrianglesSetAgainKeepTheIndexMemoryAndLaterSubMeshesFollow)
{
    // No user: a user's notices are recorded in strings.
    ObjectHandle<Mesh> mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(6);
    mesh->SetVertices(positions.data(), 6);
    mesh->SetSubMeshCount(2);
    const UInt32 triangle[] = {0, 1, 2};
    const UInt32 quad[] = {0, 1, 2, 2, 1, 3};
    const UInt32 second[] = {3, 4, 5, 5, 4, 0};
    ASSERT_TRUE(mesh->SetSubMeshTriangles(second, 6, 1, false));
    ASSERT_TRUE(mesh->SetSubMeshTriangles(quad, 6, 0, false));
    // Read once the buffer has reached its largest size of 12 indices, so the growth itself is not
    // counted. The rounds then go between 12 and 9 indices.
    const unsigned long before = GetThreadEngineAllocationCount();
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(mesh->SetSubMeshTriangles(quad, 6, 0, false));
        ASSERT_TRUE(mesh->SetSubMeshTriangles(triangle, 3, 0, false));
    }
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    TriangleIndices32 out;
    mesh->GetTriangles(out, 0);
    EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), std::vector<UInt32>(triangle, triangle + 3));
    mesh->GetTriangles(out, 1);
    EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), std::vector<UInt32>(second, second + 6));

    // Submesh 1's indices become submesh 0's, which grows over them.
    ASSERT_TRUE(mesh->SetSubMeshIndices16(mesh->GetSubMeshBuffer16(1), 6, 0, false));
    // The source lay at places 3 to 8, and submesh 0 now takes 0 to 5, so the two overlap at 3 to
    // 5. Writing must not destroy indices still to be read, and submesh 1 must keep its own behind
    // them.
    for (int subMesh : {0, 1})
    {
        mesh->GetTriangles(out, subMesh);
        EXPECT_EQ(std::vector<UInt32>(out.begin(), out.end()), std::vector<UInt32>(second, second + 6)) << subMesh;
    }
    EXPECT_EQ(mesh->GetIndexCount(), 12);
}

TEST_F(MeshEditing, ClearKeepsOrDropsTheLayoutAndKeepsBoundsAndBindPoses)
{
    for (bool keep : {true, false})
    {
        SCOPED_TRACE(keep);
        Fill(4);
        const Matrix4x4f pose = Matrix4x4f::identity;
        m_Mesh->SetBindposes(&pose, 1);
        const AABB bounds = m_Mesh->GetLocalAABB();
        MeshEventLog().clear();
        m_Mesh->Clear(keep);
        EXPECT_EQ(m_Mesh->GetVertexCount(), 0u);
        EXPECT_EQ(m_Mesh->GetAvailableChannels(), keep ? (kVertex | kNormal | kColor | kUV0) : 0u);
        EXPECT_EQ(m_Mesh->GetIndexCount(), 0);
        ASSERT_EQ(m_Mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(m_Mesh->GetSubMesh(0).indexCount, 0u);
        EXPECT_EQ(m_Mesh->GetBindPose().size(), 1u);
        // The box still describes the vertices that were removed, and no bounds notice goes out.
        EXPECT_EQ(m_Mesh->GetLocalAABB(), bounds);
        EXPECT_EQ(Notices(), (std::vector<std::string>{kModified}));
        // After Clear(true) the layout is still there; dropping it gives the next pass the same
        // start.
        m_Mesh->Clear(false);
    }
}

TEST_F(MeshEditing, OptimizeStripsAGridAndLeavesAnEdgeSharedThreeWays)
{
    // 3 x 2 quads of a grid 4 vertices wide.
    const std::vector<Vector3f> grid = Positions(12);
    // The indices alone make this a grid 4 wide; Positions places the points 7 to a row.
    m_Mesh->SetVertices(grid.data(), 12);
    std::vector<UInt32> list;
    for (UInt32 row = 0; row < 2; ++row)
        for (UInt32 column = 0; column < 3; ++column)
        {
            // Two triangles per quad with corner a: for row 1, column 2, a is 6 and the triangles
            // are 6 10 7 and 7 10 11.
            const UInt32 a = row * 4 + column;
            list.insert(list.end(), {a, a + 4, a + 1, a + 1, a + 4, a + 5});
        }
    ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(list.data(), int(list.size()), 0, false));
    TriangleIndices32 before;
    m_Mesh->GetTriangles(before, 0);
    m_Mesh->Optimize();
    // 6 quads give 12 triangles, and the count stays 12 in strip form.
    EXPECT_EQ(m_Mesh->GetSubMesh(0).isTriStrip, 2u);
    EXPECT_EQ(m_Mesh->GetSubMesh(0).triangleCount, 12u);

    // The edge between 0 and 1 belongs to all three triangles. Optimize then keeps the list, with
    // its indices in the same order.
    const UInt32 fan[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(fan, 9, 0, false));
    m_Mesh->Optimize();
    EXPECT_EQ(m_Mesh->GetSubMesh(0).isTriStrip, 0u);
    TriangleIndices32 after;
    m_Mesh->GetTriangles(after, 0);
    EXPECT_EQ(std::vector<UInt32>(after.begin(), after.end()), std::vector<UInt32>(fan, fan + 9));
}

TEST_F(MeshEditing, RecalculateNormalsAddsTheChannelAndCopyTransformedCarriesNormalsByTheInverseTranspose)
{
    // A right triangle in the z = 0 plane and an unused vertex.
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    m_Mesh->SetVertices(positions, 4);
    const UInt32 triangle[] = {0, 1, 2};
    ASSERT_TRUE(m_Mesh->SetSubMeshTriangles(triangle, 3, 0, false));
    m_Mesh->RecalculateNormals();
    ASSERT_TRUE(m_Mesh->GetAvailableChannels() & kNormal);
    auto normalAt = [](const Mesh& mesh, int v)
    {
        StrideIterator<Vector3f> normals = mesh.GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        return *reinterpret_cast<const Vector3f*>(normals.GetPointer() + std::size_t(v) * normals.GetStride());
    };
    // The edges (1, 0, 0) and (0, 1, 0) give the normal (0, 0, 1). Vertex 3 is in no triangle, and
    // its normal is zero.
    EXPECT_EQ(normalAt(*m_Mesh, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(normalAt(*m_Mesh, 3), Vector3f(0, 0, 0));

    // A plane tilted 45 degrees about z has normal (1, -1, 0)/sqrt2; scaling
    // x by 2 turns it to (1, -2, 0)/sqrt5, not to the scaled (2, -1, 0).
    const Vector3f tilted[] = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    ObjectHandle<Mesh> source = MakeMesh();
    source->SetVertices(tilted, 3);
    const Vector3f n(0.70710678F, -0.70710678F, 0);
    const Vector3f normals[] = {n, n, n};
    source->SetNormals(normals, 3);
    const Vector4f tangents[] = {{0.70710678F, 0.70710678F, 0, -1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    source->SetTangents(tangents, 3);
    ASSERT_TRUE(source->SetSubMeshTriangles(triangle, 3, 0, false));
    const Matrix4x4f pose = Matrix4x4f::identity;
    // Set so that the copy's empty list below shows that poses are not carried over.
    source->SetBindposes(&pose, 1);

    Matrix4x4f scale = Matrix4x4f::identity;
    scale.Get(0, 0) = 2;
    // The move in y must show in positions and not in normals: (1, 1, 0) becomes (2, 1 + 7, 0).
    scale.Get(1, 3) = 7;
    ObjectHandle<Mesh> copy = MakeMesh();
    copy->CopyTransformed(*source, scale);
    Vector3f moved[3];
    copy->GetVertices(moved);
    EXPECT_EQ(moved[1], Vector3f(2, 8, 0));
    // The inverse transpose halves x: (1, -1, 0) becomes (0.5, -1, 0), in the direction of (1, -2,
    // 0). That stands square to the scaled edge (2, 1, 0), as 2 - 2 = 0.
    const Vector3f expected = Vector3f(1, -2, 0) / std::sqrt(5.0F);
    EXPECT_NEAR(normalAt(*copy, 0).x, expected.x, 1e-6F);
    EXPECT_NEAR(normalAt(*copy, 0).y, expected.y, 1e-6F);
    const Vector4f tangent = *copy->GetVertexData().MakeStrideIterator<Vector4f>(kShaderChannelTangent);
    // The w of a tangent is a sign, not part of its direction, so it comes through unchanged.
    EXPECT_EQ(tangent.w, -1.0F);
    EXPECT_TRUE(copy->GetBindPose().empty());
    EXPECT_EQ(copy->GetIndexCount(), 3);
    // The box is taken over from the source as it was, not fitted to the moved positions.
    EXPECT_EQ(copy->GetLocalAABB(), source->GetLocalAABB());
}
} // namespace
