#pragma once

// A dynamic buffer for tests that keeps what is drawn, and a null device
// that lends it. The buffer lends real memory of exactly the capacity asked
// for, records every drawn chunk (its mask, mode, counts, bytes, indices,
// triangle count and the device's matrices) and can be told to refuse chunks; each drawn chunk is also logged
// into VisibilityLog as "DrawChunk ..." with its first vertex.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class RecordingDynamicVBO : public DynamicVBO
{
public:
    struct Chunk
    {
        UInt32 channelMask = 0;
        int renderMode = 0;
        UInt32 stride = 0;
        UInt32 vertexCount = 0;
        UInt32 indexCount = 0;
        // vertexCount × stride bytes as written.
        std::vector<UInt8> bytes;
        // indexCount indices as written (empty when the chunk took none).
        std::vector<UInt16> indices;
        int triangleCount = -1;
        // The device's view and projection matrices at the draw.
        Matrix4x4f view;
        Matrix4x4f projection;

        // The vertices as floats, FloatStride() floats per vertex.
        const float* Floats() const { return reinterpret_cast<const float*>(bytes.data()); }
        UInt32 FloatStride() const { return stride / UInt32(sizeof(float)); }
    };

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelBinding& binding, int triangleCount) override;

    // The last lent chunk's memory (its stride in floats per vertex).
    const std::vector<float>& GetVertices() const { return m_Vertices; }
    // The triangle count of the last drawn chunk; -1 before any.
    int lastTriangleCount = -1;
    // While set, every GetChunk answers false (and is counted).
    bool refuse = false;
    int refusedCount = 0;
    // Every drawn chunk, in order.
    std::vector<Chunk> chunks;

private:
    std::vector<float> m_Vertices;
    std::vector<UInt16> m_Indices;
};

// A null device whose dynamic buffer records, and which records the view
// matrices set and the material property lists handed to it.
class ChunkRecordingDevice : public GfxDeviceNull
{
public:
    DynamicVBO& GetDynamicVBO() override { return m_Chunks; }
    void SetViewMatrix(const float matrix[16]) override;
    void SetMaterialProperties(const MaterialPropertyLists& properties) override;

    RecordingDynamicVBO& Chunks() { return m_Chunks; }
    // Every view matrix set, in order.
    std::vector<Matrix4x4f> viewMatrices;
    // Entry counts of the property lists handed over, in order.
    std::vector<int> propertyEntryCounts;
    // The view matrix in force when each chunk was drawn, in order.
    std::vector<Matrix4x4f> drawViewMatrices;

private:
    class DeviceChunks : public RecordingDynamicVBO
    {
    public:
        explicit DeviceChunks(ChunkRecordingDevice& device) : m_Device(device) {}
        void DrawChunk(const ChannelBinding& binding, int triangleCount) override;

    private:
        ChunkRecordingDevice& m_Device;
    };
    DeviceChunks m_Chunks{*this};
};
