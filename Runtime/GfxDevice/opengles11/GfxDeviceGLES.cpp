#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles11/GLESVBO.h"
#include "Runtime/GfxDevice/opengles11/GraphicsCapsGLES11.h"
#include "Runtime/GfxDevice/opengles11/HelpersGLES.h"
#include "Runtime/GfxDevice/opengles11/RenderTextureGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/ImmediateDrawGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gles1;

namespace
{
// Marks a factor OpenGL ES 1.1 cannot use on that side.
const uint32_t kUnsupportedFactor = 0xFFFFFFFFu;
const uint32_t kSourceFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    kUnsupportedFactor,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    kUnsupportedFactor,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};
const uint32_t kDestinationFactors[] = {
    GL_ZERO,
    GL_ONE,
    kUnsupportedFactor,
    GL_SRC_COLOR,
    kUnsupportedFactor,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    kUnsupportedFactor,
    GL_ONE_MINUS_SRC_ALPHA,
};
const uint32_t kCompareFunctions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// No wrapping operations in OpenGL ES 1.1: they saturate instead.
const uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
const DepthStencilTablesGLES kDepthStencilTables{kCompareFunctions, kStencilOps};

} // namespace

void ResetTextureUnitStateGLES(TextureUnitStateGLES& unit)
{
    unit = TextureUnitStateGLES();
}

GfxDeviceGLES::GfxDeviceGLES()
{
    ImmediateModeGLES& immediate = m_State.immediate;
    immediate.quadIndices.resize(kImmediateQuadIndexCount);
    for (int quad = 0; quad < kImmediateQuadIndexCount / 6; ++quad)
    {
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        const uint16_t indices[6] = {static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                                     static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3), first};
        std::copy(std::begin(indices), std::end(indices), immediate.quadIndices.begin() + quad * 6);
    }
    ResetRenderSurfaceBindingGLES();
    PrintConsole("Creating OpenGLES1.x graphics device\n");
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_State.lastBlendState = nullptr;
    m_State.lastDepthState = nullptr;
    m_State.lastStencilState = nullptr;
    m_State.lastRasterState = nullptr;
}

GfxDeviceGLES::~GfxDeviceGLES() = default;

