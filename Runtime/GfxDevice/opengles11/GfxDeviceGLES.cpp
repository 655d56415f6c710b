/*
 * Turns device calls into OpenGL ES 1.1 fixed-function calls, with m_State recording much of what
 * GL was last told so that repeated values can be skipped. InvalidateState brings GL and that
 * record back to a common starting point, and runs on construction, after a reload and after a
 * render surface is destroyed. Matrix calls depend on order: the view comes before the world, and
 * modelview stays the selected matrix mode between calls. Immediate-mode calls gather vertices in
 * client memory and draw them in batches, after which the client-array record is reset. Requests
 * for shaders or cube textures only log an error.
 */
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"

#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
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

#include <cstring>
#include <memory>
#include <vector>

using namespace gles1;

namespace
{
// Marks a factor OpenGL ES 1.1 cannot use on that side.
const uint32_t kUnsupportedFactor = 0xFFFFFFFFu;
// Indexed by the engine's blend factor, as is the destination table, so both must keep the same
// order. Entries 3 and 6 are the source-colour factors, which ES 1.1 accepts only on the
// destination side.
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
// Here entries 2 and 4, the destination-colour factors, and entry 9, alpha saturate, are the ones
// without a GL value on this side.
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
// Entry 0 stands for a disabled test and maps to GL_ALWAYS, so even a comparison that is sent
// while disabled would pass everything.
const uint32_t kCompareFunctions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// No wrapping operations in OpenGL ES 1.1: they saturate instead.
const uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
// Never is sent as GL_NEVER: only Disabled switches the depth test off.
const DepthStencilTablesGLES kDepthStencilTables{kCompareFunctions, kStencilOps};
// An immediate batch is drawn once it holds more than this many vertices.
constexpr size_t kImmediateFlushAbove = 251;

} // namespace

// The base is constructed before m_State, so its constructor may keep a reference to the state but
// must not read it.
GfxDeviceGLES::GfxDeviceGLES() : GfxDeviceGLESBase(m_State, kDepthStencilTables, kGfxRendererOpenGLES)
{
    // The quad table is built once and shared by every batch. Its 1536 indices, six per quad,
    // cover 256 quads, while a full batch of 252 vertices needs only 63.
    m_State.immediate.quadIndices = MakeQuadIndicesGLES(kImmediateQuadIndexCount);
    ResetRenderSurfaceBindingGLES();
    PrintConsole("Creating OpenGLES1.x graphics device\n");
    InvalidateState();
}

GfxDeviceGLES::~GfxDeviceGLES() = default;

// Forgetting a value is enough where the next setter will resend it. Texture units, lights and fog
// are also switched off in GL, so that their starting state is known and not merely uncached.
void GfxDeviceGLES::InvalidateState()
{
    const GlesApi& gl = GetGlesApi();
    DeviceStateGLES& s = m_State;
    GetFogParamsForWrite().Invalidate();
    // Every cached value, the backface modes, matrices and rectangles too.
    s.renderTargetFramebuffer = 0;
    s.ForgetSharedState();
    // -1 is neither on nor off, so it differs from either setting.
    s.lighting = -1;
    // SetColor returns early when the new colour equals the cached one, so a stale entry here
    // would leave GL with the wrong colour.
    for (float* vector : {s.matDiffuse, s.matAmbient, s.matSpecular, s.matEmissive, s.ambient, s.color})
        MarkNotCached(vector);
    // Texture units, lights, fog hint and light model.
    const int units = TextureUnitLimit();
    // The GL_TEXTURE_2D switch belongs to the active unit, so each unit must be selected before it
    // is disabled. Unit 0 is selected again after the loop.
    for (int unit = 0; unit < units; ++unit)
    {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        gl.Disable(GL_TEXTURE_2D);
        // A fresh record says the unit is disabled, which matches the call just made, and that its
        // texture matrix is not known to be the identity.
        s.textures[unit] = TextureUnitStateGLES();
    }
    gl.ActiveTexture(GL_TEXTURE0);
    for (int light = 0; light < kGLESLights; ++light)
    {
        gl.Disable(GL_LIGHT0 + static_cast<uint32_t>(light));
        // Unlike the texture record, a fresh light record holds -1 for enabled, which means
        // unknown, even though GL has just disabled the light.
        s.lights[light] = LightStateGLES();
    }
    gl.Disable(GL_LIGHTING);
    gl.Hint(GL_FOG_HINT, GL_NICEST);
    gl.LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0F);
    ApplyFrontFace();
    m_DynamicVBO.reset();
    ForgetCachedCombiners();
    ResetVertexArraysGLES(s.clientArrays);
    gl.Fogf(GL_FOG_DENSITY, 0.0F);
    gl.Disable(GL_FOG);
    // The fog record was invalidated at the top. Now that GL has zero density and fog off, the
    // record is filled with the same values and can be compared against again.
    GfxFogParams& fog = GetFogParamsForWrite();
    fog.mode = kFogDisabled;
    fog.density = 0.0F;
}

