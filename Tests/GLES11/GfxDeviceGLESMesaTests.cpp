/*
 * Draws through the ES 1.1 device on a live Mesa context and judges it by the bytes that come
 * back. Two tests look at the capability probe: its printed lines, the table it fills and the GL
 * state it leaves. The others clear or draw, then read pixels through Read, CaptureScreenshot or
 * ReadbackImage and compare them with values worked out by hand. Tests that switch to their own
 * render surfaces go back to the default target before destroying them.
 */
#include "MesaGLESDeviceFixture.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles11/GraphicsCapsGLES11.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace
{
// Used for projection and view alike, so vertex positions are already clip coordinates and -1 to 1
// spans the 64 × 64 viewport.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(MesaGLESDeviceTest, ProbePrintsItsLinesAndFillsTheTable)
{
    // Position 0 pins this line as the start of the output; the other labels are searched with a
    // leading newline, so each must begin a line of its own.
    EXPECT_EQ(m_Printed.find("Renderer: "), 0u);
    EXPECT_NE(m_Printed.find("\nVendor:   "), std::string::npos);
    EXPECT_NE(m_Printed.find("\nVersion:  OpenGL ES-CM 1.1"), std::string::npos);
    EXPECT_NE(m_Printed.find("GL_OES_vertex_array_object"), std::string::npos);
    EXPECT_NE(m_Printed.find("\nCreating OpenGLES1.x graphics device\n"), std::string::npos);

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES);
    EXPECT_TRUE(m_Device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(m_Device->UsesHalfTexelOffset());
    EXPECT_EQ(caps.shaderCaps, 6);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexCoords, 2);
    EXPECT_EQ(caps.maxTexImageUnits, 0);
    EXPECT_EQ(caps.maxCubeMapSize, 0);
    // The two lists together cover formats 0 to 10 without overlap, so a format that gains or
    // loses support fails in one of them, and the streamed number tells which.
    for (int format : {0, 4, 5, 6, 7, 9})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    for (int format : {1, 2, 3, 8, 10})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_TRUE(caps.supportsTextureFormat[37]);
    for (int format : {5, 8, 9})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
    // Listed by Mesa's ES 1.1 context, refused by its trials.
    EXPECT_FALSE(caps.gles1.hasVertexArrayObject);
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    EXPECT_TRUE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_FALSE(caps.hasCubeMaps);
}

TEST_F(MesaGLESDeviceTest, ProbeKeepsTheBoundFramebufferAndLeavesNoError)
{
    int framebuffer = -1;
    GetGlesApi().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    // The drawing surface has a framebuffer object of its own. Because its name is not 0, a probe
    // that merely bound 0 after its trials would fail the comparison below.
    EXPECT_NE(framebuffer, 0);
    GraphicsCaps caps;
    ::testing::internal::CaptureStdout();
    // Runs the probe a second time, now with a known framebuffer bound; stdout is captured around
    // it because the probe prints its findings.
    InitGLESCaps(caps);
    ::testing::internal::GetCapturedStdout();
    int after = -1;
    GetGlesApi().GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &after);
    EXPECT_EQ(after, framebuffer);
    // GL keeps an error flag until it is queried, so an error raised by a trial and not collected
    // by the probe would surface here.
    EXPECT_EQ(GetGlesApi().GetError(), 0u);
}

// Clears to blue, then draws an immediate-mode quad over the middle.
void DrawQuad(GfxDeviceGLES& device, float z, const float color[4])
{
    // The colour comes before the vertices because each vertex takes the colour current at that
    // time. Corners at ±0.5 land on pixels 16 and 48 of 64: (-0.5 + 1) / 2 × 64 = 16 and (0.5 + 1)
    // / 2 × 64 = 48.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(-0.5F, -0.5F, z);
    device.ImmediateVertex(0.5F, -0.5F, z);
    device.ImmediateVertex(0.5F, 0.5F, z);
    device.ImmediateVertex(-0.5F, 0.5F, z);
    device.ImmediateEnd();
}

