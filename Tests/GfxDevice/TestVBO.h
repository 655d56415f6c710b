/*
 * Gives tests a VBO that needs no graphics device. Calls made through the VBO interface end up in
 * public members, which a test reads afterwards; the update calls and custom indexed draws leave
 * no trace. Mapping and unmapping also keep the inherited m_IsStreamMapped flag in step.
 */
#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <vector>

// A buffer for tests: records every DrawVBO, maps its stream onto memory of
// its own (or refuses to, when made unmappable) and counts unmaps and
// recreations.
class TestVBO : public VBO
{
public:
    // The fields follow the order of DrawVBO's parameters after the channel binding, so a test can
    // list expected draws as plain braces and compare whole vectors with the defaulted operator==.
    struct Draw
    {
        UInt32 firstIndexByte, indexCount;
        bool strip;
        UInt32 triangleCount, firstVertex, vertexCount, missingChannels;
        bool operator==(const Draw&) const = default;
    };

    explicit TestVBO(bool mappable = true) : m_Mappable(mappable) {}

    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelBinding&, UInt32 firstIndexByte, UInt32 indexCount, bool strip, UInt32 triangleCount,
                 UInt32 firstVertex, UInt32 vertexCount, UInt32 missingChannels) override
    {
        draws.push_back({firstIndexByte, indexCount, strip, triangleCount, firstVertex, vertexCount, missingChannels});
    }
    void DrawCustomIndexed(const ChannelBinding&, const void*, UInt32, bool, UInt32, UInt32, UInt32, UInt32,
                           UInt32) override
    {
    }
    // Only the data pointer of channel 0 is filled in. A refusal leaves outData and the mapped
    // flag as they were.
    bool MapVertexStream(VertexBufferData& outData) override
    {
        if (!m_Mappable)
            return false;
        outData.channels[0].data = memory;
        m_IsStreamMapped = true;
        return true;
    }
    // Counts each call, even one without a mapping before it, so surplus unmaps show.
    void UnmapVertexStream() override
    {
        m_IsStreamMapped = false;
        ++unmapCount;
    }
    bool IsUsingStaticBuffer() const override { return true; }
    int GetVertexDataSize() const override { return sizeof(memory); }
    void UnloadSourceVertices() override {}
    void Recreate() override { ++recreateCount; }

    std::vector<Draw> draws;
    int unmapCount = 0;
    int recreateCount = 0;
    UInt8 memory[64] = {};

private:
    bool m_Mappable;
};
