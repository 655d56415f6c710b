// Reads arbitrary bytes as a mesh, then runs what reads a mesh's data: every
// channel of every vertex, every submesh's indices (strips destripped), the
// positions the indices name, and the skin in each form. A crash, hang or
// out-of-bounds access is a fault; a damaged mesh must read as the empty one.
//
// The first byte picks the form: 0 feeds the rest as the mesh's bytes; 1 to 4
// overlay the rest, from a position chosen by the next two bytes, onto a
// sample mesh (plain, two streams, skinned, compressed record) so that the
// damage lands inside a well-formed file. 5 builds a compressed mesh from the
// rest: submeshes, then every packed vector with its count, width, start,
// range and bytes taken from the input, written in the stored layout.
//
// Every mesh that reads is then skinned with identity bones for one, two and
// four influences (when its skin passes the skinned-mesh update's checks and
// its vertices are one interleaved stream), and combined with itself, every
// submesh twice, into a third mesh.

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/Support/FuzzInputCursor.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<UInt8> WriteSample(Mesh& mesh)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    mesh.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

std::vector<UInt8> MakeSample(int kind)
{
    const StreamInfo twoStreams[kMaxVertexStreams] = {
        MakeStreamInfo(kVertex | kNormal, 16), MakeStreamInfo(kColor | kUV0, 16), {0, 0, 0, 16}, {0, 0, 0, 16}};
    Mesh* mesh = NewMesh();
    const UInt32 count = 6;
    mesh->GetVertexData().Resize(count, kVertex | kNormal | kColor | kUV0, kind == 2 ? twoStreams : nullptr);
    std::memset(mesh->GetVertexData().GetDataPtr(), 0x3F, mesh->GetVertexData().GetDataSize());
    const UInt16 indices[] = {0, 1, 2, 2, 1, 3, 3, 4, 5, 5};
    Mesh::IndexContainer& buffer = mesh->GetIndexBufferForEditing();
    buffer.assign(reinterpret_cast<const UInt8*>(indices), reinterpret_cast<const UInt8*>(indices) + sizeof(indices));
    Mesh::SubMeshContainer& subMeshes = mesh->GetSubMeshesForEditing();
    subMeshes.clear();
    SubMesh list;
    list.indexCount = 6;
    list.triangleCount = 2;
    list.vertexCount = 4;
    SubMesh strip;
    strip.firstByte = 12;
    strip.indexCount = 4;
    strip.isTriStrip = 2;
    strip.triangleCount = 2;
    strip.firstVertex = 3;
    strip.vertexCount = 3;
    subMeshes.push_back(list);
    subMeshes.push_back(strip);
    if (kind == 3 || kind == 4)
    {
        for (UInt32 v = 0; v < count; ++v)
        {
            BoneInfluence influence;
            influence.weight[0] = 1.0F;
            influence.boneIndex[0] = int(v % 2);
            mesh->GetSkinForEditing().push_back(influence);
        }
        mesh->GetBindPoseForEditing().resize_uninitialized(2);
        mesh->GetBindPoseForEditing()[0] = Matrix4x4f::identity;
        mesh->GetBindPoseForEditing()[1] = Matrix4x4f::identity;
    }
    if (kind == 4)
        mesh->SetMeshCompression(2);
    std::vector<UInt8> bytes = WriteSample(*mesh);
    DestroySingleObject(mesh);
    return bytes;
}

template <class T> float Touch(const VertexData& vertices, ShaderChannel channel)
{
    float sum = 0.0F;
    for (auto it = vertices.MakeStrideIterator<T>(channel), end = vertices.MakeEndIterator<T>(channel); it != end; ++it)
    {
        T value;
        std::memcpy(&value, it.GetPointer(), sizeof(T));
        sum += reinterpret_cast<const UInt8*>(&value)[sizeof(T) - 1];
    }
    return sum;
}

