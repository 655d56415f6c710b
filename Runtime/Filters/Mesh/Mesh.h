#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/SubMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <type_traits>

class BinaryReadTransfer;
struct VertexBufferData;
class MessageIdentifier;
class VBO;

// Two-bone skin of one vertex, weights scaled to sum to 1.
struct BoneInfluence2
{
    float weight[2] = {0.0F, 0.0F};
    int boneIndex[2] = {0, 0};
};

// A renderer that skins a mesh: told when the mesh goes away and when its
// bounds change.
class MeshSkinningUser
{
public:
    virtual ~MeshSkinningUser() = default;
    // Drops the renderer's pointer to the mesh.
    virtual void ForgetMesh() = 0;
    virtual void OnMeshBoundsChanged() {}
};

// The engine's triangle-mesh asset: vertex data, one 16-bit index buffer
// shared by the submeshes, skin and bind poses, bounds, collision shapes and
// the device vertex buffer. Changes reach the objects in the user list as
// messages.
class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, kClassIDMesh, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef dynamic_array<UInt8> IndexContainer;
    typedef dynamic_array<SubMesh> SubMeshContainer;
    typedef dynamic_array<Matrix4x4f> BindPoseContainer;
    typedef dynamic_array<BoneInfluence> BoneInfluenceContainer;
    typedef ListNode<Object> UserNode;
    typedef ListNode<MeshSkinningUser> SkinningUserNode;

    // Modes of NotifySkinnedUsers.
    enum
    {
        kSkinnedUsersForgetMesh = 0,
        kSkinnedUsersBoundsChanged = 1,
    };

    // Empty, with one zero submesh.
    Mesh(MemLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    void AfterLoad(AfterLoadMode mode) override;
    void AfterLoadThreaded() override;
    // Meshes hold no references.
    bool SkipReferencesInAssetGC() const override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    static void RegisterClass();

    UInt32 GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    UInt32 GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    VertexData& GetVertexData() { return m_VertexData; }
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[index]; }
    const SubMeshContainer& GetSubMeshes() const { return m_SubMeshes; }
    int GetIndexCount() const { return int(m_IndexBuffer.size() / 2); }
    const IndexContainer& GetIndexBuffer() const { return m_IndexBuffer; }
    // The first index of a submesh.
    const UInt16* GetSubMeshBuffer16(int index) const;
    // The index buffer as a vertex buffer takes it: data, index size 2, count.
    void GetIndexBufferData(const void*& data, int& indexSize, int& indexCount) const;
    int GetTotalTriangleCount() const;
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    const BindPoseContainer& GetBindPose() const { return m_BindPose; }
    const BoneInfluenceContainer& GetSkin() const { return m_Skin; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    SInt32 GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    InstanceID GetOwner() const { return m_Owner; }
    void SetOwner(InstanceID owner) { m_Owner = owner; }
    VBO* GetVBO() const { return m_VBO; }
    // The channels last uploaded into the VBO, and those a draw last asked
    // for that the mesh lacked.
    UInt32 GetChannelsInVBO() const { return m_ChannelsInVBO; }
    UInt32 GetLastMissingChannels() const { return m_LastMissingChannels; }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }
    // The shared collision shapes, cooked unscaled on first request; null
    // while the mesh gives none.
    PhysicsMesh* GetConvexCollisionMesh();
    PhysicsMesh* GetTriangleCollisionMesh();

    // The largest bone index of the skin (weights not looked at), 0 for an
    // empty skin; cached until ClearSkinCache.
    int GetMaxBoneIndex();
    // The smallest bone index of the skin, 0 for an empty skin; cached with
    // the largest.
    int GetMinBoneIndex()
    {
        GetMaxBoneIndex();
        return m_MinBoneIndex;
    }
    // The skin for bonesPerVertex 4 (BoneInfluence), 2 (BoneInfluence2) or 1
    // (int bone indices); the last two are built on first request. Null for an
    // empty skin or any other count.
    const void* GetSkinInfluence(int bonesPerVertex);
    void ClearSkinCache();

    // Sends message to the owner of every user node, in list order.
    void NotifyUsers(const MessageIdentifier& message);
    void NotifySkinnedUsers(int mode);
    void AddUser(UserNode& node) { m_Users.push_back(node); }
    void AddSkinningUser(SkinningUserNode& node) { m_SkinningUsers.push_back(node); }

    // The device may still read this mesh's data until the fence is passed.
    void SetCpuFence(UInt32 fence);
    // Waits for the fence, if one is set, and clears it.
    void WaitOnCpuFence();

    // Storage for the code that builds and edits meshes. Callers wait on the
    // fence first and notify after.
    SubMeshContainer& GetSubMeshesForEditing() { return m_SubMeshes; }
    IndexContainer& GetIndexBufferForEditing() { return m_IndexBuffer; }
    BindPoseContainer& GetBindPoseForEditing() { return m_BindPose; }
    BoneInfluenceContainer& GetSkinForEditing() { return m_Skin; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    void SetMeshUsageFlags(SInt32 flags) { m_MeshUsageFlags = flags; }

    // Editing. A rejected call logs an error and leaves the mesh unchanged.
    // Writers wait on the device fence; every change ends in SetChannelsDirty.

    // Flags of SetSubMeshIndices.
    enum
    {
        kIndices16Bit = 1,
        kIndicesStrip = 2,
        kIndicesRebuildCollision = 4,
    };

    // Marks the changed channels and indices dirty for the VBO, raises the
    // collision rebuild flag for positions or indices, and always sends
    // "OnDidModifyMesh".
    void SetChannelsDirty(UInt32 changedChannels, bool indicesChanged);
    // Re-lays out the vertices for channels (kept channels keep their data,
    // added ones are uninitialised) and notifies; returns the channels added.
    UInt32 FormatVertices(UInt32 channels);
    // Resizes the vertices (and a non-empty skin, new entries zero); sends
    // nothing. Returns the channels added.
    UInt32 ResizeVertices(UInt32 vertexCount, UInt32 channels, const StreamInfo* streamTemplate = nullptr);
    // Default values for a vertex range: white colours, TexCoord1 a copy of
    // TexCoord0 when present, everything else zero.
    void InitChannelsToDefault(UInt32 firstVertex, UInt32 vertexCount, UInt32 channels);

    void SetVertices(const Vector3f* positions, int count);
    // A null array or count 0 removes the channel.
    void SetNormals(const Vector3f* normals, int count);
    void SetTangents(const Vector4f* tangents, int count);
    void SetUVChannel(int set, const Vector2f* uvs, int count);
    void SetColors(const ColorRGBAf* colors, int count);
    void SetColors32(const ColorRGBA32* colors, int count);
    // Copy GetVertexCount elements out; the channel must be present.
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetUV(int set, Vector2f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;

    bool SetBoneWeights(const BoneInfluence* weights, int count);
    void SetBindposes(const Matrix4x4f* poses, int count);

    // Replaces one submesh's indices (16- or 32-bit by flags).
    bool SetSubMeshIndices(const void* indices, int count, int subMesh, UInt32 flags);
    // 32-bit indices; the collision triangles are rebuilt.
    bool SetSubMeshTriangles(const UInt32* indices, int count, int subMesh, bool strip);
    bool SetSubMeshIndices16(const UInt16* indices, int count, int subMesh, bool strip);
    void SetSubMeshCount(int count);

    // Triangle readers: strips come out as triangles (GetStrips: the raw
    // strip indices, nothing for a list).
    void AppendTriangles(TriangleIndices32& out, int subMesh) const;
    void GetTriangles(TriangleIndices32& out, int subMesh) const;
    void GetAllTriangles(TriangleIndices32& out) const;
    void GetStrips(TriangleIndices32& out, int subMesh) const;

    // The mesh box and every submesh box from the positions, silently.
    void CalculateBounds();
    // CalculateBounds and the bounds notifications.
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    void RecalculateNormals();
    // Every list submesh that can be stripped becomes one strip.
    void Optimize();
    // Empties indices, submeshes (one empty one left) and skin; the vertices
    // go to 0 keeping their channels, or are dropped with their layout.
    void Clear(bool keepVertexLayout);
    // This mesh becomes source with its geometry transformed by matrix.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // The private copy of mesh that owner (a component) uses: mesh itself
    // when owner already owns it, else a new mesh copied from it and named
    // "<name> Instance", or, without a mesh, an empty one named after owner.
    // Outside play this logs that the copy leaks.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

    // Device buffers. Channels a pass asks for that the device supplies as
    // defaults: white colours, and TexCoord1 as a copy of TexCoord0.
    void PrepareChannelsForDevice(UInt32 requestedChannels);
    // Describes the vertex data for requested channels; requested channels
    // the mesh lacks (other than Vertex) go to missing.
    void FillVertexBufferData(VertexBufferData& out, UInt32 requestedChannels, UInt32& missing);
    // The mesh's VBO with requested (0: positions) uploaded; channels once
    // uploaded stay uploaded, and only dirty data is sent again. Null for a
    // mesh without indices or without positions, or with no device.
    VBO* GetSharedVBO(UInt32 requestedChannels, UInt32& missing);
    // Uploads channels and indices into another buffer; false, with nothing
    // sent, for a mesh without indices or positions.
    bool CopyToVBO(UInt32 channels, UInt32& missing, VBO& vbo);
    // Fills the device's mesh seams (buffer, sub-mesh count and records).
    static void InstallDeviceSeams();

    // Null when the mesh's parts agree with each other (what every consumer
    // relies on); else the check that failed.
    const char* CheckMeshData() const;

private:
    void CalculateSubMeshVertexRange(int subMesh);
    void CalculateSubMeshBounds(int subMesh);
    void RecalculateSubMeshBounds(int subMesh);
    void NotifyBoundsChanged();
    // Back to the constructor's empty mesh; the name stays.
    void ResetToEmpty();
    // Turns colours held in the device's order back into stored order.
    void RestoreColorsToStoredOrder();
    // After a read: decompresses, checks, and empties a damaged mesh.
    void AfterRead(CompressedMesh& compressed);

    template <class TransferFunction, class Container>
    static void TransferPlainArray(TransferFunction& transfer, Container& data, const char* name);
    static void ReadPlainArray(BinaryReadTransfer& transfer, void* container, std::size_t elementSize,
                               void (*resize)(void*, std::size_t), void* (*data)(void*));

    VertexData m_VertexData;
    UInt8 m_MeshCompression = 0;
    SInt32 m_MeshUsageFlags = 0;
    IndexContainer m_IndexBuffer{kMemGeometry};
    SubMeshContainer m_SubMeshes{kMemGeometry};
    BindPoseContainer m_BindPose{kMemGeometry};
    BoneInfluenceContainer m_Skin{kMemGeometry};
    dynamic_array<BoneInfluence2> m_CachedBonesPerVertex2{kMemGeometry};
    dynamic_array<int> m_CachedBonesPerVertex1{kMemGeometry};
    int m_MaxBoneIndex = -1;
    int m_MinBoneIndex = 0;
    AABB m_LocalAABB;
    CollisionMeshData m_CollisionMesh;
    List<UserNode> m_Users;
    List<SkinningUserNode> m_SkinningUsers;
    UInt32 m_CpuFence = 0;
    bool m_HasCpuFence = false;
    InstanceID m_Owner = 0;
    VBO* m_VBO = nullptr;
    UInt32 m_ChannelsInVBO = 0;
    UInt32 m_LastMissingChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_ColorsInDeviceOrder = false;
};

// Raw arrays: read as one block (or from the file's resource image), written
// and described element by element, which gives the same bytes.
template <class TransferFunction, class Container>
void Mesh::TransferPlainArray(TransferFunction& transfer, Container& data, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        typedef typename Container::value_type Element;
        static_assert(std::is_trivially_copyable_v<Element>);
        ReadPlainArray(
            transfer, &data, sizeof(Element),
            [](void* container, std::size_t count) { static_cast<Container*>(container)->resize_uninitialized(count); },
            [](void* container) -> void* { return static_cast<Container*>(container)->data(); });
    }
    else
        transfer.Transfer(data, name, kHideInEditorMask);
}

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Nothing in a mesh refers to other objects.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(6);
    RestoreColorsToStoredOrder();

    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
    transfer.Align();

    CompressedMesh compressed;
    if (m_MeshCompression == 0)
    {
        TransferPlainArray(transfer, m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        TransferPlainArray(transfer, m_Skin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(m_VertexData, "m_VertexData", kHideInEditorMask);
    }
    else
    {
        // The data lives in the compressed record; the plain fields are
        // written empty and read into temporaries.
        IndexContainer indexBuffer(kMemGeometry);
        BoneInfluenceContainer skin(kMemGeometry);
        VertexData vertexData;
        TransferPlainArray(transfer, indexBuffer, "m_IndexBuffer");
        transfer.Align();
        TransferPlainArray(transfer, skin, "m_Skin");
        transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
        if (transfer.IsWriting())
            compressed.Compress(*this, m_MeshCompression);
    }
    transfer.Transfer(compressed, "m_CompressedMesh", kHideInEditorMask);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);

    if (transfer.IsReading())
        AfterRead(compressed);
}
