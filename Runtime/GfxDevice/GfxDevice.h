#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "External/glimmer/Library/ShaderValues.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LinkedList.h"

#include <span>
#include <string>

class DynamicVBO;
class GpuProgram;
class ImageReference;
class RenderTexture;
class ShaderErrors;
struct IndexBufferData;
struct SkinMeshInfo;
struct VertexBufferData;

namespace Glimmer
{
class GpuProgram;
class PropertySheet;
struct TextureBinding;
} // namespace Glimmer

// Renderer kinds (GfxDevice::GetRenderer), also handed to the shader parser.
enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES = 7,
    kGfxRendererOpenGLES20Mobile = 8,
    kGfxRendererOpenGLES20Desktop = 10,
};

// The graphics device: the one interface through which the engine reaches the
// GPU. One device exists per process, made at start-up by InitializeGfxDevice
// through the shell once the drawing surface exists (the OpenGL ES 2.0 or 1.1
// device, or the null device for headless runs and tests). Main thread only,
// except CreateTextureID.
//
// The operations are declared in the order of their slot numbers, which other
// parts of the engine cite (the two destructor entries are slots 0 and 1).
// The base holds what every device shares: the built-in shader parameter
// values, fog parameters, frame statistics, the active render texture, the
// live vertex buffers and the operations that need no GL.
//
// A frame lies between BeginFrame and EndFrame; PresentFrame shows the last
// finished frame. While the device is lost (IsValidState false) nothing may be
// drawn; HandleInvalidState tries to get it back.
class GfxDevice
{
public:
    // Built-in parameter values, statistics, matrix bindings aimed at the
    // default table, no render texture, an empty buffer list. Device
    // constructors then set the renderer kind and the convention flags.
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // 2: forgets all cached GL state, so that the next set reaches GL.
    virtual void InvalidateState() = 0;
    // 3: stores the value (no reader).
    virtual void SetMiscDeviceFlag(int value);
    // 4: forgets the cached texture combiners.
    virtual void ForgetCachedCombiners() = 0;
    // 5: flags are GfxClearFlags.
    virtual void Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    // 6, 7
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual bool GetInvertProjectionMatrix() const = 0;
    // 8 to 11: state objects, one per distinct descriptor (GfxStateCache).
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    // 12: resolves the alpha reference against the sheet, then SetBlendState.
    virtual void SetBlendStateFromSheet(const DeviceBlendState* state, const Glimmer::FloatVal& alphaRef,
                                        const Glimmer::PropertySheet* sheet);
    // 13 to 16
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // 17, 18
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // 19: reverses the front-face winding.
    virtual void SetUserBackfaceMode(bool enable) = 0;
    // 20: SetWorldMatrix, then SetNormalizationBackface with (type AND 6,
    // bit 3 of type): the scale bits choose the normal fix-up, the mirror
    // bit reverses the front face.
    virtual void SetWorldMatrixAndType(const float matrix[16], int transformType);
    // 21 to 23: column-major matrices. Setting the view also resets the world
    // matrix to identity. Both devices ignore the orthographic flag.
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16], bool orthographic) = 0;
    // 24: view × world.
    virtual void GetWorldViewMatrix(float outMatrix[16]) const = 0;
    // 25 to 28
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    // 29: writes (0, 0, 0, scale) into "orvex_Scale".
    virtual void SetInverseScale(float scale);
    // 30
    virtual void SetNormalizationBackface(NormalizationMode mode, bool backface) = 0;
    // 31
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterialMode) = 0;
    // 32: resolves the five values, then SetMaterial.
    virtual void SetMaterialFromSheet(const Glimmer::VectorVal& ambient, const Glimmer::VectorVal& diffuse,
                                      const Glimmer::VectorVal& specular, const Glimmer::VectorVal& emissive,
                                      const Glimmer::FloatVal& shininess, const Glimmer::PropertySheet* sheet);
    // 33
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    // 34: resolves the colour, then SetColor.
    virtual void SetColorFromSheet(const Glimmer::VectorVal& color, const Glimmer::PropertySheet* sheet);
    // 35
    virtual void SetColor(const float color[4]) = 0;
    // 36 to 41
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outRect[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outRect[4]) const = 0;
    // 42: the OpenGL ES 1.1 device reads the sheet; null when the stages
    // cannot be combined.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const Glimmer::TextureBinding* stages,
                                                          const Glimmer::PropertySheet* sheet, bool hasVertexColor,
                                                          bool separateSpecular) = 0;
    // 43: frees the combiners and clears the handle.
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    // 44
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Glimmer::PropertySheet* sheet) = 0;
    // 45 to 48
    virtual void SetTexture(int unit, TextureID texture, TextureDimension dimension) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap, bool sRGB) = 0;
    virtual void SetTextureBias(int unit, float bias) = 0;
    virtual void SetTextureTransform(int unit, TextureDimension dimension, int texGen, bool identity,
                                     const float matrix[16]) = 0;
    // 49
    virtual void SetMaterialProperties(const MaterialPropertyLists& properties) = 0;
    // 50: the program this device makes of text for variant, or null; see
    // CreateGpuProgramForRenderer.
    virtual GpuProgram* CreateGpuProgram(Glimmer::GpuProgram* variant, const std::string& text, ShaderErrors& errors);
    // 51: either variant may be null; a null sheet means the global sheet.
    virtual void SetShaders(Glimmer::GpuProgram* vertexProgram, Glimmer::GpuProgram* fragmentProgram,
                            const Glimmer::PropertySheet* sheet) = 0;
    // 52
    virtual bool IsShaderActive(ShaderType type) const = 0;
    // 53: destroys the variant with its device program.
    virtual void DestroyGpuProgram(Glimmer::GpuProgram* variant) = 0;
    // 54 to 56
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const VertexLightParams& params) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    // 57: fills GfxFogParams {mode, colour, start, end, density}, then
    // EnableFog.
    virtual void EnableFogFromSheet(FogMode mode, const Glimmer::FloatVal& start, const Glimmer::FloatVal& end,
                                    const Glimmer::FloatVal& density, const Glimmer::VectorVal& color,
                                    const Glimmer::PropertySheet* sheet);
    // 58, 59
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;
    // 60: a new buffer, linked into the device's list, owned by the caller.
    virtual VBO* CreateVBO() = 0;
    // 61: unlinks and deletes the buffer.
    virtual void DeleteVBO(VBO* vbo) = 0;
    // 62: made on first use.
    virtual DynamicVBO& GetDynamicVBO() = 0;
    // 63: reserves room for expectedCount jobs.
    virtual void BeginSkinning(int expectedCount);
    // 64: with a buffer, skins into its mapped stream. A buffer that cannot
    // be mapped releases the job's temporary buffer and answers false with no
    // job recorded.
    virtual bool SkinMesh(const SkinMeshInfo& info, VBO* vbo);
    // 65: empties the job list (its capacity stays).
    virtual void EndSkinning();
    // 66 to 71: draw-call batching, driven by the mesh renderer's batch
    // drawing; Begin and End of each kind pair up, main thread only, not
    // re-entrant. Static batching gathers the index ranges of meshes that
    // share one vertex buffer into one process-wide index buffer (made at the
    // first BeginStaticBatching and kept) and draws them with one call; the
    // caller keeps the gathered indices within GetMaxStaticBatchIndexCount.
    // Dynamic batching transforms small meshes to world space into one chunk
    // of the dynamic buffer and draws it with one call; the caller keeps
    // within the capacities it asked for. Neither allocates once the static
    // index buffer exists.
    virtual void BeginStaticBatching(const ChannelBinding& channels, bool strip);
    // Indices are copied unchanged (the meshes share one vertex buffer);
    // strips are joined by repeating the last index and the first new one,
    // and an odd strip repeats its last index once more.
    virtual void StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                 UInt32 firstByte, int indexCount);
    // missingChannels reaches the buffer's DrawCustomIndexed; channelMask is
    // passed through for the caller and not read.
    virtual void EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int triangleCount,
                                   UInt32 missingChannels, UInt32 channelMask);
    // channelMask: the ShaderChannel bits every batched vertex carries (the
    // packed layout's channels). When the dynamic buffer refuses the chunk,
    // the batch's mesh calls and its end do nothing.
    virtual void BeginDynamicBatching(const ChannelBinding& channels, UInt32 channelMask, UInt32 vertexCount,
                                      UInt32 indexCount, bool strip);
    // Rebases the indices onto the vertices written so far (16-bit
    // arithmetic), writes the vertices through matrix; the vertices written
    // so far.
    virtual UInt32 DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, UInt32 firstVertex,
                                    UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstByte,
                                    int indexCount);
    // Draws with the identity world matrix: the vertices are in world space.
    virtual void EndDynamicBatching(int transformType, int triangleCount);
    // 72: flags 1 cube map, 2 mip maps, 4 sRGB.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                         UInt32 flags) = 0;
    // 73: flags 8 shadow map.
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                         UInt32 flags) = 0;
    // 74: destroys the surface and clears the handle.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    // 75
    virtual void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                      UInt32 flags) = 0;
    // 76: forwards to SetRenderTargetsImpl.
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                  UInt32 flags);
    // 77: nothing to discard on these devices.
    virtual void DiscardContents(RenderSurfaceHandle& surface);
    // 78: no caller.
    virtual void ReservedSlot78(int value);
    // 79, 80
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    // 81: width and height, as unsigned numbers, both at most the maximum
    // render-texture size of the capabilities; the formats are not looked at.
    virtual bool IsRenderTargetSizeSupported(int width, int height, int colorFormat, int depthFormat) const;
    // 82: does nothing.
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, UInt32 flags, UInt32 keepFlags);
    // 83: one process-wide counter, advanced atomically (textures may be
    // made on the loading thread); the first ID is 1, none is ever reused.
    virtual TextureID CreateTextureID();
    // 84: IDs are not pooled.
    virtual void FreeTextureID(TextureID texture);
    // 85 to 89
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize,
                                 int width, int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                 int usage, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                        int width, int height, int format) = 0;
    virtual void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int size,
                                   int format, int mipCount) = 0;
    virtual void UploadTexture3D(TextureID texture, const UInt8* data, int dataSize, int width, int height, int depth,
                                 int format, int mipCount, UInt32 uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // 90
    virtual void BeginFrame() = 0;
    // 91: BeginFrame.
    virtual void BeginFrameFromLoop();
    // 92 to 95
    virtual void EndFrame() = 0;
    virtual bool SupportsShaders() const = 0;
    // Shows the last finished frame through the shell's surface.
    virtual void PresentFrame() = 0;
    // False while the device is lost; asked anew before each drawing step.
    virtual bool IsValidState() = 0;
    // 96: whether the device is usable again; the base answers true.
    virtual bool HandleInvalidState();
    // 97: nothing to reset.
    virtual void ResetDynamicResources();
    // 98: blocks until every command given so far has run.
    virtual void FinishRendering() = 0;
    // 99 to 101: no fences on these devices (0, 0, nothing).
    virtual UInt32 InsertCpuFence();
    virtual UInt32 GetNextCpuFence();
    virtual void WaitOnCpuFence(UInt32 fence);
    // 102, 103: no caller.
    virtual void ReservedSlot102(int value);
    virtual void ReservedSlot103(int value);
    // 104 to 110: immediate-mode geometry.
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;
    // 111: RGBA, 8 bits per channel.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) = 0;
    // 112
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    // 113
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0;
    // 114: applies pending state before a draw.
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    // 115: no caller.
    virtual void ReservedSlot115(int value);
    // 116 to 119
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForTexGenAny() const = 0;
    virtual bool IsNormalRequiredForTexGenAny() const = 0;
    // 120: no caller.
    virtual void ReservedSlot120(int value);
    // 121: zeroes the per-frame statistics.
    virtual void ResetFrameStats();
    // 122, 123: frame time on the engine clock.
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    // 124, 125: the per-frame part, the accumulated frame time and the word
    // after it.
    virtual void SaveStats();
    virtual void RestoreStats();
    // 126: no caller.
    virtual void ReservedSlot126(int value);
    // 127: makes every GL object again (RecreateAllVBOs, then
    // ReloadGfxResources(7)) and forgets the cached state.
    virtual void ReloadResources() = 0;
    // 128, 129: render-texture formats.
    virtual int GetDefaultRTFormat() const;
    virtual int GetDefaultHDRRTFormat() const;
    // 130, 131: no caller.
    virtual bool ReservedSlot130();
    virtual void ReservedSlot131(int value);

    // Values of a property sheet: built-in IDs from the device's store, the
    // others through the sheet reader (GfxDeviceSeams); 0 without a reader.
    float GetSheetFloat(const Glimmer::PropertySheet* sheet, int nameID) const;
    Vector4f GetSheetVector(const Glimmer::PropertySheet* sheet, int nameID) const;
    Matrix4x4f GetSheetMatrix(const Glimmer::PropertySheet* sheet, int nameID) const;
    float ResolveFloat(const Glimmer::FloatVal& value, const Glimmer::PropertySheet* sheet) const;
    Vector4f ResolveVector(const Glimmer::VectorVal& value, const Glimmer::PropertySheet* sheet) const;

    // Buffer bookkeeping for the devices' CreateVBO, DeleteVBO and reloads.
    void RegisterVBO(VBO& vbo);
    void UnregisterVBO(VBO& vbo);
    // Recreate on every linked buffer, then on the dynamic buffer.
    void RecreateAllVBOs();

    BuiltinShaderParams& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParams& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    int GetRenderer() const { return m_Renderer; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }
    // The GL-state matrix table of the bound program of a stage.
    const BuiltinMatrixParam* GetBuiltinMatrixBindings(int stage) const { return m_BuiltinMatrixBindings[stage]; }
    void SetBuiltinMatrixBindings(int stage, const BuiltinMatrixParam* table);
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetMiscDeviceFlag() const { return m_MiscDeviceFlag; }
    // The skinning jobs recorded since BeginSkinning (process-wide).
    static std::span<const SkinMeshInfo> GetSkinningJobs();

    // The table of 16 unused GL-state matrices the bindings start at.
    static const BuiltinMatrixParam* GetDefaultBuiltinMatrixTable();

protected:
    // The fog the device last applied.
    GfxFogParams& GetFogParamsForWrite() { return m_FogParams; }

    BuiltinShaderParams m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    // A GfxDeviceRenderer; set by the device constructor.
    int m_Renderer = 0;
    RenderTexture* m_ActiveRenderTexture = nullptr;
    const BuiltinMatrixParam* m_BuiltinMatrixBindings[kShaderTypeCount];
    // While set, cameras, render textures and the shader library neither
    // flip render-texture projections nor shift by half a texel.
    bool m_UsesOpenGLTextureCoords = false;
    bool m_UsesHalfTexelOffset = false;
    int m_MiscDeviceFlag = 0;
    List<ListNode<VBO>> m_VBOList;
};

