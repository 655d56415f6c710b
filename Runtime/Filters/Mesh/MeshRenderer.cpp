#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace
{
// The scaled copy is never saved, shown or edited.
constexpr int kScaledMeshHideFlags = kHideInHierarchy | kDontSave | kNotEditable;
// A residual scale that moved by less than this keeps the copy.
constexpr float kScaleMatrixEpsilon = 0.00001F;
// Dynamic batching takes small meshes only: per instance at most this many
// vertices × channels the pass reads (300 vertices at 3 channels), and at
// most this many indices in one batch.
constexpr UInt64 kMaxDynamicBatchVertexChannels = 900;
constexpr UInt64 kMaxDynamicBatchIndices = 32000;
// Indices a batch counts for its first member and for each later one (room
// for the degenerate triangles that join strips).
constexpr UInt64 kFirstMemberExtraIndices = 1;
constexpr UInt64 kLaterMemberExtraIndices = 3;
// No channels known: the start value of an instance's missing channels.
constexpr UInt32 kUnknownMissingChannels = 0xFFFFFFFFu;

// The submesh a subset index draws: the index is clamped to the mesh's
// submeshes; null for a mesh without any.
const SubMesh* FindSubMesh(const Mesh& mesh, int subsetIndex)
{
    const int count = mesh.GetSubMeshCount();
    if (count <= 0)
        return nullptr;
    return &mesh.GetSubMesh(std::clamp(subsetIndex, 0, count - 1));
}

// What a batch run reads of one collected instance. An instance whose
// renderer has no mesh to draw, or whose mesh has no submesh, has no mesh:
// it draws nothing and ends a run.
struct InstanceMesh
{
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    const SubMesh* subMesh = nullptr;
    VBO* vbo = nullptr;
    UInt32 missing = kUnknownMissingChannels;
};

InstanceMesh ReadInstance(const BatchInstanceData& instance, UInt32 channelMask)
{
    InstanceMesh read;
    read.renderer = static_cast<MeshRenderer*>(instance.renderer);
    Mesh* mesh = read.renderer->GetMeshUsedForRendering();
    if (mesh == nullptr)
        return read;
    read.subMesh = FindSubMesh(*mesh, instance.subMeshIndex);
    if (read.subMesh == nullptr)
        return read;
    read.mesh = mesh;
    read.vbo = mesh->GetSharedVBO(channelMask, read.missing);
    return read;
}

IndexBufferData GetIndexData(const Mesh& mesh)
{
    IndexBufferData data;
    mesh.GetIndexBufferData(data.indices, data.indexSize, data.count);
    return data;
}

// The transform type a dynamic batch is drawn with: its vertices are already
// in world space, so a uniform scale counts as non-uniform and the normals
// are renormalised.
int DynamicBatchTransformType(int transformType)
{
    if ((transformType & kUniformScaleTransform) == 0)
        return transformType;
    return (transformType & ~kUniformScaleTransform) | kNonUniformScaleTransform;
}

bool IsDynamicBatchingEnabled()
{
    // Without the settings manager its default holds: on.
    const BuildSettings* settings = GetBuildSettingsIfExists();
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

// Draws one instance whose mesh was read already; nothing without a mesh or
// buffer.
void DrawInstance(const BatchInstanceData& instance, const InstanceMesh& read, const ChannelBinding& channels)
{
    if (read.mesh == nullptr || read.vbo == nullptr)
        return;
    GetGfxDevice().SetWorldMatrixAndType(instance.matrix.GetPtr(), instance.transformType);
    DrawVBOSubset(*read.vbo, *read.mesh, channels, instance.subMeshIndex, read.missing);
}

// Draws instances [begin, end) one by one.
void DrawSingly(const BatchInstanceData* instances, int begin, int end, const ChannelBinding& channels)
{
    const UInt32 mask = channels.GetSourceMap();
    for (int k = begin; k < end; ++k)
        DrawInstance(instances[k], ReadInstance(instances[k], mask), channels);
}

// From instances[begin], whose static batch ID is not 0: the end of the run
// that can share one static batch.
int FindStaticRunEnd(const BatchInstanceData* instances, int begin, int count, const InstanceMesh& first, UInt32 mask)
{
    const int staticID = first.renderer->GetStaticBatchMeshID();
    const UInt64 limit = UInt64(GetMaxStaticBatchIndexCount());
    UInt64 indices = first.mesh != nullptr ? first.subMesh->indexCount + kFirstMemberExtraIndices : 0;
    int end = begin + 1;
    for (; end < count; ++end)
    {
        const InstanceMesh next = ReadInstance(instances[end], mask);
        if (next.mesh == nullptr || next.vbo == nullptr)
            break;
        const UInt64 total = indices + next.subMesh->indexCount + kLaterMemberExtraIndices;
        if (total > limit || next.renderer->GetStaticBatchMeshID() != staticID || first.mesh == nullptr ||
            next.subMesh->isTriStrip != first.subMesh->isTriStrip || next.vbo != first.vbo ||
            instances[end].transformType != instances[begin].transformType || next.missing != first.missing)
            break;
        indices = total;
    }
    return end;
}

void DrawStaticBatch(const BatchInstanceData* instances, int begin, int end, const InstanceMesh& first,
                     const ChannelBinding& channels)
{
    GfxDevice& device = GetGfxDevice();
    Mesh& mesh = *first.mesh;
    const IndexBufferData indexData = GetIndexData(mesh);
    device.BeginStaticBatching(channels, first.subMesh->isTriStrip != 0);
    UInt64 triangles = 0;
    for (int k = begin; k < end; ++k)
    {
        // Every member shares the first one's mesh (one buffer).
        const SubMesh& subMesh = *FindSubMesh(mesh, instances[k].subMeshIndex);
        device.StaticBatchMesh(subMesh.firstVertex, subMesh.vertexCount, indexData, subMesh.firstByte,
                               int(subMesh.indexCount));
        triangles += subMesh.triangleCount;
    }
    device.EndStaticBatching(*first.vbo, instances[begin].matrix.GetPtr(), instances[begin].transformType,
                             int(std::min<UInt64>(triangles, INT32_MAX)), first.missing, mesh.GetChannelsInVBO());
    mesh.SetCpuFence(device.InsertCpuFence());
}

// A dynamic run: its end, what was read of its members and the vertex and
// index capacity they need.
struct DynamicRun
{
    int end = 0;
    UInt64 vertices = 0;
    UInt64 indices = 0;
    std::vector<InstanceMesh>* members = nullptr;
};

// From instances[begin], a dynamic batch candidate: the run of small meshes
// with the first one's channels, topology and transform type. The capacity
// counts the members only.
DynamicRun FindDynamicRunEnd(const BatchInstanceData* instances, int begin, int count, const InstanceMesh& first,
                             UInt32 mask, UInt32 meshChannels, UInt64 channelCount)
{
    // Main thread only; the storage is reused from run to run.
    static std::vector<InstanceMesh> members;
    members.clear();
    members.push_back(first);
    DynamicRun run;
    run.members = &members;
    run.vertices = first.subMesh->vertexCount;
    run.indices = first.subMesh->indexCount + kFirstMemberExtraIndices;
    run.end = begin + 1;
    for (; run.end < count; ++run.end)
    {
        const InstanceMesh next = ReadInstance(instances[run.end], mask);
        if (next.mesh == nullptr || next.mesh->GetAvailableChannels() != meshChannels || next.vbo == nullptr)
            break;
        const UInt64 indices = run.indices + next.subMesh->indexCount + kLaterMemberExtraIndices;
        if (next.renderer->GetStaticBatchMeshID() != 0 ||
            next.subMesh->vertexCount * channelCount > kMaxDynamicBatchVertexChannels ||
            indices > kMaxDynamicBatchIndices || next.subMesh->isTriStrip != first.subMesh->isTriStrip ||
            instances[run.end].transformType != instances[begin].transformType || next.missing != 0)
            break;
        run.vertices += next.subMesh->vertexCount;
        run.indices = indices;
        members.push_back(next);
    }
    return run;
}

void DrawDynamicBatch(const BatchInstanceData* instances, const DynamicRun& run, int begin, const InstanceMesh& first,
                      UInt32 meshChannels, const ChannelBinding& channels)
{
    GfxDevice& device = GetGfxDevice();
    const UInt32 fence = device.GetNextCpuFence();
    device.BeginDynamicBatching(channels, meshChannels, UInt32(run.vertices), UInt32(run.indices),
                                first.subMesh->isTriStrip != 0);
    UInt64 triangles = 0;
    int lastTransformType = instances[begin].transformType;
    for (int k = begin; k < run.end; ++k)
    {
        // Every member has a mesh.
        const InstanceMesh& member = (*run.members)[size_t(k - begin)];
        VertexBufferData vertices;
        UInt32 unused = 0;
        member.mesh->FillVertexBufferData(vertices, meshChannels, unused);
        const IndexBufferData indexData = GetIndexData(*member.mesh);
        member.mesh->SetCpuFence(fence);
        device.DynamicBatchMesh(instances[k].matrix.GetPtr(), vertices, member.subMesh->firstVertex,
                                member.subMesh->vertexCount, indexData, member.subMesh->firstByte,
                                int(member.subMesh->indexCount));
        triangles += member.subMesh->triangleCount;
        lastTransformType = instances[k].transformType;
    }
    device.SetInverseScale(1.0F);
    device.EndDynamicBatching(DynamicBatchTransformType(lastTransformType),
                              int(std::min<UInt64>(triangles, INT32_MAX)));
    device.InsertCpuFence();
}
} // namespace

MeshRenderer::MeshRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshUserNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::RegisterClass()
{
    RegisterDerivedClass<MeshRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MeshRenderer>(label, mode, __FILE__, __LINE__); });
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDMeshRenderer, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data)
        { static_cast<MeshRenderer*>(receiver)->OnTransformChanged(data.GetInt()); },
        kOnTransformChanged.parameterType);
    RegisterMessageCallback(
        kClassIDMeshRenderer, kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnDidModifyMesh(); },
        kOnDidModifyMesh.parameterType);
    RegisterMessageCallback(
        kClassIDMeshRenderer, kOnDidModifyMeshBounds,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->TransformChanged(); },
        kOnDidModifyMeshBounds.parameterType);
    RegisterMessageCallback(
        kClassIDMeshRenderer, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->m_CachedMesh = nullptr; },
        kOnDidModifyMeshDelete.parameterType);

    MeshFilter::Receivers& receivers = MeshFilter::GetReceivers();
    receivers.getRendererMesh = [](Orvex::Component& renderer)
    { return static_cast<MeshRenderer&>(renderer).GetSharedMesh(); };
    receivers.setRendererMesh = [](Orvex::Component& renderer, PPtr<Mesh> mesh)
    { static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh); };

    GfxDeviceSeams& seams = GetGfxDeviceSeams();
    // Only mesh renderers are collected; another renderer that carries the
    // mesh type code is drawn at once through its own Render.
    seams.getRendererType = [](Renderer& renderer) {
        return IsDerivedFrom(&renderer, kClassIDMeshRenderer) ? int(renderer.GetRendererType()) : int(kRendererUnknown);
    };
    seams.renderRenderer = [](Renderer& renderer, int subMeshIndex, const ChannelBinding& channels)
    { renderer.Render(subMeshIndex, &channels); };
    seams.drawBatchInstances = &MeshRenderer::RenderMultiple;
}

