/*
 * Keeps a table of which source channel feeds each target component and derives from it whether
 * vertex data can be used as stored. Bind and Unbind change the table together with the bit masks.
 * Bind can only lower the direct flag; RecomputeDirect, which Unbind runs, judges the whole table
 * and can raise it again.
 */
#include "Runtime/GfxDevice/ChannelBinding.h"

#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// The target each source channel feeds when the data can be used as stored.
const int kIdentityTarget[kShaderChannelCount] = {
    kVertexCompVertex,    kVertexCompNormal,    kVertexCompColor,
    kVertexCompTexCoord0, kVertexCompTexCoord1, kVertexCompTexCoord2,
};

bool IsIdentityPair(int source, int target)
{
    // The range check must come before the lookup, since source may be -1 or any number cast from
    // shader data. Source 5 with target 7 is an identity pair; source 3 with target 6 is not.
    return source >= 0 && source < kShaderChannelCount && kIdentityTarget[source] == target;
}
} // namespace

ChannelBinding::ChannelBinding()
{
    std::fill(std::begin(m_Channels), std::end(m_Channels), SInt8(-1));
}

void ChannelBinding::Bind(ShaderChannel source, VertexComponent target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_Channels[target] = SInt8(source);
    if (target < 32)
        m_TargetMap |= 1u << target;
    if (source >= 0 && source < 32)
        m_SourceMap |= 1u << source;
    // Once the flag is false, a later identity pair cannot restore it, because an earlier pair may
    // still be crossed.
    if (m_DirectlyWired)
        m_DirectlyWired = IsIdentityPair(source, target);
}

void ChannelBinding::Unbind(VertexComponent target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    // The range check above keeps target below 29, so this shift stays inside 32 bits.
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = -1;
    RecomputeDirect();
}

void ChannelBinding::RecomputeDirect()
{
    m_DirectlyWired = true;
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        if (m_Channels[target] >= 0 && !IsIdentityPair(m_Channels[target], target))
        {
            m_DirectlyWired = false;
            return;
        }
    }
}

int ChannelBinding::GetSourceForTarget(VertexComponent target) const
{
    return target >= 0 && target < kVertexCompCount ? m_Channels[target] : -1;
}

ShaderChannel GetShaderChannelFromName(const char* name)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                            "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (name == nullptr)
        return kShaderChannelNone;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (StrICmp(name, kNames[channel]) == 0)
            return ShaderChannel(channel);
    return kShaderChannelNone;
}