// The installed device; one must be installed.
GfxDevice& GetGfxDevice();
// The device that executes the commands; the same object as GetGfxDevice.
GfxDevice& GetRealGfxDevice();
// The installed device, or null when none is.
GfxDevice* GetGfxDevicePtr();
// Installs device (null uninstalls) and returns the device installed before.
// The caller keeps ownership and keeps the device alive while it is installed.
GfxDevice* SetGfxDevice(GfxDevice* device);

// Start-up: asks the shell's device factory (EngineSeams::createGfxDevice)
// for the device, installs it, and sets the active colour space from the
// player settings as far as the capabilities allow. Whether a device was
// made. The shell owns the device.
bool InitializeGfxDevice();

// What a device reset reloads: 4 every loaded texture uploads itself again,
// 2 every shader rebuilds its GPU programs, 1 the back buffer becomes active
// and every render texture is released.
enum
{
    kGfxReloadRenderTextures = 1,
    kGfxReloadShaders = 2,
    kGfxReloadTextures = 4,
};
void ReloadGfxResources(UInt32 flags);

// The most indices a static batch may gather (49,152: the index buffer's
// 0x18000 bytes).
int GetMaxStaticBatchIndexCount();
// Whether the static batch index buffer was allocated (it is made at the
// first BeginStaticBatching and kept for the process).
bool IsStaticBatchIndexBufferAllocated();

// Restarts the texture-ID counter so that the next ID is 1. Tests only.
void ResetTextureIDCounterForTests();