// What the consumers of a mesh read, all of it.
volatile float gSink;
void ReadEverything(Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    float sum = Touch<Vector3f>(vertices, kShaderChannelVertex) + Touch<Vector3f>(vertices, kShaderChannelNormal) +
                Touch<ColorRGBA32>(vertices, kShaderChannelColor) + Touch<Vector2f>(vertices, kShaderChannelTexCoord0) +
                Touch<Vector2f>(vertices, kShaderChannelTexCoord1) + Touch<Vector4f>(vertices, kShaderChannelTangent);
    const VertexData::ChannelInfo& positions = vertices.GetChannel(kShaderChannelVertex);
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const UInt16* indices = mesh.GetSubMeshBuffer16(s);
        std::vector<UInt16> triangles;
        if (subMesh.isTriStrip != 0)
        {
            triangles.resize(std::size_t(CountTrianglesInStrip(indices, int(subMesh.indexCount))) * 3);
            Destripify(indices, int(subMesh.indexCount), triangles.data());
        }
        else
            triangles.assign(indices, indices + subMesh.indexCount);
        for (UInt16 index : triangles)
        {
            Vector3f position;
            std::memcpy(&position, vertices.GetDataPtr() + positions.offset + std::size_t(index) * positions.stride,
                        sizeof(position));
            sum += position.x;
        }
    }
    const BoneInfluence* skin4 = static_cast<const BoneInfluence*>(mesh.GetSkinInfluence(4));
    const BoneInfluence2* skin2 = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluence(2));
    const int* skin1 = static_cast<const int*>(mesh.GetSkinInfluence(1));
    if (skin4 != nullptr)
    {
        for (UInt32 v = 0; v < mesh.GetVertexCount(); ++v)
            sum += skin4[v].weight[3] + skin2[v].weight[1] + float(skin1[v]);
    }
    sum += float(mesh.GetMaxBoneIndex()) + float(mesh.GetTotalTriangleCount());
    // The editing readers, smooth normals and the device upload over the same
    // mesh.
    TriangleIndices32 list;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        mesh.GetTriangles(list, s);
        sum += float(list.size());
    }
    mesh.RecalculateNormals();
    UInt32 missing = 0;
    const UInt32 everything = (1u << kShaderChannelCount) - 1;
    if (VBO* vbo = mesh.GetSharedVBO(everything, missing))
        sum += float(vbo->GetVertexDataSize() + int(missing));
    // The collision shapes: welded triangles, the hull and the tree.
    sum += mesh.GetTriangleCollisionMesh() != nullptr ? 1.0F : 0.0F;
    sum += mesh.GetConvexCollisionMesh() != nullptr ? 1.0F : 0.0F;
    gSink = sum;
}

// Skins mesh into a buffer of its own with identity bones, as the
// skinned-mesh update would hand it over: bone indices must lie within the
// bind poses, and the channels must form one interleaved stream.
void SkinWithIdentityBones(Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    const int boneCount = int(mesh.GetBindPose().size());
    if (mesh.GetSkin().size() < vertices.GetVertexCount() || boneCount == 0 || vertices.GetVertexCount() == 0)
        return;
    for (const BoneInfluence& influence : mesh.GetSkin())
        for (int index : influence.boneIndex)
            if (index < 0 || index >= boneCount)
                return;
    const StreamInfo& stream = vertices.GetStream(0);
    if (stream.channelMask != vertices.GetChannelMask() || !vertices.HasChannel(kShaderChannelVertex) ||
        vertices.GetChannel(kShaderChannelVertex).offset != stream.offset)
        return;
    const int stride = int(stream.stride);
    const UInt8* first = vertices.GetDataPtr() + stream.offset;
    auto offsetOf = [&](ShaderChannel channel) { return int(vertices.GetChannel(channel).offset - stream.offset); };

    SkinMeshInfo job;
    job.inVertices = first;
    job.inStride = job.outStride = stride;
    job.vertexCount = int(vertices.GetVertexCount());
    job.vertexData = &vertices;
    job.skinNormals = vertices.HasChannel(kShaderChannelNormal);
    job.skinTangents = vertices.HasChannel(kShaderChannelTangent);
    job.normalOffset = job.skinNormals ? offsetOf(kShaderChannelNormal) : 0;
    job.tangentOffset = job.skinTangents ? offsetOf(kShaderChannelTangent) : 0;
    job.copyDataOffset = job.skinNormals ? job.normalOffset + 12 : 12;
    job.copyDataSize = (job.skinTangents ? job.tangentOffset : stride) - job.copyDataOffset;
    if (job.copyDataSize < 0)
        return;
    std::vector<UInt8> destination(std::size_t(stride) * std::size_t(job.vertexCount));
    for (int bones : {1, 2, 4})
    {
        job.bonesPerVertex = bones;
        job.compactSkin = mesh.GetSkinInfluence(bones);
        SkinMeshInfo::AllocateBuffer(job, boneCount);
        for (int b = 0; b < boneCount; ++b)
            job.cachedPose[b] = Matrix4x4f::identity;
        job.outVertices = destination.data();
        DeformSkinnedMesh(job);
        SkinMeshInfo::ReleaseTempBuffer(job);
    }
}

