#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <string>

Mesh::Mesh(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    WaitOnCpuFence();
    NotifyUsers(kOnDidModifyMeshDelete);
    NotifySkinnedUsers(kSkinnedUsersForgetMesh);
    if (m_VBO != nullptr)
    {
        GetGfxDevice().DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_Users.clear();
    m_SkinningUsers.clear();
    m_CollisionMesh.ReleaseShapes();
}

void Mesh::RegisterClass()
{
    RegisterDerivedClass<Mesh>([](MemLabel label, ObjectCreationMode mode) -> Object*
                               { return ConstructObjectWithLabel<Mesh>(label, mode, __FILE__, __LINE__); });
}

void Mesh::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Meshes read where no device exists (tools, tests) get their buffer when
    // first drawn.
    if (m_VBO == nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            m_VBO = device->CreateVBO();
    }
    ClearSkinCache();
}

void Mesh::AfterLoadThreaded()
{
    Super::AfterLoadThreaded();
}

const UInt16* Mesh::GetSubMeshBuffer16(int index) const
{
    const SubMesh& subMesh = m_SubMeshes[index];
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + subMesh.firstByte);
}

void Mesh::GetIndexBufferData(const void*& data, int& indexSize, int& indexCount) const
{
    data = m_IndexBuffer.data();
    indexSize = 2;
    indexCount = GetIndexCount();
}

