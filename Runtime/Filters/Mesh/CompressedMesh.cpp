/*
 * Packs a mesh's channels, indices and skin into bit-packed vectors and rebuilds a mesh from them.
 * A channel the mesh lacks leaves its vector empty, and rebuilding takes an empty vector to mean
 * that the channel is absent. Normals and tangents keep x and y plus sign bits, and z is worked
 * out again from unit length. Skin weights are whole parts of 31, and a running total of 31
 * separates one vertex from the next. The stored counts are checked against each other before a
 * mesh is changed, and the unpacking loops rely on those bounds.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kPositionBits = 20;
const int kUVBits = 16;
const int kNormalBits = 8;
// Compress and Decompress both test for a running total above 30, so the literal 30 in their loops
// must stay one below this value.
const UInt32 kWeightScale = 31;
const std::uint64_t kMaxZeroWidthIndices = 3 * 65536;

UInt32 Bit(ShaderChannel channel)
{
    return 1u << channel;
}

// A channel's first element and stride, for the packing calls.
const float* ChannelFloats(const VertexData& data, ShaderChannel channel, int& stride)
{
    const VertexData::ChannelInfo& info = data.GetChannel(channel);
    stride = int(info.stride);
    return reinterpret_cast<const float*>(data.GetDataPtr() + info.offset);
}

float* ChannelFloats(VertexData& data, ShaderChannel channel, int& stride)
{
    const VertexData::ChannelInfo& info = data.GetChannel(channel);
    stride = int(info.stride);
    return reinterpret_cast<float*>(data.GetDataPtr() + info.offset);
}

// Stops at the first non-zero weight. An empty skin gives false, just like a skin with one zeroed
// entry per vertex.
bool SkinHasWeights(const Mesh::BoneInfluenceContainer& skin)
{
    for (const BoneInfluence& influence : skin)
        for (float weight : influence.weight)
            if (weight != 0.0F)
                return true;
    return false;
}

// z of a unit vector from x and y; when x and y are already past unit length
// z is 0 and (x, y) is normalised.
void RebuildZ(float& x, float& y, float& z, bool positive)
{
    // For x = 0.6 and y = 0 this is 0.64, so z becomes 0.8. Rounding x and y to a few bits can
    // push them past unit length: x = 1 and y = 0.1 give -0.01, whose square root would be NaN,
    // hence the other branch.
    const float zSquared = 1.0F - x * x - y * y;
    if (zSquared >= 0.0F)
        z = std::sqrt(zSquared);
    else
    {
        const Vector3f unit = NormalizeVector3(Vector3f(x, y, 0.0F));
        x = unit.x;
        y = unit.y;
        z = 0.0F;
    }
    if (!positive)
        z = -z;
}
// Normals (one sign per vertex: z) or tangents (two: z, then w = +-1) from
// their packed x and y.
void UnpackUnitVectors(const PackedFloatVector& xy, const PackedIntVector& signs, VertexData& data,
                       ShaderChannel channel)
{
    const bool tangents = channel == kShaderChannelTangent;
    int stride = 0;
    float* first = ChannelFloats(data, channel, stride);
    const UInt32 vertexCount = data.GetVertexCount();
    // Writes only x and y of each element. The bytes of z and w hold nothing useful until the loop
    // below fills them in.
    xy.UnpackFloats(first, 2, stride, 0, int(vertexCount));
    UInt8* element = reinterpret_cast<UInt8*>(first);
    // Tangent signs are interleaved: vertex 3 has its z sign at 6 and its w sign at 7. CheckData
    // has already made sure that there are enough signs for every vertex.
    const std::uint64_t signsPerVertex = tangents ? 2 : 1;
    for (UInt32 v = 0; v < vertexCount; ++v, element += stride)
    {
        float value[4];
        // Reads just the 8 bytes of x and y. RebuildZ may change both of them as well as set z, so
        // the whole vector is written back below. A z sign counts as positive when it is not 0, a
        // w sign only when it is exactly 1; Compress writes nothing but 0 and 1, for which the two
        // tests agree.
        std::memcpy(value, element, 8);
        RebuildZ(value[0], value[1], value[2], signs.Get(signsPerVertex * v) != 0);
        if (tangents)
            value[3] = signs.Get(signsPerVertex * v + 1) == 1 ? 1.0F : -1.0F;
        std::memcpy(element, value, tangents ? 16 : 12);
    }
}
} // namespace

// Starts from an empty record, so nothing of an earlier mesh survives in a channel that this one
// lacks. Bind poses are not packed here: m_BindPoses stays empty, and Decompress then leaves the
// mesh's own bind poses alone.
void CompressedMesh::Compress(const Mesh& mesh, int /*level*/)
{
    // Levels outside 1..3 use the same widths as 1..3: any other width would
    // keep no data.
    *this = CompressedMesh();
    const VertexData& data = mesh.GetVertexData();
    const int vertexCount = int(mesh.GetVertexCount());
    const UInt32 channels = mesh.GetAvailableChannels();
    int stride = 0;

    if (channels & Bit(kShaderChannelVertex))
    {
        const float* positions = ChannelFloats(data, kShaderChannelVertex, stride);
        m_Vertices.PackFloats(positions, 3, stride, vertexCount, kPositionBits, false);
    }

    const Mesh::IndexContainer& indexBuffer = mesh.GetIndexBuffer();
    // The index buffer is counted in bytes, two to an index, so 12 bytes give 6 indices. The copy
    // is skipped when there are none, because memcpy must not be given the null pointer an empty
    // vector may return.
    std::vector<UInt16> indices(indexBuffer.size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 2);
    // All indices go in buffer order, whatever submesh they belong to. Decompress writes them back
    // at two bytes each, so the byte offsets kept in the submeshes still fit.
    m_Triangles.PackInts(indices.data(), int(indices.size()));

    const bool hasUV0 = (channels & Bit(kShaderChannelTexCoord0)) != 0;
    const bool hasUV1 = (channels & Bit(kShaderChannelTexCoord1)) != 0;
    if (hasUV0)
    {
        // TexCoord0 pairs of every vertex, then TexCoord1 pairs, under one
        // range.
        const int sets = hasUV1 ? 2 : 1;
        std::vector<float> uvs(std::size_t(vertexCount) * 2 * sets);
        const ShaderChannel uvChannels[2] = {kShaderChannelTexCoord0, kShaderChannelTexCoord1};
        for (int set = 0; set < sets; ++set)
        {
            const VertexData::ChannelInfo& info = data.GetChannel(uvChannels[set]);
            // With 100 vertices, vertex 5 of the second set lands at float (100 + 5) * 2 = 210.
            // Decompress relies on this order when it starts reading TexCoord1 at float 2 *
            // vertexCount.
            for (int v = 0; v < vertexCount; ++v)
                std::memcpy(&uvs[(std::size_t(set) * vertexCount + v) * 2],
                            data.GetDataPtr() + info.offset + std::size_t(v) * info.stride, 2 * sizeof(float));
        }
        m_UV.PackFloats(uvs.data(), 2, 2 * sizeof(float), vertexCount * sets, kUVBits, true);
    }
    else if (hasUV1)
        WarningString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                      "will be dropped.");

    if (channels & Bit(kShaderChannelNormal))
    {
        const float* normals = ChannelFloats(data, kShaderChannelNormal, stride);
        // Only x and y are packed; the stride steps over z. The length is not kept, so a normal
        // that is not of unit length comes back with a different z.
        m_Normals.PackFloats(normals, 2, stride, vertexCount, kNormalBits, false);
        std::vector<UInt32> signs(vertexCount);
        const UInt8* element = reinterpret_cast<const UInt8*>(normals);
        for (int v = 0; v < vertexCount; ++v, element += stride)
        {
            float z;
            // z lies 8 bytes into the element, after x and y. A z of exactly 0 is stored as 0, the
            // same as a negative one.
            std::memcpy(&z, element + 8, sizeof(z));
            signs[v] = z > 0.0F ? 1 : 0;
        }
        m_NormalSigns.PackInts(signs.data(), vertexCount);
    }

    if (channels & Bit(kShaderChannelTangent))
    {
        const float* tangents = ChannelFloats(data, kShaderChannelTangent, stride);
        m_Tangents.PackFloats(tangents, 2, stride, vertexCount, kNormalBits, false);
        std::vector<UInt32> signs(std::size_t(vertexCount) * 2);
        const UInt8* element = reinterpret_cast<const UInt8*>(tangents);
        for (int v = 0; v < vertexCount; ++v, element += stride)
        {
            float zw[2];
            std::memcpy(zw, element + 8, sizeof(zw));
            // Two signs for each vertex, z first, in the order UnpackUnitVectors reads them. Only
            // the sign of w survives: 0.5 comes back as 1, and 0 comes back as -1.
            signs[2 * v] = zw[0] > 0.0F ? 1 : 0;
            signs[2 * v + 1] = zw[1] > 0.0F ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), vertexCount * 2);
    }

    if (channels & Bit(kShaderChannelColor))
    {
        const VertexData::ChannelInfo& info = data.GetChannel(kShaderChannelColor);
        std::vector<UInt32> colors(vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            std::memcpy(&colors[v], data.GetDataPtr() + info.offset + std::size_t(v) * info.stride, 4);
        // Each colour's four bytes travel as one integer, and Decompress copies them out in the
        // same way, so the order of the components does not matter here.
        m_Colors.PackInts(colors.data(), vertexCount);
    }

    // A skin whose weights are all zero (what a static compressed mesh reads
    // back as) stores nothing: weight 31 on bone 0 would give every vertex a
    // bone its source never had.
    const Mesh::BoneInfluenceContainer& skin = mesh.GetSkin();
    if (SkinHasWeights(skin))
    {
        std::vector<UInt32> weights;
        std::vector<UInt32> bones;
        weights.reserve(skin.size() * 2);
        bones.reserve(skin.size() * 2);
        for (const BoneInfluence& influence : skin)
        {
            // The highest slot with a weight, not the number of weights. For 0.5, 0, 0.5, 0 it is
            // 2, and the zero in slot 1 is stored too, so that later weights keep their slot.
            const int last = influence.weight[3] != 0.0F   ? 3
                             : influence.weight[2] != 0.0F ? 2
                             : influence.weight[1] != 0.0F ? 1
                                                           : 0;
            int k = 0;
            UInt32 sum = 0;
            // Stores weight and bone pairs until the last used slot, three pairs, or a total of
            // 31. A first weight of 1 gives 31 at once, so one pair is enough. Weights are cut to
            // whole parts: 0.5 and 0.5 become 15 and 15, a total of 30.
            while (k <= last && k <= 2 && sum <= 30)
            {
                const UInt32 weight = UInt32(influence.weight[k] * float(kWeightScale));
                weights.push_back(weight);
                bones.push_back(UInt32(influence.boneIndex[k]));
                sum += weight;
                ++k;
            }
            // Decompress moves on to the next vertex only when the total reaches 31, so a short
            // vertex has the rest added to its last weight: 15 and 15 become 15 and 16. A vertex
            // without any weight in an otherwise weighted skin gets 31 on its first bone. After
            // three weights with a total below 31, only a fourth bone is stored and its weight is
            // implied: 12, 9 and 6 leave 4.
            if (k <= 2 && sum <= 30)
                weights.back() += kWeightScale - sum;
            else if (k == 3 && sum <= 30)
                bones.push_back(UInt32(influence.boneIndex[3]));
        }
        m_Weights.PackInts(weights.data(), int(weights.size()));
        m_BoneIndices.PackInts(bones.data(), int(bones.size()));
    }
}

