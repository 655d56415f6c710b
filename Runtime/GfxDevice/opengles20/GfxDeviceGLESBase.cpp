/*
 * Turns the engine's render-state requests into GL calls made through the table from GetGlesApi,
 * and skips many of them by comparing with m_RenderState, the record of what was last sent. The
 * Create calls give out state objects from caches and the Set calls apply them; blend, depth and
 * stencil states are compared by pointer first. Code that changes such GL state directly has to
 * keep m_RenderState in step, or a later call is skipped although GL needs it. Applying blend
 * states, making the dynamic buffer and finding the bound colour format are left to the derived
 * device.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLESBase.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2.h>

GfxDeviceGLESBase::GfxDeviceGLESBase(RenderStateCacheGLES& state, const DepthStencilTablesGLES& tables, int renderer)
    : m_RenderState(state), m_Tables(tables)
{
    m_Renderer = renderer;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
}

// Defined where DynamicVBO.h is included, because unique_ptr needs the complete type to delete
// m_DynamicVBO.
GfxDeviceGLESBase::~GfxDeviceGLESBase() = default;

void GfxDeviceGLESBase::Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // Only the colour bit goes: a clear of colour and depth still clears depth.
    if (!IsColorWriteAllowed())
        clearFlags &= ~static_cast<UInt32>(kGfxClearColor);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    m_RenderState.ClearBuffers(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLESBase::SetInvertProjectionMatrix(bool)
{
}

bool GfxDeviceGLESBase::GetInvertProjectionMatrix() const
{
    return false;
}

const DeviceBlendState* GfxDeviceGLESBase::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Get(state, [this](const GfxBlendState& descriptor, DeviceBlendStateGLES& result)
                             { TranslateBlendStateGLES(descriptor, m_Tables, result); });
}

const DeviceDepthState* GfxDeviceGLESBase::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Get(state, [this](const GfxDepthState& descriptor, DeviceDepthStateGLES& result)
                             { TranslateDepthStateGLES(descriptor, m_Tables, result); });
}

const DeviceStencilState* GfxDeviceGLESBase::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Get(state, [this](const GfxStencilState& descriptor, DeviceStencilStateGLES& result)
                               { TranslateStencilStateGLES(descriptor, m_Tables, result); });
}

const DeviceRasterState* GfxDeviceGLESBase::CreateRasterState(const GfxRasterState& state)
{
    // No GL values are worked out in advance here; SetRasterState reads the engine's own fields
    // from sourceState.
    return m_RasterStates.Get(state);
}

void GfxDeviceGLESBase::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    RenderStateCacheGLES& s = m_RenderState;
    // alphaValue is compared but not written in this method, so ApplyBlendState has to record it.
    // The float comparison is exact.
    if (state == s.lastBlendState && alphaRef == s.alphaValue)
        return;
    // A null state is recorded too, so the next real state differs from it and is applied.
    s.lastBlendState = state;
    // The cast holds only for states from CreateBlendState, whose cache stores
    // DeviceBlendStateGLES.
    if (state != nullptr)
        ApplyBlendState(static_cast<const DeviceBlendStateGLES&>(*state), alphaRef);
}

void GfxDeviceGLESBase::SetDepthState(const DeviceDepthState* state)
{
    RenderStateCacheGLES& s = m_RenderState;
    if (state == s.lastDepthState)
        return;
    s.lastDepthState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const auto& depth = static_cast<const DeviceDepthStateGLES&>(*state);
    // A second filter, by value: changing to another state with the same function and write flag
    // sends nothing.
    if (static_cast<int>(depth.glFunc) != s.depthFunc)
    {
        // A glFunc of 0 stands for no depth test. Going from GL_LEQUAL to 0 disables the test and
        // stores 0; going back finds 0 different from GL_LEQUAL and sends both the function and
        // the enable.
        if (depth.glFunc == 0)
            gl.Disable(GL_DEPTH_TEST);
        else
        {
            gl.DepthFunc(depth.glFunc);
            gl.Enable(GL_DEPTH_TEST);
        }
        s.depthFunc = static_cast<int>(depth.glFunc);
    }
    if (depth.sourceState.depthWrite != s.depthWrite)
    {
        gl.DepthMask(depth.sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
        s.depthWrite = depth.sourceState.depthWrite;
    }
}

void GfxDeviceGLESBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    RenderStateCacheGLES& s = m_RenderState;
    if (state == s.lastStencilState && stencilRef == s.lastStencilRef)
        return;
    // The reference is stored only at the end, after it was sent. A null state needs none, as the
    // next real state differs from null anyway.
    s.lastStencilState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const auto& stencil = static_cast<const DeviceStencilStateGLES&>(*state);
    const GfxStencilState& d = stencil.sourceState;
    // Entries 0 to 3 are the front face (function, fail, depth fail, pass), 4 to 7 the back face
    // in the same order.
    const uint32_t* v = stencil.glValues;
    if (d.stencilEnable)
        gl.Enable(GL_STENCIL_TEST);
    else
        gl.Disable(GL_STENCIL_TEST);
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        gl.StencilFuncSeparate(GL_FRONT, v[0], stencilRef, d.readMask);
        gl.StencilOpSeparate(GL_FRONT, v[1], v[2], v[3]);
        gl.StencilFuncSeparate(GL_BACK, v[4], stencilRef, d.readMask);
        gl.StencilOpSeparate(GL_BACK, v[5], v[6], v[7]);
    }
    else
    {
        // These calls set both faces at once, so both get the front values and entries 4 to 7 stay
        // unused.
        gl.StencilFunc(v[0], stencilRef, d.readMask);
        gl.StencilOp(v[1], v[2], v[3]);
    }
    gl.StencilMask(d.writeMask);
    s.lastStencilRef = stencilRef;
}

void GfxDeviceGLESBase::SetRasterState(const DeviceRasterState* state)
{
    RenderStateCacheGLES& s = m_RenderState;
    s.lastRasterState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const GfxRasterState& d = state->sourceState;
    if (d.cullMode != s.culling)
    {
        if (d.cullMode == kCullFront || d.cullMode == kCullBack)
        {
            gl.CullFace(d.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            gl.Enable(GL_CULL_FACE);
        }
        else if (d.cullMode == kCullOff)
            gl.Disable(GL_CULL_FACE);
        s.culling = d.cullMode;
    }
    s.ApplyPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
}

void GfxDeviceGLESBase::SetSRGBWrite(bool)
{
}

bool GfxDeviceGLESBase::GetSRGBWrite()
{
    return false;
}

void GfxDeviceGLESBase::ApplyFrontFace()
{
    // Two mirrors cancel: both flags false or both true give clockwise, one alone flips the
    // winding.
    GetGlesApi().FrontFace(m_RenderState.appBackfaceMode == m_RenderState.userBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLESBase::SetUserBackfaceMode(bool enable)
{
    if (m_RenderState.userBackfaceMode == enable)
        return;
    m_RenderState.userBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLESBase::SetAppBackfaceMode(bool backface)
{
    if (m_RenderState.appBackfaceMode == backface)
        return;
    m_RenderState.appBackfaceMode = backface;
    ApplyFrontFace();
}

const float* GfxDeviceGLESBase::GetWorldMatrix() const
{
    return m_RenderState.worldMatrix.GetPtr();
}

const float* GfxDeviceGLESBase::GetViewMatrix() const
{
    return m_RenderState.viewMatrix.GetPtr();
}

const float* GfxDeviceGLESBase::GetProjectionMatrix() const
{
    return m_RenderState.projectionMatrix.GetPtr();
}

const float* GfxDeviceGLESBase::GetDeviceProjectionMatrix() const
{
    // No conversion between the engine's projection and the device's, as no inversion is done.
    return GetProjectionMatrix();
}

void GfxDeviceGLESBase::SetViewport(int x, int y, int width, int height)
{
    m_RenderState.SetViewport(x, y, width, height);
}

void GfxDeviceGLESBase::GetViewport(int outRect[4]) const
{
    m_RenderState.GetViewport(outRect);
}

void GfxDeviceGLESBase::SetScissorRect(int x, int y, int width, int height)
{
    m_RenderState.SetScissorRect(x, y, width, height);
}

void GfxDeviceGLESBase::DisableScissor()
{
    m_RenderState.DisableScissor();
}

bool GfxDeviceGLESBase::IsScissorEnabled() const
{
    return m_RenderState.IsScissorEnabled();
}

void GfxDeviceGLESBase::GetScissorRect(int outRect[4]) const
{
    m_RenderState.GetScissorRect(outRect);
}

void GfxDeviceGLESBase::DestroyGpuProgram(Glimmer::GpuProgram* variant)
{
    if (variant == nullptr)
        return;
    variant->DestroyPrograms();
    delete variant;
}

void GfxDeviceGLESBase::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Takes the VBO by reference, so it has to run before the delete ends the object.
    UnregisterVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLESBase::GetDynamicVBO()
{
    // CreateDynamicVBO is pure virtual here and cannot run from the base constructor, so the
    // buffer waits for the first request. Its result is dereferenced and must not be null.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDeviceGLESBase::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int,
                                        int width, int height, int format, int mipCount, UInt32, int skipMipLevels, int,
                                        int)
{
    // The data size, upload flags, usage and colour space are not used, so data must hold what the
    // dimensions, format and level count imply.
    UploadTexture2DGLES20(*this, texture, dimension, data, width, height, TextureFormat(format), mipCount,
                          skipMipLevels);
}

void GfxDeviceGLESBase::UploadTextureSubData2D(TextureID texture, const UInt8* data, int, int mipLevel, int x, int y,
                                               int width, int height, int format)
{
    UploadTextureSubData2DGLES20(*this, texture, data, mipLevel, x, y, width, height, TextureFormat(format));
}

void GfxDeviceGLESBase::UploadTexture3D(TextureID, const UInt8*, int, int, int, int, int, int, UInt32)
{
    // The texture is left as it was, and the caller gets no result to test.
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLESBase::BeginFrame()
{
}

void GfxDeviceGLESBase::EndFrame()
{
}

void GfxDeviceGLESBase::PresentFrame()
{
    if (m_PresentHook != nullptr)
        m_PresentHook();
}

bool GfxDeviceGLESBase::IsValidState()
{
    return true;
}

void GfxDeviceGLESBase::FinishRendering()
{
    // Blocks until GL has completed all earlier commands.
    GetGlesApi().Finish();
}

bool GfxDeviceGLESBase::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    // Four bytes a pixel: 100 by 50 pixels need 20000 bytes in rgba32. GL counts from the lower
    // left, so the first row written is the bottom one.
    GetGlesApi().ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

int GfxDeviceGLESBase::GetDefaultRTFormat() const
{
    const int format = GetBoundColorFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test comes before the lookup, so that a negative or too large format does not
    // index the array; it gives 0 instead.
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount && caps.supportsRenderTextureFormat[format]
               ? format
               : 0;
}

int GfxDeviceGLESBase::GetDefaultHDRRTFormat() const
{
    return GetDefaultRTFormat();
}

uint32_t GfxDeviceGLESBase::GetRenderTargetFramebuffer()
{
    // 0 means not yet made. Without render to texture it stays 0, which in GL names the default
    // framebuffer. The name is only generated here; binding it is left to the caller.
    if (m_RenderState.renderTargetFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        GetGlesApi().GenFramebuffers(1, &m_RenderState.renderTargetFramebuffer);
    return m_RenderState.renderTargetFramebuffer;
}

void GfxDeviceGLESBase::ActivateTextureUnit(int unit)
{
    if (unit == m_RenderState.activeTextureUnit)
        return;
    // Units count from 0, so unit 3 sends 0x84C3 (GL_TEXTURE0 is 0x84C0).
    GetGlesApi().ActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
    m_RenderState.activeTextureUnit = unit;
}
