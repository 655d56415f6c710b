#pragma once

// Render textures without GL: a recording device that makes surface records,
// binds them as the GL devices do (nothing when unchanged) and records grabs,
// over the object model; capabilities of a device that renders formats 0, 1
// and 4 with native depth textures and depth beside colour.

#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <array>
#include <vector>

class SurfaceRecordingDevice : public TextureRecordingDevice
{
public:
    ~SurfaceRecordingDevice() override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 UInt32 flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                 UInt32 flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              UInt32 flags) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int GetDefaultRTFormat() const override { return defaultFormat; }

    int defaultFormat = 4;
    int liveSurfaces = 0;
    // (colour texture ID, colour flags) of each colour surface made.
    std::vector<std::array<int, 2>> colorSurfaces;
    std::vector<std::array<int, 4>> grabs;

private:
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
};

class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static ObjectHandle<RenderTexture> Make(int width, int height, int colorFormat = 0, int depthFormat = 2,
                                            bool cube = false);

    SurfaceRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
};
