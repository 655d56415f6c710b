/*
 * Draws green rectangles on black through the GLES 2.0 vertex buffers and compares the whole 64 x
 * 64 picture with a golden one. Corners turns pixel rectangles into vertices, which reach GL
 * either through a GLES2VBO built by MakeMesh or through chunks of the device's dynamic buffer.
 * The chunk tests run once per DynamicMode, chosen through the global graphics capabilities before
 * the dynamic buffer is fetched. Some tests also check allocations, draw statistics or recorded GL
 * calls.
 */
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLBufferRing.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Tests/GLES20/ColorProgram.h"
#include "Tests/GLES20/DeviceFixtures.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const uint8_t kBlackRGBA[4] = {0, 0, 0, 255};
const uint8_t kGreenRGBA[4] = {0, 255, 0, 255};

// One vertex of the packed layout of position and colour (16 bytes).
struct PackedVertex
{
    // The colour starts at byte 12, right after the three floats. The mapped stream test copies
    // with these offsets and a stride of 16 written as numbers, so a change of layout has to be
    // made there too.
    float x, y, z;
    uint8_t color[4];
};

// The rectangle of pixels [x0, x1) × [y0, y1) of the 64 × 64 viewport as
// four corners in clip space: bottom left, bottom right, top right, top left.
void Corners(int x0, int y0, int x1, int y1, PackedVertex out[4])
{
    // 32 is half the viewport, so pixel edge 16 becomes -0.5 and 48 becomes 0.5. The edges fall
    // between pixels and no pixel centre lies on an outer edge, which allows an exact comparison.
    const float left = x0 / 32.0F - 1.0F, right = x1 / 32.0F - 1.0F;
    const float bottom = y0 / 32.0F - 1.0F, top = y1 / 32.0F - 1.0F;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {bottom, bottom, top, top};
    for (int i = 0; i < 4; ++i)
    {
        out[i] = PackedVertex{xs[i], ys[i], 0.0F, {0, 255, 0, 255}};
    }
}

// Draws into the surface's framebuffer with the colour program, starting
// from black.
class MesaBufferTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the program and the calls below need its device.
        // The clear gives every test the black background that Golden expects.
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Program = std::make_unique<ColorProgram>();
        ASSERT_TRUE(m_Program->IsLinked());
        m_Program->Use();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the program is destroyed before the base fixture is torn down.
        m_Program.reset();
        MesaDeviceTest::TearDown();
    }

    static ChannelBinding PositionAndColor()
    {
        ChannelBinding binding;
        binding.Bind(kShaderChannelVertex, kVertexCompVertex);
        binding.Bind(kShaderChannelColor, kVertexCompColor);
        return binding;
    }

    // Interleaved vertices as a mesh hands them over.
    static VertexBufferData Interleaved(PackedVertex* vertices, int count)
    {
        // Both channels point into the caller's array and nothing is copied here, so the array
        // must live until the upload has taken place. The colour pointer lies 12 bytes behind the
        // position, with the same stride.
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&vertices[0].x);
        data.channels[kShaderChannelVertex].stride = sizeof(PackedVertex);
        data.channels[kShaderChannelColor].data = vertices[0].color;
        data.channels[kShaderChannelColor].stride = sizeof(PackedVertex);
        data.vertexCount = count;
        return data;
    }

    std::unique_ptr<GLES2VBO> MakeMesh(PackedVertex* vertices, int count, const UInt16* indices, int indexCount,
                                       int streamMode = 0)
    {
        // The stream mode is set before the first upload, so the vertex data already arrives in
        // the mode under test.
        auto vbo = std::make_unique<GLES2VBO>();
        vbo->SetStreamMode(streamMode);
        vbo->UpdateVertexData(Interleaved(vertices, count));
        IndexBufferData indexData;
        indexData.indices = indices;
        indexData.count = indexCount;
        vbo->UpdateIndexData(indexData);
        return vbo;
    }

    std::unique_ptr<ColorProgram> m_Program;
};

// Two triangles that share the diagonal from corner 0 to corner 2, matching the order in which
// Corners writes.
const UInt16 kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

