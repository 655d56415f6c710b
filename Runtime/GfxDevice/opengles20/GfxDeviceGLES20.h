#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/opengles20/DeviceStatesGLES.h"
#include "Runtime/GfxDevice/opengles20/RenderStateCacheGLES.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <memory>
#include <vector>

class DynamicGLES2VBO;
class GpuProgramParameters;

// One texture unit as the device last set it; the fixed-function program
// generator reads the combiners, the texgen mode and the matrix.
struct TextureUnitStateGLES20
{
    int texture = -1;
    int dimension = 0;
    int colorCombiner = -1;
    int alphaCombiner = -1;
    float constantColor[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    // 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube
    // reflection, 5 cube normal; -1 none set, 0 once a texture is bound.
    int texGen = -1;
    Matrix4x4f matrix;
    float bias = 1000000.0F;
    bool identityMatrix = true;
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;

    void Invalidate();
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
// GL draw call.
struct ImmediateModeGLES20
{
    enum
    {
        kQuadIndexCount = 12288,
    };

    std::vector<ImmediateVertexGLES20> vertices;
    // The attributes the next ImmediateVertex appends.
    ImmediateVertexGLES20 current = {};
    // 0 triangles, 1 triangle strip, 2 quads, 3 lines.
    int type = 0;
    // Quad q (vertices 4q to 4q + 3) as 4q + 1, 4q + 2, 4q, 4q + 2, 4q + 3, 4q.
    std::vector<uint16_t> quadIndices;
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

    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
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
// is kept for the program generator. Slots that belong to immediate mode and
// draw preparation do nothing until those parts exist.
class GfxDeviceGLES20 : public GfxDevice
{
public:
    // The context must be current and the capabilities probed.
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ForgetCachedCombiners() override;
    void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override;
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
    // 85 to 87: TexturesGLES20.cpp.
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
    // The current colour format when render textures of it are supported,
    // else 0.
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

    // glUseProgram only when the name differs from the bound one.
    void UseProgram(uint32_t program);
    void SetVertexColorsPresent(bool present) { m_State.vertexColorsPresent = present; }
    // Made on first use, and only when render to texture is supported.
    uint32_t GetRenderTargetFramebuffer();
    void ActivateTextureUnit(int unit);
    // Called by PresentFrame (the shell presents its surface through it).
    void SetPresentHook(void (*present)()) { m_PresentHook = present; }

    const DeviceStateGLES20& GetState() const { return m_State; }

private:
    void ApplyFrontFace();
    // InvalidateState's work. The quad index buffer is deleted unless the
    // context was lost (then its name may already belong to a remade buffer).
    void ResetState(bool contextLost);
    // BeforeDrawCall's steps.
    void WriteFixedFunctionValues();
    void UploadBuiltinMatrices(const BuiltinMatrixParam* table);
    void UploadMaterialProperties(GpuProgramParameters& params);
    // Bit unit of both texgen masks from the unit's two flags.

    DeviceStateGLES20 m_State;
    GfxStateCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthStateGLES> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilStateGLES> m_StencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    std::unique_ptr<DynamicGLES2VBO> m_DynamicVBO;
    void (*m_PresentHook)() = nullptr;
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
