/*
 * Checks the packed form of a mesh by sending meshes through Compress and Decompress, or through a
 * full write and read, and comparing the outcome with the source. Some tests look at the packed
 * integers, others at the decoded channels within the error their bit widths allow. A record
 * packed by hand and a stored golden file pin the exact bytes, so a change of format is noticed
 * even when packing and unpacking still agree with each other. The last two tests alter records
 * and expect them to be refused with a given reason.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
// Relative to the working directory, so the tests have to be started from the directory that holds
// Data.
const char* const kGoldenPath = "Data/compressed-triangle.mesh";

// The output is sized from the item count first, because UnpackInts writes that many values into
// memory the caller provides.
std::vector<UInt32> Unpacked(const PackedIntVector& vector)
{
    std::vector<UInt32> out(vector.m_NumItems);
    vector.UnpackInts(out.data());
    return out;
}

// Comparing whole records as bytes covers each serialized field at once: counts, ranges, bit sizes
// and data.
std::vector<UInt8> Serialized(CompressedMesh& record)
{
    return WriteValue(record);
}

// A mesh of count vertices with the given channels, a triangle list over
// all of them and, when skin is given, that skin.
ObjectHandle<Mesh> BuildMesh(int count, UInt32 channels, const std::vector<BoneInfluence>& skin = {})
{
    ObjectHandle<Mesh> mesh = MakeMesh();
    mesh->SetName("built");
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < count; ++i)
    {
        const float a = float(i) * 0.37F;
        positions.push_back(Vector3f(std::sin(a) * 5.0F, float(i % 17) - 8.0F, std::cos(a) * 3.0F));
        normals.push_back(NormalizeVector3(Vector3f(std::cos(a), 0.3F, std::sin(a) - 0.2F)));
        tangents.push_back(Vector4f(-std::sin(a) * 0.6F, 0.8F, std::cos(a) * 0.0F, i % 2 ? 1.0F : -1.0F));
        uv0.push_back(Vector2f(float(i % 10) / 9.0F, float(i % 7) * 0.5F));
        uv1.push_back(Vector2f(float(i % 3) - 1.0F, 0.25F));
        // The colour bytes wrap on purpose once i passes 255. Vertex 300 gets red 44 and blue 211,
        // so large meshes still cover the whole byte range.
        colors.push_back(ColorRGBA32(UInt8(i), UInt8(i * 3), UInt8(255 - i), 200));
    }
    mesh->SetVertices(positions.data(), count);
    if (channels & kNormal)
        mesh->SetNormals(normals.data(), count);
    if (channels & kTangent)
        mesh->SetTangents(tangents.data(), count);
    if (channels & kUV0)
        mesh->SetUVChannel(0, uv0.data(), count);
    if (channels & kUV1)
        mesh->SetUVChannel(1, uv1.data(), count);
    if (channels & kColor)
        mesh->SetColors32(colors.data(), count);
    std::vector<UInt32> indices;
    // Steps through whole triples. A count of 2 gives an empty list, which the mesh accepts, and a
    // count of 1000 gives 333 triangles with the last vertex left unused.
    for (int i = 0; i + 2 < count; i += 3)
        indices.insert(indices.end(), {UInt32(i), UInt32(i + 1), UInt32(i + 2)});
    EXPECT_TRUE(mesh->SetSubMeshTriangles(indices.data(), int(indices.size()), 0, false));
    if (!skin.empty())
    {
        EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), int(skin.size())));
    }
    return mesh;
}

// Takes at most four entries per list. Slots that are not given keep what a new BoneInfluence
// holds, and the tests count on that being zero: Influence({1}, {9}) means the full weight on bone
// 9.
BoneInfluence Influence(std::initializer_list<float> weights, std::initializer_list<int> bones)
{
    BoneInfluence influence;
    std::copy(weights.begin(), weights.end(), influence.weight);
    std::copy(bones.begin(), bones.end(), influence.boneIndex);
    return influence;
}

// Writes mesh at level and reads it into a new mesh.
ObjectHandle<Mesh> ThroughFile(Mesh& mesh, int level)
{
    // The level stays set on the source after the call, so a mesh passed in here is no longer an
    // uncompressed one.
    mesh.SetMeshCompression(UInt8(level));
    const std::vector<UInt8> bytes = WriteMesh(mesh);
    ObjectHandle<Mesh> copy = MakeMesh();
    // Reading has to use up exactly the bytes that were written. A field that is too long or too
    // short would otherwise go unnoticed at the end of the data.
    EXPECT_EQ(ReadMesh(bytes, *copy), bytes.size());
    return copy;
}

// The golden file's record, packed by hand: a triangle (0,0,0), (1,0,0),
// (0,1,0) with normals +z, -z, +z, UVs at the corners, three colours and
// three skins.
StoredMesh HandPackedTriangle()
{
    StoredMesh stored = StoredMesh::Valid(3, {0, 1, 2});
    stored.name = "packed triangle";
    stored.compression = 1;
    // The indices live in the packed record, so the plain index buffer of a compressed mesh is
    // written empty.
    stored.indexBuffer.clear();
    // The plain vertex data a compressed mesh writes: no vertices, the
    // default streams.
    stored.vertexData = StoredMesh::Vertices();
    std::copy(VertexData::kDefaultStreams, VertexData::kDefaultStreams + kMaxVertexStreams, stored.vertexData.streams);
    // Centre and half size, both (0.5, 0.5, 0), for a triangle that spans 0 to 1 in x and y.
    stored.bounds = AABB(Vector3f(0.5F, 0.5F, 0.0F), Vector3f(0.5F, 0.5F, 0.0F));
    CompressedMesh& record = stored.compressed;
    // Fills a vector field by field without using the packing code, so the bytes are an
    // independent statement of the format. A stored code decodes to start + code / (2^bits - 1) *
    // range.
    auto floats =
        [](PackedFloatVector& vector, UInt32 items, float start, float range, UInt8 bits, std::vector<UInt8> bytes)
    {
        vector.m_NumItems = items;
        vector.m_Start = start;
        vector.m_Range = range;
        vector.m_BitSize = bits;
        vector.m_Data.assign(bytes.data(), bytes.data() + bytes.size());
    };
    auto ints = [](PackedIntVector& vector, UInt32 items, UInt8 bits, std::vector<UInt8> bytes)
    {
        vector.m_NumItems = items;
        vector.m_BitSize = bits;
        vector.m_Data.assign(bytes.data(), bytes.data() + bytes.size());
    };
    // Codes 0 and 2^20 - 1 at 20 bits.
    floats(record.m_Vertices, 9, 0.0F, 1.0F, 20,
           {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    floats(record.m_UV, 6, 0.0F, 1.0F, 16, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF});
    // Two values per vertex, x and y; the length of z follows from them and its sign is stored
    // apart. These normals have x and y at 0, so the range is 0 and each code decodes to the start
    // value.
    floats(record.m_Normals, 6, 0.0F, 0.0F, 8, {0, 0, 0, 0, 0, 0});
    // Weights 31 | 7, 7, 7 | 15, 16 in 5 bits; bones 0 | 0, 1, 2, 3 | 1, 2 in 2.
    ints(record.m_Weights, 6, 5, {0xFF, 0x9C, 0xF3, 0x20});
    ints(record.m_NormalSigns, 3, 1, {0x05});
    ints(record.m_BoneIndices, 7, 2, {0x90, 0x27});
    ints(record.m_Triangles, 3, 2, {0x24});
    ints(record.m_Colors, 3, 32, {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF});
    return stored;
}

// A file that can't be opened gives an empty vector and no error, so callers have to check for
// that. Binary mode keeps line endings from being translated.
std::vector<UInt8> ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
} // namespace

TEST(CompressedMesh, SkinIsStoredInThirtyFirsts)
{
    struct Case
    {
        BoneInfluence influence;
        std::vector<UInt32> weights;
        std::vector<UInt32> bones;
        BoneInfluence decoded;
    };
    const Case cases[] = {
        {Influence({1, 0, 0, 0}, {4}), {31}, {4}, Influence({1, 0, 0, 0}, {4})},
        {Influence({0.5F, 0.5F, 0, 0}, {1, 2}), {15, 16}, {1, 2}, Influence({15 / 31.0F, 16 / 31.0F}, {1, 2})},
        {Influence({0.25F, 0.25F, 0.25F, 0.25F}, {1, 2, 3, 4}),
         {7, 7, 7},
         {1, 2, 3, 4},
         Influence({7 / 31.0F, 7 / 31.0F, 7 / 31.0F, 10 / 31.0F}, {1, 2, 3, 4})},
        // A zero-weight vertex of a skinned mesh: all of it on its first bone.
        {Influence({0, 0, 0, 0}, {5}), {31}, {5}, Influence({1, 0, 0, 0}, {5})},
        {Influence({0.9F, 0.1F, 0, 0}, {1, 2}), {27, 4}, {1, 2}, Influence({27 / 31.0F, 4 / 31.0F}, {1, 2})},
    };
    for (const Case& c : cases)
    {
        // A second vertex with a plain weight keeps the skin from being all
        // zero.
        ObjectHandle<Mesh> mesh = BuildMesh(2, kVertex, {c.influence, Influence({1}, {9})});
        CompressedMesh record;
        record.Compress(*mesh, 1);
        // The packed vectors run over both vertices, so the expected values of the second one, 31
        // on bone 9, are appended to those of the case.
        std::vector<UInt32> weights = c.weights;
        std::vector<UInt32> bones = c.bones;
        weights.push_back(31);
        bones.push_back(9);
        EXPECT_EQ(Unpacked(record.m_Weights), weights);
        EXPECT_EQ(Unpacked(record.m_BoneIndices), bones);

        ObjectHandle<Mesh> decoded = MakeMesh();
        ASSERT_TRUE(record.Decompress(*decoded));
        ASSERT_EQ(decoded->GetSkin().size(), 2u);
        const BoneInfluence& skin = decoded->GetSkin()[0];
        for (int k = 0; k < 4; ++k)
        {
            // Exact comparison works because both sides divide the same small integer by 31. It
            // also checks the unused slots, which have to come back as weight 0 on bone 0.
            EXPECT_EQ(skin.weight[k], c.decoded.weight[k]) << k;
            EXPECT_EQ(skin.boneIndex[k], c.decoded.boneIndex[k]) << k;
        }
    }
}

TEST(CompressedMesh, UVsOfBothSetsShareOneVector)
{
    ObjectHandle<Mesh> mesh = BuildMesh(12, kVertex | kUV0 | kUV1);
    CompressedMesh record;
    record.Compress(*mesh, 2);
    // Two sets of two coordinates for each of 12 vertices make 48 values.
    EXPECT_EQ(record.m_UV.m_NumItems, 4u * 12);
    // UV0 spans 0..3 and UV1 -1..1: one range of 4, 16 + 2 bits.
    EXPECT_EQ(record.m_UV.m_Range, 4.0F);
    EXPECT_EQ(record.m_UV.m_BitSize, 18);

    ObjectHandle<Mesh> decoded = MakeMesh();
    ASSERT_TRUE(record.Decompress(*decoded));
    EXPECT_EQ(decoded->GetAvailableChannels(), kVertex | kUV0 | kUV1);
    std::vector<Vector2f> before(12), after(12);
    for (int set = 0; set < 2; ++set)
    {
        mesh->GetUV(set, before.data());
        decoded->GetUV(set, after.data());
        for (int i = 0; i < 12; ++i)
        {
            // One quantisation step of the shared range, about 0.000015. A set with a small spread
            // gets no finer step than that, since both sets use the range of 4.
            EXPECT_NEAR(after[i].x, before[i].x, 4.0F / ((1 << 18) - 1)) << set;
            EXPECT_NEAR(after[i].y, before[i].y, 4.0F / ((1 << 18) - 1)) << set;
        }
    }

    // TexCoord1 only when the vector holds exactly four values per vertex.
    record.m_UV.m_NumItems = 4 * 12 - 2;
    ASSERT_TRUE(record.Decompress(*decoded));
    EXPECT_EQ(decoded->GetAvailableChannels(), kVertex | kUV0);
}

TEST(CompressedMesh, SecondUVSetAloneIsDroppedWithAWarning)
{
    ObjectHandle<Mesh> mesh = BuildMesh(6, kVertex | kUV1);
    // Must be in place before Compress runs, because the warning is written there. The text is
    // compared letter for letter, spelling included.
    LogCapture log;
    CompressedMesh record;
    record.Compress(*mesh, 1);
    EXPECT_EQ(log.Count("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                        "will be dropped."),
              1);
    EXPECT_EQ(record.m_UV.m_NumItems, 0u);
}

TEST(CompressedMesh, EveryLevelWritesTheSameRecord)
{
    ObjectHandle<Mesh> mesh = BuildMesh(30, kVertex | kNormal | kTangent | kUV0 | kColor);
    CompressedMesh reference;
    reference.Compress(*mesh, 2);
    // The level given to Compress does not affect the packing, and values such as 0 and 255 are
    // accepted like the rest.
    for (int level : {1, 3, 5, 0, 255})
    {
        CompressedMesh record;
        record.Compress(*mesh, level);
        EXPECT_EQ(Serialized(record), Serialized(reference)) << level;
    }
}

TEST(CompressedMesh, StaticMeshReadsBackWithAStableSkinOfZeros)
{
    ObjectHandle<Mesh> mesh = BuildMesh(9, kVertex | kNormal);
    // The source has no skin, yet the mesh read back has one entry per vertex with zero weights.
    // What matters is that this stays the same from then on.
    ObjectHandle<Mesh> first = ThroughFile(*mesh, 2);
    ASSERT_EQ(first->GetSkin().size(), 9u);
    for (const BoneInfluence& influence : first->GetSkin())
        EXPECT_EQ(influence.weight[0] + influence.weight[1] + influence.weight[2] + influence.weight[3], 0.0F);

    CompressedMesh again;
    again.Compress(*first, 2);
    // A skin whose weights are all zero is stored as no skin. Otherwise the rule for a single
    // zero-weight vertex would apply, and a second save would tie each vertex fully to its first
    // bone.
    EXPECT_EQ(again.m_Weights.m_NumItems, 0u);
    EXPECT_EQ(again.m_BoneIndices.m_NumItems, 0u);
    ObjectHandle<Mesh> second = ThroughFile(*first, 2);
    ASSERT_EQ(second->GetSkin().size(), 9u);
    EXPECT_EQ(second->GetSkin()[4].weight[0], 0.0F);

    // The serialized copy a script's "mesh" makes goes through the same
    // compression.
    ObjectHandle<Mesh> copy = MakeMesh();
    CopySerialized(*first, *copy);
    ASSERT_EQ(copy->GetSkin().size(), 9u);
    for (const BoneInfluence& influence : copy->GetSkin())
    {
        EXPECT_EQ(influence.weight[0], 0.0F);
        EXPECT_EQ(influence.boneIndex[0], 0);
    }
}

TEST(CompressedMesh, EveryChannelSurvivesTheFileWithinItsQuantisation)
{
    const int count = 1000;
    std::vector<BoneInfluence> skin;
    for (int i = 0; i < count; ++i)
    {
        const float a = float(i % 5) * 0.1F;
        // The four weights add up to 1 for each value of a. When i % 5 is 4 they are 0.8, 0.1, 0
        // and 0.1, so the test includes a gap before the last bone.
        skin.push_back(Influence({0.4F + a, 0.3F - a / 2, 0.2F - a / 2, 0.1F}, {i % 3, 3, 4 + i % 2, 6}));
    }
    ObjectHandle<Mesh> mesh = BuildMesh(count, kVertex | kNormal | kTangent | kUV0 | kUV1 | kColor, skin);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindposes(poses, 2);
    ObjectHandle<Mesh> copy = ThroughFile(*mesh, 3);

    ASSERT_EQ(copy->GetVertexCount(), UInt32(count));
    EXPECT_EQ(copy->GetAvailableChannels(), kVertex | kNormal | kTangent | kUV0 | kUV1 | kColor);
    // Decoding puts every channel into stream 0, interleaved, and leaves the other streams empty.
    EXPECT_EQ(copy->GetVertexData().GetStream(0).channelMask, copy->GetAvailableChannels());
    for (int s = 1; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(copy->GetVertexData().GetStream(s).channelMask, 0u);
    EXPECT_EQ(std::vector<UInt8>(copy->GetIndexBuffer().begin(), copy->GetIndexBuffer().end()),
              std::vector<UInt8>(mesh->GetIndexBuffer().begin(), mesh->GetIndexBuffer().end()));
    ASSERT_EQ(copy->GetBindPose().size(), 2u);
    // Bind poses are not quantised, so they have to match bit for bit.
    EXPECT_EQ(std::memcmp(copy->GetBindPose().data(), poses, sizeof(poses)), 0);

    std::vector<Vector3f> before(count), after(count);
    mesh->GetVertices(before.data());
    copy->GetVertices(after.data());
    // All coordinates share one start and range, so the step depends on the widest axis. Here y
    // runs from -8 to 8 and sets a range of 16, which makes the step about 0.000015 for x and z as
    // well.
    float low = before[0].x, high = before[0].x;
    for (const Vector3f& p : before)
        for (float v : {p.x, p.y, p.z})
            low = std::min(low, v), high = std::max(high, v);
    const float step = (high - low) / float((1 << 20) - 1);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_NEAR(after[i].x, before[i].x, step);
        EXPECT_NEAR(after[i].y, before[i].y, step);
        EXPECT_NEAR(after[i].z, before[i].z, step);
    }
    std::vector<ColorRGBA32> colorsBefore(count), colorsAfter(count);
    mesh->GetColors32(colorsBefore.data());
    copy->GetColors32(colorsAfter.data());
    // Colours are kept in full, 32 bits each, so unlike the positions they allow no tolerance.
    EXPECT_EQ(std::memcmp(colorsBefore.data(), colorsAfter.data(), count * 4), 0);
    for (int i = 0; i < count; ++i)
    {
        const BoneInfluence& influence = copy->GetSkin()[i];
        const float sum = influence.weight[0] + influence.weight[1] + influence.weight[2] + influence.weight[3];
        // The parts add up to 31 of 31, so what is left is float rounding and not quantisation
        // error.
        EXPECT_NEAR(sum, 1.0F, 1e-6F) << i;
        EXPECT_EQ(influence.boneIndex[0], i % 3);
    }
}

TEST(CompressedMesh, NormalsAndTangentsAreRebuiltFromTheirSigns)
{
    ObjectHandle<Mesh> mesh = BuildMesh(3, kVertex);
    // Picked for the sign of z: negative, zero and positive. A zero counts as not positive and is
    // stored as 0, which gives the signs 0, 0, 1.
    const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0.6F, 0.8F, 0), Vector3f(0.48F, 0.6F, 0.64F)};
    const Vector4f tangents[] = {Vector4f(1, 0, 0, -1), Vector4f(0, 0.6F, -0.8F, 1), Vector4f(0, 0, 1, 1)};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    CompressedMesh record;
    record.Compress(*mesh, 1);
    EXPECT_EQ(Unpacked(record.m_NormalSigns), (std::vector<UInt32>{0, 0, 1}));
    // Two signs per vertex, first for z and then for w. The first tangent has z = 0 and w = -1,
    // hence 0, 0; the second has z = -0.8 and w = 1, hence 0, 1.
    EXPECT_EQ(Unpacked(record.m_TangentSigns), (std::vector<UInt32>{0, 0, 0, 1, 1, 1}));
    ObjectHandle<Mesh> decoded = MakeMesh();
    ASSERT_TRUE(record.Decompress(*decoded));
    const VertexData& data = decoded->GetVertexData();
    StrideIterator<Vector3f> normal = data.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
    StrideIterator<Vector4f> tangent = data.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
    for (int i = 0; i < 3; ++i, ++normal, ++tangent)
    {
        EXPECT_NEAR(normal->x, normals[i].x, 0.01F) << i;
        EXPECT_NEAR(normal->y, normals[i].y, 0.01F) << i;
        // The tolerance is wider for z because z is rebuilt as a square root of what x and y leave
        // over. Near zero that magnifies errors: a deficit of 0.001 in x² + y² already gives a z
        // of about 0.03.
        EXPECT_NEAR(normal->z, normals[i].z, 0.05F) << i;
        EXPECT_NEAR(Magnitude(*normal), 1.0F, 1e-5F) << i;
        EXPECT_NEAR(tangent->z, tangents[i].z, 0.05F) << i;
        // Only the sign of w is stored and it decodes to exactly 1 or -1, so no tolerance is
        // needed.
        EXPECT_EQ(tangent->w, tangents[i].w) << i;
    }
}

TEST(CompressedMesh, HandPackedGoldenFileDecodesAndCompressesToTheSameBytes)
{
    const std::vector<UInt8> golden = ReadFile(kGoldenPath);
    // Stops when the file is missing or the working directory is wrong; the comparisons below
    // would then fail for a reason that has nothing to do with the format.
    ASSERT_FALSE(golden.empty()) << kGoldenPath;
    // Ties the file to the record packed by hand, so neither can be changed without the other.
    EXPECT_EQ(HandPackedTriangle().Write(), golden);

    ObjectHandle<Mesh> mesh = MakeMesh();
    LogCapture log;
    ASSERT_EQ(ReadMesh(golden, *mesh), golden.size());
    EXPECT_TRUE(log.Empty());
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetAvailableChannels(), kVertex | kNormal | kUV0 | kColor);
    Vector3f positions[3];
    mesh->GetVertices(positions);
    const Vector3f expected[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(positions[i], expected[i]) << i;
        Vector2f uv[3];
        mesh->GetUV(0, uv);
        // The UVs are the corners of the same triangle, so they can be checked against the
        // positions.
        EXPECT_EQ(uv[i].x, expected[i].x);
        EXPECT_EQ(uv[i].y, expected[i].y);
    }
    StrideIterator<Vector3f> normal = mesh->GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal);
    EXPECT_EQ(normal->z, 1.0F);
    ++normal;
    EXPECT_EQ(normal->z, -1.0F);
    ColorRGBA32 colors[3];
    mesh->GetColors32(colors);
    EXPECT_EQ(colors[1].g, 255);
    EXPECT_EQ(colors[1].r, 0);
    // The fourth weight was not stored. It is what the three sevens leave of 31.
    EXPECT_EQ(mesh->GetSkin()[1].weight[3], 10 / 31.0F);
    EXPECT_EQ(mesh->GetSkin()[2].boneIndex[1], 2);
    const UInt16 indices[] = {0, 1, 2};
    EXPECT_EQ(std::memcmp(mesh->GetIndexBuffer().data(), indices, 6), 0);

    // The full circle: what was read is compressed again and has to give the same bytes, including
    // the bit widths chosen and the compression level taken from the file.
    EXPECT_EQ(WriteMesh(*mesh), golden);
}

TEST(CompressedMesh, DamagedRecordsReadAsTheEmptyMeshWithOneError)
{
    struct Case
    {
        const char* name;
        // Each change is meant to break one rule in an otherwise valid record, so the reason in
        // the log names that rule and not an earlier one.
        std::function<void(CompressedMesh&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"short data",
         [](CompressedMesh& r) { r.m_Vertices.m_Data.resize_uninitialized(r.m_Vertices.m_Data.size() - 1); },
         "a compressed vector is wider than 32 bits or shorter than its values"},
        {"bit size 33", [](CompressedMesh& r) { r.m_Normals.m_BitSize = 33; },
         "a compressed vector is wider than 32 bits or shorter than its values"},
        {"normals for fewer vertices",
         [](CompressedMesh& r)
         {
             // Both counts go down together, to 46 values and 23 signs. They still agree with each
             // other, so it takes a comparison with the 24 vertices to notice.
             r.m_Normals.m_NumItems -= 2;
             r.m_NormalSigns.m_NumItems -= 1;
         },
         "the compressed normals hold fewer values than the vertices need"},
        {"short bone indices",
         [](CompressedMesh& r) { r.m_BoneIndices.m_Data.resize_uninitialized(r.m_BoneIndices.m_Data.size() / 2); },
         "a compressed vector is wider than 32 bits or shorter than its values"},
        {"zero-width floats", [](CompressedMesh& r) { r.m_UV.m_BitSize = 0; },
         "a compressed float vector has values but a width of 0"},
        {"billions of zero-width indices",
         [](CompressedMesh& r)
         {
             r.m_Triangles.m_BitSize = 0;
             // At width 0 the values need no bytes, so the check of data length can't limit the
             // count. Unpacking this many into 32-bit integers would ask for about 16 GB, so the
             // count has to be refused before that.
             r.m_Triangles.m_NumItems = 0xFFFFFFF0u;
         },
         "the compressed indices hold more zero-width values than the submeshes can use"},

        {"an index above 65535",
         [](CompressedMesh& r)
         {
             // Kept in 16 bits it would name vertex 1, which exists.
             std::vector<UInt32> indices(r.m_Triangles.m_NumItems);
             r.m_Triangles.UnpackInts(indices.data());
             indices[0] = 65537;
             // Packed anew so that the vector itself stays valid: 65537 needs 17 bits. The range
             // of the index is then the one thing wrong with the record.
             r.m_Triangles.PackInts(indices.data(), int(indices.size()));
         },
         "a compressed index is above 65535, more than a 16-bit index holds"},
        {"colours for fewer vertices", [](CompressedMesh& r) { r.m_Colors.m_NumItems = 1; },
         "the compressed colours hold fewer values than the vertices need"},
        {"short UVs", [](CompressedMesh& r) { r.m_UV.m_NumItems = 3; },
         "the compressed UVs hold fewer values than the vertices need"},
        {"tangent signs missing", [](CompressedMesh& r) { r.m_TangentSigns = PackedIntVector(); },
         "the compressed tangents hold fewer values than the vertices need"},
    };
    std::vector<BoneInfluence> skin(24, Influence({0.5F, 0.5F}, {1, 2}));
    ObjectHandle<Mesh> source = BuildMesh(24, kVertex | kNormal | kTangent | kUV0 | kColor, skin);
    source->SetName("damaged");
    source->SetMeshCompression(1);
    StoredMesh valid;
    // Reads the mesh's own output into the plain stored form, which gives the cases a valid record
    // whose fields can be changed one by one.
    ASSERT_GT(ReadValue(WriteMesh(*source), valid), 0u);
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so the damage does not add up.
        StoredMesh stored = valid;
        c.damage(stored.compressed);
        const std::vector<UInt8> bytes = stored.Write();
        ObjectHandle<Mesh> mesh = MakeMesh();
        LogCapture log;
        ReadMesh(bytes, *mesh);
        // Exactly one entry: the first problem found ends the check, and the emptied mesh causes
        // no further messages. The assertion also guards the access to the first entry below.
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, std::string("Mesh 'damaged' is damaged and was emptied: ") + c.reason)
            << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), 0u) << c.name;
        EXPECT_EQ(mesh->GetIndexCount(), 0) << c.name;
        EXPECT_TRUE(mesh->GetSkin().empty()) << c.name;
        // The level is reset along with the contents, so the emptied mesh no longer counts as
        // compressed.
        EXPECT_EQ(mesh->GetMeshCompression(), 0) << c.name;
    }
}

TEST(CompressedMesh, ZeroWidthIndicesAreBoundedByTheSubmeshesAndACap)
{
    // Every index 0: degenerate triangles, stored with width 0 and no bytes.
    ObjectHandle<Mesh> mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}};
    mesh->SetVertices(positions, 2);
    const UInt32 zeros[] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(mesh->SetSubMeshTriangles(zeros, 6, 0, false));
    CompressedMesh record;
    record.Compress(*mesh, 1);
    EXPECT_EQ(record.m_Triangles.m_BitSize, 0);
    EXPECT_TRUE(record.m_Triangles.m_Data.empty());
    // CheckData returns null for a usable record and the reason as text otherwise. Six zero-width
    // indices are within what the submesh uses.
    EXPECT_EQ(record.CheckData(*mesh), nullptr);
    // Has to run before the submesh is edited below, while the mesh still describes what it really
    // holds.
    ObjectHandle<Mesh> copy = ThroughFile(*mesh, 1);
    EXPECT_EQ(copy->GetIndexCount(), 6);

    // Submeshes that claim to reach far do not lift the cap.
    mesh->GetSubMeshesForEditing()[0].indexCount = 1000000000;
    // The cap is 196608 indices, or 65536 triangles, and the cap itself is still allowed. Three
    // more, 196611, are refused although the submesh claims a billion. Only the count is changed,
    // as zero-width values need no data.
    record.m_Triangles.m_NumItems = 3 * 65536;
    EXPECT_EQ(record.CheckData(*mesh), nullptr);
    record.m_Triangles.m_NumItems = 3 * 65536 + 3;
    EXPECT_STREQ(record.CheckData(*mesh),
                 "the compressed indices hold more zero-width values than the submeshes can use");
}