TEST_F(MesaBufferTest, StaticMeshDrawnTwiceThroughOneVertexArray)
{
    PackedVertex quad[4];
    Corners(16, 8, 48, 40, quad);
    auto vbo = MakeMesh(quad, 4, kQuadIndices, 6);
    // Both draws use the same binding, so the second must find the vertex array of the first and
    // the count stays at 1. Two draws of two triangles give the 4 primitives.
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(vbo->GetCachedVertexArrayCount(), 1u);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 16, 8, 48, 40));
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 2);
    EXPECT_EQ(m_Device->GetFrameStats().primitives, 4);
}

// A mesh drawn for the first time (a copy of a prefab spawned in a level)
// keeps its vertex-array object without allocating, once the driver has
// drawn with the binding.
TEST_F(MesaBufferTest, AFirstDrawOfAMeshAllocatesNothing)
{
    PackedVertex quad[4];
    Corners(0, 0, 8, 8, quad);
    // This other mesh draws first with the same binding, so whatever is set up once per binding is
    // already done when counting starts.
    auto drawnBefore = MakeMesh(quad, 4, kQuadIndices, 6);
    drawnBefore->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    Corners(16, 8, 48, 40, quad);
    auto vbo = MakeMesh(quad, 4, kQuadIndices, 6);
    // Read after MakeMesh, so that building the mesh does not count, only its first draw.
    const unsigned long before = GetThreadEngineAllocationCount();
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    EXPECT_EQ(vbo->GetCachedVertexArrayCount(), 1u);
    // The counted draw is wiped away, so the picture compared comes from the second draw, which
    // uses the vertex array kept by the first.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 16, 8, 48, 40));
}

// A sprite whose frame a script changes uploads vertices of the size it
// had: they go into the buffer's CPU copy, which no new one replaces, and the
// quad draws where it now is.
TEST_F(MesaBufferTest, AnUploadOfTheSameSizeKeepsTheCpuCopyAndDrawsTheNewVertices)
{
    PackedVertex quad[4];
    Corners(0, 0, 8, 8, quad);
    auto vbo = MakeMesh(quad, 4, kQuadIndices, 6);
    // The rectangle moves while the vertex count stays at 4. Stale vertices would show as green in
    // the corner from 0 to 8.
    Corners(16, 8, 48, 40, quad);
    const unsigned long before = GetThreadEngineAllocationCount();
    vbo->UpdateVertexData(Interleaved(quad, 4));
    EXPECT_EQ(GetThreadEngineAllocationCount() - before, 0u);
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 16, 8, 48, 40));
}

TEST_F(MesaBufferTest, StreamBufferWrittenThroughTheMappedStream)
{
    PackedVertex quad[4];
    Corners(0, 0, 8, 8, quad);
    // Stream mode 1 makes the vertices mappable. The rectangle given here must not appear in the
    // picture, since the mapped write replaces it before the draw.
    auto vbo = MakeMesh(quad, 4, kQuadIndices, 6, 1);
    VertexBufferData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped));
    PackedVertex moved[4];
    Corners(24, 32, 56, 60, moved);
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(mapped.channels[kShaderChannelVertex].data + i * 16, &moved[i].x, 12);
        std::memcpy(mapped.channels[kShaderChannelColor].data + i * 16, moved[i].color, 4);
    }
    vbo->UnmapVertexStream();
    // One map and unmap moves on from buffer 0 to buffer 1, and the draw below has to read the one
    // just written.
    EXPECT_EQ(vbo->GetCurrentBufferIndex(), 1);
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 24, 32, 56, 60));
}

TEST_F(MesaBufferTest, CustomIndicesDrawTheirPartOfTheBuffer)
{
    // Two rectangles; the custom indices draw only the second, from client
    // memory and then through the index rings.
    PackedVertex vertices[8];
    Corners(0, 0, 16, 16, vertices);
    Corners(32, 16, 64, 48, vertices + 4);
    auto vbo = MakeMesh(vertices, 8, kQuadIndices, 6);
    // Indices 4 to 7 address the second rectangle; the mesh's own indices would draw the first.
    const UInt16 second[6] = {4, 5, 6, 6, 7, 4};
    vbo->DrawCustomIndexed(PositionAndColor(), second, 6, false, 2, 4, 8, 4, 0);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 32, 16, 64, 48));
    // The same mesh now takes the other path. The clear that follows keeps the first picture from
    // passing for the second.
    GetGraphicsCaps().gles2.dynamicInClientMemory = false;
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    vbo->DrawCustomIndexed(PositionAndColor(), second, 6, false, 2, 4, 8, 4, 0);
    EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 32, 16, 64, 48));
}

