#pragma once

#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <bit>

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
// Hands an entry's object to the batch collector with its renderer's
// component, batch type byte and transform type (RenderObjectEntry), so that
// of the node only the world matrix is read; a renderer without a component
// is drawn at once, as the collector draws what it cannot batch.
inline void AddEntryToBatch(BatchRenderer& batch, const RenderObjectEntry& entry, const ChannelBinding& channels)
{
    if (entry.component != nullptr)
        batch.AddWithType(*entry.component, entry.batchRendererType, entry.subsetIndex, channels,
                          entry.visibleNode->transformInfo.worldMatrix, int(entry.transformType));
    else
        DrawIntermediateObject(*entry.visibleNode, entry.subsetIndex, channels);
}
// AddEntryToBatch for the entries after the first of a run drawn with one
// pass's set-up (BatchRenderer::AddToRun).
inline void AddEntryToRun(BatchRenderer& batch, const RenderObjectEntry& entry, const ChannelBinding& channels,
                          bool collects)
{
    if (entry.component != nullptr)
        batch.AddToRun(*entry.component, entry.batchRendererType, entry.subsetIndex,
                       entry.visibleNode->transformInfo.worldMatrix, int(entry.transformType), collects);
    else
        DrawIntermediateObject(*entry.visibleNode, entry.subsetIndex, channels);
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

// One pass of an entry as a path loop draws it. Its sort key is kept apart
// (PassSortKeys), so that the sort moves and the draw reads 8 bytes a pass.
struct RenderPassEntry
{
    // Into the entry list.
    int entryIndex;
    // The loop's own pass key; its bits 0 to 7 hold the pass index.
    UInt32 key;
};
typedef dynamic_array<RenderPassEntry> RenderPassEntries;
// The sort keys of a loop's passes, one per pass in the order appended.
typedef dynamic_array<PassSortKey> PassSortKeys;

// Unsigned order is the order of the floats; -0 maps as 0.
inline UInt32 AscendingFloatBits(float value)
{
    UInt32 bits = std::bit_cast<UInt32>(value);
    // -0 as 0: no other value has only its sign bit set.
    bits = (bits << 1) == 0 ? 0 : bits;
    // Negative values reversed below the positive ones.
    return bits ^ (UInt32(SInt32(bits) >> 31) | 0x80000000U);
}

// Unsigned order is the order of the signed numbers.
inline UInt32 AscendingSignedBits(SInt32 value)
{
    return UInt32(value) ^ 0x80000000U;
}

// The words of the key shared by every pass of an entry (the pass index 0,
// a first pass), one by one, for the loops that keep some of them from one
// entry to the next. Word 0: the queue and, on the transparent list, the
// distance.
inline UInt64 EntryKeyWord0(const RenderObjectEntry& entry, bool opaque)
{
    const UInt64 queue = UInt16(entry.queue) ^ 0x8000U;
    return queue << 48 | (opaque ? 0 : UInt64(AscendingFloatBits(entry.sortDistance)) << 16);
}
// Word 1: the lightmap index, the static batch mesh ID and the material
// index.
inline UInt64 EntryKeyWord1(const RenderObjectEntry& entry, bool staticBatchAscending)
{
    UInt32 batch = AscendingSignedBits(entry.staticBatchMeshID);
    if (!staticBatchAscending)
        batch = ~batch;
    // The material index counts only between entries that are not statically
    // batched (both IDs are equal once it is compared).
    const UInt64 materialIndex = entry.staticBatchMeshID == 0 ? entry.materialIndex : 0;
    return UInt64(entry.lightmapIndex) << 48 | UInt64(batch) << 16 | materialIndex;
}
// Word 2 is the shader's bits (with shaderKey) or'ed with the material's.
inline UInt64 EntryKeyShaderBits(bool shaderKey, SInt32 shaderID)
{
    return shaderKey ? UInt64(AscendingSignedBits(shaderID)) << 32 : 0;
}
inline UInt64 EntryKeyMaterialBits(SInt32 materialID)
{
    return AscendingSignedBits(materialID);
}
// Word 3: on the opaque list, the distance, nearer first.
inline UInt64 EntryKeyWord3(const RenderObjectEntry& entry, bool opaque)
{
    return opaque ? UInt64(~AscendingFloatBits(entry.sortDistance)) << 24 : 0;
}

// The key shared by every pass of an entry: the pass index 0, a first pass.
PassSortKey MakeEntrySortKey(const RenderObjectEntry& entry, const PassOrderRules& rules);
// The same with the instance IDs of the entry's shader (0 for none) and
// material given, for the loops that have them at hand.
inline PassSortKey MakeEntrySortKey(const RenderObjectEntry& entry, const PassOrderRules& rules, SInt32 shaderID,
                                    SInt32 materialID)
{
    return PassSortKey{{EntryKeyWord0(entry, rules.opaque), EntryKeyWord1(entry, rules.staticBatchAscending),
                        EntryKeyShaderBits(rules.shaderKey, shaderID) | EntryKeyMaterialBits(materialID),
                        EntryKeyWord3(entry, rules.opaque)}};
}
// The entry's key for one of its passes.
inline PassSortKey WithPass(PassSortKey key, int passIndex, bool first)
{
    key.words[0] |= first ? 0 : UInt64(1) << 15;
    key.words[3] |= UInt64(UInt32(passIndex) & 0xFF) << 56;
    return key;
}

// SortPasses's working room, kept with its capacity across calls. One per
// list a loop sorts: it remembers the order of that list's last sort.
struct PassSortScratch
{
    RenderPassEntries passes{kMemRenderer};
    dynamic_array<UInt64> keys{kMemRenderer};
    dynamic_array<UInt64> keysSorted{kMemRenderer};
    dynamic_array<UInt32> counts{kMemRenderer};
    // The positions of the last sort's passes in their sorted order (a
    // permutation of 0 to its size - 1). A steady frame mostly sorts its
    // list into the same order again: when that order still holds, it is
    // taken without sorting.
    dynamic_array<UInt32> lastOrder{kMemRenderer};
};

// Sorts passes into draw order: by key (keys[i] is the key of passes[i]),
// then entry index. The passes must come in the order their loop appended
// them (entry by entry, ascending). The keys stay as they are.
void SortPasses(RenderPassEntries& passes, const PassSortKey* keys, PassSortScratch& scratch);
