/*
 * Sets up the object model once per process, fills meshes with predictable data and produces byte
 * images of them for the mesh tests. MakeMesh runs the set-up before producing a mesh; a test then
 * calls FillMesh and WriteMesh, or builds a StoredMesh and writes that instead. Both writers go
 * through WriteValue, so their bytes can be compared directly. Probe callbacks append to one
 * process-wide event log, which keeps its lines from test to test until a caller clears it.
 */
#include "Tests/Filters/MeshTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <mutex>

std::vector<std::string>& MeshEventLog()
{
    // Built on first use and shared by every caller, so a test that compares the whole log has to
    // clear it first.
    static std::vector<std::string> log;
    return log;
}

void MeshUserProbe::RegisterClass()
{
    RegisterDerivedClass<MeshUserProbe>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MeshUserProbe>(label, mode, __FILE__, __LINE__); });
}

namespace
{
// Enters a test class beneath a class of the player (whose record the class
// table makes), before the derivation answers are built.
template <ClassID kClassID, ClassID kBaseID> void RegisterStandInBeneath()
{
    if (Object::ClassIDToRecord(kBaseID) == nullptr)
        Object::GetRegisterClassFunction(kBaseID)();
    Object::RegisterClass(kClassID, kBaseID,
                          kClassID == kDerivedRendererStandInID ? "DerivedRendererStandIn" : "DerivedEmitterStandIn", 0,
                          nullptr, false);
}

// The message is a template argument because a callback has no other way to learn which message it
// serves. The cast relies on registration for class 212 alone. A probe labelled "first" logs
// "first OnDidModifyMesh".
template <const MessageIdentifier* kMessage> void RecordMeshMessage(Object* receiver, int, MessageData&)
{
    MeshEventLog().push_back(static_cast<MeshUserProbe*>(receiver)->m_Label + " " + kMessage->name);
}
} // namespace

void InitializeMeshTests()
{
    static std::once_flag once;
    // Order matters: class callbacks go in before the object model is initialised, message
    // callbacks after it, and the handler tables are built last so that they take in every
    // callback registered above. The once flag makes repeated calls from tests harmless.
    std::call_once(once,
                   []
                   {
                       Object::RegisterClassIDCallbacks(212, &MeshUserProbe::RegisterClass, nullptr, nullptr);
                       Object::RegisterClassIDCallbacks(
                           kDerivedRendererStandInID,
                           &RegisterStandInBeneath<kDerivedRendererStandInID, kClassIDMeshRenderer>, nullptr, nullptr);
                       Object::RegisterClassIDCallbacks(
                           kDerivedEmitterStandInID,
                           &RegisterStandInBeneath<kDerivedEmitterStandInID, kClassIDMeshParticleEmitter>, nullptr,
                           nullptr);
                       InitializeObjectModelForTests();
                       RegisterMessageCallback(212, kOnDidModifyMeshDelete, &RecordMeshMessage<&kOnDidModifyMeshDelete>,
                                               kOnDidModifyMeshDelete.parameterType);
                       RegisterMessageCallback(212, kOnDidModifyMesh, &RecordMeshMessage<&kOnDidModifyMesh>,
                                               kOnDidModifyMesh.parameterType);
                       RegisterMessageCallback(212, kOnDidModifyMeshBounds, &RecordMeshMessage<&kOnDidModifyMeshBounds>,
                                               kOnDidModifyMeshBounds.parameterType);
                       // What the player's class initialisation does for the filter.
                       MeshFilter::InitializeClass();
                       BuildMessageHandlerTables();
                   });
}

ObjectHandle<Mesh> MakeMesh()
{
    InitializeMeshTests();
    return ProduceForTest<Mesh>();
}

