/*
 * Implements what devices share without touching the graphics API, and holds the process-wide
 * pointer to the installed device. The FromSheet methods turn literal or named values into plain
 * numbers, then call the virtual setter that a concrete device supplies. Names resolve either to
 * the built-in values stored in the device or to the sheet reader behind the seams. Skinning runs
 * as BeginSkinning, SkinMesh per mesh, then EndSkinning, over one job list shared by the process.
 * InitializeGfxDevice must have installed a device before GetGfxDevice is called.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>

namespace
{
// Not owned: SetGfxDevice swaps the pointer and deletes nothing.
GfxDevice* gGfxDevice = nullptr;

std::atomic<int> gTextureIDCounter{0};

// The skinning jobs of the current skinning pass; process-wide, main thread.
dynamic_array<SkinMeshInfo>& GetSkinJobs()
{
    static dynamic_array<SkinMeshInfo> jobs(kMemSkinning);
    return jobs;
}

// The empty braces leave each entry with its member defaults, so every location is -1 and no
// matrix is wanted.
const BuiltinMatrixParam kDefaultBuiltinMatrixTable[kShaderInstanceMatCount] = {};
} // namespace

GfxDevice::GfxDevice()
{
    // Each stage starts at a real table, and SetBuiltinMatrixBindings swaps null for the same one,
    // so readers of the bindings need no null test.
    for (const BuiltinMatrixParam*& bindings : m_BuiltinMatrixBindings)
        bindings = kDefaultBuiltinMatrixTable;
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::SetMiscDeviceFlag(int value)
{
    m_MiscDeviceFlag = value;
}

void GfxDevice::SetBlendStateFromSheet(const DeviceBlendState* state, const Glimmer::FloatVal& alphaRef,
                                       const Glimmer::PropertySheet* sheet)
{
    SetBlendState(state, ResolveFloat(alphaRef, sheet));
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    // Bit 0 of the type is dropped. Type 13 (binary 1101) gives mode 13 AND 6 = 4, and bit 3 is
    // set, so backface is true.
    SetNormalizationBackface(NormalizationMode(transformType & 6), ((transformType >> 3) & 1) != 0);
}

void GfxDevice::SetInverseScale(float scale)
{
    m_BuiltinParamValues.vectors[kShaderVecScale] = Vector4f(0.0F, 0.0F, 0.0F, scale);
}

void GfxDevice::SetMaterialFromSheet(const Glimmer::VectorVal& ambient, const Glimmer::VectorVal& diffuse,
                                     const Glimmer::VectorVal& specular, const Glimmer::VectorVal& emissive,
                                     const Glimmer::FloatVal& shininess, const Glimmer::PropertySheet* sheet)
{
    // The resolved values need named locals because SetMaterial takes pointers to four floats,
    // read from x onwards, and they must live until that call returns.
    const Vector4f ambientValue = ResolveVector(ambient, sheet);
    const Vector4f diffuseValue = ResolveVector(diffuse, sheet);
    const Vector4f specularValue = ResolveVector(specular, sheet);
    const Vector4f emissiveValue = ResolveVector(emissive, sheet);
    SetMaterial(&ambientValue.x, &diffuseValue.x, &specularValue.x, &emissiveValue.x, ResolveFloat(shininess, sheet));
}

void GfxDevice::SetColorFromSheet(const Glimmer::VectorVal& color, const Glimmer::PropertySheet* sheet)
{
    const Vector4f value = ResolveVector(color, sheet);
    SetColor(&value.x);
}

GpuProgram* GfxDevice::CreateGpuProgram(Glimmer::GpuProgram* variant, const std::string& text, ShaderErrors& errors)
{
    return CreateGpuProgramForRenderer(m_Renderer, variant, text, errors);
}

void GfxDevice::EnableFogFromSheet(FogMode mode, const Glimmer::FloatVal& start, const Glimmer::FloatVal& end,
                                   const Glimmer::FloatVal& density, const Glimmer::VectorVal& color,
                                   const Glimmer::PropertySheet* sheet)
{
    GfxFogParams fog;
    fog.mode = mode;
    const Vector4f colorValue = ResolveVector(color, sheet);
    fog.color = ColorRGBAf(colorValue.x, colorValue.y, colorValue.z, colorValue.w);
    fog.start = ResolveFloat(start, sheet);
    fog.end = ResolveFloat(end, sheet);
    fog.density = ResolveFloat(density, sheet);
    EnableFog(fog);
}

void GfxDevice::BeginSkinning(int expectedCount)
{
    // A count of zero or less reserves nothing and never reaches the cast to the size type.
    if (expectedCount > 0)
        GetSkinJobs().reserve(dynamic_array<SkinMeshInfo>::size_type(expectedCount));
}

bool GfxDevice::SkinMesh(const SkinMeshInfo& info, VBO* vbo)
{
    VertexBufferData mapped;
    // Mapping comes before the job is added, so a failure leaves the list as it was.
    if (vbo != nullptr && !vbo->MapVertexStream(mapped))
    {
        // ReleaseTempBuffer is given a copy because info is const.
        SkinMeshInfo failed = info;
        SkinMeshInfo::ReleaseTempBuffer(failed);
        return false;
    }
    dynamic_array<SkinMeshInfo>& jobs = GetSkinJobs();
    SkinMeshInfo& job = jobs.push_back();
    job = info;
    job.destVBO = vbo;
    // Without a buffer, outVertices keeps the destination that the caller put into info.
    if (vbo != nullptr)
        job.outVertices = mapped.channels[0].data;
    if (void (*deform)(SkinMeshInfo&) = GetGfxDeviceSeams().deformSkinnedMesh)
        deform(job);
    // The stream was mapped above, so it is unmapped even when no deform function is registered.
    if (job.destVBO != nullptr)
        job.destVBO->UnmapVertexStream();
    // The job itself stays in the list until EndSkinning, but readers of GetSkinningJobs must not
    // count on its temporary buffer.
    SkinMeshInfo::ReleaseTempBuffer(job);
    return true;
}

void GfxDevice::EndSkinning()
{
    GetSkinJobs().resize_uninitialized(0);
}

std::span<const SkinMeshInfo> GfxDevice::GetSkinningJobs()
{
    // The span points into the live list, so a later BeginSkinning or SkinMesh that grows the list
    // can leave it dangling.
    const dynamic_array<SkinMeshInfo>& jobs = GetSkinJobs();
    return std::span<const SkinMeshInfo>(jobs.begin(), jobs.size());
}

void GfxDevice::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                 UInt32 flags)
{
    SetRenderTargetsImpl(count, colors, depth, mipLevel, flags);
}

void GfxDevice::DiscardContents(RenderSurfaceHandle&)
{
}

void GfxDevice::ReservedSlot78(int)
{
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height, int, int) const
{
    // As unsigned numbers, negative sizes become huge and fail the same test: -1 turns into
    // 4294967295. With a maximum of 2048, 2048 passes and 2049 does not.
    const unsigned maxSize = unsigned(GetGraphicsCaps().maxRenderTextureSize);
    return unsigned(width) <= maxSize && unsigned(height) <= maxSize;
}

void GfxDevice::SetSurfaceFlags(RenderSurfaceHandle, UInt32, UInt32)
{
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so the added 1 makes the first ID 1. The
    // atomic step gives two threads different IDs.
    return gTextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::FreeTextureID(TextureID)
{
}

void GfxDevice::BeginFrameFromLoop()
{
    BeginFrame();
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::ResetDynamicResources()
{
}

UInt32 GfxDevice::InsertCpuFence()
{
    return 0;
}

UInt32 GfxDevice::GetNextCpuFence()
{
    return 0;
}

void GfxDevice::WaitOnCpuFence(UInt32)
{
}

void GfxDevice::ReservedSlot102(int)
{
}

void GfxDevice::ReservedSlot103(int)
{
}

void GfxDevice::ReservedSlot115(int)
{
}

void GfxDevice::ReservedSlot120(int)
{
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.insideFrame = true;
    m_Stats.frameStartTime = GetPlatformClock().GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.insideFrame = false;
    // Needs a preceding BeginFrameStats for the start time. The difference is taken before
    // narrowing to float, so a large clock value does not cost precision, and the result adds to
    // the earlier frames.
    m_Stats.accumulatedFrameTime += float(GetPlatformClock().GetTimeSinceStartup() - m_Stats.frameStartTime);
}

void GfxDevice::SaveStats()
{
    m_SavedStats.CopySavedFields(m_Stats);
}

void GfxDevice::RestoreStats()
{
    m_Stats.CopySavedFields(m_SavedStats);
}

void GfxDevice::ReservedSlot126(int)
{
}

int GfxDevice::GetDefaultRTFormat() const
{
    return 0;
}

int GfxDevice::GetDefaultHDRRTFormat() const
{
    return 2;
}

bool GfxDevice::ReservedSlot130()
{
    return false;
}

void GfxDevice::ReservedSlot131(int)
{
}

float GfxDevice::GetSheetFloat(const Glimmer::PropertySheet* sheet, int nameID) const
{
    FastPropertyName name;
    name.index = nameID;
    // A scalar read of a built-in vector yields its first component: ID 0x40000004 reads
    // vectors[4].x.
    if (name.IsBuiltinVector())
        return m_BuiltinParamValues.vectors[name.BuiltinIndex()].x;
    // Built-in matrices and textures have no float value, so they answer 0 and never reach the
    // sheet reader.
    if (name.IsBuiltin())
        return 0.0F;
    float (*read)(const Glimmer::PropertySheet*, int) = GetGfxDeviceSeams().getSheetFloat;
    return read != nullptr ? read(sheet, nameID) : 0.0F;
}

Vector4f GfxDevice::GetSheetVector(const Glimmer::PropertySheet* sheet, int nameID) const
{
    FastPropertyName name;
    name.index = nameID;
    if (name.IsBuiltinVector())
        return m_BuiltinParamValues.vectors[name.BuiltinIndex()];
    if (name.IsBuiltin())
        return Vector4f();
    Vector4f (*read)(const Glimmer::PropertySheet*, int) = GetGfxDeviceSeams().getSheetVector;
    return read != nullptr ? read(sheet, nameID) : Vector4f();
}

Matrix4x4f GfxDevice::GetSheetMatrix(const Glimmer::PropertySheet* sheet, int nameID) const
{
    FastPropertyName name;
    name.index = nameID;
    if (name.IsBuiltinMatrix())
        return m_BuiltinParamValues.matrices[name.BuiltinIndex()];
    Matrix4x4f (*read)(const Glimmer::PropertySheet*, int) = GetGfxDeviceSeams().getSheetMatrix;
    // Built-in vector and texture IDs are kept from the reader and fall through to the zero
    // matrix, as does a missing reader.
    if (!name.IsBuiltin() && read != nullptr)
        return read(sheet, nameID);
    Matrix4x4f zero;
    // Each element is set here, so the result does not depend on what the default constructor
    // leaves.
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0F;
    return zero;
}

float GfxDevice::ResolveFloat(const Glimmer::FloatVal& value, const Glimmer::PropertySheet* sheet) const
{
    return value.nameID == -1 ? value.val : GetSheetFloat(sheet, value.nameID);
}

Vector4f GfxDevice::ResolveVector(const Glimmer::VectorVal& value, const Glimmer::PropertySheet* sheet) const
{
    // A name for the whole vector wins over the components. Otherwise each component resolves by
    // itself, so literals and named floats can be mixed in one vector.
    if (value.nameID != -1)
        return GetSheetVector(sheet, value.nameID);
    return Vector4f(ResolveFloat(value.x, sheet), ResolveFloat(value.y, sheet), ResolveFloat(value.z, sheet),
                    ResolveFloat(value.w, sheet));
}

void GfxDevice::RegisterVBO(VBO& vbo)
{
    m_VBOList.push_back(vbo);
}

void GfxDevice::UnregisterVBO(VBO& vbo)
{
    // The buffer unlinks itself, so no search through the list is needed.
    vbo.RemoveFromList();
}

void GfxDevice::RecreateAllVBOs()
{
    // The iterator advances after Recreate returns, so Recreate must not unlink the buffer it runs
    // on.
    for (List<ListNode<VBO>>::iterator it = m_VBOList.begin(); it != m_VBOList.end(); ++it)
        (*it)->Recreate();
    GetDynamicVBO().Recreate();
}

void GfxDevice::SetBuiltinMatrixBindings(int stage, const BuiltinMatrixParam* table)
{
    // Only the pointer is kept, so the table must outlive its binding. The stage indexes the array
    // directly and must lie below kShaderTypeCount.
    m_BuiltinMatrixBindings[stage] = table != nullptr ? table : kDefaultBuiltinMatrixTable;
}

const BuiltinMatrixParam* GfxDevice::GetDefaultBuiltinMatrixTable()
{
    return kDefaultBuiltinMatrixTable;
}

GfxDevice& GetGfxDevice()
{
    // Code that may run with no device installed has to use GetGfxDevicePtr and test for null.
    Assert(gGfxDevice != nullptr);
    return *gGfxDevice;
}

GfxDevice& GetRealGfxDevice()
{
    return GetGfxDevice();
}

GfxDevice* GetGfxDevicePtr()
{
    return gGfxDevice;
}

GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = gGfxDevice;
    gGfxDevice = device;
    return previous;
}

bool InitializeGfxDevice()
{
    GfxDevice* (*create)() = GetEngineSeams().createGfxDevice;
    GfxDevice* device = create != nullptr ? create() : nullptr;
    // A null result is installed too, so a failed creation also uninstalls any earlier device.
    SetGfxDevice(device);
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    // The capabilities are read after the factory has run, so whatever device creation records
    // there counts.
    const bool allowsColorSpace = GetGraphicsCaps().hasLinearColorSpace;
    // Without player settings the colour space falls back to gamma, and it is set even when no
    // device was made.
    SetActiveColorSpace(settings != nullptr ? settings->GetDesiredColorSpace(allowsColorSpace) : int(kGammaColorSpace));
    return device != nullptr;
}

void ReloadGfxResources(UInt32 flags)
{
    EngineSeams& seams = GetEngineSeams();
    // The bits are independent but the order is fixed: 7 runs textures, shaders, then render
    // textures, while 5 skips the shaders.
    if (flags & kGfxReloadTextures)
        RunEngineStep(seams.reloadAllTextures);
    if (flags & kGfxReloadShaders)
        RunEngineStep(seams.reloadAllShaders);
    if (flags & kGfxReloadRenderTextures)
        RunEngineStep(seams.releaseAllRenderTextures);
}

void ResetTextureIDCounterForTests()
{
    // IDs handed out before this call will be given out again, so no texture from before may still
    // be in use.
    gTextureIDCounter.store(0);
}