int Mesh::GetTotalTriangleCount() const
{
    int total = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        total += int(subMesh.triangleCount);
    return total;
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        int highest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int index : influence.boneIndex)
                highest = std::max(highest, index);
        m_MaxBoneIndex = highest;
    }
    return m_MaxBoneIndex;
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedBonesPerVertex2.empty())
        {
            m_CachedBonesPerVertex2.resize_uninitialized(m_Skin.size());
            for (std::size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_CachedBonesPerVertex2[i];
                const float sum = in.weight[0] + in.weight[1];
                if (sum == 0.0F)
                {
                    // No weight on the first two bones: the one-bone answer
                    // rather than a division by zero.
                    out.weight[0] = 1.0F;
                    out.weight[1] = 0.0F;
                }
                else
                {
                    const float scale = 1.0F / sum;
                    out.weight[0] = in.weight[0] * scale;
                    out.weight[1] = in.weight[1] * scale;
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedBonesPerVertex2.data();
    case 1:
        if (m_CachedBonesPerVertex1.empty())
        {
            m_CachedBonesPerVertex1.resize_uninitialized(m_Skin.size());
            for (std::size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedBonesPerVertex1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedBonesPerVertex1.data();
    default:
        return nullptr;
    }
}

void Mesh::ClearSkinCache()
{
    m_CachedBonesPerVertex2.clear();
    m_CachedBonesPerVertex1.clear();
    m_MaxBoneIndex = -1;
}

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    for (List<UserNode>::iterator i = m_Users.begin(); i != m_Users.end();)
    {
        // A receiver may unlink its own node.
        UserNode& node = *i;
        ++i;
        if (Object* owner = node.GetData())
            SendMessageToObject(*owner, message, MessageData());
    }
}

void Mesh::NotifySkinnedUsers(int mode)
{
    for (List<SkinningUserNode>::iterator i = m_SkinningUsers.begin(); i != m_SkinningUsers.end();)
    {
        SkinningUserNode& node = *i;
        ++i;
        MeshSkinningUser* user = node.GetData();
        if (user == nullptr)
            continue;
        if (mode == kSkinnedUsersForgetMesh)
            user->ForgetMesh();
        else
            user->OnMeshBoundsChanged();
    }
}

void Mesh::SetCpuFence(UInt32 fence)
{
    m_CpuFence = fence;
    m_HasCpuFence = true;
}

void Mesh::WaitOnCpuFence()
{
    if (!m_HasCpuFence)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->WaitOnCpuFence(m_CpuFence);
    m_HasCpuFence = false;
}

void Mesh::RestoreColorsToStoredOrder()
{
    // The devices built here keep vertex colours in stored (r, g, b, a) order,
    // so the conversion back is a plain copy: only the flag changes.
    m_ColorsInDeviceOrder = false;
}

void Mesh::ResetToEmpty()
{
    VertexData empty;
    m_VertexData.Swap(empty);
    m_MeshCompression = 0;
    m_MeshUsageFlags = 0;
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_BindPose.clear();
    m_Skin.clear();
    ClearSkinCache();
    m_LocalAABB = AABB();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}

void Mesh::ReadPlainArray(BinaryReadTransfer& transfer, void* container, std::size_t elementSize,
                          void (*resize)(void*, std::size_t), void* (*data)(void*))
{
    CachedReader& reader = transfer.GetCachedReader();
    if (transfer.GetActiveResourceImage() != nullptr)
    {
        ResourceImageRange range;
        transfer.GetResourceImageRange(range);
        const std::uint64_t byteCount = std::uint64_t(range.size) * elementSize;
        const void* source =
            byteCount <= SIZE_MAX ? transfer.GetResourceImageData(range.offset, std::size_t(byteCount)) : nullptr;
        transfer.SetActiveResourceImage(-1);
        if (source == nullptr)
        {
            // A range outside the image is a damaged file like any other.
            reader.CheckElementCount(-1, 1);
            resize(container, 0);
            return;
        }
        resize(container, range.size);
        if (byteCount != 0)
            std::memcpy(data(container), source, std::size_t(byteCount));
        return;
    }
    SInt32 count = 0;
    transfer.Transfer(count, "size");
    // The count must fit in what is left of the object before anything is
    // allocated.
    if (!reader.CheckElementCount(count, elementSize))
    {
        resize(container, 0);
        return;
    }
    resize(container, std::size_t(count));
    if (count > 0)
        transfer.ReadDirect(data(container), std::size_t(count) * elementSize);
}

const char* Mesh::CheckMeshData() const
{
    if (const char* layout = m_VertexData.CheckLayout())
        return layout;
    const std::uint64_t vertexCount = m_VertexData.GetVertexCount();
    if (vertexCount != 0 && !m_VertexData.HasChannel(kShaderChannelVertex))
        return "the mesh has vertices but no positions";
    const std::uint64_t indexBytes = m_IndexBuffer.size();
    std::uint64_t previousEnd = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
    {
        if (subMesh.firstByte & 1)
            return "a submesh starts on an odd byte";
        const std::uint64_t end = std::uint64_t(subMesh.firstByte) + 2 * std::uint64_t(subMesh.indexCount);
        if (end > indexBytes)
            return "a submesh reaches past the index buffer";
        if (subMesh.firstByte < previousEnd)
            return "a submesh overlaps or precedes the one before it";
        previousEnd = end;
        if (std::uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return "a submesh's vertex range reaches past the vertices";
    }
    const UInt8* indices = m_IndexBuffer.data();
    for (std::size_t i = 0; i + 1 < m_IndexBuffer.size(); i += 2)
    {
        const UInt16 index = UInt16(indices[i] | (indices[i + 1] << 8));
        if (index >= vertexCount)
            return "an index is not below the vertex count";
    }
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
        return "the skin does not hold one entry per vertex";
    return nullptr;
}

void Mesh::AfterRead(CompressedMesh& compressed)
{
    ClearSkinCache();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    const char* failure = nullptr;
    if (m_MeshCompression != 0 && !compressed.Decompress(*this))
        failure = "its compressed data cannot be unpacked";
    if (failure == nullptr)
        failure = CheckMeshData();
    if (failure == nullptr)
        return;
    ErrorStringObject(std::string("Mesh '") + GetName() + "' is damaged and was emptied: " + failure, GetInstanceID());
    ResetToEmpty();
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
