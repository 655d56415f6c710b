/*
 * Implements a graphics device that draws nothing but keeps account of render surfaces, together
 * with the fixture that installs it. Surfaces are small heap records: creating one raises
 * liveSurfaces, destroying it lowers the count, and the destructor expects zero. The bound pair is
 * remembered so that it can be queried. SetUp swaps the device in and describes its capabilities,
 * and TearDown must unbind and swap it out before the fixture, which owns the device, goes away.
 */
#include "Tests/Graphics/RenderTextureTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"

SurfaceRecordingDevice::~SurfaceRecordingDevice()
{
    EXPECT_EQ(liveSurfaces, 0) << "every surface is destroyed";
}

RenderSurfaceHandle SurfaceRecordingDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int,
                                                                     UInt32 flags)
{
    // The last field tells colour surfaces from depth surfaces. The record is freed only by
    // DestroyRenderSurface.
    auto* surface = new RenderSurfaceBase{texture, width, height, true};
    ++liveSurfaces;
    colorSurfaces.push_back({texture, int(flags)});
    return RenderSurfaceHandle{surface};
}

RenderSurfaceHandle SurfaceRecordingDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int,
                                                                     UInt32)
{
    ++liveSurfaces;
    return RenderSurfaceHandle{new RenderSurfaceBase{texture, width, height, false}};
}

void SurfaceRecordingDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // An empty handle is ignored, so destroying through the same handle twice counts once.
    if (surface.object == nullptr)
        return;
    // Losing either half unbinds both, so the getters do not hand out a deleted surface.
    if (surface.object == m_Color || surface.object == m_Depth)
        m_Color = m_Depth = nullptr;
    delete surface.object;
    surface.object = nullptr;
    --liveSurfaces;
}

void SurfaceRecordingDevice::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                                  int, UInt32)
{
    RenderSurfaceBase* color = count > 0 ? colors[0].object : nullptr;
    // Colour and depth are bound together or not at all; only the first colour is considered. The
    // depth handle is a copy, so clearing it leaves the caller's untouched.
    if (color == nullptr || depth.object == nullptr)
        color = depth.object = nullptr;
    m_Color = color;
    m_Depth = depth.object;
}

RenderSurfaceHandle SurfaceRecordingDevice::GetActiveRenderColorSurface(int)
{
    return RenderSurfaceHandle{m_Color};
}

RenderSurfaceHandle SurfaceRecordingDevice::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle{m_Depth};
}

void SurfaceRecordingDevice::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int x, int y, int width,
                                                   int height)
{
    // Only the rectangle is kept; no pixels are copied.
    grabs.push_back({x, y, width, height});
}

void RenderTextureTest::SetUp()
{
    InitializeObjectModelForTests();
    m_Previous = SetGfxDevice(&m_Device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Starts from defaults, so settings left by an earlier test do not leak in.
    caps = GraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.hasCubeMaps = true;
    caps.hasRenderToCubemap = true;
    caps.hasDepthTextures = true;
    caps.hasDepthBesideColor = true;
    caps.npotSupport = 2;
    caps.maxRenderTextureSize = 1024;
    for (int format : {0, 1, 4})
        caps.supportsRenderTextureFormat[format] = true;
    SetActiveColorSpace(kGammaColorSpace);
}

void RenderTextureTest::TearDown()
{
    // Unbinds while the recording device is still current, so the call reaches the device that
    // made the surfaces.
    RenderTexture::SetActive(nullptr);
    SetActiveColorSpace(kGammaColorSpace);
    GetGraphicsCaps() = GraphicsCaps();
    // The global pointer must leave m_Device before the fixture destroys it.
    SetGfxDevice(m_Previous);
}

ObjectHandle<RenderTexture> RenderTextureTest::Make(int width, int height, int colorFormat, int depthFormat, bool cube)
{
    // The description is set on a fresh object, before anything has made it active.
    ObjectHandle<RenderTexture> texture = ProduceForTest<RenderTexture>();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cube);
    return texture;
}
