#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/opengles20/DeviceStatesGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <memory>
#include <vector>

class DynamicGLESVBO;

// State objects of this device with their GL values translated once, when
// the descriptor is first seen.
struct DeviceBlendStateGLES : DeviceBlendState
{
    uint32_t glAlphaFunc = 0;
};

// One texture unit as the device last set it.
struct TextureUnitStateGLES
{
    int texture = -1;
    int colorCombiner = -1;
    int alphaCombiner = -1;
    // 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube
    // reflection, 5 cube normal; -1 none set.
    int texGen = -1;
    Matrix4x4f matrix;
    float bias = 1000000.0F;
    bool identityMatrix = true;
    // Whether GL's texture matrix of the unit is the identity now.
    bool glIdentityMatrix = false;
    bool enabled = false;
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;
};
void ResetTextureUnitStateGLES(TextureUnitStateGLES& unit);

enum
{
    kGLESTextureUnits = 8,
    kGLESLights = 8,
    // Immediate-mode vertex: position, normal, RGBA bytes, eight (s, t).
    kImmediateVertexSize = 92,
    kImmediateQuadIndexCount = 1536,
};

struct ImmediateVertexGLES
{
    float position[3] = {};
    float normal[3] = {};
    uint8_t color[4] = {};
    float texCoords[kGLESTextureUnits][2] = {};
};
static_assert(sizeof(ImmediateVertexGLES) == kImmediateVertexSize, "client arrays read 92-byte vertices");

struct ImmediateModeGLES
{
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current;
    int type = kPrimitiveTriangles;
    // Quad q (vertices 4q to 4q + 3) as two triangles; 256 quads.
    std::vector<uint16_t> quadIndices;
};

struct LightStateGLES
{
    int enabled = -1;
    float quadAtten = -1.0F;
    float spotAngle = -1000.0F;
};

// One fixed-function client array as it was last pointed: the address (or
// the offset into buffer), the GL_ARRAY_BUFFER binding it was pointed with,
// stride and format. A buffer of kUnknownArrayBufferGLES never matches, so
// the next pointer call reaches GL.
constexpr uint32_t kUnknownArrayBufferGLES = 0xFFFFFFFFu;
struct ClientArrayGLES
{
    const void* pointer = nullptr;
    uint32_t buffer = kUnknownArrayBufferGLES;
    uint32_t type = 0;
    int stride = 0;
    int components = 0;
};

// The client-array state of GL's default vertex array as last sent: the
// GL_ARRAY_BUFFER binding, the client-active texture unit, the enabled arrays
// and each array's pointer. Whoever changes any of it outside the functions of
// GLESVBO.h resets it (ResetVertexArraysGLES) or forgets the binding.
struct ClientArrayStateGLES
{
    uint32_t arrayBuffer = kUnknownArrayBufferGLES;
    // -1 while unknown.
    int clientActiveUnit = -1;
    // Bits 1 << VertexComponent; exact whenever GL may draw.
    UInt32 enabledArrays = 0;
    // By VertexComponent: position, colour, normal, texture units 0 to 7.
    ClientArrayGLES arrays[kVertexCompTexCoord7 + 1];

    void ForgetPointers();
};

// What only this device caches beside the shared render state: the material,
// lights, colour and texture units as GL's fixed-function pipeline holds them
// (-1 while nothing was sent).
struct DeviceStateGLES : RenderStateCacheGLES
{
    int lighting = -1;
    float matDiffuse[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    float matAmbient[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    float matSpecular[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    float matEmissive[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    float ambient[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    float color[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    TextureUnitStateGLES textures[kGLESTextureUnits];
    LightStateGLES lights[kGLESLights];
    TextureCombinersHandle lastCombiners;
    const Glimmer::PropertySheet* lastCombinerSheet = nullptr;
    ImmediateModeGLES immediate;
    ClientArrayStateGLES clientArrays;
    Matrix4x4f viewMatrix;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
};

// The graphics device for an OpenGL ES 1.1 context: every piece of state goes
// straight to GL's fixed-function pipeline through a cache of the value last
// sent; what the pipeline lacks is emulated (texture-coordinate generation
// through the texture matrix, quads through an index table) or refused with
// a logged error.
class GfxDeviceGLES : public GfxDevice
{
public:
    // The context must be current and the capabilities probed.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void ForgetCachedCombiners() override;
    void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16], bool orthographic) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    const float* GetDeviceProjectionMatrix() const override;
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outRect[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Glimmer::TextureBinding* stages,
                                                  const Glimmer::PropertySheet* sheet, bool hasVertexColor,
                                                  bool separateSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet) override;
    void SetTexture(int unit, TextureID texture, TextureDimension dimension) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap, bool sRGB) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureTransform(int unit, TextureDimension dimension, int texGen, bool identity,
                             const float matrix[16]) override;
    void SetMaterialProperties(const MaterialPropertyLists& properties) override;
    void SetShaders(Glimmer::GpuProgram* vertexProgram, Glimmer::GpuProgram* fragmentProgram,
                    const Glimmer::PropertySheet* sheet) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroyGpuProgram(Glimmer::GpuProgram* variant) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const VertexLightParams& params) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 UInt32 flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                 UInt32 flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              UInt32 flags) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void BeginFrame() override;
    void EndFrame() override;
    bool SupportsShaders() const override;
    // Through the present hook (the shell's present step).
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    void ReloadResources() override;
    // The bound surface's (or framebuffer's) format when supported, else 0.
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

    // Made on first use, and only when render to texture is supported.
    uint32_t GetRenderTargetFramebuffer();
    void ActivateTextureUnit(int unit);
    // Called by PresentFrame (the shell presents its surface through it).
    void SetPresentHook(void (*present)()) { m_PresentHook = present; }
    // Whether colour writes reach the bound target (false while a
    // depth-format colour surface is bound).
    bool IsColorWriteAllowed() const;
    const DeviceStateGLES& GetState() const { return m_State; }
    ClientArrayStateGLES& GetClientArrayState() { return m_State.clientArrays; }

private:
    void ApplyFrontFace();
    void ApplyCombinerGLES(int unit, uint32_t colorWord, uint32_t alphaWord);

    DeviceStateGLES m_State;
    GfxStateCache<GfxBlendState, DeviceBlendStateGLES> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthStateGLES> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilStateGLES> m_StencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    std::unique_ptr<DynamicGLESVBO> m_DynamicVBO;
    void (*m_PresentHook)() = nullptr;
};

// Probes the capabilities into the process-wide record, then makes the
// device; the OpenGL ES 1.1 context must be current. Owned by the caller.
GfxDeviceGLES* CreateGfxDeviceGLES();
