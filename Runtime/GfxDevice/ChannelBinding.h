#pragma once

// Which vertex source channel feeds each target vertex component of a pass or
// of a GPU program variant.

#include "Runtime/BaseClasses/BaseTypes.h"

// Vertex source channels of a mesh; a channel mask has bit (1 << channel).
// Held in an int: numbers read from shader data are cast to it, and the
// range checks of ChannelBinding must see whatever number came.
enum ShaderChannel : int
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6,
};

// Target components a channel can feed; an int, as ShaderChannel.
enum VertexComponent : int
{
    kVertexCompNone = -1,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    // Every texture coordinate; the pass expands it per stage.
    kVertexCompTexCoord = 4,
    kVertexCompTexCoord0 = 5,
    kVertexCompTexCoord1 = 6,
    kVertexCompTexCoord2 = 7,
    kVertexCompTexCoord3 = 8,
    kVertexCompTexCoord4 = 9,
    kVertexCompTexCoord5 = 10,
    kVertexCompTexCoord6 = 11,
    kVertexCompTexCoord7 = 12,
    kVertexCompAttrib0 = 13,
    kVertexCompCount = 29,
};

class ChannelBinding
{
public:
    // Everything unbound; direct.
    ChannelBinding();

    // source feeds target; masks grow only for values below 32. The direct
    // flag, while still set, stays set only for an identity pair.
    void Bind(ShaderChannel source, VertexComponent target);
    // target is fed by nothing any more; the direct flag is recomputed.
    void Unbind(VertexComponent target);
    // Direct while every bound pair is an identity pair (vertex to position,
    // normal to normal, colour to colour, first and second uv to texture
    // coordinates 0 and 1, tangent to texture coordinate 2).
    void RecomputeDirect();

    UInt32 GetTargetMap() const { return m_TargetMap; }
    UInt32 GetSourceMap() const { return m_SourceMap; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }
    // The channel feeding target, or -1.
    int GetSourceForTarget(VertexComponent target) const;

private:
    UInt32 m_TargetMap = 0;
    UInt32 m_SourceMap = 0;
    SInt8 m_Channels[kVertexCompCount];
    bool m_DirectlyWired = true;
};

// Case-insensitive: "VERTEX" 0, "NORMAL" 1, "COLOR" 2, "TEXCOORD" 3,
// "TEXCOORD1" 4, "TANGENT" 5; -1 for any other name.
ShaderChannel GetShaderChannelFromName(const char* name);
