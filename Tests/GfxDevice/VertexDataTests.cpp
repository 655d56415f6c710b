/*
 * Covers the path of vertex data from its description to a draw. The first tests check channel
 * sizes, strides and packing on plain memory. The DrawMeshSubset tests replace the mesh functions
 * in the global GfxDeviceSeams, so that a TestMesh can pose as a Mesh and a TestVBO records what
 * is drawn. The last test takes the null device's DynamicVBO through its cycle of GetChunk,
 * ReleaseChunk and DrawChunk.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Tests/GfxDevice/TestVBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
VertexBufferData WithChannels(UInt32 mask)
{
    // Static, so the pointers stay valid after the return. All channels share these 16 bytes, too
    // few for the ten vertices the stride test claims, so the result only serves to tell which
    // channels are present.
    static UInt8 memory[16];
    VertexBufferData data;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (mask & (1u << channel))
            data.channels[channel].data = memory;
    return data;
}

TEST(VertexDataTest, StrideOfThePresentChannels)
{
    // Bytes per channel in channel order. Index 6 is one past the last channel and must give 0
    // instead of reading beyond a table.
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_EQ(GetVertexChannelSize(channel), sizes[channel]);
    EXPECT_EQ(GetVertexChannelSize(6), 0);

    struct Case
    {
        UInt32 mask;
        int stride;
    };
    // Strides are plain sums of the channel sizes without padding: 12 + 4 + 8 = 24 for the second
    // row, 12 + 12 + 8 = 32 for the third, and 60 for all six channels.
    const Case cases[] = {
        {0, 0},
        {1u << kShaderChannelVertex | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0, 24},
        {1u << kShaderChannelVertex | 1u << kShaderChannelNormal | 1u << kShaderChannelTexCoord0, 32},
        {0x3F, 60},
        {1u << kShaderChannelTangent, 16},
    };
    for (const Case& c : cases)
    {
        VertexBufferData data = WithChannels(c.mask);
        data.vertexCount = 10;
        EXPECT_EQ(GetVertexStride(data), c.stride) << "mask " << c.mask;
        EXPECT_EQ(DynamicVBO::GetChannelMaskStride(c.mask), UInt32(c.stride)) << "mask " << c.mask;
        EXPECT_EQ(ComputeVertexDataSize(data), size_t(c.stride) * 10) << "mask " << c.mask;
    }
    EXPECT_EQ(VertexBufferData().channelFormats[kShaderChannelColor], 7);
    EXPECT_EQ(VertexBufferData().streams[3].align, 16u);
}

TEST(VertexDataTest, IndexDataSizeNeedsIndices)
{
    UInt16 indices[6] = {};
    EXPECT_EQ(GetIndexDataSize({indices, 6, 2}), 12u);
    EXPECT_EQ(GetIndexDataSize({nullptr, 6, 2}), 0u);
    EXPECT_EQ(GetIndexDataSize({indices, 0, 2}), 0u);
}

TEST(VertexDataTest, InterleavedAndSeparateSourcesPackAlike)
{
    // Position, colour, first uv and tangent: 12 + 4 + 8 + 16 = 40 bytes.
    constexpr int kVertices = 5;
    constexpr int kStride = 40;
    std::vector<UInt8> interleaved(kStride * kVertices);
    // The 200 bytes count up from 1 without wrapping, so each value is unique and a byte packed to
    // the wrong place can't go unnoticed.
    std::iota(interleaved.begin(), interleaved.end(), UInt8(1));

    VertexBufferData fromInterleaved;
    fromInterleaved.vertexCount = kVertices;
    // Byte offset of each channel within a vertex, with -1 for an absent one. The tangent starts
    // at 24 and its 16 bytes end exactly at the stride of 40.
    const int offsets[kShaderChannelCount] = {0, -1, 12, 16, -1, 24};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (offsets[channel] < 0)
            continue;
        fromInterleaved.channels[channel].data = interleaved.data() + offsets[channel];
        fromInterleaved.channels[channel].stride = kStride;
    }

    // The same vertices as one array per channel.
    std::vector<UInt8> separate[kShaderChannelCount];
    VertexBufferData fromSeparate;
    fromSeparate.vertexCount = kVertices;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (offsets[channel] < 0)
            continue;
        const int size = GetVertexChannelSize(channel);
        for (int vertex = 0; vertex < kVertices; ++vertex)
        {
            const UInt8* source = interleaved.data() + vertex * kStride + offsets[channel];
            separate[channel].insert(separate[channel].end(), source, source + size);
        }
        // Taken only after the inner loop, since insert may move the vector's memory. The stride
        // keeps its default, which has to work for elements that lie directly behind each other.
        fromSeparate.channels[channel].data = separate[channel].data();
    }

    // The two targets start with different fill bytes, so a byte that neither call writes makes
    // the comparison fail.
    std::vector<UInt8> packedInterleaved(kStride * kVertices, 0xEE);
    std::vector<UInt8> packedSeparate(kStride * kVertices, 0xDD);
    EXPECT_EQ(PackVertexData(fromInterleaved, packedInterleaved.data()), kStride);
    EXPECT_EQ(PackVertexData(fromSeparate, packedSeparate.data()), kStride);
    EXPECT_EQ(packedInterleaved, packedSeparate);
    // Present channels in channel order without padding: the interleaved
    // source already had that layout.
    EXPECT_EQ(packedInterleaved, interleaved);
}

// A stand-in mesh: its sub-meshes and the buffer it draws with.
struct TestMesh
{
    std::vector<SubMeshDrawInfo> subMeshes;
    VBO* vbo = nullptr;
    // The mask of missing channels the getMeshVBO seam reports; the draw must pass it on
    // unchanged.
    UInt32 missing = 0;
    // Written by the getMeshVBO seam, so a test can see which channels were asked for.
    UInt32 askedChannels = 0;
};

// Undoes the cast made by AsMesh. The reference must come from there, and code in between may only
// hand it on, as no real Mesh lies behind it.
TestMesh& AsTestMesh(Mesh& mesh)
{
    return reinterpret_cast<TestMesh&>(mesh);
}

class DrawMeshSubsetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GfxDeviceSeams& seams = GetGfxDeviceSeams();
        // The lambdas capture nothing and find their data through the mesh argument alone.
        seams.getMeshVBO = [](Mesh& mesh, UInt32 channels, UInt32* missing)
        {
            TestMesh& test = AsTestMesh(mesh);
            test.askedChannels = channels;
            *missing = test.missing;
            return test.vbo;
        };
        seams.getSubMeshCount = [](Mesh& mesh) { return int(AsTestMesh(mesh).subMeshes.size()); };
        seams.getSubMeshDrawInfo = [](Mesh& mesh, int index)
        {
            TestMesh& test = AsTestMesh(mesh);
            // An empty mesh yields a default record for whatever index is asked. Otherwise at()
            // throws on an index out of range, so a missing clamp fails the test instead of
            // reading stray memory.
            return test.subMeshes.empty() ? SubMeshDrawInfo() : test.subMeshes.at(size_t(index));
        };
    }
    // The seams are global, so they go back to their defaults before another test can call into
    // these lambdas.
    void TearDown() override { GetGfxDeviceSeams() = GfxDeviceSeams(); }

    Mesh& AsMesh() { return reinterpret_cast<Mesh&>(m_Mesh); }

    TestMesh m_Mesh;
    TestVBO m_VBO;
};

TEST_F(DrawMeshSubsetTest, IndexPastTheLastDrawsTheLast)
{
    m_Mesh.vbo = &m_VBO;
    m_Mesh.missing = 1u << kShaderChannelColor;
    // The first sub-mesh has 6 indices of 2 bytes, so the second starts at byte 12. Its strip of 5
    // indices makes 3 triangles.
    m_Mesh.subMeshes = {{0, 6, kTopologyTriangles, 2, 0, 4}, {12, 5, kTopologyTriangleStrip, 3, 4, 5}};
    ChannelBinding binding;
    binding.Bind(kShaderChannelVertex, kVertexCompVertex);
    binding.Bind(kShaderChannelColor, kVertexCompColor);

    // With two sub-meshes, 7 is clamped to 1 and -3 to 0, so the expected draws are the strip once
    // and the triangle list twice.
    DrawMeshSubset(binding, AsMesh(), 7);
    DrawMeshSubset(binding, AsMesh(), 0);
    DrawMeshSubset(binding, AsMesh(), -3);
    const std::vector<TestVBO::Draw> expected = {
        {12, 5, true, 3, 4, 5, 1u << kShaderChannelColor},
        {0, 6, false, 2, 0, 4, 1u << kShaderChannelColor},
        {0, 6, false, 2, 0, 4, 1u << kShaderChannelColor},
    };
    EXPECT_EQ(m_VBO.draws, expected);
    EXPECT_EQ(m_Mesh.askedChannels, binding.GetSourceMap());

    // A mesh without sub-meshes uses index 0; a mesh without a buffer for
    // the channels draws nothing.
    m_Mesh.subMeshes.clear();
    DrawMeshSubset(binding, AsMesh(), 2);
    EXPECT_EQ(m_VBO.draws.size(), 4u);
    m_Mesh.vbo = nullptr;
    DrawMeshSubset(binding, AsMesh(), 0);
    EXPECT_EQ(m_VBO.draws.size(), 4u);
}

TEST(NullDynamicVBOTest, ChunkProtocol)
{
    GfxDeviceNull device;
    std::vector<std::string> calls;
    device.SetCallLog(&calls);
    DynamicVBO& buffer = device.GetDynamicVBO();
    EXPECT_EQ(&buffer, &device.GetDynamicVBO());
    const ChannelBinding binding;
    const UInt32 mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;

    struct Case
    {
        DynamicVBO::RenderMode mode;
        UInt32 vertices;
        UInt32 indices;
        bool draws;
    };
    // Quads and plain strips need only vertices, while the indexed modes need both counts above
    // zero. A chunk released without enough data is still a valid one, but drawing it must do
    // nothing.
    const Case cases[] = {
        {DynamicVBO::kDrawQuads, 0, 0, false},
        {DynamicVBO::kDrawQuads, 4, 0, true},
        {DynamicVBO::kDrawIndexedTriangles, 3, 0, false},
        {DynamicVBO::kDrawIndexedTriangles, 3, 3, true},
        {DynamicVBO::kDrawTriangleStrip, 4, 0, true},
        {DynamicVBO::kDrawIndexedTriangleStrip, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.vertices << " / " << c.indices);
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(buffer.GetChunk(mask, 4, 6, c.mode, &vertices, &indices));
        EXPECT_TRUE(buffer.IsChunkLent());
        EXPECT_EQ(buffer.GetChunkStride(), 16u);
        // The lent memory is real: the caller writes all it asked for.
        memset(vertices, 0x5A, 4 * 16);
        // Index memory is only expected for the indexed modes; for the others the pointer isn't
        // looked at.
        if (c.mode == DynamicVBO::kDrawIndexedTriangles || c.mode == DynamicVBO::kDrawIndexedTriangleStrip)
        {
            ASSERT_NE(indices, nullptr);
            memset(indices, 0, 6 * sizeof(UInt16));
        }
        void* second = nullptr;
        // While a chunk is lent, a second request must fail. The release below ends the loan, so
        // the next round can get its chunk.
        EXPECT_FALSE(buffer.GetChunk(mask, 4, 6, c.mode, &second, &second));
        buffer.ReleaseChunk(c.vertices, c.indices);
        EXPECT_FALSE(buffer.IsChunkLent());
        // Drops whatever was logged before, so the count below covers DrawChunk alone.
        calls.clear();
        buffer.DrawChunk(binding, 2);
        EXPECT_EQ(calls.size(), c.draws ? 1u : 0u);
    }

    // A vertex capacity of 0 asks for 8 vertices.
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(buffer.GetChunk(mask, 0, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    // The stride for this mask is 12 + 4 = 16, so 8 vertices take 128 bytes.
    memset(vertices, 0x5A, 8 * 16);
    buffer.ReleaseChunk(8, 0);
    EXPECT_EQ(buffer.GetChunkVertexCount(), 8u);
}
} // namespace
