#pragma once

#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class BatchRenderer;
class ChannelBinding;

// What the forward and the vertex-lit loop share: how an entry's passes are
// selected and keyed, how passes are ordered, and the lightmap and sRGB
// set-ups they both make.

// Whether lightmapped objects draw "VERTEXLMRGBM" rather than "VERTEXLM"
// passes: more than two texture units and the device's RGBM choice.
bool UsesRGBMLightmaps();

// The lightmap scale-and-offset a pass draws with: a statically batched
// renderer's lightmap coordinates are baked into its combined mesh, so it
// draws with (1, 1, 0, 0).
Vector4f LightmapSTOf(const BaseRenderer& renderer);

// The level's lightmap set-up for the entry's lightmap index (255: none);
// nothing without lightmap settings.
void SetupEntryLightmap(const RenderObjectEntry& entry, const Vector4f& st, bool setMatrix);

// The sRGB write a loop starts with: off in gamma space; in linear space the
// camera's current target's sRGB flag, on for the back buffer.
bool GetLoopSRGBWrite(const RenderLoop& loop, bool linear);

// Hands the entry's object to the batch collector; a renderer without a
// component (an intermediate one) is drawn at once, as the collector draws
// what it cannot batch.
void AddEntryToBatch(BatchRenderer& batch, const RenderObjectEntry& entry, const ChannelBinding& channels);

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

// The draw order of two passes (entry index and first-pass flag of each; the
// pass index in key bits 0 to 7), key by key: the entry's queue; on the
// transparent list farther first; first passes first; lightmap index; static
// batch mesh ID (ascending or descending as the loop wants); material index
// when neither is statically batched; with shaderKey the shader's instance
// ID; the material's instance ID; the pass index; on the opaque list nearer
// first; the entry index.
struct PassOrderRules
{
    bool opaque;
    bool staticBatchAscending;
    bool shaderKey;
};
bool PassComesFirst(const RenderObjectEntries& entries, int entryA, UInt32 keyA, bool firstA, int entryB, UInt32 keyB,
                    bool firstB, const PassOrderRules& rules);
