/*
 * Skins meshes on their bones once per pass and draws the result from a vertex buffer that each
 * renderer owns. Constructed renderers sit in a registry; UpdateAllSkinnedMeshes walks it, lets
 * PrepareSkin fill a job for each renderer that can be skinned, submits the jobs as one batch and
 * remembers the renderers as the last pass. The player-loop pass writes into the vertex buffers
 * directly. The other pass serves renderers with active cloth: it skins into a copy in memory,
 * offers that to the cloth, and UploadClothVertices later moves it into the buffer.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/GfxDevice/VertexData.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinningScratch.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

// Hook through which the cloth receives its skinned vertices; while it is null, PassSkinToCloth
// does nothing. Normals or tangents are null when the mesh has none, and stride is the distance in
// bytes between vertices in all three streams.
void (*SkinnedMeshRenderer::s_SetClothSkinnedVertices)(SkinnedCloth& cloth, const UInt8* positions,
                                                       const UInt8* normals, const UInt8* tangents,
                                                       int stride) = nullptr;

namespace
{
typedef List<ListNode<SkinnedMeshRenderer>> SkinnedRendererList;

const char* const kBindPoseMismatch = "Number of bind poses doesn't match number of bones in skinned mesh.";

// Job records and bone temporaries stay on the stack for the counts whose
// 64-byte records fit under 2000 bytes with their alignment slack: 31
// renderers (31 x 64 + 15) and 30 bones (30 x 64 + 31). The counts are kept
// although a job record is larger than 64 bytes here.
constexpr int kStackJobRecords = 31;
constexpr int kStackBoneMatrices = 30;

// The skinned renderer registry, in construction order.
SkinnedRendererList& GetRegistry()
{
    static SkinnedRendererList registry;
    return registry;
}

// The renderers prepared in the most recent pass.
dynamic_array<SkinnedMeshRenderer*>& GetLastPass()
{
    static dynamic_array<SkinnedMeshRenderer*> lastPass(kMemSkinning);
    return lastPass;
}

} // namespace

// Component --------------------------------------------------------------------------

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererUnknown, label, mode)
{
    // The list node is a member, so joining allocates nothing, but the destructor has to unlink it
    // before the memory goes.
    GetRegistry().push_back(m_RegistryNode);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    m_RegistryNode.RemoveFromList();
    m_SkinningUserNode.RemoveFromList();
    // The cloth upload walks the last pass after the pass itself.
    dynamic_array<SkinnedMeshRenderer*>& lastPass = GetLastPass();
    // std::remove only moves the kept pointers to the front; the resize after it cuts off the
    // leftover tail.
    SkinnedMeshRenderer** kept = std::remove(lastPass.begin(), lastPass.end(), this);
    lastPass.resize_uninitialized(UInt32(kept - lastPass.begin()));
    // The buffer is the renderer's whether or not a device is still
    // installed: with none (the device went first), the buffer's own
    // destructor leaves the device's list and frees what it holds.
    if (m_VBO != nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
        m_VBO = nullptr;
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelBinding* channels)
{
    Mesh* mesh = m_CachedMesh;
    // Without a successful copy the buffer has no vertex layout or indices to draw with, so such a
    // renderer draws nothing until a later pass fills it.
    if (channels == nullptr || mesh == nullptr || m_VBO == nullptr || !m_HasCopy || mesh->GetSubMeshCount() == 0)
        return;
    DrawVBOSubset(*m_VBO, *mesh, *channels, subsetIndex, m_MissingChannelMask);
}

void SkinnedMeshRenderer::UpdateLocalAABB()
{
    // These are the mesh's own bounds, not those of the current pose.
    m_TransformInfo.localAABB = m_CachedMesh != nullptr ? m_CachedMesh->GetLocalAABB() : AABB();
}

void SkinnedMeshRenderer::ForgetMesh()
{
    // Only the cached pointer and the link to the mesh's user list are dropped; m_Mesh keeps its
    // reference. PrepareSkin and Render both test the cached pointer, so the renderer is skipped
    // until a mesh is cached again.
    m_CachedMesh = nullptr;
    m_SkinningUserNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnMeshBoundsChanged()
{
    BoundsChanged();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    m_CachedMesh = mesh;
    // Unlinks from the previous mesh's user list first, since the single node can be in one list
    // at a time.
    m_SkinningUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddSkinningUser(m_SkinningUserNode);
    // Forces a fresh copy in the next pass. The staleness test in PrepareSkin compares only vertex
    // count and channels, so it would miss a different mesh that happens to agree in both.
    m_RefillPending = true;
    BoundsChanged();
}

void SkinnedMeshRenderer::RegisterClass()
{
    RegisterDerivedClass<SkinnedMeshRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<SkinnedMeshRenderer>(label, mode, __FILE__, __LINE__); });
}

void SkinnedMeshRenderer::InitializeClass()
{
    // Selector 1 is the player-loop pass; any other value runs the cloth pass.
    GetPlayerLoopSeams().updateAllSkinnedMeshes = [](int passSelector) { UpdateAllSkinnedMeshes(passSelector == 1); };
}

void SkinnedMeshRenderer::CleanupClass()
{
    // The slot is emptied before the lists, so the player loop has no way left to start a pass
    // over them.
    GetPlayerLoopSeams().updateAllSkinnedMeshes = nullptr;
    GetRegistry().clear();
    dynamic_array<SkinnedMeshRenderer*>& lastPass = GetLastPass();
    lastPass.clear();
}

// The passes --------------------------------------------------------------------------

const dynamic_array<SkinnedMeshRenderer*>& SkinnedMeshRenderer::GetLastPassRenderers()
{
    return GetLastPass();
}

// Runs one pass in three steps: prepare every eligible renderer, submit the jobs between
// BeginSkinning and EndSkinning, then hand results to the cloth if this is the cloth pass. Entry i
// of the last pass and job i belong to the same renderer throughout.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool playerLoopPass)
{
    int flags = kSkinPlayerLoopPass;
    if (!playerLoopPass)
        flags = IsWorldRunning() ? kSkinToVertexCopy | kSkinRootPositionOnly : kSkinToVertexCopy;

    dynamic_array<SkinnedMeshRenderer*>& lastPass = GetLastPass();
    // Emptied without giving its storage back.
    lastPass.resize_uninitialized(0);
    lastPass.reserve(8);

    SkinnedRendererList& registry = GetRegistry();
    // Sized for the whole registry, the most that can be prepared, because the job array cannot
    // grow while it is being filled.
    SkinningScratch<SkinMeshInfo, kStackJobRecords, 16> records(registry.size());
    SkinMeshInfo* jobs = records.Get();
    int prepared = 0;
    for (SkinnedRendererList::iterator i = registry.begin(); i != registry.end(); ++i)
    {
        SkinnedMeshRenderer& renderer = **i;
        const bool clothActive = renderer.m_Cloth != nullptr && IsWorldRunning();
        // Sends each renderer to one of the two passes. With active cloth the player-loop pass
        // skips it (true == true) and the cloth pass takes it; without cloth, or while the world
        // is not running, it is the other way round.
        if (clothActive == playerLoopPass)
            continue;
        // Built in the next free record. If PrepareSkin refuses, prepared does not advance and the
        // next renderer reuses the record, which is why PrepareSkin must release its pose buffer
        // before returning false.
        SkinMeshInfo& job = *new (&jobs[prepared]) SkinMeshInfo();
        if (!PrepareSkin(renderer, job, renderer.m_ChannelMask, flags))
            continue;
        lastPass.push_back(&renderer);
        ++prepared;
    }
    if (prepared == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Read before the jobs go out because SubmitSkin stamps it on each mesh; the fence itself is
    // inserted after the batch, so it covers all the jobs that read those meshes.
    const UInt32 fence = device.GetNextCpuFence();
    device.BeginSkinning(prepared);
    for (int i = 0; i < prepared; ++i)
        SubmitSkin(*lastPass[i], jobs[i], fence, flags);
    device.EndSkinning();
    device.InsertCpuFence();
    if (!playerLoopPass)
    {
        // Comes after EndSkinning because the cloth is given the memory that the jobs write.
        for (int i = 0; i < prepared; ++i)
            PassSkinToCloth(*lastPass[i], jobs[i]);
    }
}

// Fills one job and brings the renderer's vertex buffer up to date. The cheap checks come first;
// once AllocateBuffer has run, every path that returns false has to call ReleaseTempBuffer.
bool SkinnedMeshRenderer::PrepareSkin(SkinnedMeshRenderer& renderer, SkinMeshInfo& info, UInt32 channelMask, int flags)
{
    Mesh* mesh = renderer.m_CachedMesh;
    if (mesh == nullptr || mesh->GetSkin().empty())
        return false;
    // Bones, bind poses and vertex weights must agree: with 3 bones the mesh needs 3 bind poses
    // and bone indices from 0 to 2.
    const int boneCount = int(renderer.m_Bones.size());
    // A negative bone index passes the largest-index check but would make the
    // kernels read before the skinning matrices.
    if (boneCount != int(mesh->GetBindPose().size()) || mesh->GetMaxBoneIndex() >= boneCount ||
        mesh->GetMinBoneIndex() < 0)
    {
        ErrorStringObject(kBindPoseMismatch, renderer.GetInstanceID());
        return false;
    }

    // The root matrix takes the bones from world space into the space the vertices are stored in.
    // The position-only form removes just the root's translation, so the vertices keep world
    // orientation and scale, which is what the cloth pass uses while the world runs. Without a
    // root they stay in world space.
    Transform* root = GetRootBoneTransform(renderer);
    Matrix4x4f rootMatrix;
    if (root == nullptr)
        rootMatrix.SetIdentity();
    else if (flags & kSkinRootPositionOnly)
        rootMatrix.SetTranslate(-root->GetPosition());
    else
        rootMatrix = root->GetWorldToLocalMatrixNoScale();

    SkinMeshInfo::AllocateBuffer(info, boneCount);
    info.bonesPerVertex = GetBonesPerVertex(renderer);
    info.vertexCount = int(mesh->GetVertexCount());
    info.compactSkin = mesh->GetSkinInfluence(info.bonesPerVertex);
    info.vertexData = nullptr;
    if (info.cachedPose == nullptr || !CalculateSkinningMatrices(renderer, rootMatrix, info.cachedPose, boneCount))
    {
        SkinMeshInfo::ReleaseTempBuffer(info);
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    // A buffer that is not marked dirty is replaced rather than reused, and MarkDirty below gives
    // the new one the mark this test looks for. Clearing m_HasCopy makes the refill further down
    // run, as a new buffer is empty.
    if (renderer.m_VBO != nullptr && !renderer.m_VBO->IsDirty())
    {
        device.DeleteVBO(renderer.m_VBO);
        renderer.m_VBO = nullptr;
        renderer.m_HasCopy = false;
    }
    if (renderer.m_VBO == nullptr)
    {
        renderer.m_VBO = device.CreateVBO();
        renderer.m_VBO->SetStreamMode(1);
        renderer.m_VBO->MarkDirty();
        renderer.m_HasCopy = false;
    }

    const VertexData& vertexData = mesh->GetVertexData();
    info.vertexData = &vertexData;
    mesh->PrepareChannelsForDevice(channelMask);
    // From here on the mask holds the channels the mesh really has, and the refill and the offsets
    // below rely on it matching the vertex layout.
    renderer.m_ChannelMask = mesh->GetAvailableChannels();
    info.inVertices = vertexData.GetDataPtr();
    // Skinned vertices keep the mesh's layout, so input and output share one stride and one set of
    // offsets.
    info.inStride = info.outStride = int(vertexData.GetVertexSize());

    // The device maps the buffer at the size of the last copy into it, and
    // the job writes vertexCount x stride bytes: a mesh whose vertex count or
    // channels changed since that copy is copied again first.
    const bool copyStale = !renderer.m_HasCopy || renderer.m_CopiedVertexCount != mesh->GetVertexCount() ||
                           renderer.m_CopiedChannels != renderer.m_ChannelMask;
    if (renderer.m_RefillPending || copyStale || renderer.m_VBO->IsVertexBufferLost())
    {
        // Recording the count and channels, even when the copy fails, gives the next pass
        // something to compare with; a failed copy is tried again because m_HasCopy stays false.
        renderer.m_HasCopy = mesh->CopyToVBO(renderer.m_ChannelMask, renderer.m_MissingChannelMask, *renderer.m_VBO);
        renderer.m_RefillPending = false;
        renderer.m_CopiedVertexCount = mesh->GetVertexCount();
        renderer.m_CopiedChannels = renderer.m_ChannelMask;
    }
    // A mesh the buffer cannot take (no indices or no positions) left it
    // without room for the skinned vertices.
    if (!renderer.m_HasCopy && (flags & kSkinToVertexCopy) == 0)
    {
        // Only the player-loop pass gives up here. The cloth pass writes to its own memory and can
        // go on without room in the buffer.
        SkinMeshInfo::ReleaseTempBuffer(info);
        return false;
    }

    // Walks the channels in layout order, adding the size of each one present, so an offset is the
    // sum of the sizes before it. An absent normal or tangent still gets an offset, but
    // skinNormals and skinTangents say whether to use it.
    int offset = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channel == kShaderChannelNormal)
            normalOffset = offset;
        if (channel == kShaderChannelTangent)
            tangentOffset = offset;
        if (renderer.m_ChannelMask & (1u << channel))
            offset += GetVertexChannelSize(channel);
    }
    const bool hasNormal = (renderer.m_ChannelMask & (1u << kShaderChannelNormal)) != 0;
    const bool hasTangent = (renderer.m_ChannelMask & (1u << kShaderChannelTangent)) != 0;
    info.normalOffset = normalOffset;
    info.tangentOffset = tangentOffset;
    // The copy range is what follows the normal and is not skinned. If position took 12 bytes,
    // normal 12, a texture coordinate 8 and tangent 16, in that order, the offset would be 12 + 12
    // = 24 and the size 48 - 12 - 12 - 16 = 8, just the texture coordinate. This holds only while
    // the tangent is the last channel.
    info.copyDataOffset = normalOffset;
    info.copyDataSize = offset - normalOffset;
    if (hasNormal)
    {
        info.copyDataOffset += GetVertexChannelSize(kShaderChannelNormal);
        info.copyDataSize -= GetVertexChannelSize(kShaderChannelNormal);
    }
    if (hasTangent)
        info.copyDataSize -= GetVertexChannelSize(kShaderChannelTangent);
    info.skinNormals = hasNormal;
    info.skinTangents = hasTangent;

    if (flags & kSkinToVertexCopy)
    {
        // Sized to the mesh's whole vertex data. This may move the storage, so pointers given to
        // the cloth in an earlier pass do not outlive it.
        renderer.m_SkinnedVertexCopy.resize_uninitialized(vertexData.GetDataSize());
        info.outVertices = renderer.m_SkinnedVertexCopy.data();
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateSkinningMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& root,
                                                    Matrix4x4f* out, int boneCount)
{
    SkinningScratch<Matrix4x4f, kStackBoneMatrices, 32> worldMatrices(boneCount);
    if (!CalculateBoneWorldMatrices(renderer, worldMatrices.Get(), boneCount))
        return false;
    Mesh* mesh = renderer.m_CachedMesh;
    // Each result combines the root matrix, the bone's world matrix and its bind pose, so bones,
    // bind poses and output must share one order and hold boneCount entries.
    MultiplyMatrixArrayWithBase4x4_NEON(&root, worldMatrices.Get(), mesh->GetBindPose().data(), out, boneCount);
    return true;
}

bool SkinnedMeshRenderer::CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int boneCount)
{
    // A missing bone gets the identity and the rest still skin. Only when no bone at all resolves
    // is the result false, and PrepareSkin then leaves the renderer out of the pass.
    bool anyResolved = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone =
            i < int(renderer.m_Bones.size()) ? static_cast<Transform*>(renderer.m_Bones[size_t(i)]) : nullptr;
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
        else
            out[i].SetIdentity();
    }
    return anyResolved;
}

void SkinnedMeshRenderer::SubmitSkin(SkinnedMeshRenderer& renderer, SkinMeshInfo& info, UInt32 fence, int flags)
{
    if (renderer.m_CachedMesh != nullptr)
        renderer.m_CachedMesh->SetCpuFence(fence);
    // A null buffer leaves info.outVertices as the destination, which PrepareSkin sets in the
    // cloth pass; otherwise the device writes to the renderer's buffer.
    GetGfxDevice().SkinMesh(info, (flags & kSkinToVertexCopy) ? nullptr : renderer.m_VBO);
}

Transform* SkinnedMeshRenderer::GetRootBoneTransform(const SkinnedMeshRenderer& renderer)
{
    if (Transform* root = renderer.m_RootBone)
        return root;
    return renderer.GetTransformForRendering();
}

Mesh* SkinnedMeshRenderer::GetMesh(const SkinnedMeshRenderer& renderer)
{
    return renderer.m_Mesh;
}

int SkinnedMeshRenderer::GetBonesPerVertex(const SkinnedMeshRenderer& renderer)
{
    // A non-zero quality on the renderer wins, then the current quality level, then the default of
    // a plain QualitySetting when there are no settings.
    if (renderer.m_Quality != 0)
        return renderer.m_Quality;
    if (QualitySettings* settings = GetQualitySettingsIfExists())
        return settings->GetCurrent().blendWeights;
    return QualitySetting().blendWeights;
}

void SkinnedMeshRenderer::PassSkinToCloth(SkinnedMeshRenderer& renderer, const SkinMeshInfo& info)
{
    if (renderer.m_Cloth == nullptr || s_SetClothSkinnedVertices == nullptr || info.outVertices == nullptr)
        return;
    UInt8* vertices = static_cast<UInt8*>(info.outVertices);
    // The three pointers lead into the same interleaved memory, which the renderer keeps owning.
    s_SetClothSkinnedVertices(*renderer.m_Cloth, vertices, info.skinNormals ? vertices + info.normalOffset : nullptr,
                              info.skinTangents ? vertices + info.tangentOffset : nullptr, info.outStride);
}

// Works on the renderers of the most recent pass, so it has to run after the cloth pass and before
// another pass empties that list. Renderers that never skinned to memory have an empty copy and
// are skipped.
void SkinnedMeshRenderer::UploadClothVertices()
{
    for (SkinnedMeshRenderer* renderer : GetLastPass())
    {
        if (renderer->m_SkinnedVertexCopy.empty() || renderer->m_VBO == nullptr)
            continue;
        VertexBufferData mapped;
        if (!renderer->m_VBO->MapVertexStream(mapped))
            continue;
        // The copy keeps the size of the last cloth pass; the buffer may have
        // been refilled for a smaller mesh since.
        const std::size_t mappedSize =
            std::size_t(std::max(mapped.vertexSize, 0)) * std::size_t(std::max(mapped.vertexCount, 0));
        // If the copy holds 100 vertices of 32 bytes (3200) and the buffer now has room for 80
        // (2560), 2560 bytes are copied.
        const std::size_t size = std::min<std::size_t>(renderer->m_SkinnedVertexCopy.size(), mappedSize);
        if (size != 0 && mapped.channels[0].data != nullptr)
            std::memcpy(mapped.channels[0].data, renderer->m_SkinnedVertexCopy.data(), size);
        // Reached even when nothing was copied, since every successful map needs its unmap.
        renderer->m_VBO->UnmapVertexStream();
    }
}
