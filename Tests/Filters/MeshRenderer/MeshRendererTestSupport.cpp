/*
 * Lets mesh renderer tests run on a null device and read back, as short text events in call order,
 * what was drawn and batched. The batching overrides write their event and then call the base
 * device, so the base's own batching still runs, and draws through a buffer made here add events
 * of their own. A flag shared by the batch calls and the matrix call keeps matrices set inside a
 * batch out of the list. The test base installs the device, builds meshes and renderers, and
 * destroys them before it puts the previous device back.
 */
#include "Tests/Filters/MeshRenderer/MeshRendererTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <string>

namespace
{
// Puts a space before each number, so the result can follow an event name directly: "draw" with
// {0, 6, 0} gives "draw 0 6 0". A bool is written as 0 or 1.
std::string Join(std::initializer_list<long long> values)
{
    std::string text;
    for (long long value : values)
        text += " " + std::to_string(value);
    return text;
}

// A buffer that keeps nothing and writes its draws to the device's events.
class RecordingVBO : public VBO
{
public:
    explicit RecordingVBO(RecordingBatchDevice& device) : m_Device(device) {}
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelBinding&, UInt32 firstIndexByte, UInt32 indexCount, bool, UInt32, UInt32, UInt32,
                 UInt32 missingChannels) override
    {
        m_Device.Add("draw" + Join({firstIndexByte, indexCount, missingChannels}));
    }
    // Leaves no event, so draws made this way do not show up in the list.
    void DrawCustomIndexed(const ChannelBinding&, const void*, UInt32, bool, UInt32, UInt32, UInt32, UInt32,
                           UInt32) override
    {
    }
    bool MapVertexStream(VertexBufferData&) override { return false; }
    void UnmapVertexStream() override {}
    bool IsUsingStaticBuffer() const override { return true; }
    int GetVertexDataSize() const override { return 0; }
    void UnloadSourceVertices() override {}

private:
    // A reference, so the device has to outlive its buffers.
    RecordingBatchDevice& m_Device;
};
} // namespace

VBO* RecordingBatchDevice::CreateVBO()
{
    VBO* vbo = new RecordingVBO(*this);
    RegisterVBO(*vbo);
    return vbo;
}

void RecordingBatchDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    // The batch ends set their own matrices: what a batch draws with is in
    // its end's event.
    if (!m_InBatch)
        Add("matrix" + Join({transformType}));
    // Only the event is held back during a batch; the base device receives the matrix either way.
    GfxDeviceNull::SetWorldMatrixAndType(matrix, transformType);
}

void RecordingBatchDevice::SetInverseScale(float scale)
{
    // The cast drops the fraction: 2.0 is written as "scale 2", but 0.5 and 0.25 both as "scale
    // 0".
    Add("scale" + Join({static_cast<long long>(scale)}));
    GfxDeviceNull::SetInverseScale(scale);
}

void RecordingBatchDevice::SetMaterialProperties(const MaterialPropertyLists& properties)
{
    // Records the number of entries, not their values, and does not call the base device.
    Add("properties" + Join({properties.entryCount}));
}

void RecordingBatchDevice::BeginStaticBatching(const ChannelBinding& channels, bool strip)
{
    Add("static+" + Join({strip}));
    // Set before the base call, so a matrix set while the batch begins is kept out of the events
    // too.
    m_InBatch = true;
    GfxDeviceNull::BeginStaticBatching(channels, strip);
}

void RecordingBatchDevice::StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                           UInt32 firstByte, int indexCount)
{
    Add("static" + Join({firstVertex, vertexCount, firstByte, indexCount}));
    GfxDeviceNull::StaticBatchMesh(firstVertex, vertexCount, indices, firstByte, indexCount);
}

void RecordingBatchDevice::EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int triangleCount,
                                             UInt32 missingChannels, UInt32 channelMask)
{
    // Written before the base ends the batch, so any draw the base issues from there follows this
    // event in the list.
    Add("static-" + Join({transformType, triangleCount, missingChannels}));
    GfxDeviceNull::EndStaticBatching(vbo, matrix, transformType, triangleCount, missingChannels, channelMask);
    // Cleared only after the base call, which sets the batch's matrix; cleared earlier, that
    // matrix would appear as an extra "matrix" event.
    m_InBatch = false;
}

void RecordingBatchDevice::BeginDynamicBatching(const ChannelBinding& channels, UInt32 channelMask, UInt32 vertexCount,
                                                UInt32 indexCount, bool strip)
{
    Add("dynamic+" + Join({channelMask, vertexCount, indexCount, strip}));
    m_InBatch = true;
    GfxDeviceNull::BeginDynamicBatching(channels, channelMask, vertexCount, indexCount, strip);
}

