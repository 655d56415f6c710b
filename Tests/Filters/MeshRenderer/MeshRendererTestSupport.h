#pragma once

// The mesh renderer tests' device, which writes the drawing and batching
// calls into an event list, and meshes and mesh renderers made for them.

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <string>
#include <vector>

// The null device (the batching bodies of the device base run as they are)
// whose drawing calls are written to events:
// "matrix <type>", "draw <first byte> <index count> <missing>",
// "static+ <strip>", "static <first vertex> <vertex count> <first byte> <index count>",
// "static- <type> <triangles> <missing>", "dynamic+ <mask> <vertices> <indices> <strip>",
// "dynamic <first vertex> <vertex count> <first byte> <index count>",
// "dynamic- <type> <triangles>", "scale <inverse scale>", "fence", "next fence",
// "properties <entries>".
class RecordingBatchDevice : public GfxDeviceNull
{
public:
    VBO* CreateVBO() override;
    void SetWorldMatrixAndType(const float matrix[16], int transformType) override;
    void SetInverseScale(float scale) override;
    void SetMaterialProperties(const MaterialPropertyLists& properties) override;
    void BeginStaticBatching(const ChannelBinding& channels, bool strip) override;
    void StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstByte,
                         int indexCount) override;
    void EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int triangleCount,
                           UInt32 missingChannels, UInt32 channelMask) override;
    void BeginDynamicBatching(const ChannelBinding& channels, UInt32 channelMask, UInt32 vertexCount, UInt32 indexCount,
                              bool strip) override;
    UInt32 DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, UInt32 firstVertex,
                            UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstByte,
                            int indexCount) override;
    void EndDynamicBatching(int transformType, int triangleCount) override;
    UInt32 InsertCpuFence() override;
    UInt32 GetNextCpuFence() override;

    void Add(const std::string& event) { events.push_back(event); }

    std::vector<std::string> events;
    UInt32 fences = 0;

private:
    bool m_InBatch = false;
};

// A scene, the recording device and the objects a test makes (destroyed while
// the device is still installed, so that mesh buffers go back to it).
class MeshRendererTestBase : public SceneTestBase
{
public:
    MeshRendererTestBase();
    ~MeshRendererTestBase();

    // A mesh with positions, normals and uv: vertexCount vertices (vertex i
    // at (i, 2i, 3i) plus offset), one submesh per index list (strips when
    // strip is set); no submesh at all for an empty list of lists.
    Mesh* MakeMesh(UInt32 vertexCount, const std::vector<std::vector<UInt16>>& subMeshes, bool strip = false,
                   const Vector3f& offset = Vector3f(0.0F, 0.0F, 0.0F));
    // A mesh renderer on a new game object, showing mesh (may be null).
    MeshRenderer* MakeRenderer(Mesh* mesh, const char* name = "Renderer");
    // A statically batched renderer: one material drawing subset of mesh.
    MeshRenderer* MakeStaticRenderer(Mesh* mesh, UInt32 subset);

    RecordingBatchDevice m_Device;
    // Vertex, normal and first uv: three channels.
    ChannelBinding m_Channels;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    std::vector<InstanceID> m_Meshes;
    std::vector<InstanceID> m_GameObjects;
};

// Indices 0..count-1 over vertices 0..vertexCount-1, cycled.
std::vector<UInt16> CycledIndices(int count, UInt16 vertexCount);