// Object ---------------------------------------------------------------------------

void MeshRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

// The mesh -------------------------------------------------------------------------

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_TransformDirty = true;
    BoundsChanged();
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshUserNode);
}

int MeshRenderer::GetStaticBatchMeshID() const
{
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

Mesh* MeshRenderer::GetScaledMesh() const
{
    return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr;
}

Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_ScaledMeshDirty || !GetSubsetIndices().empty())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;

    m_ScaledMeshDirty = false;
    Matrix4x4f world;
    Matrix4x4f scaleMatrix;
    float uniformScale = 1.0F;
    Transform* transform = GetTransformForRendering();
    const int type =
        transform != nullptr ? transform->GetWorldMatrixAndScale(world, scaleMatrix, uniformScale) : kNoScaleTransform;
    if ((type & kNonUniformScaleTransform) == 0)
    {
        DestroyScaledMesh();
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr && !m_MeshWasModified &&
        CompareApproximately(m_ScaledMesh->scaleMatrix, scaleMatrix, kScaleMatrixEpsilon))
        return m_ScaledMesh->mesh;

    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemRenderer, kCreateObjectDefault));
        if (copy == nullptr)
            return m_CachedMesh;
        copy->SetHideFlags(kScaledMeshHideFlags);
        m_ScaledMesh = std::make_unique<ScaledMesh>();
        m_ScaledMesh->mesh = copy;
    }
    m_MeshWasModified = false;
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMesh->mesh;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    DestroySingleObject(m_ScaledMesh->mesh);
    m_ScaledMesh.reset();
}

