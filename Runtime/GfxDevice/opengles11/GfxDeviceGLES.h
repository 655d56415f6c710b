#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLESBase.h"
#include "Runtime/GfxDevice/opengles20/ImmediateDrawGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"

#include <cstdint>
#include <memory>

// One texture unit as the device last set it: the shared record, and what
// the fixed-function pipeline adds.
struct TextureUnitStateGLES : TextureUnitCacheGLES
{
    // Whether GL's texture matrix of the unit is the identity now.
    bool glIdentityMatrix = false;
    bool enabled = false;
};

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

// Drawn from client memory in batches of at most 252 vertices; the quad
// index table holds 256 quads.
using ImmediateModeGLES = ImmediateBatchGLES<ImmediateVertexGLES>;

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
};

// The graphics device for an OpenGL ES 1.1 context: every piece of state goes
// straight to GL's fixed-function pipeline through a cache of the value last
// sent; what the pipeline lacks is emulated (texture-coordinate generation
// through the texture matrix, quads through an index table) or refused with
// a logged error.
class GfxDeviceGLES : public GfxDeviceGLESBase
{
public:
    // The context must be current and the capabilities probed.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void ForgetCachedCombiners() override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16], bool orthographic) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterialMode) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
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
    void DisableLights(int startLight) override;
    void SetLight(int light, const VertexLightParams& params) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 UInt32 flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                 UInt32 flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              UInt32 flags) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount) override;
    void DeleteTexture(TextureID texture) override;
    bool SupportsShaders() const override;
    // Then forgets the client arrays, which the host's present may use.
    void PresentFrame() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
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
    bool IsColorWriteAllowed() const override;

    const DeviceStateGLES& GetState() const { return m_State; }
    ClientArrayStateGLES& GetClientArrayState() { return m_State.clientArrays; }

private:
    // GfxDeviceGLESBase
    void ApplyBlendState(const DeviceBlendStateGLES& state, float alphaRef) override;
    std::unique_ptr<DynamicVBO> CreateDynamicVBO() override;
    int GetBoundColorFormat() const override;

    void ApplyCombinerGLES(int unit, uint32_t colorWord, uint32_t alphaWord);

    DeviceStateGLES m_State;
};

// Probes the capabilities into the process-wide record, then makes the
// device; the OpenGL ES 1.1 context must be current. Owned by the caller.
GfxDeviceGLES* CreateGfxDeviceGLES();
