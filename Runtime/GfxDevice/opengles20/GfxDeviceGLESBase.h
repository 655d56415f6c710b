#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/opengles20/DeviceStatesGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"

#include <cstdint>
#include <memory>

// What the OpenGL ES 1.1 and 2.0 devices share: the render-state objects with
// their caches and their application through the state last sent to GL
// (RenderStateCacheGLES, which the device's state record derives from),
// viewport and scissor, the matrices as the engine reads them back, the
// front face, the texture-unit selection, the render-target framebuffer, the
// dynamic buffer, the present hook and the slots whose bodies are the same
// on both. Each device adds what differs between the two versions of GL.
class GfxDeviceGLESBase : public GfxDevice
{
public:
    ~GfxDeviceGLESBase() override;

    // Clears with the colour bit dropped while colour writes cannot reach
    // the bound target.
    void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    // Neither device inverts projections.
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Nothing when state is the last applied one and alphaRef the last
    // alpha reference; otherwise records state and, unless it is null, hands
    // it to the device's ApplyBlendState.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    // Always applied (a front-face change may have to apply it again); cull
    // modes other than off, front and back change nothing.
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    // The whole state reaches GL unless state and stencilRef are the last
    // applied ones; both faces separately where two-sided stencil exists.
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // No sRGB framebuffers on these devices.
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    const float* GetDeviceProjectionMatrix() const override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outRect[4]) const override;
    void DestroyGpuProgram(Glimmer::GpuProgram* variant) override;
    void DeleteVBO(VBO* vbo) override;
    // Made through CreateDynamicVBO on first use.
    DynamicVBO& GetDynamicVBO() override;
    // The upload table and the level walk of TexturesGLES20, read with the
    // device's capabilities (what it cannot take is decompressed).
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    // Refused with a logged error.
    void UploadTexture3D(TextureID texture, const UInt8* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    void BeginFrame() override;
    void EndFrame() override;
    // Through the present hook (the shell's present step).
    void PresentFrame() override;
    // Never lost.
    bool IsValidState() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    // The bound target's colour format when render textures of it are
    // supported, else 0; the same for both.
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

    // Made on first use, and only when render to texture is supported.
    uint32_t GetRenderTargetFramebuffer();
    // glActiveTexture only when unit is not the unit last activated.
    void ActivateTextureUnit(int unit);
    // Called by PresentFrame (the shell presents its surface through it).
    void SetPresentHook(void (*present)()) { m_PresentHook = present; }
    // Whether colour writes reach the bound target (false while a
    // depth-format colour surface is bound).
    virtual bool IsColorWriteAllowed() const = 0;

protected:
    // state: the device's state record, a member of the device (not yet
    // constructed while this runs, and not used before the device's
    // constructor body). tables: the device's GL values of the engine's
    // compare functions and stencil operations, which outlive the device.
    // renderer: a GfxDeviceRenderer. Both devices follow OpenGL's
    // texture-coordinate conventions, without a half-texel offset.
    GfxDeviceGLESBase(RenderStateCacheGLES& state, const DepthStencilTablesGLES& tables, int renderer);

    // The device's part of SetBlendState: colour mask, blending and alpha
    // test of state, which differs from the one applied last.
    virtual void ApplyBlendState(const DeviceBlendStateGLES& state, float alphaRef) = 0;
    virtual std::unique_ptr<DynamicVBO> CreateDynamicVBO() = 0;
    // The colour format of the bound surface, or of the current framebuffer
    // when none is bound.
    virtual int GetBoundColorFormat() const = 0;

    // glFrontFace: clockwise when the mirror and the user backface modes
    // agree, counter-clockwise when they differ.
    void ApplyFrontFace();
    // Stores the mirror mode of SetNormalizationBackface, and applies the
    // front face when it changed.
    void SetAppBackfaceMode(bool backface);

    RenderStateCacheGLES& m_RenderState;
    // Owned; null until GetDynamicVBO.
    std::unique_ptr<DynamicVBO> m_DynamicVBO;

private:
    const DepthStencilTablesGLES& m_Tables;
    GfxStateCache<GfxBlendState, DeviceBlendStateGLES> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthStateGLES> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilStateGLES> m_StencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    void (*m_PresentHook)() = nullptr;
};
