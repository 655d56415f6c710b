#pragma once

#include "External/glimmer/Library/ShaderTags.h"
#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <vector>

namespace Glimmer
{
class Pass;
class PropertySheet;

// One subshader of a runtime shader: its passes (each holding one reference;
// passes may be shared), tags, LOD and what the render loops read of it
// after loading (usable-pass count, vertex channels, render-path mask and
// the forward-add flags).
class SubShader
{
public:
    SubShader() = default;
    // The copy a fallback appends: the same passes (one more reference
    // each), tags, LOD and channels; an empty referenced-property list, the
    // usable-pass count set to the pass count, path mask and both flags
    // cleared.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    // Releases one reference of every pass.
    ~SubShader();

    // Takes over the caller's reference and counts the pass as usable.
    void AddPass(Pass* pass);
    // Tests every pass against sheet: a pass that cannot be applied is kept
    // but not counted when it is a "SHADOWCASTER" or "SHADOWCOLLECTOR" pass,
    // released and removed when it is a "VertexLMRGBM" pass, and makes the
    // subshader unsupported otherwise.
    bool PruneAndCheckSupported(const PropertySheet* sheet);
    // Light modes of every pass, then the path mask (5 when no pass names a
    // path but one is "ALWAYS") and the forward-add flags.
    void ComputePathMask();
    // The OR of the passes' channels against sheet.
    void ComputeChannels(const PropertySheet* sheet);
    // Enters a property id once; -1 is never entered.
    void AddReferencedProperty(int name);

    // The value id of a tag, or -1.
    int GetTag(int name) const;
    TagMap& GetTags() { return m_Tags; }
    const std::vector<Pass*>& GetPasses() const { return m_Passes; }
    Pass* GetPass(int index) const { return m_Passes[size_t(index)]; }
    int GetPassCount() const { return int(m_Passes.size()); }
    int GetValidPassCount() const { return m_ValidPassCount; }
    const std::vector<int>& GetReferencedProperties() const { return m_ReferencedProperties; }
    UInt32 GetChannels() const { return m_Channels; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetPathMask() const { return m_PathMask; }
    bool HasForwardAdd() const { return m_HasForwardAdd != 0; }
    bool ForwardAddUsesShadows() const { return m_ForwardAddUsesShadows != 0; }

private:
    std::vector<Pass*> m_Passes;
    int m_ValidPassCount = 0;
    TagMap m_Tags;
    std::vector<int> m_ReferencedProperties;
    UInt32 m_Channels = 0;
    int m_LOD = 0;
    int m_PathMask = 0;
    UInt8 m_HasForwardAdd = 0;
    UInt8 m_ForwardAddUsesShadows = 0;
};
} // namespace Glimmer
