#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"

// The device's one streaming buffer, from which immediate geometry and
// dynamic batches borrow one chunk at a time. The chunk protocol, shared by
// every implementation through the protected helpers: GetChunk lends write
// pointers for at most the capacities asked for (a vertex capacity of 0 asks
// for 8 vertices); ReleaseChunk gives the chunk back with the counts written
// (no vertices, or no indices in an indexed mode, leave nothing to draw);
// DrawChunk draws what the last release recorded.
class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        // All vertices as one strip, without indices.
        kDrawTriangleStrip = 1,
        // Every four vertices form two triangles, without indices.
        kDrawQuads = 2,
        kDrawIndexedTriangleStrip = 3,
    };

    DynamicVBO() = default;
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // False when no chunk can be lent (one is lent already, or no memory).
    virtual bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) = 0;
    // triangleCount counts into the frame statistics.
    virtual void DrawChunk(const ChannelBinding& binding, int triangleCount) = 0;
    virtual void Recreate();

    bool IsChunkLent() const { return m_LendedChunk; }
    UInt32 GetChunkStride() const { return m_LastChunkStride; }
    UInt32 GetChunkVertexCount() const { return m_LastChunkVertices; }
    UInt32 GetChunkIndexCount() const { return m_LastChunkIndices; }

    // Packed stride of a channel mask.
    static UInt32 GetChannelMaskStride(UInt32 channelMask);

protected:
    // GetChunk's part of the protocol: refuses while a chunk is lent;
    // otherwise remembers mask, stride and mode, turns a vertex capacity of 0
    // into 8 and marks the chunk lent.
    bool BeginChunk(UInt32 channelMask, UInt32& maxVertices, RenderMode renderMode);
    // ReleaseChunk's part: clears the lent flag and records the counts.
    void EndChunk(UInt32 actualVertices, UInt32 actualIndices);
    // Whether the last release left something to draw.
    bool HasChunkToDraw() const;
    static bool IsIndexedMode(RenderMode mode)
    {
        return mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    }

    UInt32 m_LastChunkShaderChannelMask = 0;
    UInt32 m_LastChunkStride = 0;
    UInt32 m_LastChunkVertices = 0;
    UInt32 m_LastChunkIndices = 0;
    RenderMode m_LastRenderMode = kDrawIndexedTriangles;
    bool m_LendedChunk = false;
};
