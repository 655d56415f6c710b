/*
 * Holds the keyword variants of one program and picks the one closest to the global keywords.
 * AddVariant extends m_Variants and m_Keywords together, so one index, including the cached
 * selection, refers to the same variant in both.
 */
#include "External/glimmer/Library/Program.h"

#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <bit>
#include <climits>

namespace Glimmer
{
Program::~Program()
{
    for (GpuProgram* variant : m_Variants)
        GetGfxDevice().DestroyGpuProgram(variant);
}

void Program::AddVariant(GpuProgram* variant, UInt32 keywordsLow, UInt32 keywordsHigh)
{
    if (variant == nullptr)
        return;
    // Set before the support check, so that a program whose variants failed can be told from one
    // that was offered none.
    m_AnyVariant = true;
    GfxDevice& device = GetGfxDevice();
    // A device program flagged unsupported (more texture parameters than
    // units) counts as one that did not compile.
    const ::GpuProgram* program = variant->GetGpuProgram();
    if ((program != nullptr && program->IsSupported()) || device.GetRenderer() == kGfxRendererNull)
    {
        m_Variants.push_back(variant);
        // The high word is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        m_Keywords.push_back(UInt64(keywordsLow) | (UInt64(keywordsHigh) << 32));
        return;
    }
    // One failure makes IsSupported false for the whole program, even if other variants were kept.
    m_VariantFailed = true;
    device.DestroyGpuProgram(variant);
}

GpuProgram* Program::FindBestVariant()
{
    const UInt64 global = GetGlobalShaderKeywords().GetMask();
    if (m_SelectedIndex >= 0 && global == m_SelectedKeywords)
        return m_Variants[size_t(m_SelectedIndex)];
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_Keywords.size(); ++i)
    {
        const UInt64 mask = m_Keywords[i];
        // With A and B on, a variant for A scores 1, one for A and B scores 2, and one for A, B
        // and C scores 2 - 16 = -14, below the 0 of a variant without keywords.
        const int score = std::popcount(global & mask) - 16 * std::popcount(mask & ~global);
        if (best < 0 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    m_SelectedKeywords = global;
    // Without variants this stays -1, which the cache test above rejects, so each later call
    // searches again.
    m_SelectedIndex = best;
    return best >= 0 ? m_Variants[size_t(best)] : nullptr;
}

void Program::UpdateShadowFlag()
{
    ShaderKeywordSet shadows;
    shadows.Enable(ShaderKeyword::Create("SHADOWS_DEPTH"));
    shadows.Enable(ShaderKeyword::Create("SHADOWS_SCREEN"));
    shadows.Enable(ShaderKeyword::Create("SHADOWS_CUBE"));
    m_HasShadowVariants = false;
    // A single shared bit is enough: a variant need not be built for all three shadow keywords.
    for (UInt64 mask : m_Keywords)
        if ((mask & shadows.GetMask()) != 0)
            m_HasShadowVariants = true;
}

UInt32 Program::GetChannels()
{
    UpdateShadowFlag();
    UInt32 channels = 0;
    for (const GpuProgram* variant : m_Variants)
        channels |= variant->GetChannels().GetSourceMap();
    return channels;
}
} // namespace Glimmer
