#pragma once

#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class ChannelBinding;
class Renderer;

// What the forward and the vertex-lit loop share: how an entry's passes are
// selected and keyed, how passes are ordered, and the lightmap and sRGB
// set-ups they both make.

// Whether lightmapped objects draw "VERTEXLMRGBM" rather than "VERTEXLM"
// passes: more than two texture units and the device's RGBM choice.
bool UsesRGBMLightmaps();

// The lightmap scale-and-offset a pass draws with: a statically batched
// renderer (staticBatchMeshID not 0) has its lightmap coordinates baked into
// its combined mesh, so it draws with (1, 1, 0, 0).
Vector4f LightmapSTOf(SInt32 staticBatchMeshID, const BaseRenderer& renderer);

// The level's lightmap set-up for a renderer's lightmap byte (255: none) and
// scale-and-offset; nothing without lightmap settings.
void SetupEntryLightmap(int lightmapIndex, const Vector4f& st, bool setMatrix);

// The sRGB write a loop starts with: off in gamma space; in linear space the
// camera's current target's sRGB flag, on for the back buffer.
bool GetLoopSRGBWrite(const RenderLoop& loop, bool linear);

// Draws the object of a renderer without a component (an intermediate one)
// at once, with its node's placement.
void DrawIntermediateObject(const VisibleNode& node, int subsetIndex, const ChannelBinding& channels);
// Hands an object to the batch collector with its renderer's component and
// batch type byte (RenderObjectEntry); a renderer without a component is
// drawn at once, as the collector draws what it cannot batch.
inline void AddObjectToBatch(BatchRenderer& batch, const VisibleNode& node, Renderer* component, int batchRendererType,
                             int subsetIndex, const ChannelBinding& channels)
{
    if (component != nullptr)
        batch.AddWithType(*component, batchRendererType, subsetIndex, channels, node.transformInfo.worldMatrix,
                          int(node.transformInfo.transformType));
    else
        DrawIntermediateObject(node, subsetIndex, channels);
}
inline void AddEntryToBatch(BatchRenderer& batch, const RenderObjectEntry& entry, const ChannelBinding& channels)
{
    AddObjectToBatch(batch, *entry.visibleNode, entry.component, entry.batchRendererType, entry.subsetIndex, channels);
}

// Walks the subshader's passes that accept (pass index, light mode,
// required options) takes: append (pass index, light mode, first, multi) is
// called for each, first for the first one, multi on all when two or more
// are taken.
template <class Accept, class Append>
void SelectEntryPasses(const Glimmer::SubShader& subShader, Accept&& accept, Append&& append)
{
    const int passCount = subShader.GetPassCount();
    int accepted = 0;
    for (int index = 0; index < passCount && accepted < 2; ++index)
    {
        const Glimmer::Pass& pass = *subShader.GetPass(index);
        if (accept(pass.GetLightMode(), pass.GetLightModeWord() & 1))
            ++accepted;
    }
    const bool multi = accepted == 2;
    bool first = true;
    for (int index = 0; index < passCount; ++index)
    {
        const Glimmer::Pass& pass = *subShader.GetPass(index);
        if (!accept(pass.GetLightMode(), pass.GetLightModeWord() & 1))
            continue;
        append(index, pass.GetLightMode(), first, multi);
        first = false;
    }
}

// The draw order of two passes, key by key: the entry's queue; on the
// transparent list farther first; first passes first; lightmap index; static
// batch mesh ID (ascending or descending as the loop wants); material index
// when neither is statically batched; with shaderKey the shader's instance
// ID (0 for none); the material's instance ID; the pass index; on the opaque
// list nearer first; the entry index.
struct PassOrderRules
{
    bool opaque;
    bool staticBatchAscending;
    bool shaderKey;
};

// The keys of one pass but the entry index, as one 256-bit number, most
// significant word first: word 0 holds the queue, the transparent distance
// and the not-first-pass bit; word 1 the lightmap index, the static batch
// mesh ID and the material index; word 2 the shader and material instance
// IDs; word 3 the pass index and the opaque distance. Signed numbers are
// offset and distances mapped so that unsigned order is the rules' order
// (-0 counts as 0).
struct PassSortKey
{
    UInt64 words[4];
};

// One pass of an entry as a path loop sorts and draws it.
struct RenderPassEntry
{
    PassSortKey order;
    // Into the entry list.
    int entryIndex;
    // The loop's own pass key; its bits 0 to 7 hold the pass index.
    UInt32 key;
};
typedef dynamic_array<RenderPassEntry> RenderPassEntries;

// The key shared by every pass of an entry: the pass index 0, a first pass.
PassSortKey MakeEntrySortKey(const RenderObjectEntry& entry, const PassOrderRules& rules);
// The entry's key for one of its passes.
inline PassSortKey WithPass(PassSortKey key, int passIndex, bool first)
{
    key.words[0] |= first ? 0 : UInt64(1) << 15;
    key.words[3] |= UInt64(UInt32(passIndex) & 0xFF) << 56;
    return key;
}

// SortPasses's working room, kept with its capacity across calls.
struct PassSortScratch
{
    RenderPassEntries passes{kMemRenderer};
    dynamic_array<UInt64> keys{kMemRenderer};
    dynamic_array<UInt64> keysSorted{kMemRenderer};
    dynamic_array<UInt32> counts{kMemRenderer};
};

// The key bits in which the passes of a list differ from its first pass,
// gathered while the passes are appended so that the sort need not read
// them all once more to find which key bytes decide the order.
class PassKeyVariation
{
public:
    void Add(const PassSortKey& key) { Add(key.words[0], key.words[1], key.words[2], key.words[3]); }
    // The key's words, most significant first.
    void Add(UInt64 w0, UInt64 w1, UInt64 w2, UInt64 w3)
    {
        if (!m_HasFirst)
        {
            m_First = PassSortKey{{w0, w1, w2, w3}};
            m_HasFirst = true;
        }
        m_Differ[0] |= w0 ^ m_First.words[0];
        m_Differ[1] |= w1 ^ m_First.words[1];
        m_Differ[2] |= w2 ^ m_First.words[2];
        m_Differ[3] |= w3 ^ m_First.words[3];
    }
    const UInt64* GetDifferingBits() const { return m_Differ; }

private:
    PassSortKey m_First{};
    UInt64 m_Differ[4] = {};
    bool m_HasFirst = false;
};

// Sorts passes into draw order: by key, then entry index. The passes must
// come in the order their loop appended them (entry by entry, ascending).
// variation, when given, must hold every pass's key.
void SortPasses(RenderPassEntries& passes, PassSortScratch& scratch, const PassKeyVariation* variation = nullptr);