// The widths and lengths come first, because the index loop further down calls Get on values that
// must really be there. Weights, bone indices and bind poses are not compared with the vertex
// count, since Decompress bounds its own walk over them.
const char* CompressedMesh::CheckData(const Mesh& mesh) const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    for (const PackedFloatVector* vector : floats)
    {
        if (!vector->HoldsItems(vector->m_NumItems))
            return "a compressed vector is wider than 32 bits or shorter than its values";
        // A float vector of width 0 unpacks every value as 0/0; its count
        // would be bound by nothing.
        if (vector->m_NumItems != 0 && vector->m_BitSize == 0)
            return "a compressed float vector has values but a width of 0";
    }
    const PackedIntVector* ints[] = {&m_Weights,     &m_NormalSigns, &m_TangentSigns,
                                     &m_BoneIndices, &m_Triangles,   &m_Colors};
    for (const PackedIntVector* vector : ints)
        if (!vector->HoldsItems(vector->m_NumItems))
            return "a compressed vector is wider than 32 bits or shorter than its values";

    // Zero-width indices take no bytes, so nothing in the file bounds their
    // count: they are all 0 (degenerate triangles only), and more of them
    // than the submeshes reach, or than 65536 triangles take, is damage.
    if (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems != 0)
    {
        // The furthest index any submesh uses, counted in indices: one that starts at byte 12 with
        // 3 indices reaches 6 + 3 = 9. Without submeshes it stays 0, and any zero-width index is
        // refused.
        std::uint64_t reached = 0;
        for (const SubMesh& subMesh : mesh.GetSubMeshes())
            reached = std::max(reached, std::uint64_t(subMesh.firstByte) / 2 + subMesh.indexCount);
        if (m_Triangles.m_NumItems > std::min<std::uint64_t>(reached, kMaxZeroWidthIndices))
            return "the compressed indices hold more zero-width values than the submeshes can use";
    }

    // The mesh keeps 16-bit indices: a wider one would name another vertex.
    if (m_Triangles.m_BitSize > 16)
        for (UInt32 i = 0; i < m_Triangles.m_NumItems; ++i)
            if (m_Triangles.Get(i) > kMaxMeshIndex)
                return "a compressed index is above 65535, more than a 16-bit index holds";

    // Decompress computes the same count, dropping a last incomplete position: 10 floats make 3
    // vertices. It is held in 64 bits so that the products below cannot wrap. The limit that
    // follows allows 33,554,431 vertices, which also keeps the int casts in Decompress within
    // range.
    const std::uint64_t vertexCount = m_Vertices.m_NumItems / 3;
    // Every channel of a vertex takes at most 64 bytes; the vertex block's
    // size is counted in 31 bits.
    if (vertexCount * 64 > 0x7FFFFFFFu)
        return "the compressed mesh has more vertices than a vertex block can hold";
    // These are lower bounds only. Surplus values pass and are ignored, and an empty vector passes
    // because it means that the channel is absent.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems < 2 * vertexCount || m_NormalSigns.m_NumItems < vertexCount))
        return "the compressed normals hold fewer values than the vertices need";
    if (m_Tangents.m_NumItems != 0 &&
        (m_Tangents.m_NumItems < 2 * vertexCount || m_TangentSigns.m_NumItems < 2 * vertexCount))
        return "the compressed tangents hold fewer values than the vertices need";
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems < 2 * vertexCount)
        return "the compressed UVs hold fewer values than the vertices need";
    if (m_Colors.m_NumItems != 0 && m_Colors.m_NumItems < vertexCount)
        return "the compressed colours hold fewer values than the vertices need";
    return nullptr;
}