void GfxDeviceGLES::ForgetCachedCombiners()
{
    m_State.lastCombiners = TextureCombinersHandle();
    m_State.lastCombinerSheet = nullptr;
}

// Applies the colour mask, blending and alpha test in turn. If the bound target does not allow
// colour writes, the mask sent is 0 whatever the state asks for.
void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES& state, float alphaRef)
{
    const GlesApi& gl = GetGlesApi();
    const GfxBlendState& d = state.sourceState;

    // 1: colour mask.
    m_State.ApplyColorMask(IsColorWriteAllowed() ? d.renderTargetWriteMask : 0);

    // 2: factors. An unsupported one would make GL refuse the call; the
    // pass then draws unblended.
    const uint32_t src = TranslateGLES(kSourceFactors, d.srcBlend);
    const uint32_t dst = TranslateGLES(kDestinationFactors, d.dstBlend);
    const uint32_t srcAlpha = TranslateGLES(kSourceFactors, d.srcBlendAlpha);
    const uint32_t dstAlpha = TranslateGLES(kDestinationFactors, d.dstBlendAlpha);
    // Only the colour factors are checked, because the alpha pair is never sent to GL. The
    // destination is tested first, so when both sides are unsupported only the destination error
    // is logged.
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
    // One for the source and zero for the destination simply replaces the target, so blending can
    // be switched off. All four factors must agree before this shortcut is taken.
    if (src == GL_ONE && srcAlpha == GL_ONE && dst == GL_ZERO && dstAlpha == GL_ZERO)
        blending = false;
    // No separate alpha factors in OpenGL ES 1.1: all four are cached, the
    // colour pair is sent.
    if (blending && m_State.ChangeBlendFactors(static_cast<int>(src), static_cast<int>(dst), static_cast<int>(srcAlpha),
                                               static_cast<int>(dstAlpha)))
        gl.BlendFunc(src, dst);
    // When blending is off, the factors are neither sent nor recorded, so the cached ones still
    // describe what GL holds and the comparison stays valid when blending returns.
    m_State.ApplyBlending(blending);

    // 3: alpha test.
    int alphaFunc = d.alphaTest;
    // On PowerVR a "greater" test with a very low reference is dropped: 0.01 draws with no alpha
    // test, while 0.5 keeps it. Fragments at or below such a low reference are then drawn instead
    // of discarded.
    if (GetGraphicsCaps().gles1.isPowerVR && alphaFunc == kFuncGreater && alphaRef <= 0.01F)
        alphaFunc = kFuncDisabled;
    if (alphaFunc != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        // Only Disabled differs from the state's own function.
        if (alphaFunc != kFuncDisabled)
        {
            gl.AlphaFunc(state.glAlphaFunc, alphaRef);
            gl.Enable(GL_ALPHA_TEST);
        }
        else
            gl.Disable(GL_ALPHA_TEST);
        // The adjusted function is cached, not the one in the state. A repeated PowerVR case is
        // adjusted in the same way first, so it compares equal and sends nothing.
        m_State.alphaFunc = alphaFunc;
        m_State.alphaValue = alphaRef;
    }
}