TEST_F(MesaGLESDeviceTest, ImmediateQuadsWithDepthTestAndBlending)
{
    m_Device->SetProjectionMatrix(kIdentity, true);
    m_Device->SetViewMatrix(kIdentity);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 1.0F, 0);
    GfxDepthState depth;
    // Depth is cleared to 1. The red quad at z 0 has window depth 0.5 and passes; the green one at
    // z 0.5 has 0.75 and fails against the stored 0.5. Without depth writes the stored value would
    // stay 1 and green would show.
    depth.depthFunc = kFuncLess;
    depth.depthWrite = 1;
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    GfxRasterState raster;
    m_Device->SetRasterState(m_Device->CreateRasterState(raster));
    GfxBlendState opaque;
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque), 0.0F);
    const float red[4] = {1, 0, 0, 1};
    DrawQuad(*m_Device, 0.0F, red);
    // Behind the red quad: rejected by the depth test.
    const float green[4] = {0, 1, 0, 1};
    DrawQuad(*m_Device, 0.5F, green);
    const uint8_t redBytes[4] = {255, 0, 0, 255};
    const uint8_t blueBytes[4] = {0, 0, 255, 255};
    EXPECT_EQ(Read(), Golden(redBytes, blueBytes, 16, 16, 48, 48));

    // Half-transparent white in front, blended over red and blue.
    GfxBlendState alpha;
    // Colour and alpha get the same factors, since ES 1.1 has a single blend function for both.
    alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
    alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    m_Device->SetBlendState(m_Device->CreateBlendState(alpha), 0.0F);
    depth.depthFunc = kFuncAlways;
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateColor(1, 1, 1, 0.5F);
    // Two triangles that cover the whole viewport, so both the red middle and the blue border are
    // blended.
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        m_Device->ImmediateVertex(corner[0], corner[1], -0.5F);
    m_Device->ImmediateEnd();
    const std::vector<uint8_t> pixels = Read();
    // Alpha 0.5 reaches GL as the byte 127; the one blend function applies
    // to alpha too (0.498 × 0.498 + 1 × 0.502).
    EXPECT_EQ(Pixel(pixels, 32, 32), (std::vector<uint8_t>{255, 127, 127, 191}));
    // Pixel (2, 2) lies outside the 16 to 48 square, so white is blended over blue here: red and
    // green become 0.498 × 255 = 127, and blue stays at 255.
    EXPECT_EQ(Pixel(pixels, 2, 2), (std::vector<uint8_t>{127, 127, 255, 191}));
}
} // namespace

namespace
{
TEST_F(MesaGLESDeviceTest, RenderTexturesOfEachFormatAreDrawnIntoAndReadBack)
{
    struct Case
    {
        int format;
        // Each channel is rounded to the bits its format has and widened again. With 4 bits 0.5
        // becomes 8/15, read as 136; with 5 bits 16/31, read as 132; with 6 bits 32/63, read as
        // 130. With 8 bits it stays 128.
        std::vector<uint8_t> expected;
    };
    // Red 1, green 0.5, blue 0.25 as each format stores it.
    const Case cases[] = {
        {0, {255, 128, 64, 255}},
        {4, {255, 130, 66, 255}},
        {5, {255, 136, 68, 255}},
        {6, {255, 132, 66, 255}},
    };
    for (const Case& c : cases)
    {
        const TextureID texture = m_Device->CreateTextureID();
        RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(texture, 16, 16, c.format, 0);
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 0);
        ASSERT_TRUE(color.IsValid()) << c.format;
        m_Device->SetRenderTargets(1, &color, depth, 0, 0);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1.0F, 0.5F, 0.25F, 1.0F), 1.0F, 0);
        uint8_t pixel[4] = {};
        m_Device->CaptureScreenshot(3, 3, 1, 1, pixel);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), c.expected) << c.format;
        // Takes the pair out of use before it is destroyed, so the next format starts from the
        // default target.
        m_Device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), -1, 0);
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
    }
}

TEST_F(MesaGLESDeviceTest, GrabCopiesTheCurrentTarget)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0F, 0);
    const TextureID texture = m_Device->CreateTextureID();
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(texture, 16, 16, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, 0);
    // The copy reads whatever target is current, so it must run while the green surface is still
    // bound. The new texture is bound afterwards, just to read it back.
    m_Device->GrabIntoRenderTexture(color, depth, 0, 0, 16, 16);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    m_Device->CaptureScreenshot(0, 0, 16, 16, pixels.data());
    // Steps one RGBA pixel at a time; i / 4 in the message is the pixel's index. The assertion
    // stops at the first wrong pixel instead of reporting up to 256.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4),
                  (std::vector<uint8_t>{0, 255, 0, 255}))
            << i / 4;
    m_Device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), -1, 0);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
} // namespace


namespace
{
TEST_F(MesaGLESDeviceTest, ReadbackIntoRGBImagesGoesThroughTheRGBABufferAtTheRightPitch)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    // An 8 × 4 RGB image; a 4 × 2 rectangle read to (3, 1) and one reaching
    // past the right edge, read to (6, 2).
    std::vector<uint8_t> pixels(8 * 4 * 3, 7);
    ImageReference image(8, 4, 8 * 3, kTexFormatRGB24, pixels.data());
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 2, 3, 1));
    // Just columns 6 and 7 remain of the four requested. Unclipped, the other two would spill into
    // the start of the next row.
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 2, 6, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The first rectangle covers columns 3 to 6 and rows 1 to 2. The second needs no upper
            // bounds because the image ends there; the two share pixel (6, 2).
            const bool first = x >= 3 && x < 7 && y >= 1 && y < 3;
            const bool second = x >= 6 && y >= 2;
            // The fill value 7 must survive everywhere else, which exposes a wrong row pitch or a
            // write of a fourth byte per pixel.
            const std::vector<uint8_t> expected =
                first || second ? std::vector<uint8_t>{255, 0, 255} : std::vector<uint8_t>{7, 7, 7};
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + (y * 8 + x) * 3, pixels.begin() + (y * 8 + x) * 3 + 3),
                      expected)
                << x << " " << y;
        }
    std::vector<uint8_t> alpha(4, 0);
    ImageReference unsupported(2, 2, 2 * 2, kTexFormatRGB565, alpha.data());
    EXPECT_FALSE(m_Device->ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
}
} // namespace
