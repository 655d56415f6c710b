/*
 * Draws three coloured rectangles twice, first with one draw call per mesh and then as a single
 * batch, and requires both images to be identical. The static test shares one buffer of strips;
 * the dynamic test gives each mesh its own vertices and matrix. Counting lit pixels in the first
 * image proves that something was drawn, since two empty images would also match. The frame
 * statistics are reset between the passes, so they describe the batch alone.
 */
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Tests/GLES20/MesaDeviceFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Position and colour interleaved: 12 bytes of floats and 4 colour bytes make the 16-byte stride
// that both channels use.
struct ColoredVertex
{
    float x, y, z;
    uint8_t color[4];
};

// Draws through the device's own fixed-function program, so the world
// matrix is applied by the GPU: view and projection identity, vertex colours
// on, starting from black.
class MesaBatchingTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        const Matrix4x4f identity;
        m_Device->SetViewMatrix(identity.GetPtr());
        m_Device->SetProjectionMatrix(identity.GetPtr(), false);
        m_Device->SetShaders(nullptr, nullptr, nullptr);
        m_Device->SetVertexColorsPresent(true);
        m_Device->SetViewport(0, 0, 64, 64);
        // The same binding serves the single draws and the batches, so a difference in the image
        // cannot come from the channel setup.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    }

    void Clear() { m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0); }

    // Describes the caller's array without copying it: the result points into vertices, which must
    // stay alive while it is used and must hold at least one element.
    static VertexBufferData Interleaved(ColoredVertex* vertices, int count)
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&vertices[0].x);
        data.channels[kShaderChannelVertex].stride = sizeof(ColoredVertex);
        data.channels[kShaderChannelColor].data = vertices[0].color;
        data.channels[kShaderChannelColor].stride = sizeof(ColoredVertex);
        data.vertexCount = count;
        return data;
    }

    // Loads vertices and indices into one buffer object, as the single draws and the static batch
    // need it.
    static std::unique_ptr<GLES2VBO> MakeBuffer(ColoredVertex* vertices, int count, const UInt16* indices,
                                                int indexCount)
    {
        auto vbo = std::make_unique<GLES2VBO>();
        vbo->UpdateVertexData(Interleaved(vertices, count));
        IndexBufferData indexData;
        indexData.indices = indices;
        indexData.count = indexCount;
        vbo->UpdateIndexData(indexData);
        return vbo;
    }

    // Counts pixels with any red, green or blue. Alpha is left out because Clear sets it to full
    // on the black background too.
    static int LitPixels(const std::vector<uint8_t>& pixels)
    {
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        return lit;
    }

    ChannelBinding m_Channels;
};

