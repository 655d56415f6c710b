#pragma once

#include "External/glimmer/Library/ThreadSharedObject.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <vector>

namespace Glimmer
{
class GpuProgram;

// One program block of a pass (a vertex or a fragment program) compiled into
// keyword variants; at draw time the variant that best matches the global
// keyword set is chosen. Owns its variants and destroys them through the
// device. The selection cache is main-thread only.
class Program : public ThreadSharedObject
{
public:
    Program() = default;

    // Null is ignored. The variant is kept when its device program was made
    // and is supported, or the device is the no-op device (renderer 4);
    // otherwise the program is marked failed and the variant destroyed.
    void AddVariant(GpuProgram* variant, UInt32 keywordsLow, UInt32 keywordsHigh);
    // A variant was offered and none failed.
    bool IsSupported() const { return m_AnyVariant && !m_VariantFailed; }
    // The variant scoring highest against the global keywords (one hit per
    // keyword it shares, minus 16 per keyword it needs that is off; the first
    // of equal scores wins); cached while the global set is unchanged. Null
    // without variants.
    GpuProgram* FindBestVariant();
    // Whether a variant was built for "SHADOWS_DEPTH", "SHADOWS_SCREEN" or
    // "SHADOWS_CUBE".
    void UpdateShadowFlag();
    // UpdateShadowFlag, then the OR of every variant's source channels.
    UInt32 GetChannels();

    int GetVariantCount() const { return int(m_Variants.size()); }
    GpuProgram* GetVariant(int index) const { return m_Variants[size_t(index)]; }
    UInt64 GetVariantKeywords(int index) const { return m_Keywords[size_t(index)]; }
    bool HasAnyVariant() const { return m_AnyVariant; }
    bool HasFailedVariant() const { return m_VariantFailed; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int GetSelectedIndex() const { return m_SelectedIndex; }

protected:
    ~Program() override;

private:
    std::vector<GpuProgram*> m_Variants;
    std::vector<UInt64> m_Keywords;
    UInt64 m_SelectedKeywords = 0;
    int m_SelectedIndex = -1;
    bool m_AnyVariant = false;
    bool m_VariantFailed = false;
    bool m_HasShadowVariants = false;
};
} // namespace Glimmer
