#pragma once

#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Utilities/LinkedList.h"

// The vertex and index buffer of one mesh, made by GfxDevice::CreateVBO and
// released by GfxDevice::DeleteVBO. Each device implements it; the buffer
// carries its own node of the device's list of live buffers and leaves that
// list when destroyed. The mesh owns the buffer.
class VBO : public ListNode<VBO>
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    // (Re)fills the vertex streams from data.
    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    // (Re)fills the index buffer.
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    // Draws indexCount indices from firstIndexByte; missingChannels are the
    // channels the binding reads that the mesh lacks.
    virtual void DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                         UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexCount, UInt32 missingChannels) = 0;
    // Draws with indices the caller holds.
    virtual void DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                                   UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexEnd, UInt32 vertexCount,
                                   UInt32 missingChannels) = 0;
    // Makes the device objects again after a device reset; the base has none.
    virtual void Recreate();
    // Lends writable vertex memory of the buffer's size: on success the
    // first channel's data points at it and the mapped flag is set.
    virtual bool MapVertexStream(VertexBufferData& outData) = 0;
    virtual bool IsVertexBufferLost() const;
    // Hands the mapped data to the device and clears the mapped flag.
    virtual void UnmapVertexStream() = 0;
    // Whether the buffer draws from CPU memory instead of a GL buffer object.
    virtual bool IsUsingStaticBuffer() const = 0;
    // Answers the mapped flag.
    virtual UInt8 GetStreamMode() const;
    // 1: the data is rewritten every frame.
    virtual void SetStreamMode(int mode);
    // Marks the buffer for the skinned-mesh renderer, which makes a new one.
    virtual void MarkDirty();
    virtual int GetVertexDataSize() const = 0;
    // Releases the device objects and the CPU copy; destructors call it.
    virtual void UnloadSourceVertices() = 0;

    bool IsMapped() const { return m_IsStreamMapped; }
    bool IsDirty() const { return m_IsDirty; }
    int GetStreamModeValue() const { return m_StreamMode; }

protected:
    bool m_IsStreamMapped = false;
    bool m_IsDirty = false;
    int m_StreamMode = 0;
};