void FillMesh(Mesh& mesh, const MeshSample& sample)
{
    VertexData& vertices = mesh.GetVertexData();
    // Sizing comes first because the iterators below walk the storage laid out here. A channel
    // missing from the mask is expected to give equal begin and end iterators, so its loop writes
    // nothing.
    vertices.Resize(sample.vertexCount, sample.channels, sample.streams);
    UInt32 i = 0;
    for (auto p = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex),
              end = vertices.MakeEndIterator<Vector3f>(kShaderChannelVertex);
         p != end; ++p, ++i)
        *p = Vector3f(float(i), float(2 * i), float(3 * i));
    i = 0;
    for (auto n = vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal),
              end = vertices.MakeEndIterator<Vector3f>(kShaderChannelNormal);
         n != end; ++n, ++i)
        *n = Vector3f(0.0F, 1.0F, float(i) * 0.5F);
    i = 0;
    for (auto c = vertices.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor),
              end = vertices.MakeEndIterator<ColorRGBA32>(kShaderChannelColor);
         c != end; ++c, ++i)
        *c = ColorRGBA32(UInt8(i), UInt8(i * 3), 200, 255);
    i = 0;
    for (auto uv = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0),
              end = vertices.MakeEndIterator<Vector2f>(kShaderChannelTexCoord0);
         uv != end; ++uv, ++i)
        *uv = Vector2f(float(i) / 8.0F, 1.0F - float(i) / 8.0F);

    // Three submeshes back to back: a list, a strip, a list.
    const UInt16 count = UInt16(sample.vertexCount);
    // Needs at least four vertices, or count - 4 wraps round to a huge index. With nine vertices
    // the strip is 5, 6, 7, 8 and the last list is 0, 2, 8, 1, 2, 3.
    const std::vector<std::vector<UInt16>> ranges = {
        {0, 1, 2},
        {UInt16(count - 4), UInt16(count - 3), UInt16(count - 2), UInt16(count - 1)},
        {0, 2, UInt16(count - 1), 1, 2, 3},
    };
    Mesh::IndexContainer& indexBuffer = mesh.GetIndexBufferForEditing();
    Mesh::SubMeshContainer& subMeshes = mesh.GetSubMeshesForEditing();
    indexBuffer.clear();
    subMeshes.clear();
    for (std::size_t r = 0; r < ranges.size(); ++r)
    {
        SubMesh subMesh;
        // An offset in bytes, taken before this range is appended. Ranges of 3, 4 and 6 two-byte
        // indices start at bytes 0, 6 and 14.
        subMesh.firstByte = UInt32(indexBuffer.size());
        subMesh.indexCount = UInt32(ranges[r].size());
        // The strip is marked 2 rather than 1, so a round trip that reduced the field to a plain
        // yes or no would show.
        subMesh.isTriStrip = r == 1 ? 2 : 0;
        // A strip yields two triangles fewer than it has indices: 4 give 2. The lists give 3 / 3 =
        // 1 and 6 / 3 = 2, five triangles in all.
        subMesh.triangleCount = r == 1 ? 2 : subMesh.indexCount / 3;
        // Starting from the opposite extremes lets the first index set both bounds.
        UInt16 low = 0xFFFF;
        UInt16 high = 0;
        for (UInt16 index : ranges[r])
        {
            // Indices are stored as 16 bits, low byte first.
            indexBuffer.push_back(UInt8(index & 0xFF));
            indexBuffer.push_back(UInt8(index >> 8));
            low = std::min(low, index);
            high = std::max(high, index);
        }
        subMesh.firstVertex = low;
        // Both ends count, hence the extra one: indices 5 to 8 span 8 - 5 + 1 = 4 vertices.
        subMesh.vertexCount = high - low + 1u;
        subMesh.localAABB = AABB(Vector3f(float(r), 0, 0), Vector3f(1, 1, 1));
        subMeshes.push_back(subMesh);
    }
    if (sample.skinned)
    {
        Mesh::BoneInfluenceContainer& skin = mesh.GetSkinForEditing();
        skin.clear();
        for (UInt32 v = 0; v < sample.vertexCount; ++v)
        {
            BoneInfluence influence;
            influence.weight[0] = 0.75F;
            influence.weight[1] = 0.25F;
            // The two remainders differ from vertex 3 on, so swapped or shifted bone slots become
            // visible: vertex 4 gets bones 1 and 4. The weights sum to 1.
            influence.boneIndex[0] = int(v % 3);
            influence.boneIndex[1] = int(v % 5);
            skin.push_back(influence);
        }
    }
    Mesh::BindPoseContainer& bindPoses = mesh.GetBindPoseForEditing();
    bindPoses.clear();
    for (int b = 0; b < sample.bindPoses; ++b)
    {
        Matrix4x4f pose;
        pose.SetTranslate(Vector3f(float(b), 0.5F, -1.0F));
        // An off-diagonal element makes the pose more than a pure translation, so a wrong element
        // order changes the bytes.
        pose.Get(0, 1) = 0.25F;
        bindPoses.push_back(pose);
    }
    mesh.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // The field-by-field layout test repeats this 4 in its stored form; change both together.
    mesh.SetMeshUsageFlags(4);
}

std::vector<UInt8> WriteMesh(Mesh& mesh)
{
    return WriteValue(mesh);
}

std::size_t ReadMesh(const std::vector<UInt8>& bytes, Mesh& mesh)
{
    return ReadValue(bytes, mesh);
}

StoredMesh StoredMesh::Valid(UInt32 vertexCount, const std::vector<UInt16>& indices)
{
    StoredMesh stored;
    stored.name = "stored";
    stored.vertexData.channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    stored.vertexData.vertexCount = vertexCount;
    stored.vertexData.streams[0] = MakeStreamInfo(stored.vertexData.channels, 16);
    // Each vertex takes 24 bytes, two Vector3f of 12 bytes, so four vertices need 96. The contents
    // are all zero.
    stored.vertexData.bytes.assign(std::size_t(vertexCount) * 24, 0);
    SubMesh subMesh;
    // The indices are taken as given, without a check against vertexCount, so a caller can
    // describe out-of-range ones. The count should be a multiple of three, as the triangle count
    // is rounded down.
    subMesh.indexCount = UInt32(indices.size());
    subMesh.triangleCount = subMesh.indexCount / 3;
    subMesh.vertexCount = vertexCount;
    stored.subMeshes.push_back(subMesh);
    for (UInt16 index : indices)
    {
        stored.indexBuffer.push_back(UInt8(index & 0xFF));
        stored.indexBuffer.push_back(UInt8(index >> 8));
    }
    return stored;
}

std::vector<UInt8> StoredMesh::Write()
{
    return WriteValue(*this);
}
