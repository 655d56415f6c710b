/*
 * Holds a mesh's vertex block, 16-bit indices, submesh ranges and skin, and feeds them to the
 * device, the collision shapes and the objects that use the mesh. Loading ends in AfterRead, which
 * unpacks compressed data, checks everything and empties a damaged mesh. Editing calls wait for
 * the CPU fence before they change shared data, then mark what changed and notify the users. The
 * dirty flags collect until GetSharedVBO uploads the data and clears them. Submeshes lie in
 * ascending order in one index buffer, so resizing one moves those behind it.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

// A new mesh has one empty submesh. Clear and ResetToEmpty go back to the same state.
Mesh::Mesh(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_SubMeshes.push_back(SubMesh());
}

// The fence comes first, so that work still using the mesh's data is finished. Users are told
// while the mesh is still whole and can drop their references, and only then is the buffer
// deleted. The lists are emptied last because the notifications walk them.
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
    m_CollisionMesh.Release();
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
    // Bone data cached from an earlier skin must not outlive the load.
    ClearSkinCache();
    m_CollisionMesh.AfterLoad(mode);
    // A loaded mesh goes to the device at once.
    UInt32 missing = 0;
    // Asks for every channel the mesh has. Without a device, indices or positions the call returns
    // null, and that is fine here: the result is not used, and a later draw asks again.
    GetSharedVBO(GetAvailableChannels(), missing);
}

void Mesh::AfterLoadThreaded()
{
    Super::AfterLoadThreaded();
    m_CollisionMesh.CookThreaded(*this, m_MeshUsageFlags);
}

PhysicsMesh* Mesh::GetConvexCollisionMesh()
{
    return m_CollisionMesh.GetConvexMesh(*this);
}

PhysicsMesh* Mesh::GetTriangleCollisionMesh()
{
    return m_CollisionMesh.GetTriangleMesh(*this);
}

// The index is not checked, so callers must pass an existing submesh. firstByte is a byte offset
// that has to be even: 12 points at the seventh index.
const UInt16* Mesh::GetSubMeshBuffer16(int index) const
{
    const SubMesh& subMesh = m_SubMeshes[index];
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + subMesh.firstByte);
}

// Hands out a pointer into the mesh's own buffer. It goes stale as soon as the indices are resized
// or replaced.
void Mesh::GetIndexBufferData(const void*& data, int& indexSize, int& indexCount) const
{
    data = m_IndexBuffer.data();
    indexSize = 2;
    indexCount = GetIndexCount();
}

int Mesh::GetTotalTriangleCount() const
{
    // Stored counts are not checked against the indices (they only feed
    // statistics): the sum saturates instead of overflowing.
    std::int64_t total = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        total += subMesh.triangleCount;
    return int(std::min<std::int64_t>(total, INT_MAX));
}

// Finds the highest and lowest bone index in one pass and keeps both until ClearSkinCache. All
// four slots count, even those with zero weight. Both searches start at 0, so an empty skin gives
// 0, and the result can never be the -1 that means "not computed yet". The lowest index is
// refreshed only here, together with the highest.
int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        int highest = 0;
        int lowest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int index : influence.boneIndex)
            {
                highest = std::max(highest, index);
                lowest = std::min(lowest, index);
            }
        m_MaxBoneIndex = highest;
        m_MinBoneIndex = lowest;
    }
    return m_MaxBoneIndex;
}

// Gives the skin in the form needed for 4, 2 or 1 bones per vertex, and null for other counts or
// an empty skin. Four bones use the skin itself; the other two forms are built on first use.
// Callers must not keep the pointer past a change of the skin, which clears the caches.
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
                // The two kept weights are scaled to add up to 1 again: 0.5 and 0.25 have a sum of
                // 0.75 and become about 0.667 and 0.333.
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
        // One bone needs no weight, so only the index is kept. It is the bone in slot 0, whichever
        // slot weighs most.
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

// Has to run after every change to m_Skin. The cached arrays are rebuilt only when empty and the
// bone range only when it is -1, so stale values would otherwise be served indefinitely.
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

// Any mode other than kSkinnedUsersForgetMesh is treated as a change of bounds. The iterator moves
// on before the call, so a user may unlink its own node while handling it.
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

// Only the latest fence is kept, so a new one replaces one that has not been waited for.
void Mesh::SetCpuFence(UInt32 fence)
{
    m_CpuFence = fence;
    m_HasCpuFence = true;
}

// Waits at most once for each fence: the flag is cleared afterwards and further calls return at
// once. That makes it cheap for every editing method to call this first, even when one calls
// another. Without a device there is nothing to wait for, and the flag is simply cleared.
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

// Leaves a valid mesh with no vertices and one empty submesh. The dirty flags are set directly
// instead of through SetChannelsDirty, so no message goes out to users.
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

// Fills a container of plain elements that it knows only through the resize and data callbacks.
// The elements come either from a separate resource image, addressed by offset and size, or from
// the object's own data, after a stored count. On failure both routes leave the container empty.
void Mesh::ReadPlainArray(BinaryReadTransfer& transfer, void* container, std::size_t elementSize,
                          void (*resize)(void*, std::size_t), void* (*data)(void*))
{
    CachedReader& reader = transfer.GetCachedReader();
    if (transfer.GetActiveResourceImage() != nullptr)
    {
        ResourceImageRange range;
        transfer.GetResourceImageRange(range);
        // Multiplied in 64 bits: 70,000,000 elements of 64 bytes are 4,480,000,000 bytes, more
        // than 32 bits hold. The comparison with SIZE_MAX then protects the cast where size_t is
        // narrower.
        const std::uint64_t byteCount = std::uint64_t(range.size) * elementSize;
        const void* source =
            byteCount <= SIZE_MAX ? transfer.GetResourceImageData(range.offset, std::size_t(byteCount)) : nullptr;
        // Done before the result is looked at, so success and failure both leave the image
        // deselected.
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
    // The size is known to fit here. An empty array skips the read, so data() is not asked for a
    // pointer to no elements.
    resize(container, std::size_t(count));
    if (count > 0)
        transfer.ReadDirect(data(container), std::size_t(count) * elementSize);
}

// Returns the first problem found, or null. The layout is checked first because every later test
// relies on the vertex count. The rest of the mesh code reads vertices through submesh ranges and
// indices without further checks, so what passes here must hold for all of them.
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
        // Worked out in 64 bits, so that a huge stored count cannot wrap to a small end. A submesh
        // at byte 12 with 6 indices ends at byte 24.
        const std::uint64_t end = std::uint64_t(subMesh.firstByte) + 2 * std::uint64_t(subMesh.indexCount);
        if (end > indexBytes)
            return "a submesh reaches past the index buffer";
        // Gaps are allowed, overlaps and reversed order are not. SetSubMeshIndices and
        // SetSubMeshCount depend on this when they move or cut off everything behind a submesh.
        if (subMesh.firstByte < previousEnd)
            return "a submesh overlaps or precedes the one before it";
        previousEnd = end;
        if (std::uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return "a submesh's vertex range reaches past the vertices";
    }
    const UInt8* indices = m_IndexBuffer.data();
    for (std::size_t i = 0; i + 1 < m_IndexBuffer.size(); i += 2)
    {
        // Puts the index together from its low and high byte. Every index in the buffer is tested,
        // also those no submesh uses, and with no vertices any index fails.
        const UInt16 index = UInt16(indices[i] | (indices[i + 1] << 8));
        if (index >= vertexCount)
            return "an index is not below the vertex count";
    }
    // The skin is either absent or complete, because entry i belongs to vertex i.
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
        return "the skin does not hold one entry per vertex";
    return nullptr;
}

// Runs after the fields have been read. The caches and dirty flags are reset first, so they are
// right on every way out. Decompress repeats CheckData, which has just passed, so its result needs
// no test. CheckMeshData runs for compressed meshes as well: CheckData does not compare the
// indices with the vertex count.
void Mesh::AfterRead(CompressedMesh& compressed)
{
    ClearSkinCache();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    const char* failure = nullptr;
    if (m_MeshCompression != 0)
    {
        failure = compressed.CheckData(*this);
        if (failure == nullptr)
            compressed.Decompress(*this);
    }
    if (failure == nullptr)
        failure = CheckMeshData();
    if (failure == nullptr)
        return;
    ErrorStringObject(std::string("Mesh '") + GetName() + "' is damaged and was emptied: " + failure, GetInstanceID());
    ResetToEmpty();
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

// ---- Editing ----

namespace
{
const UInt32 kVertexBit = 1u << kShaderChannelVertex;

std::string OutOfBoundsMessage(const char* name)
{
    return std::string("Mesh.") + name +
           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
}

// Copies one element for each vertex, so source must hold GetVertexCount() of them. The iterator
// steps by the channel's stride, which lets channels share a stream.
template <class T> void CopyIntoChannel(VertexData& data, ShaderChannel channel, const T* source)
{
    StrideIterator<T> out = data.MakeStrideIterator<T>(channel);
    for (UInt32 i = 0; i < data.GetVertexCount(); ++i, ++out)
        *out = source[i];
}

// The reverse of CopyIntoChannel: out needs room for GetVertexCount() elements, and the channel
// has to exist when there are vertices.
template <class T> void CopyFromChannel(const VertexData& data, ShaderChannel channel, T* out)
{
    StrideIterator<T> in = data.MakeStrideIterator<T>(channel);
    for (UInt32 i = 0; i < data.GetVertexCount(); ++i, ++in)
        out[i] = *in;
}

// Uses memcpy, so the bytes need no alignment.
UInt16 ReadIndex16(const UInt8* bytes, std::size_t i)
{
    UInt16 value;
    std::memcpy(&value, bytes + 2 * i, 2);
    return value;
}
} // namespace

// The last step of an edit. The flags are only ever added to here and stay set until an upload, so
// several edits cost one upload. Collision shapes depend on positions and indices alone, so a
// change of normals or colours does not make them stale. The message goes out even when both
// arguments say that nothing changed, which SetBoneWeights makes use of.
void Mesh::SetChannelsDirty(UInt32 changedChannels, bool indicesChanged)
{
    m_VerticesDirty |= changedChannels != 0;
    m_IndicesDirty |= indicesChanged;
    if ((changedChannels & kVertexBit) != 0 || indicesChanged)
        m_CollisionMesh.SetDirty();
    NotifyUsers(kOnDidModifyMesh);
}

// Changes the set of channels but keeps the vertex count, and returns the channels that were
// added: a mesh with 0b0011 asked for 0b1011 returns 0b1000. The caller has to fill those.
// Pointers and iterators taken from the vertex block before this call may no longer be valid.
UInt32 Mesh::FormatVertices(UInt32 channels)
{
    const UInt32 previous = GetAvailableChannels();
    if (channels != previous)
    {
        WaitOnCpuFence();
        m_VertexData.Resize(GetVertexCount(), channels);
        NotifyUsers(kOnDidModifyMesh);
    }
    return channels & ~previous;
}

// Returns the added channels like FormatVertices but sends no message, so callers announce the
// change themselves. An existing skin follows the vertex count, since it must keep one entry per
// vertex; a mesh without a skin does not gain one.
UInt32 Mesh::ResizeVertices(UInt32 vertexCount, UInt32 channels, const StreamInfo* streamTemplate)
{
    const UInt32 previous = GetAvailableChannels();
    if (vertexCount != GetVertexCount() || channels != previous)
    {
        WaitOnCpuFence();
        m_VertexData.Resize(vertexCount, channels, streamTemplate);
        if (!m_Skin.empty())
        {
            const std::size_t oldSize = m_Skin.size();
            m_Skin.resize_uninitialized(vertexCount);
            // Runs only when the skin grew. The new entries come uninitialised from the resize and
            // would otherwise hold garbage bones and weights.
            for (std::size_t i = oldSize; i < m_Skin.size(); ++i)
                m_Skin[i] = BoneInfluence();
        }
    }
    return channels & ~previous;
}

// Fills vertices firstVertex up to, but not including, firstVertex + vertexCount. Channels that
// are named in the mask but not present in the mesh are skipped.
void Mesh::InitChannelsToDefault(UInt32 firstVertex, UInt32 vertexCount, UInt32 channels)
{
    const VertexData& data = m_VertexData;
    const UInt32 end = firstVertex + vertexCount;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ShaderChannel channel = ShaderChannel(c);
        if ((channels & (1u << c)) == 0 || !data.HasChannel(channel))
            continue;
        const VertexData::ChannelInfo& info = data.GetChannel(channel);
        for (UInt32 v = firstVertex; v < end; ++v)
        {
            UInt8* element = m_VertexData.GetDataPtr() + info.offset + std::size_t(v) * info.stride;
            switch (channel)
            {
            case kShaderChannelColor:
            {
                // White leaves the result unchanged when a shader multiplies by the vertex colour.
                const ColorRGBA32 white(255, 255, 255, 255);
                std::memcpy(element, &white, sizeof(white));
                break;
            }
            case kShaderChannelTexCoord1:
                // A second UV set that was never supplied repeats the first one. Only a mesh
                // without TexCoord0 gets zeros.
                if (data.HasChannel(kShaderChannelTexCoord0))
                {
                    const VertexData::ChannelInfo& uv0 = data.GetChannel(kShaderChannelTexCoord0);
                    std::memmove(element, m_VertexData.GetDataPtr() + uv0.offset + std::size_t(v) * uv0.stride,
                                 sizeof(Vector2f));
                }
                else
                    std::memset(element, 0, sizeof(Vector2f));
                break;
            case kShaderChannelVertex:
            case kShaderChannelNormal:
                std::memset(element, 0, sizeof(Vector3f));
                break;
            case kShaderChannelTexCoord0:
                std::memset(element, 0, sizeof(Vector2f));
                break;
            case kShaderChannelTangent:
                std::memset(element, 0, sizeof(Vector4f));
                break;
            default:
                break;
            }
        }
    }
}

// Replaces all positions, adding or removing vertices as needed. Every check is made before the
// first change, so a refused call leaves the mesh as it was. The largest accepted count is 65,535.
// A null pointer is allowed when the count is 0.
void Mesh::SetVertices(const Vector3f* positions, int count)
{
    if (count >= 65536)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    if (count < 0 || (count > 0 && positions == nullptr))
    {
        ErrorString("Mesh.vertices: the supplied array is NULL.");
        return;
    }
    const UInt32 oldCount = GetVertexCount();
    // Shrinking must not leave an index without its vertex: index 50 refuses a new count of 50.
    // Indices have to be replaced or cleared before vertices are taken away.
    if (UInt32(count) < oldCount)
    {
        for (int i = 0; i < GetIndexCount(); ++i)
            if (ReadIndex16(m_IndexBuffer.data(), std::size_t(i)) >= count)
            {
                ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.");
                return;
            }
    }
    WaitOnCpuFence();
    const bool countChanged = UInt32(count) != oldCount;
    if (countChanged)
    {
        ResizeVertices(UInt32(count), GetAvailableChannels() | kVertexBit);
        // Every vertex added gets defaults, also after Clear(true) left the
        // channels with no vertices: added elements are otherwise garbage.
        const UInt32 others = GetAvailableChannels() & ~kVertexBit;
        if (others != 0 && UInt32(count) > oldCount)
            InitChannelsToDefault(oldCount, UInt32(count) - oldCount, others);
    }
    else if (!m_VertexData.HasChannel(kShaderChannelVertex))
        FormatVertices(GetAvailableChannels() | kVertexBit);
    // Copied only after the resize, which may have replaced the vertex block.
    CopyIntoChannel(m_VertexData, kShaderChannelVertex, positions);
    SetChannelsDirty(kVertexBit, false);
    // With an unchanged count the old bounds stay in place, so a caller that merely moves vertices
    // has to call RecalculateBounds itself.
    if (countChanged)
        RecalculateBounds();
}

namespace
{
// The shared steps of the channel setters; copy fills the channel.
template <class Copy>
void SetChannel(Mesh& mesh, ShaderChannel channel, const void* data, int count, const char* name, Copy copy)
{
    mesh.WaitOnCpuFence();
    const UInt32 bit = 1u << channel;
    // No data means that the channel is removed, which also works on a mesh that never had it.
    if (data == nullptr || count == 0)
    {
        mesh.FormatVertices(mesh.GetAvailableChannels() & ~bit);
        mesh.SetChannelsDirty(bit, false);
        return;
    }
    // The count has to match exactly, because the copy loops run over the mesh's vertex count and
    // do not look at count again.
    if (count < 0 || UInt32(count) != mesh.GetVertexCount())
    {
        ErrorString(OutOfBoundsMessage(name));
        return;
    }
    if ((mesh.GetAvailableChannels() & bit) == 0)
        mesh.FormatVertices(mesh.GetAvailableChannels() | bit);
    // Runs after the formatting on purpose: the lambdas take their iterators when called, so they
    // see the block that now contains the channel.
    copy();
    mesh.SetChannelsDirty(bit, false);
}
} // namespace

void Mesh::SetNormals(const Vector3f* normals, int count)
{
    SetChannel(*this, kShaderChannelNormal, normals, count, "normals",
               [&] { CopyIntoChannel(m_VertexData, kShaderChannelNormal, normals); });
}

void Mesh::SetTangents(const Vector4f* tangents, int count)
{
    SetChannel(*this, kShaderChannelTangent, tangents, count, "tangents",
               [&] { CopyIntoChannel(m_VertexData, kShaderChannelTangent, tangents); });
}

// Set 0 is TexCoord0, and any other number means TexCoord1.
void Mesh::SetUVChannel(int set, const Vector2f* uvs, int count)
{
    const ShaderChannel channel = set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1;
    SetChannel(*this, channel, uvs, count, set == 0 ? "uv" : "uv2",
               [&] { CopyIntoChannel(m_VertexData, channel, uvs); });
}

void Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    // Colours are held in stored order here (see RestoreColorsToStoredOrder),
    // so no device-order conversion is needed on the way in.
    SetChannel(*this, kShaderChannelColor, colors, count, "colors",
               [&]
               {
                   StrideIterator<ColorRGBA32> out = m_VertexData.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
                   for (UInt32 i = 0; i < GetVertexCount(); ++i, ++out)
                       *out = ColorRGBA32::FromColorRGBAf(colors[i]);
               });
}

void Mesh::SetColors32(const ColorRGBA32* colors, int count)
{
    SetChannel(*this, kShaderChannelColor, colors, count, "colors",
               [&] { CopyIntoChannel(m_VertexData, kShaderChannelColor, colors); });
}

// None of these getters checks anything: out needs room for GetVertexCount() elements, and the
// caller makes sure that the channel exists.
void Mesh::GetVertices(Vector3f* out) const
{
    CopyFromChannel(m_VertexData, kShaderChannelVertex, out);
}

void Mesh::GetNormals(Vector3f* out) const
{
    CopyFromChannel(m_VertexData, kShaderChannelNormal, out);
}

void Mesh::GetUV(int set, Vector2f* out) const
{
    CopyFromChannel(m_VertexData, set == 0 ? kShaderChannelTexCoord0 : kShaderChannelTexCoord1, out);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    CopyFromChannel(m_VertexData, kShaderChannelColor, out);
}

// Colours are held as bytes, so 255 becomes 1 and 128 becomes about 0.502. Values set through
// SetColors come back rounded to these steps.
void Mesh::GetColors(ColorRGBAf* out) const
{
    StrideIterator<ColorRGBA32> in = m_VertexData.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
    for (UInt32 i = 0; i < GetVertexCount(); ++i, ++in)
        out[i] = ColorRGBAf(in->r / 255.0F, in->g / 255.0F, in->b / 255.0F, in->a / 255.0F);
}

// Null or an empty array removes the skin. Otherwise there must be exactly one entry per vertex,
// and a wrong count leaves the old skin in place. The caches are cleared up front, which is
// harmless on failure because they are rebuilt on demand.
bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    WaitOnCpuFence();
    ClearSkinCache();
    if (count == 0 || weights == nullptr)
    {
        m_Skin.clear();
        return true;
    }
    if (count < 0 || UInt32(count) != GetVertexCount())
    {
        ErrorString(OutOfBoundsMessage("boneWeights"));
        return false;
    }
    m_Skin.assign(weights, weights + count);
    // Weights are not part of the vertex block, so nothing is marked for upload; the call only
    // sends the message.
    SetChannelsDirty(0, false);
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    if (poses == nullptr || count <= 0)
        m_BindPose.clear();
    else
        m_BindPose.assign(poses, poses + count);
}

// Replaces the indices of one submesh and keeps the rest of the index buffer consistent. All
// arguments are checked before anything changes. Then the bytes behind the submesh are moved, the
// new indices are written, and the offsets, triangle count, vertex range and bounds are derived
// from them.
bool Mesh::SetSubMeshIndices(const void* indices, int count, int subMesh, UInt32 flags)
{
    if (indices == nullptr && count > 0)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // A list needs three indices per triangle, while a strip may have any length.
    const bool strip = (flags & kIndicesStrip) != 0;
    if (count < 0 || (!strip && count % 3 != 0))
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool is16 = (flags & kIndices16Bit) != 0;
    auto indexAt = [&](int i) -> UInt32
    { return is16 ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i]; };
    // The buffer keeps 16-bit indices: a larger one (a mesh of more than
    // 65 535 vertices) would be stored as another vertex.
    const UInt32 limit = std::min<UInt32>(GetVertexCount(), kMaxMeshIndex + 1);
    for (int i = 0; i < count; ++i)
        if (indexAt(i) >= limit)
        {
            ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }
    WaitOnCpuFence();

    // All positions are in bytes. In a 36-byte buffer, a submesh at byte 12 with 6 indices ends at
    // 24 and has a tail of 12. Given 3 new indices, its end moves to 18 and the buffer shrinks to
    // 30.
    SubMesh& target = m_SubMeshes[subMesh];
    const std::size_t start = target.firstByte;
    const std::size_t oldEnd = start + 2 * std::size_t(target.indexCount);
    const std::size_t newEnd = start + 2 * std::size_t(count);
    const std::size_t tail = m_IndexBuffer.size() - oldEnd;
    const std::size_t newSize = m_IndexBuffer.size() - (oldEnd - start) + 2 * std::size_t(count);
    // The mesh's own buffer takes the indices in place, so that a mesh whose
    // triangles a script sets again and again (a sprite changing its frame)
    // keeps its memory; a buffer the mesh does not own (read in place from
    // a file) or indices read from the buffer itself go to a new one.
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(indices);
    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(m_IndexBuffer.data());
    // Two ranges overlap when each begins before the other ends. The capacity is used instead of
    // the size, because growing in place can write to the spare memory as well.
    const bool overlaps =
        count > 0 && from < own + m_IndexBuffer.capacity() && own < from + std::size_t(count) * (is16 ? 2 : 4);
    auto writeIndices = [&](UInt8* buffer)
    {
        for (int i = 0; i < count; ++i)
        {
            const UInt16 value = UInt16(indexAt(i));
            std::memcpy(buffer + start + 2 * std::size_t(i), &value, 2);
        }
    };
    if (m_IndexBuffer.owns_data() && !overlaps)
    {
        // The order matters. A growing buffer is enlarged first, so that the tail has somewhere to
        // go. A shrinking one is cut only after its tail has moved down, or the tail would be
        // lost. The new indices come last, since they may cover the place where the tail used to
        // be.
        if (newEnd > oldEnd)
            m_IndexBuffer.resize_uninitialized(newSize);
        // Old and new place of the tail can overlap, which calls for memmove. data() is read again
        // because the resize may have moved the buffer.
        if (tail != 0 && newEnd != oldEnd)
            std::memmove(m_IndexBuffer.data() + newEnd, m_IndexBuffer.data() + oldEnd, tail);
        m_IndexBuffer.resize_uninitialized(newSize);
        writeIndices(m_IndexBuffer.data());
    }
    else
    {
        // Assembled from the bytes before the submesh, the tail and the new indices. The old
        // buffer is replaced only at the end, because the indices may still be read from it.
        IndexContainer rebuilt(kMemGeometry);
        rebuilt.resize_uninitialized(newSize);
        if (start != 0)
            std::memcpy(rebuilt.data(), m_IndexBuffer.data(), start);
        if (tail != 0)
            std::memcpy(rebuilt.data() + newEnd, m_IndexBuffer.data() + oldEnd, tail);
        writeIndices(rebuilt.data());
        m_IndexBuffer = std::move(rebuilt);
    }

    target.indexCount = UInt32(count);
    target.isTriStrip = flags & kIndicesStrip;
    // Each later submesh starts where the one before it ends, so this must go upwards and needs
    // the new indexCount: 6 indices from byte 0 put the next submesh at byte 12.
    for (int s = subMesh + 1; s < GetSubMeshCount(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + 2 * m_SubMeshes[s - 1].indexCount;
    target.triangleCount =
        strip ? UInt32(CountTrianglesInStrip(GetSubMeshBuffer16(subMesh), count)) : UInt32(count / 3);
    // Reads the stored indices, so the buffer and the submesh entry must be final by now.
    CalculateSubMeshVertexRange(subMesh);
    // Updates the box of this submesh only; the box of the whole mesh is left as it is.
    RecalculateSubMeshBounds(subMesh);
    if (flags & kIndicesRebuildCollision)
        m_CollisionMesh.SetDirty();
    SetChannelsDirty(0, true);
    return true;
}

// The literal flags have to agree with the kIndices constants that SetSubMeshIndices tests. The
// 16-bit version below passes the same values plus one.
bool Mesh::SetSubMeshTriangles(const UInt32* indices, int count, int subMesh, bool strip)
{
    return SetSubMeshIndices(indices, count, subMesh, strip ? 6 : 4);
}

bool Mesh::SetSubMeshIndices16(const UInt16* indices, int count, int subMesh, bool strip)
{
    return SetSubMeshIndices(indices, count, subMesh, strip ? 7 : 5);
}

// Zero removes every submesh, unlike Clear, which leaves an empty one. A negative count is
// ignored.
void Mesh::SetSubMeshCount(int count)
{
    if (count < 0)
        return;
    WaitOnCpuFence();
    const int current = GetSubMeshCount();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // Cuts the buffer where the first dropped submesh begins. With submeshes at bytes 0, 12
        // and 30, a count of 2 keeps 30 bytes. This works because submeshes are stored in
        // ascending order.
        m_IndexBuffer.resize_uninitialized(m_SubMeshes[count].firstByte);
        m_SubMeshes.resize_uninitialized(std::size_t(count));
    }
    else if (count > current)
    {
        for (int s = current; s < count; ++s)
        {
            SubMesh added;
            // A new submesh is empty and starts at the end of the buffer, so SetSubMeshIndices can
            // later fill it without moving the ones before it.
            added.firstByte = UInt32(m_IndexBuffer.size());
            m_SubMeshes.push_back(added);
        }
        RecalculateBounds();
    }
}

// Adds to out without clearing it, which is how GetAllTriangles joins the submeshes into one list.
// Strips are turned into separate triangles, so the result is always a list. A bad submesh index
// logs an error and leaves out as it was.
void Mesh::AppendTriangles(TriangleIndices32& out, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[subMesh];
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    if (range.isTriStrip)
        AppendStripAsTriangles(indices, int(range.indexCount), out);
    else
        for (UInt32 i = 0; i < range.indexCount; ++i)
            out.push_back(indices[i]);
}

void Mesh::GetTriangles(TriangleIndices32& out, int subMesh) const
{
    out.clear();
    AppendTriangles(out, subMesh);
}

void Mesh::GetAllTriangles(TriangleIndices32& out) const
{
    out.clear();
    for (int s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s);
}

// A submesh stored as a list gives an empty result without an error; only a bad submesh index is
// reported.
void Mesh::GetStrips(TriangleIndices32& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& range = m_SubMeshes[subMesh];
    if (!range.isTriStrip)
        return;
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    for (UInt32 i = 0; i < range.indexCount; ++i)
        out.push_back(indices[i]);
}

// Finds the lowest and highest vertex the submesh refers to. Indices 7, 3 and 9 give a first
// vertex of 3 and a count of 7, which includes unused vertices in between.
void Mesh::CalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& range = m_SubMeshes[subMesh];
    // Without indices, low and high would keep their starting values and produce a meaningless
    // range.
    if (range.indexCount == 0)
    {
        range.firstVertex = 0;
        range.vertexCount = 0;
        return;
    }
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    UInt32 low = 0xFFFF;
    UInt32 high = 0;
    for (UInt32 i = 0; i < range.indexCount; ++i)
    {
        low = std::min<UInt32>(low, indices[i]);
        high = std::max<UInt32>(high, indices[i]);
    }
    range.firstVertex = low;
    range.vertexCount = high - low + 1;
}

namespace
{
// The centre/extent box of the points; zero without points.
template <class PointAt> AABB BoxOf(std::size_t count, PointAt pointAt)
{
    // Checked separately because the search below starts from the first point.
    if (count == 0)
        return AABB();
    Vector3f low = pointAt(0);
    Vector3f high = low;
    for (std::size_t i = 1; i < count; ++i)
    {
        const Vector3f& p = pointAt(i);
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // The extent is half the size: points from 0 to 4 along an axis give a centre of 2 and an
    // extent of 2.
    return AABB((high + low) * 0.5F, (high - low) * 0.5F);
}
} // namespace

// Covers only the vertices this submesh refers to; one that is used several times changes nothing.
// It sends no message, so that CalculateBounds can run it for every submesh and its caller can
// notify once.
void Mesh::CalculateSubMeshBounds(int subMesh)
{
    SubMesh& range = m_SubMeshes[subMesh];
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    StrideIterator<Vector3f> positions = m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    // The pointer is null when the mesh has no positions, and the box is then zero.
    if (positions.GetPointer() == nullptr)
    {
        range.localAABB = AABB();
        return;
    }
    range.localAABB = BoxOf(range.indexCount,
                            [&](std::size_t i) -> const Vector3f&
                            {
                                return *reinterpret_cast<const Vector3f*>(
                                    positions.GetPointer() + std::size_t(indices[i]) * positions.GetStride());
                            });
}

void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(kOnDidModifyMeshBounds);
    NotifySkinnedUsers(kSkinnedUsersBoundsChanged);
}

void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    CalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

// The mesh's box takes in every vertex, even one that no triangle uses, so it can be larger than
// all the submesh boxes together.
void Mesh::CalculateBounds()
{
    StrideIterator<Vector3f> positions = m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    if (positions.GetPointer() == nullptr)
        m_LocalAABB = AABB();
    else
        m_LocalAABB =
            BoxOf(GetVertexCount(),
                  [&](std::size_t i) -> const Vector3f&
                  { return *reinterpret_cast<const Vector3f*>(positions.GetPointer() + i * positions.GetStride()); });
    for (int s = 0; s < GetSubMeshCount(); ++s)
        CalculateSubMeshBounds(s);
}

void Mesh::RecalculateBounds()
{
    CalculateBounds();
    NotifyBoundsChanged();
}

// Replaces only the box of the whole mesh and keeps the submesh boxes. The next RecalculateBounds
// overwrites the value.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    if (GetVertexCount() > 0 && m_VertexData.HasChannel(kShaderChannelVertex))
    {
        const UInt32 normalBit = 1u << kShaderChannelNormal;
        // The channel is added before the iterators are made, because reformatting may replace the
        // vertex block they point into.
        if (!m_VertexData.HasChannel(kShaderChannelNormal))
            FormatVertices(GetAvailableChannels() | normalBit);
        // The triangles of all submeshes go into a single call, with strips already taken apart,
        // so every index range is treated alike.
        TriangleIndices32 triangles(kMemGeometry);
        GetAllTriangles(triangles);
        // The cast below reads UInt32 indices as int. That needs equal sizes, and the values fit
        // because the mesh's indices have only 16 bits.
        static_assert(sizeof(int) == sizeof(UInt32));
        CalculateNormals(m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex),
                         reinterpret_cast<const int*>(triangles.data()), int(GetVertexCount()),
                         int(triangles.size() / 3), m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelNormal));
    }
    SetChannelsDirty(1u << kShaderChannelNormal, false);
}

// Turns each triangle list into a strip where Stripify succeeds. Submeshes that are empty or
// already strips are skipped, and one that cannot be converted stays a list.
void Mesh::Optimize()
{
    WaitOnCpuFence();
    RecalculateBounds();
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        const SubMesh& range = m_SubMeshes[s];
        if (range.isTriStrip || range.indexCount == 0)
            continue;
        // AppendTriangles makes a separate 32-bit copy, so the source stays intact while
        // SetSubMeshIndices rewrites the index buffer.
        TriangleIndices32 list(kMemGeometry);
        AppendTriangles(list, s);
        TriangleIndices32 strip(kMemGeometry);
        if (Stripify(list.data(), int(list.size()), strip))
            SetSubMeshIndices(strip.data(), int(strip.size()), s, kIndicesStrip | kIndicesRebuildCollision);
    }
    SetChannelsDirty(0, true);
}

// Removes vertices, indices, submeshes and skin, but leaves the bind poses and the bounds alone.
void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnCpuFence();
    // Read before the vertices go, because the swap below loses the mask and SetChannelsDirty has
    // to be told which channels changed.
    const UInt32 channels = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        // Keeps the channels with no vertices in them. A later SetVertices then fills the added
        // elements with defaults.
        if (keepVertexLayout)
            ResizeVertices(0, channels);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    m_ColorsInDeviceOrder = false;
    ClearSkinCache();
    SetChannelsDirty(channels, true);
}

// Makes this mesh a transformed copy of source. The target has the same vertex count and channels,
// but its strides may differ, so each copy steps through both sides separately.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const VertexData& from = source.m_VertexData;
    const UInt32 count = from.GetVertexCount();
    const UInt32 channels = from.GetChannelMask();
    ResizeVertices(count, channels, from.GetStreams());

    if (from.HasChannel(kShaderChannelVertex))
    {
        StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<Vector3f> out = m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        TransformPoints3x4(matrix, &*in, in.GetStride(), &*out, out.GetStride(), count);
    }
    Matrix3x3f normalMatrix(matrix);
    // The inverse transpose keeps normals perpendicular under uneven scaling. With x scaled by 2,
    // the normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0) and, normalised, about (0.447, 0.894,
    // 0).
    normalMatrix.InvertTranspose();
    if (from.HasChannel(kShaderChannelNormal))
    {
        StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector3f> out = m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        for (UInt32 i = 0; i < count; ++i, ++in, ++out)
            *out = NormalizeSafe(normalMatrix.MultiplyVector3(*in));
    }
    if (from.HasChannel(kShaderChannelTangent))
    {
        StrideIterator<Vector4f> in = from.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        StrideIterator<Vector4f> out = m_VertexData.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (UInt32 i = 0; i < count; ++i, ++in, ++out)
        {
            // w is a sign and not a coordinate, so it is carried over while xyz is transformed and
            // normalised.
            const Vector3f xyz = NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(in->x, in->y, in->z)));
            *out = Vector4f(xyz.x, xyz.y, xyz.z, in->w);
        }
    }
    // UVs and colours do not depend on the transform and are copied as they are. The mask also
    // limits the copy to channels that the source has.
    const UInt32 copied =
        (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelColor);
    VertexData::CopyChannels(from.GetDataPtr(), count, from.GetChannels(), m_VertexData.GetDataPtr(),
                             m_VertexData.GetChannels(), channels & copied);
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    m_ColorsInDeviceOrder = source.m_ColorsInDeviceOrder;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    // The skin was replaced above, so bone data cached from the old one has to go.
    ClearSkinCache();
}

// ---- Device buffers ----

void Mesh::PrepareChannelsForDevice(UInt32 requestedChannels)
{
    // Colours and the second UV set are added to the mesh itself when a request names them and
    // they are absent. The addition is lasting, so later requests find the channels there, and
    // they are not reported as missing.
    UInt32 supplied = 0;
    const UInt32 color = 1u << kShaderChannelColor;
    const UInt32 uv1 = 1u << kShaderChannelTexCoord1;
    if ((requestedChannels & color) && !m_VertexData.HasChannel(kShaderChannelColor))
        supplied |= color;
    if ((requestedChannels & uv1) && !m_VertexData.HasChannel(kShaderChannelTexCoord1))
        supplied |= uv1;
    if (supplied != 0)
    {
        // Formatting only makes room. The defaults have to follow at once, or uninitialised values
        // would be uploaded.
        FormatVertices(GetAvailableChannels() | supplied);
        InitChannelsToDefault(0, GetVertexCount(), supplied);
    }
    // Neither GL ES device asks for colours in another byte order, so they
    // stay in stored order (the conversion would be a plain copy).
}

// Describes the vertex block for an upload without copying it: out holds pointers into the block
// and is valid only until the block changes. The preparation has to come first because it may
// reformat the block. Requested channels other than positions that the mesh lacks are returned as
// bits in missing.
void Mesh::FillVertexBufferData(VertexBufferData& out, UInt32 requestedChannels, UInt32& missing)
{
    PrepareChannelsForDevice(requestedChannels);
    missing = 0;
    out = VertexBufferData();
    for (int i = 0; i < kMaxVertexStreams; ++i)
        out.streams[i] = m_VertexData.GetStream(i);
    out.vertexSize = int(m_VertexData.GetVertexSize());
    auto supply = [&](ShaderChannel channel)
    {
        const VertexData::ChannelInfo& info = m_VertexData.GetChannel(channel);
        out.channels[channel].data = m_VertexData.GetDataPtr() + info.offset;
        out.channels[channel].stride = int(info.stride);
    };
    // Callers never get here for a mesh without positions.
    if ((requestedChannels & kVertexBit) && m_VertexData.HasChannel(kShaderChannelVertex))
        supply(kShaderChannelVertex);
    const ShaderChannel others[] = {kShaderChannelTangent, kShaderChannelNormal, kShaderChannelTexCoord0,
                                    kShaderChannelTexCoord1, kShaderChannelColor};
    for (ShaderChannel channel : others)
    {
        if ((requestedChannels & (1u << channel)) == 0)
            continue;
        if (m_VertexData.HasChannel(channel))
            supply(channel);
        else
            missing |= 1u << channel;
    }
    out.channelFormats[kShaderChannelColor] = 7;
    out.vertexCount = int(GetVertexCount());
}

// Returns the mesh's one shared buffer, uploading only what is out of date, or null when there is
// nothing to draw or no device. missing tells the caller which of its requested channels the mesh
// could not supply.
VBO* Mesh::GetSharedVBO(UInt32 requestedChannels, UInt32& missing)
{
    missing = 0;
    // Without positions there is nothing to place a vertex at: no buffer
    // rather than a channel pointing outside the block.
    if (m_IndexBuffer.empty() || !m_VertexData.HasChannel(kShaderChannelVertex))
        return nullptr;
    if (m_VBO == nullptr)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (device == nullptr)
            return nullptr;
        m_VBO = device->CreateVBO();
    }
    const UInt32 wanted = requestedChannels != 0 ? requestedChannels : kVertexBit;
    // The buffer only ever gains channels: holding 0b0011 and asked for 0b0101, it is refilled
    // with 0b0111. Users with different needs therefore do not force a new upload each time they
    // take turns.
    const UInt32 channels = m_ChannelsInVBO | wanted;
    if (!m_VerticesDirty && !m_IndicesDirty && channels == m_ChannelsInVBO && !m_VBO->IsVertexBufferLost())
    {
        // Nothing is examined again here, so the answer comes from the last upload, cut down to
        // the channels of this request.
        missing = m_LastMissingChannels & wanted;
        return m_VBO;
    }
    VertexBufferData data;
    UInt32 found = 0;
    FillVertexBufferData(data, channels, found);
    // Vertices and indices are uploaded independently: after a change of indices alone, the vertex
    // data is not sent again.
    if (m_VerticesDirty || channels != m_ChannelsInVBO || m_VBO->IsVertexBufferLost())
        m_VBO->UpdateVertexData(data);
    if (m_IndicesDirty)
    {
        IndexBufferData indices;
        indices.indices = m_IndexBuffer.data();
        indices.count = GetIndexCount();
        indices.indexSize = 2;
        m_VBO->UpdateIndexData(indices);
    }
    // Recorded only after the uploads. found covers all channels in the buffer and is kept for the
    // shortcut above, while the caller is told only about its own.
    m_ChannelsInVBO = channels;
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_LastMissingChannels = found;
    missing = found & wanted;
    return m_VBO;
}

// Fills a buffer that belongs to the caller. It always uploads everything and leaves the dirty
// flags and the channel record alone, because those describe the shared buffer. Without indices or
// positions it returns false and does not touch vbo.
bool Mesh::CopyToVBO(UInt32 channels, UInt32& missing, VBO& vbo)
{
    missing = 0;
    if (m_IndexBuffer.empty() || !m_VertexData.HasChannel(kShaderChannelVertex))
        return false;
    VertexBufferData data;
    FillVertexBufferData(data, channels, missing);
    vbo.UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = m_IndexBuffer.data();
    indices.count = GetIndexCount();
    indices.indexSize = 2;
    vbo.UpdateIndexData(indices);
    return true;
}

// Gives the device code plain function pointers, so it can reach meshes without knowing the class.
// The lambdas capture nothing, which is what allows them to be converted.
void Mesh::InstallDeviceSeams()
{
    GfxDeviceSeams& seams = GetGfxDeviceSeams();
    seams.getMeshVBO = [](Mesh& mesh, UInt32 channels, UInt32* outMissing) -> VBO*
    {
        UInt32 missing = 0;
        VBO* vbo = mesh.GetSharedVBO(channels, missing);
        // The caller may pass null when it does not care about missing channels.
        if (outMissing != nullptr)
            *outMissing = missing;
        return vbo;
    };
    seams.getSubMeshCount = [](Mesh& mesh) { return mesh.GetSubMeshCount(); };
    seams.transformVerticesStrided = &TransformVerticesStrided;
    seams.getSubMeshDrawInfo = [](Mesh& mesh, int index)
    {
        SubMeshDrawInfo info;
        // An index out of range gives a default SubMeshDrawInfo instead of reading past the
        // submeshes.
        if (index < 0 || index >= mesh.GetSubMeshCount())
            return info;
        const SubMesh& subMesh = mesh.GetSubMesh(index);
        info.firstByte = subMesh.firstByte;
        info.indexCount = int(subMesh.indexCount);
        info.topology = subMesh.isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles;
        info.triangleCount = int(subMesh.triangleCount);
        info.firstVertex = int(subMesh.firstVertex);
        info.vertexCount = int(subMesh.vertexCount);
        return info;
    };
}

// Gives owner a mesh of its own that it can change without affecting others. A mesh already marked
// with this owner's id is returned as it is, so repeated calls do not pile up copies.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->GetOwner() == owner.GetInstanceID())
        return mesh;
    // Outside a running world this is only reported; the instance is still made.
    if (!IsWorldRunning())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    Mesh* instance = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh != nullptr)
    {
        // The name and owner are set after the copy, so that they describe the instance and not
        // its source. The owner id is what the test at the top recognises next time.
        CopySerialized(*mesh, *instance);
        instance->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        instance->SetOwner(owner.GetInstanceID());
    }
    else
    {
        // With no source there is nothing to copy, so the new mesh is reset to its defaults, named
        // after its owner and taken through AfterLoad by hand.
        instance->Reset();
        instance->SetName(owner.GetName());
        instance->SetOwner(owner.GetInstanceID());
        instance->AfterLoad(kAfterLoadInstantiateOrCode);
    }
    return instance;
}
