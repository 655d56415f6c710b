/*
 * Tests CombineMeshes with small meshes whose content is known in advance. A Source describes an
 * input in a few fields, Build turns it into a mesh, and Instances lines several up with seeds 100
 * apart, so that a value in the output tells which input it came from. Indices, Records and At
 * read the result back raw, from the index buffer, the submeshes and the vertex channels.
 * CombineInstance gets a plain mesh pointer, so the fixture keeps the meshes alive in m_Meshes
 * while a test runs.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Tests/Filters/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A source mesh: n vertices of the given channels with values from the
// vertex number and seed, submesh 0 over indices.
struct Source
{
    int vertices = 0;
    UInt32 channels = kVertex;
    // Left empty, no indices are set and Build writes the strip flag straight into submesh 0,
    // which gives a strip without indices.
    std::vector<UInt16> indices;
    bool strip = false;
    int bindPoses = 0;
    bool skinWithoutBindPoses = false;
};

ObjectHandle<Mesh> Build(const Source& s, float seed)
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    const int n = s.vertices;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < n; ++i)
    {
        // With seed 100, vertex 2 lies at (102, 102.5, -102) and has uv0 (102, 0.25). The numbers
        // are exact in a float, so the tests can compare with ==.
        const float f = seed + float(i);
        positions.push_back(Vector3f(f, f + 0.5F, -f));
        normals.push_back(Vector3f(0.0F, 0.0F, 1.0F));
        tangents.push_back(Vector4f(0.0F, 1.0F, 0.0F, -1.0F));
        uv0.push_back(Vector2f(f, 0.25F));
        uv1.push_back(Vector2f(0.75F, f));
        colors.push_back(ColorRGBA32(UInt8(i), 2, 3, 4));
    }
    // Positions go in first, because they set the vertex count that the other setters' arrays have
    // to match.
    mesh->SetVertices(positions.data(), n);
    if (s.channels & kNormal)
        mesh->SetNormals(normals.data(), n);
    if (s.channels & kTangent)
        mesh->SetTangents(tangents.data(), n);
    if (s.channels & kUV0)
        mesh->SetUVChannel(0, uv0.data(), n);
    if (s.channels & kUV1)
        mesh->SetUVChannel(1, uv1.data(), n);
    if (s.channels & kColor)
        mesh->SetColors32(colors.data(), n);
    if (!s.indices.empty())
        EXPECT_TRUE(mesh->SetSubMeshIndices16(s.indices.data(), int(s.indices.size()), 0, s.strip));
    else
        mesh->GetSubMeshesForEditing()[0].isTriStrip = s.strip ? 1 : 0;
    if (s.bindPoses > 0 || s.skinWithoutBindPoses)
    {
        std::vector<BoneInfluence> skin(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            skin[i].weight[0] = 0.5F;
            skin[i].weight[1] = 0.5F;
            // The first bone cycles through the poses: 0, 1, 0 for three vertices and two poses.
            // Without poses the divisor becomes 1, which avoids a division by zero.
            skin[i].boneIndex[0] = i % (s.bindPoses > 0 ? s.bindPoses : 1);
            skin[i].boneIndex[1] = 0;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), n));
        // Pose b keeps seed + b in its x translation, so a pose can be recognised after combining:
        // seed 200 gives 200, 201 and so on.
        std::vector<Matrix4x4f> poses(std::size_t(s.bindPoses), Matrix4x4f::identity);
        for (int b = 0; b < s.bindPoses; ++b)
            poses[b].Get(0, 3) = seed + float(b);
        if (s.bindPoses > 0)
            mesh->SetBindposes(poses.data(), s.bindPoses);
    }
    return mesh;
}

// Copies one value from the channel start plus vertex times stride, so interleaved channels work
// too. Neither the channel nor the vertex number is checked: the mesh must have both.
template <class T> T At(const Mesh& mesh, ShaderChannel channel, int vertex)
{
    StrideIterator<T> it = mesh.GetVertexData().MakeStrideIterator<T>(channel);
    T value;
    std::memcpy(&value, it.GetPointer() + std::size_t(vertex) * it.GetStride(), sizeof(T));
    return value;
}

// Returns the whole buffer, including indices that lie between two submeshes and belong to
// neither.
std::vector<UInt16> Indices(const Mesh& mesh)
{
    const UInt16* data = reinterpret_cast<const UInt16*>(mesh.GetIndexBuffer().data());
    return std::vector<UInt16>(data, data + mesh.GetIndexCount());
}

// The submesh fields the tests compare in one step. Expected lists give them in this order, with
// firstByte in bytes: at two bytes an index, 16 means the ninth index.
struct SubMeshRecord
{
    UInt32 firstByte, indexCount, isTriStrip, triangleCount, firstVertex, vertexCount;
    bool operator==(const SubMeshRecord&) const = default;
};

std::vector<SubMeshRecord> Records(const Mesh& mesh)
{
    std::vector<SubMeshRecord> out;
    for (const SubMesh& s : mesh.GetSubMeshes())
        out.push_back({s.firstByte, s.indexCount, s.isTriStrip, s.triangleCount, s.firstVertex, s.vertexCount});
    return out;
}

// Lets gtest print the records of a failed comparison; it has to stay in SubMeshRecord's namespace
// to be found.
std::ostream& operator<<(std::ostream& os, const SubMeshRecord& r)
{
    return os << "{" << r.firstByte << " " << r.indexCount << " " << r.isTriStrip << " " << r.triangleCount << " "
              << r.firstVertex << " " << r.vertexCount << "}";
}

class MeshCombining : public ::testing::Test
{
protected:
    void SetUp() override { InitializeMeshTests(); }

    // The sources as instances (a null source leaves a null entry).
    std::vector<CombineInstance> Instances(const std::vector<const Source*>& sources)
    {
        std::vector<CombineInstance> instances;
        float seed = 0.0F;
        for (const Source* s : sources)
        {
            CombineInstance instance;
            if (s != nullptr)
            {
                m_Meshes.push_back(Build(*s, seed));
                instance.mesh = m_Meshes.back().get();
            }
            // The seed moves on for a null source as well, so a source's values depend on its
            // place in the list alone.
            seed += 100.0F;
            instances.push_back(instance);
        }
        return instances;
    }

    std::vector<ObjectHandle<Mesh>> m_Meshes;
};
} // namespace

TEST_F(MeshCombining, EmptyAndAllNullLists)
{
    for (bool allNull : {false, true})
        for (bool merge : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (allNull ? "all null" : "empty") << (merge ? ", merged" : ""));
            std::vector<CombineInstance> instances(allNull ? 3 : 0);
            ObjectHandle<Mesh> output = Build({3, kVertex | kNormal, {0, 1, 2}}, 0);
            CombineMeshes(instances.data(), instances.size(), *output, merge, true);
            EXPECT_EQ(output->GetVertexCount(), 0u);
            EXPECT_EQ(output->GetIndexCount(), 0);
            // Merging still leaves one submesh, empty and marked as a strip; unmerged there is no
            // submesh at all.
            if (merge)
                EXPECT_EQ(Records(*output), (std::vector<SubMeshRecord>{{0, 0, 1, 0, 0, 0}}));
            else
                EXPECT_TRUE(Records(*output).empty());
        }
}

TEST_F(MeshCombining, StripsJoinWithDegenerateTriangles)
{
    struct Case
    {
        const char* what;
        Source a, b;
        bool merge;
        std::vector<UInt16> indices;
        std::vector<SubMeshRecord> subMeshes;
    };
    // A strip's odd triangles are wound the other way, so an appended strip has to begin at an
    // even place. After 0 1 2 3 4 come the last index, 4, and the next strip's first, 5; that
    // makes seven, so a second 5 fills up to eight. A strip of four needs just two, 3 and 4.
    const Source five{5, kVertex, {0, 1, 2, 3, 4}, true};
    const Source four{4, kVertex, {0, 1, 2, 3}, true};
    // Joining triangles are not counted: 12 indices could form 10 triangles, but the record says 3
    // + 2 = 5. Unmerged, the joiners 4 5 5 lie in bytes 10 to 15, between the submeshes, so the
    // second begins at byte 16. An empty first strip gets no joiners, while its 2 vertices still
    // raise the indices to 2 3 4 5.
    const Case cases[] = {
        {"5 + 4 merged", five, four, true, {0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8}, {{0, 12, 1, 5, 0, 9}}},
        {"4 + 4 merged", four, four, true, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, {{0, 10, 1, 4, 0, 8}}},
        {"5 + 4 apart",
         five,
         four,
         false,
         {0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8},
         {{0, 5, 1, 3, 0, 5}, {16, 4, 1, 2, 5, 4}}},
        {"empty strip first", Source{2, kVertex, {}, true}, four, true, {2, 3, 4, 5}, {{0, 4, 1, 2, 0, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CombineInstance> instances = Instances({&c.a, &c.b});
        ObjectHandle<Mesh> output = MakeMesh();
        CombineMeshes(instances.data(), instances.size(), *output, c.merge, false);
        EXPECT_EQ(Indices(*output), c.indices);
        EXPECT_EQ(Records(*output), c.subMeshes);
    }
}

TEST_F(MeshCombining, AStripWithAListIsDestrippedWithItsWindings)
{
    // The strip's second triangle (1 2 3) is odd: its first two indices swap;
    // the repeated 3 makes degenerate triangles that are dropped.
    const Source strip{5, kVertex, {0, 1, 2, 3, 3, 4}, true};
    const Source list{3, kVertex, {0, 1, 2}, false};
    // One list among the inputs turns the strip into a list even when the submeshes stay apart.
    for (bool merge : {false, true})
    {
        std::vector<CombineInstance> instances = Instances({&strip, &list});
        ObjectHandle<Mesh> output = MakeMesh();
        CombineMeshes(instances.data(), instances.size(), *output, merge, false);
        // The list's 0 1 2 are raised by the strip's 5 vertices to 5 6 7. Six kept indices precede
        // them, hence firstByte 12 in the unmerged record.
        const std::vector<UInt16> destripped = {0, 1, 2, 2, 1, 3, 5, 6, 7};
        EXPECT_EQ(Indices(*output), destripped);
        // No kept triangle uses vertex 4, yet the strip's record spans all 5 of its vertices.
        if (merge)
            EXPECT_EQ(Records(*output), (std::vector<SubMeshRecord>{{0, 9, 0, 3, 0, 8}}));
        else
            EXPECT_EQ(Records(*output), (std::vector<SubMeshRecord>{{0, 6, 0, 2, 0, 5}, {12, 3, 0, 1, 5, 3}}));
    }
}

TEST_F(MeshCombining, ChannelsMissingFromAnInputGetDefaults)
{
    const Source full{2, kVertex | kNormal | kColor | kUV0 | kUV1 | kTangent, {0, 1, 1}, false};
    const Source bare{3, kVertex, {0, 1, 2}, false};
    std::vector<CombineInstance> instances = Instances({&full, &bare});
    ObjectHandle<Mesh> output = MakeMesh();
    CombineMeshes(instances.data(), instances.size(), *output, true, false);
    // The output has each channel that some input has. Both checks are ASSERTs because At reads
    // without checking channel or range.
    ASSERT_EQ(output->GetAvailableChannels(), full.channels);
    ASSERT_EQ(output->GetVertexCount(), 5u);
    EXPECT_EQ(At<Vector3f>(*output, kShaderChannelNormal, 1), Vector3f(0, 0, 1));
    EXPECT_EQ(At<Vector2f>(*output, kShaderChannelTexCoord1, 1), Vector2f(0.75F, 1.0F));
    // Vertices 2 to 4 are the bare mesh's 0 to 2, built with seed 100: vertex 2 has x = 98 + 2.
    // The defaults are not all zeros: the normal points along y, the tangent is (1, 0, 0, 1) and
    // the colour is white.
    for (int v = 2; v < 5; ++v)
    {
        EXPECT_EQ(At<Vector3f>(*output, kShaderChannelVertex, v), Vector3f(98 + v, 98.5F + v, -98.0F - v));
        EXPECT_EQ(At<Vector3f>(*output, kShaderChannelNormal, v), Vector3f(0, 1, 0));
        EXPECT_EQ(At<Vector4f>(*output, kShaderChannelTangent, v), Vector4f(1, 0, 0, 1));
        EXPECT_EQ(At<Vector2f>(*output, kShaderChannelTexCoord0, v), Vector2f(0, 0));
        EXPECT_EQ(At<Vector2f>(*output, kShaderChannelTexCoord1, v), Vector2f(0, 0));
        const ColorRGBA32 white = At<ColorRGBA32>(*output, kShaderChannelColor, v);
        EXPECT_EQ(std::memcmp(&white, "\xff\xff\xff\xff", 4), 0);
    }
    EXPECT_EQ(Indices(*output), (std::vector<UInt16>{0, 1, 1, 2, 3, 4}));
}

TEST_F(MeshCombining, TransformsScalePositionsButOnlyRotateNormals)
{
    const Source source{1, kVertex | kNormal | kTangent, {0, 0, 0}, false};
    std::vector<CombineInstance> instances = Instances({&source});
    // x scaled by 2, then turned 90 degrees about z, then moved by (0, 0, 5).
    Matrix4x4f& m = instances[0].transform;
    m = Matrix4x4f::identity;
    m.Get(0, 0) = 0;
    m.Get(1, 0) = 2;
    m.Get(0, 1) = -1;
    m.Get(1, 1) = 0;
    m.Get(2, 3) = 5;
    for (bool apply : {true, false})
    {
        ObjectHandle<Mesh> output = MakeMesh();
        CombineMeshes(instances.data(), instances.size(), *output, true, apply);
        const Vector3f position = At<Vector3f>(*output, kShaderChannelVertex, 0);
        const Vector3f normal = At<Vector3f>(*output, kShaderChannelNormal, 0);
        const Vector4f tangent = At<Vector4f>(*output, kShaderChannelTangent, 0);
        if (apply)
        {
            // (0, 0.5, 0) -> (-0.5, 0, 5); tangent (0, 1, 0) -> (-1, 0, 0).
            EXPECT_EQ(position, Vector3f(-0.5F, 0.0F, 5.0F));
            // Neither vector takes up the move by 5 in z, and the tangent keeps its w of -1.
            EXPECT_EQ(normal, Vector3f(0, 0, 1));
            EXPECT_EQ(tangent, Vector4f(-1, 0, 0, -1));
        }
        else
        {
            EXPECT_EQ(position, Vector3f(0.0F, 0.5F, 0.0F));
            EXPECT_EQ(tangent, Vector4f(0, 1, 0, -1));
        }
    }
    // The scaled axis: a normal along x keeps unit length.
    const Source alongX{1, kVertex | kNormal, {0, 0, 0}, false};
    std::vector<CombineInstance> scaled = Instances({&alongX});
    scaled[0].transform = m;
    const Vector3f x(1, 0, 0);
    // Replaces the z normal that Build gave the mesh just added by Instances. The matrix maps (1,
    // 0, 0) to (0, 2, 0), which has to come out as (0, 1, 0).
    m_Meshes.back()->SetNormals(&x, 1);
    ObjectHandle<Mesh> output = MakeMesh();
    CombineMeshes(scaled.data(), scaled.size(), *output, true, true);
    EXPECT_EQ(At<Vector3f>(*output, kShaderChannelNormal, 0), Vector3f(0, 1, 0));
}

TEST_F(MeshCombining, SkinsAreConcatenatedWithRaisedBoneIndices)
{
    const Source two{2, kVertex, {0, 1, 1}, false, 2};
    const Source none{2, kVertex, {0, 1, 1}, false, 0};
    const Source three{3, kVertex, {0, 1, 2}, false, 3};
    const Source weightsOnly{2, kVertex, {0, 1, 1}, false, 0, true};
    // Either middle mesh brings two vertices and no poses: it must not shift the bone numbers, and
    // its vertices end up with zero weights, even where it had weights of 0.5.
    for (const Source* middle : {&none, &weightsOnly})
    {
        SCOPED_TRACE(middle == &none ? "unskinned" : "weights without bind poses");
        std::vector<CombineInstance> instances = Instances({&two, middle, &three});
        ObjectHandle<Mesh> output = MakeMesh();
        CombineMeshes(instances.data(), instances.size(), *output, false, false);
        const Mesh::BoneInfluenceContainer& skin = output->GetSkin();
        ASSERT_EQ(skin.size(), 7u);
        EXPECT_EQ(skin[1].boneIndex[0], 1);
        EXPECT_EQ(skin[1].weight[0], 0.5F);
        for (int v : {2, 3})
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(skin[v].weight[k], 0.0F);
                EXPECT_EQ(skin[v].boneIndex[k], 0);
            }
        // The first mesh has 2 poses, so the third mesh's bones 0, 1, 2 become 2, 3, 4, and its
        // second influence, on bone 0, moves to bone 2.
        const int expectedFirst[3] = {2, 3, 4};
        for (int v = 0; v < 3; ++v)
        {
            EXPECT_EQ(skin[4 + v].boneIndex[0], expectedFirst[v]);
            EXPECT_EQ(skin[4 + v].boneIndex[1], 2);
        }
        const Mesh::BindPoseContainer& poses = output->GetBindPose();
        ASSERT_EQ(poses.size(), 5u);
        const float translations[5] = {0, 1, 200, 201, 202};
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(poses[b].Get(0, 3), translations[b]);
    }
}

TEST_F(MeshCombining, ANullEntryShiftsNothing)
{
    const Source a{3, kVertex | kNormal, {0, 1, 2}, false};
    const Source b{4, kVertex | kUV0, {0, 1, 2, 3}, true};
    for (bool merge : {false, true})
    {
        std::vector<CombineInstance> withNull = Instances({&a, nullptr, &b});
        // Reuses the same meshes instead of building them again: in a list without the null, b
        // would get seed 100 in place of 200 and the bytes would differ.
        std::vector<CombineInstance> without = {withNull[0], withNull[2]};
        ObjectHandle<Mesh> first = MakeMesh();
        ObjectHandle<Mesh> second = MakeMesh();
        CombineMeshes(withNull.data(), withNull.size(), *first, merge, false);
        CombineMeshes(without.data(), without.size(), *second, merge, false);
        EXPECT_EQ(WriteMesh(*first), WriteMesh(*second));
        EXPECT_EQ(first->GetSubMeshCount(), merge ? 1 : 2);
    }
}

TEST_F(MeshCombining, FailuresLogAndLeaveTheOutputUntouched)
{
    const Source strip{4, kVertex, {0, 1, 2, 3}, true};
    const Source list{3, kVertex, {0, 1, 2}, false};
    const Source big{32768, kVertex, {}, false};
    struct Case
    {
        const char* what;
        std::vector<const Source*> sources;
        int outputAt; // -1: a separate output
        int badSubmeshAt;
        const char* message;
    };
    // The meshes have one submesh each, so index 7 is out of range. In these cases the message
    // names the number up to and including the first list, and leaves it out for an entry after a
    // list.
    const Case cases[] = {
        {"output among the inputs",
         {&strip, &list, &strip},
         2,
         -1,
         "Output mesh can't be the same as one of the input meshes!"},
        {"survey submesh", {&strip, &strip, &list}, -1, 1, "Submesh index out of range: 7!"},
        {"survey submesh at the first list", {&strip, &list}, -1, 1, "Submesh index out of range: 7!"},
        {"list-pass submesh", {&list, &strip}, -1, 1, "Submesh index out of range!"},
        {"65536 vertices",
         {&big, &big},
         -1,
         -1,
         "Combined mesh would have 65536 vertices, more than 16-bit indices reach (65535)!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CombineInstance> instances = Instances(c.sources);
        if (c.badSubmeshAt >= 0)
            instances[c.badSubmeshAt].submesh = 7;
        ObjectHandle<Mesh> separate = Build({3, kVertex | kNormal, {0, 1, 2}, false, 1}, 7);
        Mesh& output = c.outputAt >= 0 ? *instances[c.outputAt].mesh : *separate;
        const std::vector<UInt8> before = WriteMesh(output);
        for (bool merge : {true, false})
        {
            LogCapture log;
            CombineMeshes(instances.data(), instances.size(), output, merge, true);
            EXPECT_EQ(WriteMesh(output), before);
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
        }
    }
    // 65535 vertices still combine.
    const Source most{32767, kVertex, {}, false};
    // 32768 + 32767 = 65535, the largest count accepted, and nothing is logged.
    std::vector<CombineInstance> instances = Instances({&big, &most});
    ObjectHandle<Mesh> output = MakeMesh();
    LogCapture log;
    CombineMeshes(instances.data(), instances.size(), *output, true, false);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(output->GetVertexCount(), 65535u);
}
