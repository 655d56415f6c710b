#pragma once

#include "Runtime/Camera/GrowableByteBuffer.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopPasses.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ObjectLightSet;

// The forward path's loop over one entry list of a camera: chooses each
// entry's subshader and passes, selects the lights that reach the object,
// sorts every pass of every entry into one draw order, then draws that order,
// setting up lights, lightmaps and the pass only when the state changes and
// handing the objects to the batch collector. Objects whose shader has no
// forward subshader draw with their vertex-lit one in this same loop. One per
// RenderLoop; its arrays and buffers keep their capacity between runs. Main
// thread only.
class ForwardRenderLoop
{
public:
    // Pass key bits: 0 to 7 the pass index, 8 to 15 the light mode.
    enum : UInt32
    {
        kPassIndexMask = 0xFF,
        kLightModeShift = 8,
        kFirstPassBit = 1u << 24,
        kMultiPassBit = 1u << 25,
    };

    // Sorted by value with their sort keys, which are kept beside them.
    typedef RenderPassEntry PassEntry;

    ForwardRenderLoop();
    ForwardRenderLoop(const ForwardRenderLoop&) = delete;
    ForwardRenderLoop& operator=(const ForwardRenderLoop&) = delete;

    // Prepares, sorts and draws entries (the opaque or the transparent list)
    // with the render loop's camera matrices and queue range.
    void Run(RenderLoop& renderLoop, RenderObjectEntries& entries, bool opaque, bool linear);

    // The last run's passes in draw order, and its entry list with the
    // subshaders and light sets the run gave its entries (after a run, while
    // that list lives and is not rebuilt).
    const RenderPassEntries& GetPasses() const { return m_Passes; }
    const RenderObjectEntries& GetEntries() const { return *m_Entries; }
    // The light set of an entry of the last run that has passes.
    const ObjectLightSet& GetLightSet(int entryIndex) const
    {
        return *m_LightBlocks.At<ObjectLightSet>((*m_Entries)[size_t(entryIndex)].lightBlockOffset);
    }

private:
    // The pass the draw set up last: its entry (null when there is none,
    // or when its set-up may not be shared), light mode and pass index.
    // Entries stay put while the draw runs.
    struct PassState
    {
        const RenderObjectEntry* data;
        int lightMode;
        int passIndex;
    };

    void Prepare(bool opaque);
    void Draw(bool linear);
    // Inlined by force: GCC judges a function that does nothing but ask for
    // cache lines to have no effect and drops the calls to it.
    [[gnu::always_inline]] inline void PrefetchPassData(size_t index, size_t passCount) const;
    void Flush() { m_Batch.Flush(); }
    // Whether the passes of two entries share a set-up, their light modes
    // and pass indices being equal.
    bool Equivalent(const RenderObjectEntry& a, const RenderObjectEntry& b) const;

    RenderLoop* m_RenderLoop = nullptr;
    RenderObjectEntries* m_Entries = nullptr;
    GrowableByteBuffer m_LightBlocks;
    GrowableByteBuffer m_LightScratch;
    RenderPassEntries m_Passes;
    // The sort keys of m_Passes as Prepare appended them.
    PassSortKeys m_PassKeys;
    // The opaque list's and the transparent list's.
    PassSortScratch m_SortScratch[2];
    // A pass Prepare selected: its pass key and the bits its index and
    // firstness add to words 0 and 3 of the entry's sort key.
    struct SelectedPass
    {
        UInt32 key;
        UInt64 word0Bits;
        UInt64 word3Bits;
    };
    // The passes Prepare selected last, reused while neighbouring entries
    // select alike.
    dynamic_array<SelectedPass> m_SelectedPasses;
    BatchRenderer m_Batch;
};

ForwardRenderLoop* CreateForwardRenderLoop();
// Null is accepted.
void DeleteForwardRenderLoop(ForwardRenderLoop* loop);

// Whether the forward loop draws a pass: the pass's required options must be
// available ("SOFTVEGETATION", bit 0); a vertex-lit subshader draws "ALWAYS",
// "VERTEX" when not lightmapped and "VERTEXLM" ("VERTEXLMRGBM" with RGBM
// lightmaps) when lightmapped; a forward subshader draws "ALWAYS",
// "FORWARDBASE", and "FORWARDADD" only with additional lights.
bool ShouldRenderForwardPass(int availableOptions, int requiredOptions, int lightMode, bool lightmapped, bool useRGBM,
                             bool vertexLitSubShader, bool hasAdditionalLights);