// Nothing in the mesh is touched until CheckData has passed; the loops below do not test their
// counts again. Dirty flags and the skin caches are left to the caller, and Mesh::AfterRead sets
// them beforehand.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (CheckData(mesh) != nullptr)
        return false;

    Mesh::IndexContainer& indexBuffer = mesh.GetIndexBufferForEditing();
    indexBuffer.resize_uninitialized(std::size_t(m_Triangles.m_NumItems) * 2);
    for (UInt32 i = 0; i < m_Triangles.m_NumItems; ++i)
    {
        // The cast loses nothing, because CheckData refuses wider indices that exceed 65535.
        const UInt16 index = UInt16(m_Triangles.Get(i));
        std::memcpy(indexBuffer.data() + 2 * std::size_t(i), &index, 2);
    }

    const UInt32 vertexCount = m_Vertices.m_NumItems / 3;
    UInt32 channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= Bit(kShaderChannelVertex);
    if (m_Normals.m_NumItems != 0)
        channels |= Bit(kShaderChannelNormal);
    if (m_UV.m_NumItems != 0)
        channels |= Bit(kShaderChannelTexCoord0);
    // The second set exists only when there are exactly four floats for each vertex. Any other
    // count that passed CheckData gives TexCoord0 alone, and the extra floats are not read.
    if (m_UV.m_NumItems != 0 && std::uint64_t(m_UV.m_NumItems) == 4 * std::uint64_t(vertexCount))
        channels |= Bit(kShaderChannelTexCoord1);
    if (m_Tangents.m_NumItems != 0)
        channels |= Bit(kShaderChannelTangent);
    if (m_Colors.m_NumItems != 0)
        channels |= Bit(kShaderChannelColor);
    // The default single stream, whatever layout the mesh held before.
    VertexData empty;
    // ResizeVertices does nothing when the count and the channels already match, so without this
    // swap such a mesh would keep its old stream layout.
    mesh.GetVertexData().Swap(empty);
    // Cleared first, because ResizeVertices would otherwise resize the old skin along with the
    // vertices, only for it to be rebuilt below.
    mesh.GetSkinForEditing().clear();
    mesh.ResizeVertices(vertexCount, channels);
    VertexData& data = mesh.GetVertexData();
    int stride = 0;

    if (channels & Bit(kShaderChannelVertex))
    {
        float* positions = ChannelFloats(data, kShaderChannelVertex, stride);
        m_Vertices.UnpackFloats(positions, 3, stride, 0, int(vertexCount));
    }
    if (channels & Bit(kShaderChannelTexCoord0))
    {
        float* uv0 = ChannelFloats(data, kShaderChannelTexCoord0, stride);
        m_UV.UnpackFloats(uv0, 2, stride, 0, int(vertexCount));
    }
    if (channels & Bit(kShaderChannelTexCoord1))
    {
        float* uv1 = ChannelFloats(data, kShaderChannelTexCoord1, stride);
        // The start is counted in floats: with 100 vertices TexCoord1 begins at float 200, right
        // behind the TexCoord0 pairs.
        m_UV.UnpackFloats(uv1, 2, stride, int(2 * vertexCount), int(vertexCount));
    }

    if (m_BindPoses.m_NumItems != 0)
    {
        // Values past the last whole matrix are ignored.
        Mesh::BindPoseContainer& bindPoses = mesh.GetBindPoseForEditing();
        const int count = int(m_BindPoses.m_NumItems / 16);
        bindPoses.resize_uninitialized(std::size_t(count));
        m_BindPoses.UnpackFloats(reinterpret_cast<float*>(bindPoses.data()), 16, sizeof(Matrix4x4f), 0, count);
    }

    if (channels & Bit(kShaderChannelNormal))
        UnpackUnitVectors(m_Normals, m_NormalSigns, data, kShaderChannelNormal);
    if (channels & Bit(kShaderChannelTangent))
        UnpackUnitVectors(m_Tangents, m_TangentSigns, data, kShaderChannelTangent);
    if (channels & Bit(kShaderChannelColor))
    {
        const VertexData::ChannelInfo& info = data.GetChannel(kShaderChannelColor);
        for (UInt32 v = 0; v < vertexCount; ++v)
        {
            const UInt32 color = m_Colors.Get(v);
            std::memcpy(data.GetDataPtr() + info.offset + std::size_t(v) * info.stride, &color, 4);
        }
    }

    // Every decompression gives one skin entry per vertex, zero where the
    // weights say nothing. The walk stops at the end of either vector.
    Mesh::BoneInfluenceContainer& skin = mesh.GetSkinForEditing();
    skin.resize_uninitialized(vertexCount);
    std::fill(skin.begin(), skin.end(), BoneInfluence());
    UInt32 vertex = 0;
    UInt32 bone = 0;
    int slot = 0;
    std::uint64_t sum = 0;
    // Reverses the packing in Compress. Weights 15 and 16 with two bones fill slots 0 and 1 and
    // end the vertex at 31. Weights 12, 9 and 6 end at slot 2 with a total of 27, so the fourth
    // bone is read and given 4 / 31. Bones can outnumber weights, which is why each has its own
    // position.
    for (UInt32 w = 0; w < m_Weights.m_NumItems && bone < m_BoneIndices.m_NumItems && vertex < vertexCount; ++w)
    {
        const UInt32 weight = m_Weights.Get(w);
        BoneInfluence& influence = skin[vertex];
        influence.weight[slot] = float(weight) / float(kWeightScale);
        influence.boneIndex[slot] = int(m_BoneIndices.Get(bone++));
        sum += weight;
        // Tests for more than 30 rather than exactly 31, so an oversized stored weight also ends
        // its vertex. The subtraction from 31 below therefore cannot go under zero.
        if (sum > 30)
        {
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else if (slot == 2)
        {
            // The implied fourth weight needs a bone of its own. When none is left, this vertex
            // keeps its three weights and the remaining ones stay zero.
            if (bone >= m_BoneIndices.m_NumItems)
                break;
            influence.weight[3] = float(kWeightScale - sum) / float(kWeightScale);
            influence.boneIndex[3] = int(m_BoneIndices.Get(bone++));
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else
            ++slot;
    }
    return true;
}
