/*
 * Drives static and streamed vertex buffers, dynamic chunks and buffer rings over a device that
 * records GL calls as text, then compares that list with the calls a step should issue. A test
 * usually builds a buffer, empties the list with Calls().clear(), performs one step and counts
 * matching entries, so the place of the clear decides which calls a check covers. Frame statistics
 * are untouched by the clear and add up from the start of the test. The capability flags and the
 * mask of enabled attributes are shared state, which some tests change before the step they
 * examine.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLBufferRing.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Tests/GLES20/DeviceFixtures.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Buffers over the recording layer: vertex-array objects and client-memory
// dynamic geometry as Mesa's probe gives them.
class RecordedBufferTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles2.hasVertexArrayObject = true;
        caps.gles2.dynamicInClientMemory = true;
    }

    // Four vertices: positions, colours and (when asked) the second uv.
    VertexBufferData Vertices(bool secondUV = false)
    {
        // The description points at the fixture's arrays. A position takes 12 bytes, a colour 4
        // and a second uv 8, so an interleaved vertex is 16 bytes without the uv and 24 with it;
        // the strides and upload sizes in the tests follow from this.
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(m_Positions);
        data.channels[kShaderChannelColor].data = reinterpret_cast<UInt8*>(m_Colors);
        if (secondUV)
            data.channels[kShaderChannelTexCoord1].data = reinterpret_cast<UInt8*>(m_UV);
        data.vertexCount = 4;
        return data;
    }

    std::unique_ptr<GLES2VBO> MakeBuffer(int streamMode = 0)
    {
        auto vbo = std::make_unique<GLES2VBO>();
        vbo->SetStreamMode(streamMode);
        vbo->UpdateVertexData(Vertices());
        IndexBufferData indices;
        indices.indices = m_Indices;
        indices.count = 6;
        vbo->UpdateIndexData(indices);
        return vbo;
    }

    static ChannelBinding PositionAndColor()
    {
        ChannelBinding binding;
        binding.Bind(kShaderChannelVertex, kVertexCompVertex);
        binding.Bind(kShaderChannelColor, kVertexCompColor);
        return binding;
    }

    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a prefix test. A bare function name counts calls with any arguments, and "glBufferData"
    // does not take in "glBufferSubData".
    static int Count(const std::string& prefix)
    {
        return static_cast<int>(std::count_if(Calls().begin(), Calls().end(),
                                              [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    float m_Positions[12] = {};
    UInt8 m_Colors[16] = {};
    float m_UV[8] = {};
    UInt16 m_Indices[6] = {0, 1, 2, 2, 3, 0};
};

TEST_F(RecordedBufferTest, VertexUploadsRespecifyOnlyOnASizeChangeAndStreamModeOwnsThreeBuffers)
{
    // Positions and colours: 4 × 16 bytes after the 32 leading ones.
    auto vbo = MakeBuffer();
    Calls().clear();
    vbo->UpdateVertexData(Vertices());
    EXPECT_EQ(Count("glBufferSubData(0x8892, 0, 96, ptr)"), 1);
    EXPECT_EQ(Count("glBufferData"), 0);
    // The uv widens a vertex to 24 bytes, so 32 + 4 × 24 = 128 bytes no longer match the old
    // storage and it is specified anew.
    vbo->UpdateVertexData(Vertices(true));
    EXPECT_EQ(Count("glBufferData(0x8892, 128, ptr, 0x88E4)"), 1);

    Calls().clear();
    // Mode 1 adds two buffers to the one already there, and a single update fills all three, since
    // rotation can make each of them the one drawn from.
    vbo->SetStreamMode(1);
    vbo->UpdateVertexData(Vertices());
    EXPECT_EQ(Count("glGenBuffers(2, ptr)"), 1);
    EXPECT_EQ(Count("glBufferData(0x8892, 96, ptr, 0x88E8)"), 3);
    EXPECT_NE(vbo->GetVertexBuffer(2), 0u);

    Calls().clear();
    vbo->SetStreamMode(0);
    vbo->UpdateVertexData(Vertices());
    EXPECT_EQ(Count("glDeleteBuffers(2, ptr)"), 1);
    EXPECT_EQ(vbo->GetVertexBuffer(1), 0u);
    EXPECT_EQ(vbo->GetVertexBuffer(2), 0u);
    EXPECT_EQ(vbo->GetVertexDataSize(), 96 + 12);

    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    // In order: MakeBuffer, the in-place update, the wider layout, the three streamed buffers and
    // the return to one, together 7 uploads and 704 bytes. A streamed update counts once per
    // buffer filled.
    EXPECT_EQ(stats.vertexBufferUploads, 1 + 1 + 1 + 3 + 1);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 96 + 96 + 128 + 3 * 96 + 96);
    EXPECT_EQ(stats.indexBufferUploads, 1);
    EXPECT_EQ(stats.indexBufferUploadBytes, 12);
}

// The buffer keeps a vertex-array object for each of its first four source
// masks; a fifth is drawn without one, its attributes set up on every draw.
TEST_F(RecordedBufferTest, BindingsBeyondTheFourthAreDrawnWithoutAVertexArray)
{
    auto vbo = std::make_unique<GLES2VBO>();
    vbo->UpdateVertexData(Vertices(true));
    IndexBufferData indices;
    indices.indices = m_Indices;
    indices.count = 6;
    vbo->UpdateIndexData(indices);
    // The five sets of source channels must differ, as equal sets would share one object and not
    // reach the limit. The first four bind 1, 2, 2 and 3 channels, which gives the 8 attribute
    // pointers of round 0.
    std::vector<ChannelBinding> bindings(5);
    bindings[0].Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings[1] = PositionAndColor();
    bindings[2].Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings[2].Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    bindings[3] = PositionAndColor();
    bindings[3].Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    bindings[4].Bind(kShaderChannelColor, kVertexCompColor);
    bindings[4].Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Calls().clear();
        for (int index = 0; index < 4; ++index)
            vbo->DrawVBO(bindings[size_t(index)], 0, 6, false, 2, 0, 4, 0);
        EXPECT_EQ(Count("glGenVertexArrays"), round == 0 ? 4 : 0);
        EXPECT_EQ(Count("glVertexAttribPointer"), round == 0 ? 8 : 0);
        EXPECT_EQ(vbo->GetCachedVertexArrayCount(), 4u);

        Calls().clear();
        // The cache does not evict: this mask sets up its two attributes in both rounds while the
        // count stays at 4. Object 0 has to be bound first, or the pointers would be recorded in
        // whichever cached object was still bound.
        vbo->DrawVBO(bindings[4], 0, 6, false, 2, 0, 4, 0);
        EXPECT_EQ(Count("glGenVertexArrays"), 0);
        EXPECT_EQ(Count("glBindVertexArray(0x0000)"), 1);
        EXPECT_EQ(Count("glVertexAttribPointer"), 2);
        EXPECT_EQ(Count("glDrawElements"), 1);
        EXPECT_EQ(vbo->GetCachedVertexArrayCount(), 4u);
    }
}

TEST_F(RecordedBufferTest, DrawsReuseOneVertexArrayPerSourceMaskUnlessTexGenFeedsPositions)
{
    auto vbo = MakeBuffer();
    const ChannelBinding binding = PositionAndColor();
    Calls().clear();
    vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Count("glGenVertexArrays"), 1);
    EXPECT_EQ(Count("glVertexAttribPointer"), 2);
    EXPECT_EQ(vbo->GetCachedVertexArrayCount(), 1u);
    // A draw ends with object 0 bound, so attribute changes made afterwards cannot alter the
    // cached object.
    EXPECT_EQ(Calls().back(), "glBindVertexArray(0x0000)");

    // Texgen from positions: no vertex-array object, and unit 0's texture
    // coordinates come from the vertex channel.
    m_Device->SetTexture(0, 1, kTexDim2D);
    // The channel binding stays the same, so the next draw differs through texture state alone.
    // Objects are looked up by source mask, which does not show that state, so the one cached
    // above must not be used here.
    m_Device->SetTextureTransform(0, kTexDim2D, 2, true, nullptr);
    Calls().clear();
    vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Count("glGenVertexArrays"), 0);
    EXPECT_EQ(Count("glBindVertexArray(0x0001)"), 0);
    EXPECT_EQ(Count("glEnableVertexAttribArray(0x0003)"), 1);
    EXPECT_EQ(Count("glVertexAttribPointer(0x0003, 3, 0x1406, 0x0000, 16, ptr)"), 1);
    EXPECT_EQ(GetEnabledVertexAttributes(),
              (1u << kVertexCompVertex) | (1u << kVertexCompColor) | (1u << kVertexCompTexCoord0));

    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.drawCalls, 3);
    EXPECT_EQ(stats.triangles, 6);
    EXPECT_EQ(stats.primitives, 6);
    EXPECT_EQ(stats.vertices, 12);
}

TEST_F(RecordedBufferTest, AttributesFollowTheBindingAndDropMissingChannels)
{
    auto vbo = std::make_unique<GLES2VBO>();
    vbo->UpdateVertexData(Vertices(true));
    ChannelBinding binding = PositionAndColor();
    binding.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    // Clears the tracked mask so that each attribute needs an enable call; one already marked as
    // enabled would be missing from the expected list.
    SetEnabledVertexAttributes(0);
    Calls().clear();
    // The channels hold byte offsets into the buffer here, not addresses. The last argument is a
    // mask of source channels to treat as missing, empty in this first call.
    SetupVertexAttributes(binding, vbo->GetLayout().channels, 24, 0);
    // Offsets from 32: position 32, colour 44, second uv 48; colour alone
    // normalised.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "glEnableVertexAttribArray(0x0000)",
                           "glVertexAttribPointer(0x0000, 3, 0x1406, 0x0000, 24, ptr)",
                           "glEnableVertexAttribArray(0x0001)",
                           "glVertexAttribPointer(0x0001, 4, 0x1401, 0x0001, 24, ptr)",
                           "glEnableVertexAttribArray(0x0004)",
                           "glVertexAttribPointer(0x0004, 2, 0x1406, 0x0000, 24, ptr)",
                       }));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vbo->GetLayout().channels[kShaderChannelTexCoord1].data), 48u);
    Calls().clear();
    // The attribute of a missing channel is switched off. Positions and colours are still enabled
    // from the first call, so their enables are not repeated.
    SetupVertexAttributes(binding, vbo->GetLayout().channels, 24, 1u << kShaderChannelTexCoord1);
    EXPECT_EQ(Count("glDisableVertexAttribArray(0x0004)"), 1);
    EXPECT_EQ(Count("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(GetEnabledVertexAttributes(), (1u << kVertexCompVertex) | (1u << kVertexCompColor));
    DisableAllVertexAttributes();
    EXPECT_EQ(GetEnabledVertexAttributes(), 0u);
}

TEST_F(RecordedBufferTest, MappingAStaticBufferNeitherRotatesNorHandsOutOffsets)
{
    auto vbo = MakeBuffer();
    VertexBufferData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped));
    EXPECT_EQ(vbo->GetCurrentBufferIndex(), 0);
    EXPECT_TRUE(vbo->AreVertexArraysAllowed());
    EXPECT_FALSE(vbo->IsUsingStaticBuffer());
    // Memory of the CPU copy, the colours right after the positions.
    ASSERT_GT(reinterpret_cast<uintptr_t>(mapped.channels[kShaderChannelVertex].data), 4096u);
    // An offset into the buffer would be 32 for the positions, so the bound of 4096 above tells a
    // real address from an offset. The difference of 12 is the size of one position.
    EXPECT_EQ(mapped.channels[kShaderChannelColor].data - mapped.channels[kShaderChannelVertex].data, 12);
    EXPECT_TRUE(vbo->IsMapped());
    Calls().clear();
    vbo->UnmapVertexStream();
    EXPECT_EQ(Count("glBufferSubData(0x8892, 0, 96, ptr)"), 1);

    // With buffer mapping a driver that maps nothing refuses the stream.
    GetGraphicsCaps().gles2.hasMapBuffer = true;
    EXPECT_FALSE(vbo->MapVertexStream(mapped));
    EXPECT_FALSE(vbo->IsMapped());
    GetGraphicsCaps().gles2.hasMapBuffer = false;

    // Three buffers rotate and switch the vertex-array objects off.
    auto stream = MakeBuffer(1);
    ASSERT_TRUE(stream->MapVertexStream(mapped));
    stream->UnmapVertexStream();
    // One map and unmap moves the current index from 0 to 1. A vertex-array object remembers the
    // buffer its pointers were set up with, so a cached one would keep reading the earlier buffer
    // after the move.
    EXPECT_EQ(stream->GetCurrentBufferIndex(), 1);
    EXPECT_FALSE(stream->AreVertexArraysAllowed());

    // Nothing uploaded: nothing to map, nothing to draw.
    GLES2VBO empty;
    EXPECT_FALSE(empty.MapVertexStream(mapped));
    EXPECT_TRUE(empty.IsUsingStaticBuffer());
    Calls().clear();
    empty.DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    empty.DrawCustomIndexed(PositionAndColor(), m_Indices, 6, false, 2, 0, 4, 4, 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedBufferTest, QuadChunksDrawSixIndicesPerFourVerticesAndRefuseMoreThanTheTable)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_FALSE(
        dynamic.GetChunk(mask, DynamicGLES2VBO::kMaxQuadVertices + 1, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_FALSE(dynamic.IsChunkLent());
    ASSERT_TRUE(
        dynamic.GetChunk(mask, DynamicGLES2VBO::kMaxQuadVertices, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    // Fewer vertices may be released than were asked for. Here 8 vertices are 2 quads, so the draw
    // takes 2 × 6 = 12 indices.
    dynamic.ReleaseChunk(8, 0);
    Calls().clear();
    dynamic.DrawChunk(PositionAndColor(), 4);
    // The first quad draw uploads the whole index table: 196560 bytes are 98280 two-byte indices,
    // or 16380 quads over 65520 vertices, which 16-bit indices can still address. The null in the
    // draw call is offset 0 in that table.
    EXPECT_EQ(Count("glBufferData(0x8893, 196560, ptr, 0x88E4)"), 1);
    EXPECT_EQ(Count("glDrawElements(0x0004, 12, 0x1403, null)"), 1);

    // Nothing released: nothing drawn.
    ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_NE(indices, nullptr);
    dynamic.ReleaseChunk(4, 0);
    Calls().clear();
    dynamic.DrawChunk(PositionAndColor(), 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 1);
}

TEST_F(RecordedBufferTest, ReloadRemakesEveryBufferFromItsCopies)
{
    VBO* vbo = m_Device->CreateVBO();
    auto& buffer = static_cast<GLES2VBO&>(*vbo);
    buffer.UpdateVertexData(Vertices());
    IndexBufferData indices;
    indices.indices = m_Indices;
    indices.count = 6;
    buffer.UpdateIndexData(indices);
    buffer.DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    ASSERT_EQ(buffer.GetCachedVertexArrayCount(), 1u);
    const uint32_t oldVertices = buffer.GetVertexBuffer(0);
    const uint32_t oldIndices = buffer.GetIndexBuffer();
    // Switched off before the dynamic geometry is asked for, so that it works from buffer rings,
    // which the reload then has to make again.
    GetGraphicsCaps().gles2.dynamicInClientMemory = false;
    GLBufferRing* ring = static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO()).GetVertexRing(0);
    Calls().clear();
    m_Device->ReloadResources();
    // New names specified from the CPU copy and the mesh's indices; the old
    // ones died with the context and are not deleted.
    EXPECT_NE(buffer.GetVertexBuffer(0), oldVertices);
    EXPECT_NE(buffer.GetIndexBuffer(), oldIndices);
    EXPECT_EQ(Count("glBufferData(0x8892, 96, ptr, 0x88E4)"), 1);
    EXPECT_EQ(Count("glBufferData(0x8893, 12, ptr, 0x88E4)"), 1);
    // The prefix covers buffers and vertex arrays alike. A new context may hand out the old
    // numbers again, so deleting an old name could destroy a live object.
    EXPECT_EQ(Count("glDelete"), 0);
    EXPECT_EQ(buffer.GetCachedVertexArrayCount(), 0u);
    // Every ring buffer is made again: 32 + 32 + 16 + 32.
    EXPECT_EQ(Count("glBufferData(0x8892, 8096, ptr, 0x88E8)"), 32);
    EXPECT_EQ(Count("glBufferData(0x8893, 16384, ptr, 0x88E8)"), 32);
    EXPECT_EQ(ring->GetCurrentBuffer(), 0u);
    m_Device->DeleteVBO(vbo);
}

TEST_F(RecordedBufferTest, DynamicWriteBufferMakesTheDynamicBufferOnFirstUse)
{
    void* memory = GetDynamicWriteBuffer(GL_ELEMENT_ARRAY_BUFFER, 10000);
    ASSERT_NE(memory, nullptr);
    static_cast<UInt8*>(memory)[9999] = 1;
    // The bytes stay in client memory, so there is no buffer object to name and the commit returns
    // 0.
    EXPECT_EQ(CommitDynamicWriteBuffer(), 0u);
    auto& dynamic = static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO());
    EXPECT_EQ(dynamic.GetClientIndexCapacity(), 10000u);
    EXPECT_EQ(dynamic.GetClientVertexCapacity(), 8096u);
}

TEST_F(RecordedBufferTest, RingsRotateAndGrowTheBufferAWriteOutgrows)
{
    GLBufferRing ring(GL_ARRAY_BUFFER, 13, 2, false);
    EXPECT_EQ(ring.GetNextBufferSize(), 16u);
    EXPECT_EQ(ring.GetStagingCapacity(), 16u);
    // Each round is a write pointer first and a commit second. The 8 bytes fit the 16 that the
    // requested 13 were rounded up to, so the commit keeps the buffer's storage.
    ASSERT_NE(ring.GetWritePointer(8), nullptr);
    Calls().clear();
    const uint32_t first = ring.Commit();
    EXPECT_EQ(Calls()[1], "glBufferSubData(0x8892, 0, 8, ptr)");
    // 40 bytes exceed both the staging memory and the second buffer. Staging grows at once, while
    // the buffer is specified anew at the commit.
    ASSERT_NE(ring.GetWritePointer(40), nullptr);
    EXPECT_EQ(ring.GetStagingCapacity(), 40u);
    Calls().clear();
    const uint32_t second = ring.Commit();
    EXPECT_NE(first, second);
    EXPECT_EQ(Calls()[1], "glBufferData(0x8892, 40, ptr, 0x88E8)");
    EXPECT_EQ(ring.GetCurrentBuffer(), second);
    // Back to the first.
    ring.GetWritePointer(4);
    EXPECT_EQ(ring.Commit(), first);

    // The large ring for writes past twice the small ring's size, or when
    // twice the small one reaches half the large one.
    GLBufferRing small(GL_ARRAY_BUFFER, 8096, 1, false);
    GLBufferRing large(GL_ARRAY_BUFFER, 32768, 1, false);
    // 16192 is exactly 2 × 8096 and still goes to the small ring; one byte more does not. The
    // second rule stays out of it, because 16192 is below 32768 / 2 = 16384.
    EXPECT_EQ(GLBufferRing::Choose(&small, &large, 16192), &small);
    EXPECT_EQ(GLBufferRing::Choose(&small, &large, 16193), &large);
    EXPECT_EQ(GLBufferRing::Choose(&small, nullptr, 100000), &small);
    GLBufferRing smallIndices(GL_ELEMENT_ARRAY_BUFFER, 4096, 1, false);
    GLBufferRing largeIndices(GL_ELEMENT_ARRAY_BUFFER, 16384, 1, false);
    // 2 × 4096 = 8192 is just half of 16384, so the large ring is chosen even for 1024 bytes.
    EXPECT_EQ(GLBufferRing::Choose(&smallIndices, &largeIndices, 1024), &largeIndices);
}
} // namespace
