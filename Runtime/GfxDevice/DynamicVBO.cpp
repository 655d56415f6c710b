/*
 * Does the bookkeeping for lending one chunk at a time: BeginChunk records the layout and starts
 * the loan, EndChunk ends it and records the counts, and HasChunkToDraw reads the result.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/VertexData.h"

DynamicVBO::~DynamicVBO() = default;

void DynamicVBO::Recreate()
{
}

UInt32 DynamicVBO::GetChannelMaskStride(UInt32 channelMask)
{
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += UInt32(GetVertexChannelSize(channel));
    return stride;
}

bool DynamicVBO::BeginChunk(UInt32 channelMask, UInt32& maxVertices, RenderMode renderMode)
{
    // Refusing before anything is written keeps the stride and mode of the chunk still on loan.
    if (m_LendedChunk)
        return false;
    if (maxVertices == 0)
        maxVertices = 8;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = GetChannelMaskStride(channelMask);
    m_LastRenderMode = renderMode;
    m_LastChunkVertices = 0;
    m_LastChunkIndices = 0;
    m_LendedChunk = true;
    return true;
}

void DynamicVBO::EndChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    // HasChunkToDraw looks at the vertex count alone, so vertices without indices in an indexed
    // mode must be zeroed here.
    if (actualVertices == 0 || (IsIndexedMode(m_LastRenderMode) && actualIndices == 0))
    {
        m_LastChunkVertices = 0;
        m_LastChunkIndices = 0;
    }
}

bool DynamicVBO::HasChunkToDraw() const
{
    return !m_LendedChunk && m_LastChunkVertices != 0;
}