// Messages -------------------------------------------------------------------------

void MeshRenderer::OnTransformChanged(int changeMask)
{
    if ((changeMask & kScaleChanged) != 0)
        m_ScaledMeshDirty = true;
    TransformChanged();
}

void MeshRenderer::OnDidModifyMesh()
{
    m_MeshWasModified = true;
    m_ScaledMeshDirty = true;
    TransformChanged();
}

// Bounds ---------------------------------------------------------------------------

void MeshRenderer::UpdateLocalAABB()
{
    AABB& bounds = m_TransformInfo.localAABB;
    const AABB zero(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
    if (m_CachedMesh == nullptr)
    {
        bounds = zero;
        return;
    }
    if (GetSubsetIndices().empty())
    {
        bounds = m_CachedMesh->GetLocalAABB();
        return;
    }
    // Statically batched: the stored subset indices are untrusted.
    if (GetMaterialCount() == 1)
    {
        const SubMesh* subMesh = FindSubMesh(*m_CachedMesh, GetSubsetIndex(0));
        bounds = subMesh != nullptr ? subMesh->localAABB : zero;
        return;
    }
    MinMaxAABB box;
    for (int material = 0; material < GetMaterialCount(); ++material)
    {
        if (const SubMesh* subMesh = FindSubMesh(*m_CachedMesh, GetSubsetIndex(material)))
        {
            box.Encapsulate(subMesh->localAABB.GetMin());
            box.Encapsulate(subMesh->localAABB.GetMax());
        }
    }
    // No submesh added (no materials, or none in the mesh): not a box.
    bounds = box.IsValid() ? AABB(box) : zero;
}

// Drawing --------------------------------------------------------------------------

void MeshRenderer::Render(int subsetIndex, const ChannelBinding* channels)
{
    Mesh* mesh = GetMeshUsedForRendering();
    if (mesh == nullptr || channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(MakePropertyLists(*m_CustomProperties));
    DrawMeshSubset(*channels, *mesh, subsetIndex);
}

void MeshRenderer::RenderMultiple(const BatchInstanceData* instances, int count, const ChannelBinding& channels)
{
    const UInt32 mask = channels.GetSourceMap();
    const UInt64 channelCount = UInt64(std::popcount(mask));
    const bool dynamicBatching = IsDynamicBatchingEnabled();
    int begin = 0;
    while (begin < count)
    {
        const InstanceMesh first = ReadInstance(instances[begin], mask);
        if (first.renderer->GetStaticBatchMeshID() != 0)
        {
            const int end = FindStaticRunEnd(instances, begin, count, first, mask);
            const bool hasIndices = first.mesh != nullptr && first.mesh->GetIndexCount() > 0;
            if (first.vbo != nullptr && end - begin >= 2 && hasIndices)
                DrawStaticBatch(instances, begin, end, first, channels);
            else
                DrawSingly(instances, begin, end, channels);
            begin = end;
            continue;
        }

        if (first.vbo == nullptr || first.missing != 0 || !dynamicBatching)
        {
            DrawInstance(instances[begin], first, channels);
            ++begin;
            continue;
        }
        const UInt32 meshChannels = first.mesh->GetAvailableChannels();
        if (first.subMesh->vertexCount * channelCount > kMaxDynamicBatchVertexChannels ||
            first.subMesh->indexCount + kFirstMemberExtraIndices > kMaxDynamicBatchIndices)
        {
            DrawInstance(instances[begin], first, channels);
            ++begin;
            continue;
        }
        const DynamicRun run = FindDynamicRunEnd(instances, begin, count, first, mask, meshChannels, channelCount);
        if (run.end - begin >= 2)
            DrawDynamicBatch(instances, run, begin, first, meshChannels, channels);
        else
            DrawInstance(instances[begin], first, channels);
        begin = run.end;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
