#pragma once

#include "Runtime/GfxDevice/opengles20/GfxDeviceGLESBase.h"
#include "Runtime/GfxDevice/opengles20/ImmediateDrawGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <memory>
#include <vector>

class GpuProgramParameters;

// One texture unit as the device last set it: the shared record (whose
// texgen mode becomes 0 once a texture is bound), and the dimension and
// stage constant colour the fixed-function program generator reads beside
// the combiners, the texgen mode and the matrix.
struct TextureUnitStateGLES20 : TextureUnitCacheGLES
{
    int dimension = 0;
    float constantColor[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
};

enum
{
    kGLES20TextureUnits = 8,
    kGLES20Lights = 4,
};

// One immediate-mode vertex as it is sent to GL (stride 124).
struct ImmediateVertexGLES20
{
    float position[3];
    float normal[3];
    // R, G, B, A.
    uint8_t color[4];
    float texCoords[kGLES20TextureUnits][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 124, "immediate vertices are 124 bytes");

// Vertices gathered between ImmediateBegin and ImmediateEnd, drawn with one
// GL draw call through the dynamic buffer, quads through a GL index buffer
// of the quad index table.
struct ImmediateModeGLES20 : ImmediateBatchGLES<ImmediateVertexGLES20>
{
    enum
    {
        kQuadIndexCount = 12288,
    };

    // Made by the first quads draw.
    uint32_t quadIndexBuffer = 0;
};

// What only this device keeps beside the shared render state: the values the
// fixed-function programs are generated from and fed with.
struct DeviceStateGLES20 : RenderStateCacheGLES
{
    int blendOp = -1;
    int blendOpAlpha = -1;

    bool lighting = false;
    bool separateSpecular = false;
    float matDiffuse[4] = {};
    float matAmbient[4] = {};
    float matSpecular[4] = {};
    float matEmissive[4] = {};
    float ambient[4] = {};

    float color[4] = {};

    TextureUnitStateGLES20 textures[kGLES20TextureUnits];
    int textureCount = 0;

    int vertexLightCount = 0;
    int lightTypes[8] = {};

    // The one GetProjectionMatrix returns, beside the shared projection.
    Matrix4x4f projectionMatrixCopy;
    mutable Matrix4x4f worldViewMatrix;
    mutable int matrixDirty = 0;

    bool vertexColorsPresent = true;
    Glimmer::GpuProgram* activeProgram = nullptr;
    const Glimmer::PropertySheet* activeSheet = nullptr;
    int boundProgram = -1;

    std::vector<MaterialPropertyEntry> propertyEntries;
    std::vector<float> propertyValues;

    ImmediateModeGLES20 immediate;
};

struct FixedFunctionStateGLES20;
// The key of the fixed-function program for state and fogMode (-1 and 0 mean
// no fog). Logs "Unsupported color material mode" for a colour-material mode
// other than 0, 1 or 2 with lighting on.
void BuildFixedFunctionState(const DeviceStateGLES20& state, int fogMode, FixedFunctionStateGLES20& out);

// The graphics device for an OpenGL ES 2.0 context: every piece of GL state
// goes through a cache of the last value sent, and the fixed-function state
// is kept for the program generator, which draw preparation (BeforeDrawCall)
// turns into a generated program and its uniforms.
class GfxDeviceGLES20 : public GfxDeviceGLESBase
{
public:
    // The context must be current and the capabilities probed.
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ForgetCachedCombiners() override;
    // With the clear-alpha workaround, the back buffer is cleared opaque.
    void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16], bool orthographic) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetProjectionMatrix() const override;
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
    // TexturesGLES20.cpp.
    void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount) override;
    void DeleteTexture(TextureID texture) override;
    bool SupportsShaders() const override;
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

    // glUseProgram only when the name differs from the bound one.
    void UseProgram(uint32_t program);
    void SetVertexColorsPresent(bool present) { m_State.vertexColorsPresent = present; }

    const DeviceStateGLES20& GetState() const { return m_State; }

private:
    // GfxDeviceGLESBase
    void ApplyBlendState(const DeviceBlendStateGLES& state, float alphaRef) override;
    std::unique_ptr<DynamicVBO> CreateDynamicVBO() override;
    int GetBoundColorFormat() const override;

    // InvalidateState's work. The quad index buffer is deleted unless the
    // context was lost (then its name may already belong to a remade buffer).
    void ResetState(bool contextLost);
    // BeforeDrawCall's steps.
    void UploadBuiltinMatrices(const BuiltinMatrixParam* table);
    void UploadMaterialProperties(GpuProgramParameters& params);

    DeviceStateGLES20 m_State;
};

// Probes the capabilities into the process-wide record, then makes the
// device; the OpenGL ES 2.0 context must be current. Owned by the caller.
GfxDeviceGLES20* CreateGfxDeviceGLES20();

// Entry points of the process-wide device (which must be the ES 2.0 one).
void GLES2UseProgram(uint32_t program);
void SetVertexColorsPresent(bool present);
uint32_t GetRenderTargetFramebuffer();
// Both GL attribute arrays and vertex-array objects off (no VAO bound, the
// attributes of position, colour, normal and every texture unit disabled).
void DisableAllVertexAttributes();