TEST_F(MesaBufferTest, GetChunkReservesWholeKilobytes)
{
    GetGraphicsCaps().gles2.dynamicInClientMemory = false;
    GetGraphicsCaps().rendererString = "PowerVR SGX 543";
    // The mapped ring specifies exactly what the chunk reserves: 100
    // vertices of stride 20 take 2,048 bytes, no vertices room for 8 (1,024).
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    // A position of 12 bytes and a texture coordinate of 8 make the stride of 20. 100 vertices
    // need 2,000 bytes, rounded up to 2,048; room for 8 needs 160, rounded up to 1,024.
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    GlesRecording& recording = InstallGlesRecording(true);
    for (UInt32 vertices : {100u, 0u})
    {
        void* memory = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(mask, vertices, 0, DynamicVBO::kDrawTriangleStrip, &memory, nullptr));
        dynamic.ReleaseChunk(0, 0);
    }
    std::vector<std::string> sizes;
    // 0x8892 is GL_ARRAY_BUFFER. A null pointer marks the calls that only reserve storage, so
    // uploads with data are left out.
    for (const std::string& call : recording.calls)
        if (call.rfind("glBufferData(0x8892", 0) == 0 && call.find("null") != std::string::npos)
            sizes.push_back(call);
    RemoveGlesRecording();
    EXPECT_EQ(sizes, (std::vector<std::string>{"glBufferData(0x8892, 2048, null, 0x88E0)",
                                               "glBufferData(0x8892, 1024, null, 0x88E0)"}));
}

// Client memory, GL buffer rings, the mapped PowerVR ring with and without
// buffer mapping.
enum class DynamicMode
{
    kClientMemory,
    kRings,
    kPowerVRRing,
    kPowerVRRingUnmapped,
};

class MesaChunkTest : public MesaBufferTest, public ::testing::WithParamInterface<DynamicMode>
{
protected:
    void SetUp() override
    {
        // The capabilities are changed after the base SetUp, once the device exists, and before a
        // test first asks for the dynamic buffer.
        MesaBufferTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles2.dynamicInClientMemory = GetParam() == DynamicMode::kClientMemory;
        // The renderer string is what selects the mapped ring. Without buffer mapping the ring
        // still has to report itself as mapped, as EveryRenderModeDrawsTheSameImage checks.
        if (GetParam() == DynamicMode::kPowerVRRing || GetParam() == DynamicMode::kPowerVRRingUnmapped)
            caps.rendererString = "PowerVR SGX 543";
        if (GetParam() == DynamicMode::kPowerVRRingUnmapped)
            caps.gles2.hasMapBuffer = false;
    }

    // One chunk of the rectangle in the given mode.
    void DrawRectangle(DynamicVBO::RenderMode mode, int x0, int y0, int x1, int y1)
    {
        PackedVertex corners[4];
        Corners(x0, y0, x1, y1, corners);
        // Vertex order and indices per mode, all covering the rectangle.
        static const int kStripOrder[4] = {0, 1, 3, 2};
        static const int kCornerOrder[4] = {0, 1, 2, 3};
        // A strip needs 0, 1, 3, 2: its triangles 0-1-3 and 1-3-2 fill the rectangle, while plain
        // corner order would leave a gap at the left edge. The unindexed strip reorders its
        // vertices; the indexed one keeps corner order and reorders through its indices.
        const bool strip = mode == DynamicVBO::kDrawTriangleStrip;
        const bool indexed = mode == DynamicVBO::kDrawIndexedTriangles || mode == DynamicVBO::kDrawIndexedTriangleStrip;
        const UInt16 triangles[6] = {0, 1, 2, 2, 3, 0};
        const UInt16 stripIndices[4] = {0, 1, 3, 2};
        const UInt16* indices = mode == DynamicVBO::kDrawIndexedTriangles ? triangles : stripIndices;
        const int indexCount = mode == DynamicVBO::kDrawIndexedTriangles ? 6 : 4;

        DynamicVBO& dynamic = m_Device->GetDynamicVBO();
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        // A chunk is fetched, filled, released with the counts really used, and then drawn. The
        // cast below relies on the mask giving exactly the layout of PackedVertex. A failed
        // assertion leaves only this function, so the calling test goes on to its comparison.
        ASSERT_TRUE(dynamic.GetChunk(mask, 4, indexed ? indexCount : 0, mode, &vertexMemory, &indexMemory));
        auto* out = static_cast<PackedVertex*>(vertexMemory);
        for (int i = 0; i < 4; ++i)
            out[i] = corners[(strip ? kStripOrder : kCornerOrder)[i]];
        if (indexed)
        {
            ASSERT_NE(indexMemory, nullptr);
            std::memcpy(indexMemory, indices, sizeof(UInt16) * size_t(indexCount));
        }
        dynamic.ReleaseChunk(4, indexed ? indexCount : 0);
        dynamic.DrawChunk(PositionAndColor(), 2);
    }
};

