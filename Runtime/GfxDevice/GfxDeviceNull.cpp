/*
 * Stands in for a graphics device without drawing anything: a call typically writes its name to
 * the call log through Record and drops its arguments. What callers read back, such as the
 * matrices, viewport, scissor rectangle and fog, is stored and returned as it was set. Buffers
 * hold a reference to the device and record through it, so they must not be used after it is gone.
 * Those from CreateVBO go back through DeleteVBO, while the one dynamic buffer belongs to the
 * device. BeginFrame and EndFrame must alternate, and SetViewMatrix must come before
 * SetWorldMatrix.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A buffer that keeps nothing and draws nothing. Mapping lends no memory, so
// skinning into it is refused.
class NullVBO : public VBO
{
public:
    explicit NullVBO(GfxDeviceNull& device) : m_Device(device) {}
    // A virtual call in a destructor resolves to this class's own override, which does nothing.
    ~NullVBO() override { UnloadSourceVertices(); }

    // Recorded as "GfxDevice::UpdateVertexData <mask of supplied channels>
    // <vertex count>" and "GfxDevice::UpdateIndexData <count>".
    void UpdateVertexData(const VertexBufferData& data) override
    {
        // Channel c sets bit c: data in channels 0 and 2 gives 1 | 4 = 5, so 24 such vertices are
        // logged as "GfxDevice::UpdateVertexData 5 24".
        UInt32 supplied = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (data.channels[c].data != nullptr)
                supplied |= 1u << c;
        // The temporary string lives until Record returns, and the log copies the text, so passing
        // c_str() is enough.
        m_Device.Record(
            ("UpdateVertexData " + std::to_string(supplied) + " " + std::to_string(data.vertexCount)).c_str());
        m_VertexDataLost = false;
        // The size a real buffer would have, in a block of exactly that size
        // (so that a write past it is caught); the contents are not kept.
        m_Layout = data;
        // Negative sizes count as 0, and both factors are widened before they are multiplied. A
        // 32-byte vertex and 100 vertices give 3200 zeroed bytes. The old block is replaced, so
        // pointers from an earlier mapping end here.
        m_Vertices =
            std::vector<UInt8>(std::size_t(std::max(data.vertexSize, 0)) * std::size_t(std::max(data.vertexCount, 0)));
        // Set even for an upload of no vertices, which can then be mapped as a block of 0 bytes.
        m_HasVertices = true;
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        // Only the count is used; the indices are neither read nor stored.
        m_Device.Record(("UpdateIndexData " + std::to_string(data.count)).c_str());
    }
    void DrawVBO(const ChannelBinding&, UInt32, UInt32, bool, UInt32, UInt32, UInt32, UInt32) override {}
    void DrawCustomIndexed(const ChannelBinding&, const void*, UInt32, bool, UInt32, UInt32, UInt32, UInt32,
                           UInt32) override
    {
    }
    // Lends the vertexSize x vertexCount bytes of the last upload; fails
    // before any upload and while a failure is asked for.
    bool MapVertexStream(VertexBufferData& outData) override
    {
        // A refusal returns before outData or the mapped flag is touched.
        if (!m_HasVertices || m_MapFails)
            return false;
        outData = m_Layout;
        // The copied layout still carries the uploader's channel pointers, so they are cleared
        // before the buffer's own memory is lent.
        for (ChannelInfo& channel : outData.channels)
            channel = ChannelInfo();
        // The whole vertex is exposed as channel 0, with the vertex size as its stride: at 32
        // bytes a vertex, vertex 3 starts at byte 96.
        outData.channels[0].data = m_Vertices.data();
        outData.channels[0].stride = m_Layout.vertexSize;
        m_IsStreamMapped = true;
        return true;
    }
    // Only the flag drops. Bytes written while mapped stay readable through GetVertexMemory until
    // the next upload.
    void UnmapVertexStream() override { m_IsStreamMapped = false; }
    bool IsUsingStaticBuffer() const override { return true; }
    bool IsVertexBufferLost() const override { return m_VertexDataLost; }
    // The allocated size, so 0 before the first upload.
    int GetVertexDataSize() const override { return int(m_Vertices.size()); }
    // Leaves m_Vertices alone, so the buffer can still be mapped afterwards.
    void UnloadSourceVertices() override {}

    // Public because the device's static helpers cast a VBO to this class and reach these members
    // directly.
    bool m_VertexDataLost = false;
    bool m_MapFails = false;
    bool m_HasVertices = false;
    VertexBufferData m_Layout;
    std::vector<UInt8> m_Vertices;

private:
    GfxDeviceNull& m_Device;
};

// The null device's streaming buffer: lends real memory (callers write into
// it) and draws nothing. A chunk with something to draw is recorded as
// "GfxDevice::DrawChunk".
class NullDynamicVBO : public DynamicVBO
{
public:
    explicit NullDynamicVBO(GfxDeviceNull& device) : m_Device(device) {}

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode, void** outVertices,
                  void** outIndices) override
    {
        // Comes before the sizing below, which reads m_LastChunkStride. On refusal the caller's
        // pointers are left unset.
        if (!BeginChunk(channelMask, maxVertices, renderMode))
            return false;
        // A stride of 24 and 100 vertices give 2400 bytes. Growing may move the block, so pointers
        // from an earlier chunk must not be kept.
        m_Vertices.resize(size_t(m_LastChunkStride) * maxVertices);
        // Modes without indices get none, and the index pointer handed out below is then null.
        m_Indices.resize(IsIndexedMode(renderMode) ? maxIndices : 0);
        *outVertices = m_Vertices.data();
        // Callers that need no indices may pass null here.
        if (outIndices != nullptr)
            *outIndices = m_Indices.empty() ? nullptr : m_Indices.data();
        return true;
    }

    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override { EndChunk(actualVertices, actualIndices); }

    void DrawChunk(const ChannelBinding&, int) override
    {
        if (HasChunkToDraw())
            m_Device.Record("DrawChunk");
    }

private:
    GfxDeviceNull& m_Device;
    // Reused from chunk to chunk; resizing down keeps the capacity, so a later chunk of the same
    // size needs no new allocation.
    std::vector<UInt8> m_Vertices;
    std::vector<UInt16> m_Indices;
};

GfxDeviceNull::GfxDeviceNull()
{
    // Set in the body because these are base class members, which this constructor's initializer
    // list cannot name.
    m_Renderer = kGfxRendererNull;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
}

// Defined here, where NullDynamicVBO is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
GfxDeviceNull::~GfxDeviceNull() = default;

void GfxDeviceNull::AppendToCallLog(const char* operation)
{
    // m_CallLog must not be null; Record checks that before calling.
    m_CallLog->push_back(std::string("GfxDevice::") + operation);
}

void GfxDeviceNull::InvalidateState()
{
    // Only recorded: the stored matrices, viewport and scissor rectangle keep their values.
    Record("InvalidateState");
}

void GfxDeviceNull::SetMiscDeviceFlag(int value)
{
    Record("SetMiscDeviceFlag");
    GfxDevice::SetMiscDeviceFlag(value);
}

void GfxDeviceNull::ForgetCachedCombiners()
{
    Record("ForgetCachedCombiners");
}

void GfxDeviceNull::Clear(UInt32, const ColorRGBAf&, float, int)
{
    Record("Clear");
}

void GfxDeviceNull::SetInvertProjectionMatrix(bool)
{
    Record("SetInvertProjectionMatrix");
}

bool GfxDeviceNull::GetInvertProjectionMatrix() const
{
    // The setter keeps nothing, so the answer does not depend on it.
    return false;
}

const DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState");
    // Recorded before the cache is asked, so the log counts requests, not distinct states. The
    // other three Create*State methods work the same way.
    return m_BlendStates.Get(state);
}

const DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState");
    return m_DepthStates.Get(state);
}

const DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState");
    return m_StencilStates.Get(state);
}

const DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState");
    return m_RasterStates.Get(state);
}

void GfxDeviceNull::SetBlendState(const DeviceBlendState*, float)
{
    Record("SetBlendState");
}

void GfxDeviceNull::SetRasterState(const DeviceRasterState*)
{
    Record("SetRasterState");
}

void GfxDeviceNull::SetDepthState(const DeviceDepthState*)
{
    Record("SetDepthState");
}

void GfxDeviceNull::SetStencilState(const DeviceStencilState*, int)
{
    Record("SetStencilState");
}

void GfxDeviceNull::SetSRGBWrite(bool)
{
    Record("SetSRGBWrite");
}

bool GfxDeviceNull::GetSRGBWrite()
{
    return false;
}

void GfxDeviceNull::SetUserBackfaceMode(bool)
{
    Record("SetUserBackfaceMode");
}

void GfxDeviceNull::SetWorldMatrix(const float matrix[16])
{
    Record("SetWorldMatrix");
    // Copied, so the caller's array need not outlive the call.
    memcpy(m_WorldMatrix.GetPtr(), matrix, sizeof(float) * 16);
}

void GfxDeviceNull::SetViewMatrix(const float matrix[16])
{
    Record("SetViewMatrix");
    memcpy(m_ViewMatrix.GetPtr(), matrix, sizeof(float) * 16);
    // A new view discards the world matrix, so set the view first and the world second; in the
    // other order the world matrix is lost.
    m_WorldMatrix = Matrix4x4f();
}

void GfxDeviceNull::SetProjectionMatrix(const float matrix[16], bool)
{
    Record("SetProjectionMatrix");
    memcpy(m_ProjectionMatrix.GetPtr(), matrix, sizeof(float) * 16);
}

void GfxDeviceNull::GetWorldViewMatrix(float outMatrix[16]) const
{
    // Multiplied on each call from the two stored matrices, so it cannot go stale when either is
    // set.
    const Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
    memcpy(outMatrix, worldView.GetPtr(), sizeof(float) * 16);
}

const float* GfxDeviceNull::GetWorldMatrix() const
{
    // Points into the device, so the values seen through it change with the next SetWorldMatrix or
    // SetViewMatrix. Copy them to keep them.
    return m_WorldMatrix.GetPtr();
}

const float* GfxDeviceNull::GetViewMatrix() const
{
    return m_ViewMatrix.GetPtr();
}

const float* GfxDeviceNull::GetProjectionMatrix() const
{
    return m_ProjectionMatrix.GetPtr();
}

const float* GfxDeviceNull::GetDeviceProjectionMatrix() const
{
    // The same matrix as GetProjectionMatrix, with no device-specific adjustment.
    return m_ProjectionMatrix.GetPtr();
}

void GfxDeviceNull::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    Record("SetNormalizationBackface");
    m_Normalization = mode;
    m_Backface = backface;
}

void GfxDeviceNull::SetFFLighting(bool, bool, int)
{
    Record("SetFFLighting");
}

void GfxDeviceNull::SetMaterial(const float*, const float*, const float*, const float*, float)
{
    Record("SetMaterial");
}

void GfxDeviceNull::SetColor(const float*)
{
    Record("SetColor");
}

void GfxDeviceNull::SetViewport(int x, int y, int width, int height)
{
    Record("SetViewport");
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void GfxDeviceNull::GetViewport(int outRect[4]) const
{
    // m_Viewport is an array member, so sizeof covers all four ints; outRect needs room for x, y,
    // width and height.
    memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceNull::SetScissorRect(int x, int y, int width, int height)
{
    Record("SetScissorRect");
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    // Setting a rectangle also turns the scissor on; there is no separate enable call.
    m_ScissorEnabled = true;
}

void GfxDeviceNull::DisableScissor()
{
    Record("DisableScissor");
    // The rectangle stays, so GetScissorRect still returns the last one set.
    m_ScissorEnabled = false;
}

bool GfxDeviceNull::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}

void GfxDeviceNull::GetScissorRect(int outRect[4]) const
{
    memcpy(outRect, m_ScissorRect, sizeof(m_ScissorRect));
}

TextureCombinersHandle GfxDeviceNull::CreateTextureCombiners(int, const Glimmer::TextureBinding*,
                                                             const Glimmer::PropertySheet*, bool, bool)
{
    Record("CreateTextureCombiners");
    // Any stages combine here, so that shaders load headless; the handle is
    // never looked into.
    static int combinersToken;
    TextureCombinersHandle handle;
    // The address serves only as a non-null value. Every call returns the same one, so handles
    // cannot be told apart and nothing has to be freed.
    handle.object = reinterpret_cast<TextureCombinersBase*>(&combinersToken);
    return handle;
}

void GfxDeviceNull::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    Record("DeleteTextureCombiners");
    // Only the caller's handle is reset; the token behind it is static.
    combiners = TextureCombinersHandle();
}

void GfxDeviceNull::SetTextureCombiners(TextureCombinersHandle, const Glimmer::PropertySheet*)
{
    Record("SetTextureCombiners");
}

void GfxDeviceNull::SetTexture(int, TextureID, TextureDimension)
{
    Record("SetTexture");
}

void GfxDeviceNull::SetTextureParams(TextureID, TextureDimension, int, int, int, bool, bool)
{
    Record("SetTextureParams");
}

void GfxDeviceNull::SetTextureBias(int, float)
{
    Record("SetTextureBias");
}

void GfxDeviceNull::SetTextureTransform(int, TextureDimension, int, bool, const float*)
{
    Record("SetTextureTransform");
}

void GfxDeviceNull::SetMaterialProperties(const MaterialPropertyLists&)
{
    Record("SetMaterialProperties");
}

GpuProgram* GfxDeviceNull::CreateGpuProgram(Glimmer::GpuProgram* variant, const std::string& text, ShaderErrors& errors)
{
    Record("CreateGpuProgram");
    return GfxDevice::CreateGpuProgram(variant, text, errors);
}

void GfxDeviceNull::SetShaders(Glimmer::GpuProgram*, Glimmer::GpuProgram*, const Glimmer::PropertySheet*)
{
    Record("SetShaders");
}

bool GfxDeviceNull::IsShaderActive(ShaderType) const
{
    // SetShaders keeps nothing, so no shader ever counts as active.
    return false;
}

void GfxDeviceNull::DestroyGpuProgram(Glimmer::GpuProgram* variant)
{
    Record("DestroyGpuProgram");
    // Null is accepted, though the call is still logged.
    if (variant == nullptr)
        return;
    // The programs go first, while the variant that holds them still exists. The caller's pointer
    // is dead after this.
    variant->DestroyPrograms();
    delete variant;
}

void GfxDeviceNull::DisableLights(int)
{
    Record("DisableLights");
}

void GfxDeviceNull::SetLight(int, const VertexLightParams&)
{
    Record("SetLight");
}

void GfxDeviceNull::SetAmbient(const float*)
{
    Record("SetAmbient");
}

void GfxDeviceNull::EnableFog(const GfxFogParams& fog)
{
    Record("EnableFog");
    GetFogParamsForWrite() = fog;
}

void GfxDeviceNull::DisableFog()
{
    Record("DisableFog");
    // Only the mode changes; the other fog values stay as the last EnableFog left them.
    GetFogParamsForWrite().mode = kFogDisabled;
}

VBO* GfxDeviceNull::CreateVBO()
{
    Record("CreateVBO");
    VBO* vbo = new NullVBO(*this);
    // DeleteVBO undoes both the registration and the allocation, so a buffer must be returned
    // there and not deleted directly.
    RegisterVBO(*vbo);
    return vbo;
}

void GfxDeviceNull::SetVertexBufferLost(VBO& vbo, bool lost)
{
    // The cast is unchecked: vbo must come from a null device's CreateVBO. The same holds for the
    // two helpers below.
    static_cast<NullVBO&>(vbo).m_VertexDataLost = lost;
}

void GfxDeviceNull::SetMapVertexStreamFails(VBO& vbo, bool fails)
{
    static_cast<NullVBO&>(vbo).m_MapFails = fails;
}

std::span<UInt8> GfxDeviceNull::GetVertexMemory(VBO& vbo)
{
    std::vector<UInt8>& vertices = static_cast<NullVBO&>(vbo).m_Vertices;
    // A view, not a copy: empty before the first upload, and invalid once the next upload replaces
    // the block.
    return std::span<UInt8>(vertices.data(), vertices.size());
}

void GfxDeviceNull::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO");
    if (vbo == nullptr)
        return;
    // Unregistered before deletion, so the base class is not left with a pointer to a destroyed
    // buffer.
    UnregisterVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceNull::GetDynamicVBO()
{
    // Made on first request and reused after that, so every caller shares one buffer and its
    // current chunk.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<NullDynamicVBO>(*this);
    return *m_DynamicVBO;
}

RenderSurfaceHandle GfxDeviceNull::CreateRenderColorSurface(TextureID, int, int, int, UInt32)
{
    Record("CreateRenderColorSurface");
    return RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceNull::CreateRenderDepthSurface(TextureID, int, int, int, UInt32)
{
    Record("CreateRenderDepthSurface");
    return RenderSurfaceHandle();
}

void GfxDeviceNull::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    Record("DestroyRenderSurface");
    surface = RenderSurfaceHandle();
}

void GfxDeviceNull::SetRenderTargetsImpl(int, RenderSurfaceHandle*, RenderSurfaceHandle, int, UInt32)
{
    Record("SetRenderTargetsImpl");
}

RenderSurfaceHandle GfxDeviceNull::GetActiveRenderColorSurface(int)
{
    // SetRenderTargetsImpl keeps no targets, so a default handle is returned even after some were
    // set.
    return RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceNull::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle();
}

void GfxDeviceNull::UploadTexture2D(TextureID, TextureDimension, const UInt8*, int, int, int, int, int, UInt32, int,
                                    int, int)
{
    // The source pixels are never read, so the data pointer has no effect here.
    Record("UploadTexture2D");
}

void GfxDeviceNull::UploadTextureSubData2D(TextureID, const UInt8*, int, int, int, int, int, int, int)
{
    Record("UploadTextureSubData2D");
}

void GfxDeviceNull::UploadTextureCube(TextureID, const UInt8*, int, int, int, int, int)
{
    Record("UploadTextureCube");
}

void GfxDeviceNull::UploadTexture3D(TextureID, const UInt8*, int, int, int, int, int, int, UInt32)
{
    Record("UploadTexture3D");
}

void GfxDeviceNull::DeleteTexture(TextureID)
{
    Record("DeleteTexture");
}

void GfxDeviceNull::BeginFrame()
{
    Record("BeginFrame");
    if (m_InsideFrame)
        AssertString("GfxDevice::BeginFrame called inside a device frame.");
    // A flag, not a count: if AssertString returns, two BeginFrame calls followed by one EndFrame
    // leave the device outside a frame.
    m_InsideFrame = true;
}

void GfxDeviceNull::EndFrame()
{
    Record("EndFrame");
    if (!m_InsideFrame)
        AssertString("GfxDevice::EndFrame called without a device frame.");
    m_InsideFrame = false;
}

bool GfxDeviceNull::SupportsShaders() const
{
    // False whatever renderer kind SetRendererForTests has chosen.
    return false;
}

void GfxDeviceNull::PresentFrame()
{
    Record("PresentFrame");
    // Runs after the log entry, so anything the hook records follows "GfxDevice::PresentFrame".
    if (m_PresentHook != nullptr)
        m_PresentHook();
}

bool GfxDeviceNull::IsValidState()
{
    Record("IsValidState");
    return m_Valid;
}

bool GfxDeviceNull::HandleInvalidState()
{
    Record("HandleInvalidState");
    // Stays false until SetValidState(true) is called, so retrying alone never ends a loss.
    return m_Valid;
}

void GfxDeviceNull::FinishRendering()
{
    Record("FinishRendering");
}

void GfxDeviceNull::ImmediateVertex(float, float, float)
{
    Record("ImmediateVertex");
}

void GfxDeviceNull::ImmediateNormal(float, float, float)
{
    Record("ImmediateNormal");
}

void GfxDeviceNull::ImmediateColor(float, float, float, float)
{
    Record("ImmediateColor");
}

void GfxDeviceNull::ImmediateTexCoordAll(float, float, float)
{
    Record("ImmediateTexCoordAll");
}

void GfxDeviceNull::ImmediateTexCoord(int, float, float, float)
{
    Record("ImmediateTexCoord");
}

void GfxDeviceNull::ImmediateBegin(GfxPrimitiveType)
{
    // Each immediate call is logged separately: a begin, three vertices and an end leave five
    // entries, in call order.
    Record("ImmediateBegin");
}

void GfxDeviceNull::ImmediateEnd()
{
    Record("ImmediateEnd");
}

bool GfxDeviceNull::CaptureScreenshot(int, int, int, int, UInt8*)
{
    Record("CaptureScreenshot");
    // False tells the caller that no pixels were written; the output buffer is untouched.
    return false;
}

bool GfxDeviceNull::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    Record("ReadbackImage");
    return false;
}

void GfxDeviceNull::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int)
{
    Record("GrabIntoRenderTexture");
}

void GfxDeviceNull::BeforeDrawCall(bool)
{
    Record("BeforeDrawCall");
}

bool GfxDeviceNull::IsPositionRequiredForTexGen(int) const
{
    // SetTextureTransform drops its texGen argument, so no unit ever asks for positions or
    // normals.
    return false;
}

bool GfxDeviceNull::IsNormalRequiredForTexGen(int) const
{
    return false;
}

bool GfxDeviceNull::IsPositionRequiredForTexGenAny() const
{
    return false;
}

bool GfxDeviceNull::IsNormalRequiredForTexGenAny() const
{
    return false;
}

void GfxDeviceNull::ResetFrameStats()
{
    Record("ResetFrameStats");
    GfxDevice::ResetFrameStats();
}

void GfxDeviceNull::ReloadResources()
{
    Record("ReloadResources");
    // Buffers are recreated first, then textures, shaders and render textures are reloaded in one
    // request. InvalidateState comes last, after everything has been rebuilt.
    RecreateAllVBOs();
    ReloadGfxResources(kGfxReloadTextures | kGfxReloadShaders | kGfxReloadRenderTextures);
    InvalidateState();
}