void GfxDeviceGLES::InvalidateState()
{
    const GlesApi& gl = GetGlesApi();
    DeviceStateGLES& s = m_State;
    // 1
    GetFogParamsForWrite().Invalidate();
    // 2
    s.renderTargetFramebuffer = 0;
    s.ForgetSentValues();
    s.lighting = -1;
    for (float* vector : {s.matDiffuse, s.matAmbient, s.matSpecular, s.matEmissive, s.ambient, s.color})
        MarkNotCached(vector);
    // 3
    const int units = TextureUnitLimit();
    for (int unit = 0; unit < units; ++unit)
    {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        gl.Disable(GL_TEXTURE_2D);
        ResetTextureUnitStateGLES(s.textures[unit]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    // 4
    for (int light = 0; light < kGLESLights; ++light)
    {
        gl.Disable(GL_LIGHT0 + static_cast<uint32_t>(light));
        s.lights[light] = LightStateGLES();
    }
    gl.Disable(GL_LIGHTING);
    // 5
    gl.Hint(GL_FOG_HINT, GL_NICEST);
    gl.LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0F);
    // 6
    s.appBackfaceMode = false;
    s.userBackfaceMode = false;
    ApplyFrontFace();
    // 7
    m_DynamicVBO.reset();
    ForgetCachedCombiners();
    // 8
    s.worldMatrix.SetIdentity();
    s.viewMatrix.SetIdentity();
    s.projectionMatrix.SetIdentity();
    std::fill(std::begin(s.viewport), std::end(s.viewport), 0);
    std::fill(std::begin(s.scissorRect), std::end(s.scissorRect), 0);
    // 9
    ResetVertexArraysGLES(s.clientArrays);
    // 10
    gl.Fogf(GL_FOG_DENSITY, 0.0F);
    gl.Disable(GL_FOG);
    GfxFogParams& fog = GetFogParamsForWrite();
    fog.mode = kFogDisabled;
    fog.density = 0.0F;
}

void GfxDeviceGLES::ForgetCachedCombiners()
{
    m_State.lastCombiners = TextureCombinersHandle();
    m_State.lastCombinerSheet = nullptr;
}

void GfxDeviceGLES::ApplyFrontFace()
{
    GetGlesApi().FrontFace(m_State.appBackfaceMode == m_State.userBackfaceMode ? GL_CW : GL_CCW);
    if (m_State.culling != -1 && m_State.culling != kCullOff && m_State.lastRasterState != nullptr)
    {
        const DeviceRasterState* raster = m_State.lastRasterState;
        SetRasterState(nullptr);
        SetRasterState(raster);
    }
}

void GfxDeviceGLES::Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (!IsColorWriteAllowed())
        clearFlags &= ~static_cast<UInt32>(kGfxClearColor);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    m_State.ClearBuffers(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLES::SetInvertProjectionMatrix(bool)
{
}

bool GfxDeviceGLES::GetInvertProjectionMatrix() const
{
    return false;
}

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Get(state, [](const GfxBlendState& descriptor, DeviceBlendStateGLES& result)
                             { result.glAlphaFunc = TranslateGLES(kCompareFunctions, descriptor.alphaTest); });
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Get(state, [](const GfxDepthState& descriptor, DeviceDepthStateGLES& result)
                             { TranslateDepthStateGLES(descriptor, kDepthStencilTables, result); });
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Get(state, [](const GfxStencilState& descriptor, DeviceStencilStateGLES& result)
                               { TranslateStencilStateGLES(descriptor, kDepthStencilTables, result); });
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Get(state);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_State.lastDepthState)
        return;
    m_State.lastDepthState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const auto* depth = static_cast<const DeviceDepthStateGLES*>(state);
    const GfxDepthState& d = depth->sourceState;
    if (d.depthFunc != m_State.depthFunc)
    {
        if (d.depthFunc == kFuncDisabled)
            gl.Disable(GL_DEPTH_TEST);
        else
        {
            gl.DepthFunc(depth->glFunc);
            gl.Enable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = d.depthFunc;
    }
    if (d.depthWrite != m_State.depthWrite)
    {
        gl.DepthMask(d.depthWrite != 0 ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = d.depthWrite;
    }
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_State.lastStencilState && stencilRef == m_State.lastStencilRef)
        return;
    m_State.lastStencilState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const auto* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    const GfxStencilState& d = stencil->sourceState;
    if (d.stencilEnable)
        gl.Enable(GL_STENCIL_TEST);
    else
        gl.Disable(GL_STENCIL_TEST);
    gl.StencilFunc(stencil->glValues[0], stencilRef, d.readMask);
    gl.StencilOp(stencil->glValues[1], stencil->glValues[2], stencil->glValues[3]);
    gl.StencilMask(d.writeMask);
    m_State.lastStencilRef = stencilRef;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    m_State.lastRasterState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const GfxRasterState& d = state->sourceState;
    if (d.cullMode != m_State.culling)
    {
        if (d.cullMode == kCullFront || d.cullMode == kCullBack)
        {
            gl.CullFace(d.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            gl.Enable(GL_CULL_FACE);
        }
        else if (d.cullMode == kCullOff)
            gl.Disable(GL_CULL_FACE);
        m_State.culling = d.cullMode;
    }
    m_State.ApplyPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_State.lastBlendState && alphaRef == m_State.alphaValue)
        return;
    m_State.lastBlendState = state;
    if (state == nullptr)
        return;
    const GlesApi& gl = GetGlesApi();
    const GfxBlendState& d = state->sourceState;

    // 1: colour mask.
    const int mask = IsColorWriteAllowed() ? d.renderTargetWriteMask : 0;
    if (mask != m_State.colorWriteMask)
    {
        gl.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.colorWriteMask = mask;
    }

    // 2: factors. An unsupported one would make GL refuse the call; the
    // pass then draws unblended.
    const uint32_t src = TranslateGLES(kSourceFactors, d.srcBlend);
    const uint32_t dst = TranslateGLES(kDestinationFactors, d.dstBlend);
    const uint32_t srcAlpha = TranslateGLES(kSourceFactors, d.srcBlendAlpha);
    const uint32_t dstAlpha = TranslateGLES(kDestinationFactors, d.dstBlendAlpha);
    bool blending = true;
    if (dst == kUnsupportedFactor)
    {
        ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        blending = false;
    }
    else if (src == kUnsupportedFactor)
    {
        ErrorString("Blend mode not supported by OpenGLES! Check source factor");
        blending = false;
    }
    if (src == GL_ONE && srcAlpha == GL_ONE && dst == GL_ZERO && dstAlpha == GL_ZERO)
        blending = false;
    if (!blending)
    {
        if (m_State.blending != 0)
        {
            gl.Disable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        const int values[4] = {static_cast<int>(src), static_cast<int>(dst), static_cast<int>(srcAlpha),
                               static_cast<int>(dstAlpha)};
        if (values[0] != m_State.srcBlend || values[1] != m_State.dstBlend || values[2] != m_State.srcBlendAlpha ||
            values[3] != m_State.dstBlendAlpha)
        {
            gl.BlendFunc(src, dst);
            m_State.srcBlend = values[0];
            m_State.dstBlend = values[1];
            m_State.srcBlendAlpha = values[2];
            m_State.dstBlendAlpha = values[3];
        }
        if (m_State.blending != 1)
        {
            gl.Enable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    // 3: alpha test.
    int alphaFunc = d.alphaTest;
    if (GetGraphicsCaps().gles1.isPowerVR && alphaFunc == kFuncGreater && alphaRef <= 0.01F)
        alphaFunc = kFuncDisabled;
    if (alphaFunc != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        if (alphaFunc != kFuncDisabled)
        {
            gl.AlphaFunc(TranslateGLES(kCompareFunctions, alphaFunc), alphaRef);
            gl.Enable(GL_ALPHA_TEST);
        }
        else
            gl.Disable(GL_ALPHA_TEST);
        m_State.alphaFunc = alphaFunc;
        m_State.alphaValue = alphaRef;
    }
}

void GfxDeviceGLES::SetSRGBWrite(bool)
{
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return false;
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_State.userBackfaceMode == enable)
        return;
    m_State.userBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    const GlesApi& gl = GetGlesApi();
    if (mode != m_State.normalization)
    {
        if (mode == 0)
        {
            gl.Disable(GL_NORMALIZE);
            gl.Disable(GL_RESCALE_NORMAL);
        }
        else if (mode == 2)
        {
            gl.Disable(GL_NORMALIZE);
            gl.Enable(GL_RESCALE_NORMAL);
        }
        else
        {
            gl.Enable(GL_NORMALIZE);
            gl.Disable(GL_RESCALE_NORMAL);
        }
        m_State.normalization = mode;
    }
    if (backface != m_State.appBackfaceMode)
    {
        m_State.appBackfaceMode = backface;
        ApplyFrontFace();
    }
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_State.worldMatrix.GetPtr(), matrix, sizeof(float) * 16);
    Matrix4x4f worldView;
    MultiplyMatrices4x4_NEON(&m_State.viewMatrix, &m_State.worldMatrix, &worldView);
    GetGlesApi().LoadMatrixf(worldView.GetPtr());
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    const GlesApi& gl = GetGlesApi();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(matrix);
    m_State.worldMatrix.SetIdentity();
    std::memcpy(m_State.viewMatrix.GetPtr(), matrix, sizeof(float) * 16);
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16], bool)
{
    const GlesApi& gl = GetGlesApi();
    std::memcpy(m_State.projectionMatrix.GetPtr(), matrix, sizeof(float) * 16);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(matrix);
    gl.MatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetWorldViewMatrix(float outMatrix[16]) const
{
    GetGlesApi().GetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

const float* GfxDeviceGLES::GetWorldMatrix() const
{
    return m_State.worldMatrix.GetPtr();
}

const float* GfxDeviceGLES::GetViewMatrix() const
{
    return m_State.viewMatrix.GetPtr();
}

const float* GfxDeviceGLES::GetProjectionMatrix() const
{
    return m_State.projectionMatrix.GetPtr();
}

const float* GfxDeviceGLES::GetDeviceProjectionMatrix() const
{
    return GetProjectionMatrix();
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    if (SameVector(color, m_State.color))
        return;
    GetGlesApi().Color4f(color[0], color[1], color[2], color[3]);
    CopyVector(m_State.color, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_State.SetViewport(x, y, width, height);
}

void GfxDeviceGLES::GetViewport(int outRect[4]) const
{
    m_State.GetViewport(outRect);
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    m_State.SetScissorRect(x, y, width, height);
}

void GfxDeviceGLES::DisableScissor()
{
    m_State.DisableScissor();
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    return m_State.IsScissorEnabled();
}

void GfxDeviceGLES::GetScissorRect(int outRect[4]) const
{
    m_State.GetScissorRect(outRect);
}

void GfxDeviceGLES::SetMaterialProperties(const MaterialPropertyLists&)
{
}

void GfxDeviceGLES::SetShaders(Glimmer::GpuProgram* vertexProgram, Glimmer::GpuProgram* fragmentProgram,
                               const Glimmer::PropertySheet*)
{
    if (vertexProgram != nullptr || fragmentProgram != nullptr)
        ErrorString("Shaders are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsShaderActive(ShaderType) const
{
    return false;
}

void GfxDeviceGLES::DestroyGpuProgram(Glimmer::GpuProgram* variant)
{
    if (variant == nullptr)
        return;
    variant->DestroyPrograms();
    delete variant;
}

void GfxDeviceGLES::UploadTextureCube(TextureID, const UInt8*, int, int, int, int, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::UploadTexture3D(TextureID, const UInt8*, int, int, int, int, int, int, UInt32)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::BeginFrame()
{
}

void GfxDeviceGLES::EndFrame()
{
}

bool GfxDeviceGLES::SupportsShaders() const
{
    return false;
}

void GfxDeviceGLES::PresentFrame()
{
    if (m_PresentHook == nullptr)
        return;
    m_PresentHook();
    // The host's present may draw with client arrays of its own (a window
    // that shows the frame as a textured quad).
    ResetVertexArraysGLES(m_State.clientArrays);
}

bool GfxDeviceGLES::IsValidState()
{
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
    GetGlesApi().Finish();
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    GetGlesApi().ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void GfxDeviceGLES::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.type = type;
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_State.immediate.current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    const float values[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        m_State.immediate.current.color[i] = static_cast<uint8_t>(std::clamp(values[i], 0.0F, 1.0F) * 255.0F);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float)
{
    for (float* coordinate : m_State.immediate.current.texCoords)
    {
        coordinate[0] = x;
        coordinate[1] = y;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float)
{
    if (unit < 0 || unit >= kGLESTextureUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_State.immediate.current.texCoords[unit][0] = x;
    m_State.immediate.current.texCoords[unit][1] = y;
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES& immediate = m_State.immediate;
    const size_t count = immediate.vertices.size();
    if (count > 251 && count % (immediate.type == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        const GfxPrimitiveType type = GfxPrimitiveType(immediate.type);
        ImmediateEnd();
        ImmediateBegin(type);
    }
    immediate.current.position[0] = x;
    immediate.current.position[1] = y;
    immediate.current.position[2] = z;
    immediate.vertices.push_back(immediate.current);
}

void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateModeGLES& immediate = m_State.immediate;
    if (immediate.vertices.empty())
        return;
    const GlesApi& gl = GetGlesApi();
    const char* base = reinterpret_cast<const char*>(immediate.vertices.data());
    BindArrayBufferGLES(m_State.clientArrays, 0);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, kImmediateVertexSize, base);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.NormalPointer(GL_FLOAT, kImmediateVertexSize, base + 12);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, kImmediateVertexSize, base + 24);
    const int units = TextureUnitLimit();
    for (int unit = 0; unit < units; ++unit)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, kImmediateVertexSize, base + 28 + 8 * unit);
    }
    BeforeDrawCall(true);

    const int count = static_cast<int>(immediate.vertices.size());
    DrawImmediateGLES(immediate.type, count, immediate.quadIndices.data(), GetFrameStats());
    // The arrays above bypassed the cache.
    ResetVertexArraysGLES(m_State.clientArrays);
    immediate.vertices.clear();
}

// The destination is the image clipped at (destX, destY). glReadPixels
// writes tightly packed rows of the read width, so it reads straight into
// the image only when the clipped view holds the whole rectangle with
// contiguous rows in the read format; otherwise it reads RGBA and converts.
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                  int destY)
{
    const TextureFormat format = image.GetFormat();
    uint32_t glFormat = 0;
    int bytesPerPixel = 0;
    switch (format)
    {
    case kTexFormatAlpha8:
        glFormat = GL_ALPHA;
        bytesPerPixel = 1;
        break;
    case kTexFormatRGB24:
        glFormat = GL_RGB;
        bytesPerPixel = 3;
        break;
    case kTexFormatRGBA32:
        glFormat = GL_RGBA;
        bytesPerPixel = 4;
        break;
    case kTexFormatARGB32:
        bytesPerPixel = 4;
        break;
    default:
        return false;
    }
    if (width <= 0 || height <= 0)
        return true;
    const GlesApi& gl = GetGlesApi();
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    ImageReference view = image.ClipImage(destX, destY, width, height);
    bool readFormatMatches = format == kTexFormatRGBA32;
    if (!readFormatMatches && glFormat != 0)
    {
        int readFormat = 0;
        int readType = 0;
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &readFormat);
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &readType);
        readFormatMatches = static_cast<uint32_t>(readFormat) == glFormat && readType == GL_UNSIGNED_BYTE;
    }
    const bool straight = readFormatMatches && view.GetWidth() == width && view.GetHeight() == height &&
                          (height == 1 || view.GetRowBytes() == width * bytesPerPixel);
    if (straight)
    {
        gl.ReadPixels(left, bottom, width, height, glFormat, GL_UNSIGNED_BYTE, view.GetImageData());
        return true;
    }
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4);
    gl.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    if (view.GetWidth() > 0 && view.GetHeight() > 0)
    {
        const ImageReference source(view.GetWidth(), view.GetHeight(), width * 4, kTexFormatRGBA32, buffer.data());
        view.BlitImage(source, BlitCopy);
    }
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    RecreateAllVBOs();
    ReloadGfxResources(kGfxReloadRenderTextures | kGfxReloadShaders | kGfxReloadTextures);
    InvalidateState();
}

uint32_t GfxDeviceGLES::GetRenderTargetFramebuffer()
{
    if (m_State.renderTargetFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        GetGlesApi().GenFramebuffers(1, &m_State.renderTargetFramebuffer);
    return m_State.renderTargetFramebuffer;
}

GfxDeviceGLES* CreateGfxDeviceGLES()
{
    LoadGlesApi(1);
    InitGLESCaps(GetGraphicsCaps());
    return new GfxDeviceGLES();
}

VBO* GfxDeviceGLES::CreateVBO()
{
    VBO* vbo = new GLESVBO();
    RegisterVBO(*vbo);
    return vbo;
}

void GfxDeviceGLES::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnregisterVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLESVBO>();
    return *m_DynamicVBO;
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                            UInt32 flags)
{
    GetRenderTargetFramebuffer();
    return CreateRenderColorSurfaceGLES(texture, width, height, flags, format);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                            UInt32)
{
    return CreateRenderDepthSurfaceGLES(texture, width, height, depthFormat);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    DestroyRenderSurfaceGLES(surface);
    InvalidateState();
}

void GfxDeviceGLES::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                         int mipLevel, UInt32)
{
    const RenderSurfaceHandle color = count > 0 && colors != nullptr ? colors[0] : RenderSurfaceHandle();
    if (SetRenderTargetsGLES(color, depth, mipLevel, GetRenderTargetFramebuffer()))
        m_State.lastBlendState = nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int)
{
    return GetBoundColorSurfaceGLES();
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return GetBoundDepthSurfaceGLES();
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                          int height)
{
    GrabIntoRenderTextureGLES(color, depth, x, y, width, height, GetRenderTargetFramebuffer());
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const int format = GetCurrentColorFormatGLES();
    const GraphicsCaps& caps = GetGraphicsCaps();
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount && caps.supportsRenderTextureFormat[format]
               ? format
               : 0;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return GetDefaultRTFormat();
}

bool GfxDeviceGLES::IsColorWriteAllowed() const
{
    return IsColorWriteAllowedGLES();
}

// The upload table and the level walk are the OpenGL ES 2.0 device's, read
// with this device's capabilities (ATC has no GL format there, so it is
// always decompressed).
void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int, int width,
                                    int height, int format, int mipCount, UInt32, int skipMipLevels, int, int)
{
    UploadTexture2DGLES20(*this, texture, dimension, data, width, height, TextureFormat(format), mipCount,
                          skipMipLevels);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const UInt8* data, int, int mipLevel, int x, int y,
                                           int width, int height, int format)
{
    UploadTextureSubData2DGLES20(*this, texture, data, mipLevel, x, y, width, height, TextureFormat(format));
}
