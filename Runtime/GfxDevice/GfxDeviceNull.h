#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class NullDynamicVBO;

// A device that draws nothing: for headless runs and for tests, which can
// have every call written into a call log as "GfxDevice::<operation>" (so
// that the order of the frame's device steps can be checked) and can lose the
// device on purpose. Checks that device frames do not nest and that every
// EndFrame closes one. Renderer kind 4 (every program text counts as
// supported, so shaders load headless). Its buffers draw nothing and keep
// only the size of their vertex data, which they lend as real memory when
// mapped; the dynamic buffer lends real memory under the chunk protocol.
class GfxDeviceNull : public GfxDevice
{
public:
    // Valid, outside a frame, logging nothing.
    GfxDeviceNull();
    ~GfxDeviceNull() override;

    void InvalidateState() override;
    void SetMiscDeviceFlag(int value) override;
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
    GpuProgram* CreateGpuProgram(Glimmer::GpuProgram* variant, const std::string& text, ShaderErrors& errors) override;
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
    // Then the present hook, when one is set.
    void PresentFrame() override;
    bool IsValidState() override;
    // Does not recover: the device stays as SetValidState left it.
    bool HandleInvalidState() override;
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
    // The base body (zeroes the per-frame statistics), recorded.
    void ResetFrameStats() override;
    void ReloadResources() override;

    // Every later call is appended to calls (not owned; it must outlive the
    // logging); null stops logging.
    void SetCallLog(std::vector<std::string>* calls) { m_CallLog = calls; }
    // Records "GfxDevice::<operation>" when a log is set; the null buffers
    // record through it too. Without a log it costs a test, so that the
    // null device stays cheap beside what calls it.
    void Record(const char* operation)
    {
        if (m_CallLog != nullptr)
            AppendToCallLog(operation);
    }
    // Makes a buffer this device created report (or stop reporting) that
    // its vertex data was lost; the next vertex upload clears it.
    static void SetVertexBufferLost(VBO& vbo, bool lost);
    // Makes MapVertexStream of a buffer this device created fail (or succeed
    // again).
    static void SetMapVertexStreamFails(VBO& vbo, bool fails);
    // The memory MapVertexStream lends: vertexSize x vertexCount bytes of the
    // last vertex upload, zeroed by each upload.
    static std::span<UInt8> GetVertexMemory(VBO& vbo);
    // false loses the device, true gives it back.
    void SetValidState(bool valid) { m_Valid = valid; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Called by PresentFrame (the shell presents its surface through it).
    void SetPresentHook(void (*present)()) { m_PresentHook = present; }
    // Another renderer kind, for tests of kind-dependent behaviour.
    void SetRendererForTests(int renderer) { m_Renderer = renderer; }
    // The last normalisation and backface SetNormalizationBackface was given.
    NormalizationMode GetNormalization() const { return m_Normalization; }
    bool GetBackface() const { return m_Backface; }

private:
    void AppendToCallLog(const char* operation);

    std::vector<std::string>* m_CallLog = nullptr;
    void (*m_PresentHook)() = nullptr;
    bool m_Valid = true;
    bool m_InsideFrame = false;

    GfxStateCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthState> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilState> m_StencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    NormalizationMode m_Normalization = kNormalizationDisabled;
    bool m_Backface = false;
    int m_Viewport[4] = {};
    int m_ScissorRect[4] = {};
    bool m_ScissorEnabled = false;
    std::unique_ptr<NullDynamicVBO> m_DynamicVBO;
};