// Mode 0 turns both switches off, mode 2 rescales and any other mode normalizes fully, so the two
// GL switches are never on together. Rescaling is cheaper but gives unit normals only under
// uniform scale. The backface mode is passed on even when the normalization mode is unchanged.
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
    SetAppBackfaceMode(backface);
}

// GL keeps a single modelview matrix, so the world matrix is combined with the stored view matrix
// before loading. No matrix mode is selected here: the load relies on SetViewMatrix and
// SetProjectionMatrix leaving GL_MODELVIEW current.
void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_State.worldMatrix.GetPtr(), matrix, sizeof(float) * 16);
    Matrix4x4f worldView;
    MultiplyMatrices4x4_NEON(&m_State.viewMatrix, &m_State.worldMatrix, &worldView);
    GetGlesApi().LoadMatrixf(worldView.GetPtr());
}

// Resets the world matrix to identity, so a world matrix set earlier is lost and must be set again
// after the view.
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
    // SetWorldMatrix loads without choosing a mode, so leaving GL_PROJECTION selected would make
    // the next world matrix overwrite the projection.
    gl.MatrixMode(GL_MODELVIEW);
}

// Asks GL for the matrix instead of multiplying the cached pair, so the result is whatever was
// last loaded as modelview.
void GfxDeviceGLES::GetWorldViewMatrix(float outMatrix[16]) const
{
    GetGlesApi().GetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    if (SameVector(color, m_State.color))
        return;
    GetGlesApi().Color4f(color[0], color[1], color[2], color[3]);
    CopyVector(m_State.color, color);
    // Immediate batches draw with a colour array, which takes the place of GL's current colour, so
    // a changed colour has to reach the batch's vertices as well.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetMaterialProperties(const MaterialPropertyLists&)
{
}

void GfxDeviceGLES::SetShaders(Glimmer::GpuProgram* vertexProgram, Glimmer::GpuProgram* fragmentProgram,
                               const Glimmer::PropertySheet*)
{
    // Null for both programs is the normal way to say "no shaders" and passes silently.
    if (vertexProgram != nullptr || fragmentProgram != nullptr)
        ErrorString("Shaders are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsShaderActive(ShaderType) const
{
    return false;
}

void GfxDeviceGLES::UploadTextureCube(TextureID, const UInt8*, int, int, int, int, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

bool GfxDeviceGLES::SupportsShaders() const
{
    return false;
}

void GfxDeviceGLES::PresentFrame()
{
    GfxDeviceGLESBase::PresentFrame();
    // The host's present may draw with client arrays of its own (a window
    // that shows the frame as a textured quad).
    ResetVertexArraysGLES(m_State.clientArrays);
}

void GfxDeviceGLES::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.Begin(type);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_State.immediate.SetNormal(x, y, z);
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    m_State.immediate.SetColor(r, g, b, a);
}

// Gives all eight units the same pair. The third coordinate is dropped, since a vertex stores only
// s and t.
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
    // The check keeps the write inside the vertex's eight coordinate pairs: unit 7 is accepted,
    // while unit 8 is logged and ignored.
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
    // With 252 vertices held, the next call draws them and starts a new batch of the same type.
    // 252 divides by 2, 3 and 4, so separate lines, triangles and quads are not cut in the middle.
    if (immediate.IsFull(kImmediateFlushAbove))
    {
        const GfxPrimitiveType type = GfxPrimitiveType(immediate.type);
        ImmediateEnd();
        ImmediateBegin(type);
    }
    immediate.Append(x, y, z);
}

// Points the client arrays at the gathered vertices, draws them and empties the batch. An empty
// batch returns before any GL state is touched.
void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateModeGLES& immediate = m_State.immediate;
    if (immediate.vertices.empty())
        return;
    const GlesApi& gl = GetGlesApi();
    const char* base = reinterpret_cast<const char*>(immediate.vertices.data());
    // With a buffer bound, GL would read the pointers below as offsets into it. Binding 0 makes
    // them plain memory addresses.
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
        // Texture pairs start after position (12 bytes), normal (12) and colour (4). Unit 0 is at
        // byte 28 and unit 7 at 84, ending at 92, the vertex size.
        gl.TexCoordPointer(2, GL_FLOAT, kImmediateVertexSize, base + 28 + 8 * unit);
    }
    BeforeDrawCall(true);

    const int count = static_cast<int>(immediate.vertices.size());
    DrawImmediateGLES(immediate.type, count, immediate.quadIndices.data(), GetFrameStats());
    // The arrays above bypassed the cache.
    ResetVertexArraysGLES(m_State.clientArrays);
    // GL reads client arrays during the draw call, so the vertices must stay in place until it has
    // returned.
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
    // No GL format is set for this byte order, so it always goes through the RGBA read and
    // conversion.
    case kTexFormatARGB32:
        bytesPerPixel = 4;
        break;
    default:
        return false;
    }
    // An empty rectangle counts as success and leaves the image untouched, but only after the
    // format has been accepted.
    if (width <= 0 || height <= 0)
        return true;
    const GlesApi& gl = GetGlesApi();
    // The default alignment of 4 would pad rows: five RGB pixels take 15 bytes but would be
    // written 16 apart.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    ImageReference view = image.ClipImage(destX, destY, width, height);
    bool readFormatMatches = format == kTexFormatRGBA32;
    // RGBA with unsigned bytes is always readable in OpenGL ES. Any other pair works only if the
    // implementation names it as its own read format, so it has to be queried.
    if (!readFormatMatches && glFormat != 0)
    {
        int readFormat = 0;
        int readType = 0;
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &readFormat);
        gl.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &readType);
        readFormatMatches = static_cast<uint32_t>(readFormat) == glFormat && readType == GL_UNSIGNED_BYTE;
    }
    // For RGB24 and width 10, rows must be exactly 30 bytes apart; 32-byte rows take the
    // converting path. With a single row the spacing does not matter.
    const bool straight = readFormatMatches && view.GetWidth() == width && view.GetHeight() == height &&
                          (height == 1 || view.GetRowBytes() == width * bytesPerPixel);
    if (straight)
    {
        gl.ReadPixels(left, bottom, width, height, glFormat, GL_UNSIGNED_BYTE, view.GetImageData());
        return true;
    }
    // Holds the full rectangle, not just the clipped part, because GL writes every requested
    // pixel. Widening before multiplying keeps large sizes from overflowing int.
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4);
    gl.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    if (view.GetWidth() > 0 && view.GetHeight() > 0)
    {
        // The source has the clipped size but the full read's row spacing. A read 10 wide clipped
        // to 6 uses the first 24 bytes of each 40-byte row.
        const ImageReference source(view.GetWidth(), view.GetHeight(), width * 4, kTexFormatRGBA32, buffer.data());
        view.BlitImage(source, BlitCopy);
    }
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    RecreateAllVBOs();
    ReloadGfxResources(kGfxReloadRenderTextures | kGfxReloadShaders | kGfxReloadTextures);
    // Comes last, so that bindings and state changed while resources were being rebuilt are
    // forgotten too.
    InvalidateState();
}

GfxDeviceGLES* CreateGfxDeviceGLES()
{
    // The order is fixed: the probe calls GL through the entry points loaded here, and the
    // constructor issues GL calls straight away.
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
    // Deleting a GL object also drops its current bindings, so cached bindings may no longer match
    // GL. The price is a full state reset for each surface destroyed.
    InvalidateState();
}

void GfxDeviceGLES::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                         int mipLevel, UInt32)
{
    // Only the first colour surface is used; a zero count or null array gives an empty handle.
    const RenderSurfaceHandle color = count > 0 && colors != nullptr ? colors[0] : RenderSurfaceHandle();
    // The colour mask depends on whether the bound target allows colour writes, so the last blend
    // state is forgotten to have the mask worked out again.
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

std::unique_ptr<DynamicVBO> GfxDeviceGLES::CreateDynamicVBO()
{
    return std::make_unique<DynamicGLESVBO>();
}

int GfxDeviceGLES::GetBoundColorFormat() const
{
    return GetCurrentColorFormatGLES();
}

bool GfxDeviceGLES::IsColorWriteAllowed() const
{
    return IsColorWriteAllowedGLES();
}