// One primary colour per mesh, so that mixed-up vertices change the image, and none of them black,
// so that LitPixels counts them all.
const uint8_t kColors[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

TEST_F(MesaBatchingTest, StaticBatchOfThreeStripsDrawsInOneCallLikeOneByOne)
{
    // Three rectangles in one shared buffer, each a strip of 4 indices.
    ColoredVertex vertices[12];
    // Left, bottom, right and top in pixels. The rectangles do not overlap, so their areas can
    // simply be added up.
    const int rects[3][4] = {{4, 4, 20, 20}, {24, 8, 40, 56}, {44, 30, 60, 40}};
    for (int m = 0; m < 3; ++m)
    {
        // Pixels of the 64-pixel viewport to clip space: 4 / 32 - 1 = -0.875 and 20 / 32 - 1 =
        // -0.375. Edges on whole pixels make the covered area exact.
        const float l = rects[m][0] / 32.0F - 1.0F, b = rects[m][1] / 32.0F - 1.0F;
        const float r = rects[m][2] / 32.0F - 1.0F, t = rects[m][3] / 32.0F - 1.0F;
        // Bottom left, bottom right, top left, top right: the zigzag order in which a strip of
        // four fills a rectangle.
        const float corners[4][2] = {{l, b}, {r, b}, {l, t}, {r, t}};
        for (int i = 0; i < 4; ++i)
            vertices[m * 4 + i] = ColoredVertex{
                corners[i][0], corners[i][1], 0.0F, {kColors[m][0], kColors[m][1], kColors[m][2], kColors[m][3]}};
    }
    // The indices count from the start of the shared buffer, so mesh m uses 4m to 4m + 3.
    const UInt16 indices[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    auto vbo = MakeBuffer(vertices, 12, indices, 12);
    const Matrix4x4f identity;

    Clear();
    for (int m = 0; m < 3; ++m)
    {
        m_Device->SetWorldMatrix(identity.GetPtr());
        // The index offset is in bytes: four 16-bit indices are 8 bytes per mesh. The last mesh
        // starts at byte 16 and at vertex 8.
        vbo->DrawVBO(m_Channels, UInt32(m * 8), 4, true, 2, UInt32(m * 4), 4, 0);
    }
    const std::vector<uint8_t> oneByOne = Read();
    // 256 + 768 + 160 = 1184 pixels.
    EXPECT_EQ(LitPixels(oneByOne), 16 * 16 + 16 * 48 + 16 * 10);

    Clear();
    m_Device->ResetFrameStats();
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 12;
    m_Device->BeginStaticBatching(m_Channels, true);
    for (int m = 0; m < 3; ++m)
        m_Device->StaticBatchMesh(UInt32(m * 4), 4, indexData, UInt32(m * 8), 4);
    m_Device->EndStaticBatching(*vbo, identity.GetPtr(), 0, 6, 0, 0);
    // The counters are copied before the read-back, so they hold just the batch.
    const GfxDeviceStats stats = m_Device->GetFrameStats();
    EXPECT_EQ(Read(), oneByOne);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 3);
    EXPECT_EQ(stats.batchedVertices, 12);
    // 4 + (2 + 4) + (2 + 4) indices as one strip.
    EXPECT_EQ(stats.batchedTriangles, 14);
}

TEST_F(MesaBatchingTest, DynamicBatchOfThreeMeshesUnderTheirMatricesDrawsInOneCallLikeOneByOne)
{
    // One unit square, placed three times by different matrices.
    ColoredVertex meshes[3][4];
    // Two triangles that share the diagonal from corner 0 to corner 2, drawn as a list and not as
    // a strip.
    const UInt16 indices[6] = {0, 1, 2, 2, 3, 0};
    std::vector<std::unique_ptr<GLES2VBO>> buffers;
    const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int m = 0; m < 3; ++m)
    {
        for (int i = 0; i < 4; ++i)
            meshes[m][i] = ColoredVertex{
                unit[i][0], unit[i][1], 0.0F, {kColors[m][0], kColors[m][1], kColors[m][2], kColors[m][3]}};
        buffers.push_back(MakeBuffer(meshes[m], 4, indices, 6));
    }
    // Scaled to 16, 8 × 24 and 20 pixels, moved apart.
    Matrix4x4f matrices[3];
    const float scales[3][2] = {{0.5F, 0.5F}, {0.25F, 0.75F}, {0.625F, 0.625F}};
    // Offsets are in clip space: -0.875 puts the first square's left edge at (-0.875 + 1) × 32 =
    // pixel 4. The three squares stay clear of each other.
    const float offsets[3][2] = {{-0.875F, -0.875F}, {-0.25F, 0.0F}, {0.25F, -0.75F}};
    for (int m = 0; m < 3; ++m)
    {
        // Only scale and translation are written; the other elements keep the identity that a new
        // matrix starts with. Translation sits in column 3.
        matrices[m].Get(0, 0) = scales[m][0];
        matrices[m].Get(1, 1) = scales[m][1];
        matrices[m].Get(0, 3) = offsets[m][0];
        matrices[m].Get(1, 3) = offsets[m][1];
    }

    Clear();
    for (int m = 0; m < 3; ++m)
    {
        m_Device->SetWorldMatrix(matrices[m].GetPtr());
        buffers[size_t(m)]->DrawVBO(m_Channels, 0, 6, false, 2, 0, 4, 0);
    }
    const std::vector<uint8_t> oneByOne = Read();
    // 256 + 192 + 400 = 848 pixels.
    EXPECT_EQ(LitPixels(oneByOne), 16 * 16 + 8 * 24 + 20 * 20);

    Clear();
    m_Device->ResetFrameStats();
    const UInt32 mask = (1U << kShaderChannelVertex) | (1U << kShaderChannelColor);
    // Room for the whole batch is announced up front: 3 × 4 vertices and 3 × 6 indices. The mask
    // names the channels that the meshes supply.
    m_Device->BeginDynamicBatching(m_Channels, mask, 12, 18, false);
    IndexBufferData indexData;
    indexData.indices = indices;
    indexData.count = 6;
    for (int m = 0; m < 3; ++m)
        m_Device->DynamicBatchMesh(matrices[m].GetPtr(), Interleaved(meshes[m], 4), 0, 4, indexData, 0, 6);
    m_Device->EndDynamicBatching(0, 6);
    const GfxDeviceStats stats = m_Device->GetFrameStats();
    EXPECT_EQ(Read(), oneByOne);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 3);
    // A list needs no joining indices, so 18 indices are exactly 6 triangles.
    EXPECT_EQ(stats.batchedTriangles, 6);
    EXPECT_EQ(stats.batchedVertices, 12);
    // The chunk's vertices are in world space: drawn with the identity.
    EXPECT_EQ(m_Device->GetWorldMatrix()[0], 1.0F);
    // Element 12 is the x translation. The last single draw left 0.25 there and 0.625 in element
    // 0, so these values show that the batch replaced that matrix.
    EXPECT_EQ(m_Device->GetWorldMatrix()[12], 0.0F);
}
} // namespace