UInt32 RecordingBatchDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices,
                                              UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                              UInt32 firstByte, int indexCount)
{
    Add("dynamic" + Join({firstVertex, vertexCount, firstByte, indexCount}));
    // The base's result goes back to the caller unchanged, so recording does not alter what the
    // batching code sees.
    return GfxDeviceNull::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, firstByte, indexCount);
}

void RecordingBatchDevice::EndDynamicBatching(int transformType, int triangleCount)
{
    Add("dynamic-" + Join({transformType, triangleCount}));
    GfxDeviceNull::EndDynamicBatching(transformType, triangleCount);
    m_InBatch = false;
}

UInt32 RecordingBatchDevice::InsertCpuFence()
{
    Add("fence");
    // Counts up before returning, so the first fence is 1.
    return ++fences;
}

UInt32 RecordingBatchDevice::GetNextCpuFence()
{
    Add("next fence");
    // Tells the coming fence without using it up: after one insertion this gives 2, and so does
    // the next InsertCpuFence.
    return fences + 1;
}

MeshRendererTestBase::MeshRendererTestBase()
{
    // Installed before a test can make a mesh or renderer; the device that was active is kept for
    // the destructor.
    m_PreviousDevice = SetGfxDevice(&m_Device);
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
}

MeshRendererTestBase::~MeshRendererTestBase()
{
    // Game objects (with the renderers' scaled copies) and meshes give their
    // buffers back to this device.
    for (InstanceID id : m_GameObjects)
    {
        // An object the test has already destroyed is no longer found by its ID and is skipped.
        if (Object* object = Object::LookupInstanceID(id))
            DestroyObjectImmediate(object, true);
    }
    for (InstanceID id : m_Meshes)
        DestroySingleObject(Object::LookupInstanceID(id));
    // Has to come last: m_Device is a member and is destroyed right after this body, so it must
    // not stay installed.
    SetGfxDevice(m_PreviousDevice);
}

Mesh* MeshRendererTestBase::MakeMesh(UInt32 vertexCount, const std::vector<std::vector<UInt16>>& subMeshes, bool strip,
                                     const Vector3f& offset)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    m_Meshes.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        // Each vertex gets its own position, so a test can tell which one it is looking at. With
        // offset (10, 0, 0), vertex 2 lies at (12, 4, 6) and has uv (0.5, 0.5).
        positions.push_back(offset + Vector3f(float(i), float(2 * i), float(3 * i)));
        normals.push_back(Vector3f(0.0F, 1.0F, 0.0F));
        uvs.push_back(Vector2f(float(i) * 0.25F, 0.5F));
    }
    mesh->SetVertices(positions.data(), int(vertexCount));
    mesh->SetNormals(normals.data(), int(vertexCount));
    mesh->SetUVChannel(0, uvs.data(), int(vertexCount));
    // The submeshes must exist before the loop fills them by index. An empty list sets the count
    // to 0 and the loop does nothing.
    mesh->SetSubMeshCount(int(subMeshes.size()));
    for (size_t s = 0; s < subMeshes.size(); ++s)
        mesh->SetSubMeshIndices16(subMeshes[s].data(), int(subMeshes[s].size()), int(s), strip);
    return mesh;
}

MeshRenderer* MeshRendererTestBase::MakeRenderer(Mesh* mesh, const char* name)
{
    Orvex::GameObject* gameObject = MakeGameObject(name);
    Track(gameObject);
    // Recorded before the renderer is added, so the destructor finds the object whatever happens
    // next.
    m_GameObjects.push_back(gameObject->GetInstanceID());
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetSharedMesh(mesh);
    return renderer;
}

MeshRenderer* MeshRendererTestBase::MakeStaticRenderer(Mesh* mesh, UInt32 subset)
{
    MeshRenderer* renderer = MakeRenderer(mesh, "Static");
    renderer->SetMaterialCount(1);
    // One entry to go with the one material: for subset 2, material 0 draws submesh 2 and not
    // submesh 0.
    renderer->SetSubsetIndices({subset});
    return renderer;
}

// A count of 7 over 3 vertices gives 0 1 2 0 1 2 0. vertexCount must not be 0 when count is
// positive, as it is the divisor; a count of 0 gives an empty list.
std::vector<UInt16> CycledIndices(int count, UInt16 vertexCount)
{
    std::vector<UInt16> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(UInt16(i % vertexCount));
    return indices;
}