// Combines every submesh of mesh twice into a new mesh.
void CombineWithItself(Mesh& mesh)
{
    std::vector<CombineInstance> instances;
    for (int copy = 0; copy < 2; ++copy)
        for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            CombineInstance instance;
            instance.mesh = &mesh;
            instance.submesh = s;
            instance.transform.Get(0, 3) = float(copy);
            instances.push_back(instance);
        }
    Mesh* combined = NewMesh();
    for (bool merge : {true, false})
        CombineMeshes(instances.data(), instances.size(), *combined, merge, merge);
    DestroySingleObject(combined);
}

void ReadMesh(const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    Mesh* mesh = NewMesh();
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    mesh->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    // A mesh read from damaged bytes is still checked: a failed check empties
    // it, a read cut short leaves consistent fields.
    if (mesh->CheckMeshData() == nullptr)
    {
        // As a load does it: the loading thread's step (collision cooking
        // when the usage flags ask), then the main thread's.
        mesh->AfterLoadThreaded();
        mesh->AfterLoad(kAfterLoadFromDiskThreaded);
        ReadEverything(*mesh);
        SkinWithIdentityBones(*mesh);
        CombineWithItself(*mesh);
    }
    else
        __builtin_trap();
    DestroySingleObject(mesh);
}

// The input's values, with the counts and byte runs of packed vectors.
struct InputCursor : FuzzInputCursor
{
    // A count mostly near the byte count, sometimes anything.
    UInt32 TakeCount() { return (Take(1) & 1) ? Take(4) : Take(2) % 512; }
    void TakeBytes(dynamic_array<UInt8>& out)
    {
        const std::size_t count = std::min<std::size_t>(Take(2) % 2048, Remaining());
        out.assign(data + position, data + position + count);
        position += count;
    }
    void TakeVector(PackedIntVector& vector)
    {
        vector.m_NumItems = TakeCount();
        vector.m_BitSize = UInt8(Take(1) % 40);
        TakeBytes(vector.m_Data);
    }
    void TakeVector(PackedFloatVector& vector)
    {
        vector.m_NumItems = TakeCount();
        vector.m_BitSize = UInt8(Take(1) % 40);
        vector.m_Start = TakeFloat();
        vector.m_Range = TakeFloat();
        TakeBytes(vector.m_Data);
    }
};

std::vector<UInt8> BuildCompressed(const std::uint8_t* data, std::size_t size)
{
    InputCursor input{{data, size}};
    StoredMesh stored;
    stored.name = "fuzzed";
    stored.compression = 1;
    const int subMeshCount = 1 + int(input.Take(1) % 3);
    for (int s = 0; s < subMeshCount; ++s)
    {
        SubMesh subMesh;
        subMesh.firstByte = input.Take(2);
        subMesh.indexCount = input.Take(2) % 1024;
        subMesh.isTriStrip = input.Take(1) % 2;
        subMesh.triangleCount = subMesh.indexCount / 3;
        subMesh.firstVertex = input.Take(1);
        subMesh.vertexCount = input.Take(2) % 1024;
        stored.subMeshes.push_back(subMesh);
    }
    CompressedMesh& record = stored.compressed;
    input.TakeVector(record.m_Vertices);
    input.TakeVector(record.m_UV);
    input.TakeVector(record.m_BindPoses);
    input.TakeVector(record.m_Normals);
    input.TakeVector(record.m_Tangents);
    input.TakeVector(record.m_Weights);
    input.TakeVector(record.m_NormalSigns);
    input.TakeVector(record.m_TangentSigns);
    input.TakeVector(record.m_BoneIndices);
    input.TakeVector(record.m_Triangles);
    input.TakeVector(record.m_Colors);
    stored.usageFlags = SInt32(input.Take(1) & 6);

    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    stored.Transfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

std::vector<UInt8> gSamples[5];
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    for (int kind = 1; kind <= 4; ++kind)
        gSamples[kind] = MakeSample(kind);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % 6;
    if (kind == 5)
    {
        const std::vector<UInt8> bytes = BuildCompressed(data + 1, size - 1);
        ReadMesh(bytes.data(), bytes.size());
        return 0;
    }
    if (kind == 0 || size < 3)
    {
        ReadMesh(data + 1, size - 1);
        return 0;
    }
    std::vector<UInt8> bytes = gSamples[kind];
    const std::size_t position = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % bytes.size();
    for (std::size_t i = 3; i < size; ++i)
    {
        const std::size_t target = position + i - 3;
        if (target < bytes.size())
            bytes[target] = data[i];
        else
            bytes.push_back(data[i]);
    }
    ReadMesh(bytes.data(), bytes.size());
    return 0;
}