TEST_P(MesaChunkTest, EveryRenderModeDrawsTheSameImage)
{
    const DynamicVBO::RenderMode modes[] = {DynamicVBO::kDrawIndexedTriangles, DynamicVBO::kDrawTriangleStrip,
                                            DynamicVBO::kDrawQuads, DynamicVBO::kDrawIndexedTriangleStrip};
    for (DynamicVBO::RenderMode mode : modes)
    {
        // Each mode starts from black, so a mode that draws nothing cannot pass on the picture of
        // the one before.
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        DrawRectangle(mode, 8, 16, 40, 56);
        EXPECT_EQ(Read(), Golden(kGreenRGBA, kBlackRGBA, 8, 16, 40, 56)) << mode;
    }
    // The queries below belong to the GLES class, hence the cast. They come after the drawing, and
    // the null check covers modes that have no vertex ring.
    auto& dynamic = static_cast<DynamicGLES2VBO&>(m_Device->GetDynamicVBO());
    EXPECT_EQ(dynamic.IsInClientMemory(), GetParam() == DynamicMode::kClientMemory);
    EXPECT_EQ(dynamic.GetVertexRing(0) != nullptr && dynamic.GetVertexRing(0)->IsMapped(),
              GetParam() == DynamicMode::kPowerVRRing || GetParam() == DynamicMode::kPowerVRRingUnmapped);
    // One draw call per render mode: no chunk may be split into several.
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 4);
}

TEST_P(MesaChunkTest, ChunkRightAfterAVertexArrayDraw)
{
    PackedVertex quad[4];
    Corners(0, 0, 32, 32, quad);
    auto vbo = MakeMesh(quad, 4, kQuadIndices, 6);
    vbo->DrawVBO(PositionAndColor(), 0, 6, false, 2, 0, 4, 0);
    ASSERT_EQ(vbo->GetCachedVertexArrayCount(), 1u);
    // The chunk follows directly on a draw through a vertex array. Bindings left over from the
    // mesh would spoil this rectangle, and the mesh's own must stay intact as well.
    DrawRectangle(DynamicVBO::kDrawQuads, 32, 32, 64, 64);
    std::vector<uint8_t> expected = Golden(kGreenRGBA, kBlackRGBA, 0, 0, 32, 32);
    const std::vector<uint8_t> upper = Golden(kGreenRGBA, kBlackRGBA, 32, 32, 64, 64);
    // The two golden pictures differ only in the green byte, 0 or 255, so the larger of each pair
    // of bytes gives both rectangles on black.
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = std::max(expected[i], upper[i]);
    EXPECT_EQ(Read(), expected);
}

std::string DynamicModeName(const ::testing::TestParamInfo<DynamicMode>& info)
{
    // Indexed by the value of the enum, so the order must follow DynamicMode: kPowerVRRing is 2
    // and gives "PowerVRRing". A new mode needs its name at the same position, or the lookup runs
    // past the end. Test names may hold only letters, digits and underscores.
    const char* names[] = {"ClientMemory", "Rings", "PowerVRRing", "PowerVRRingUnmapped"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(DynamicGeometry, MesaChunkTest,
                         ::testing::Values(DynamicMode::kClientMemory, DynamicMode::kRings, DynamicMode::kPowerVRRing,
                                           DynamicMode::kPowerVRRingUnmapped),
                         DynamicModeName);
} // namespace
