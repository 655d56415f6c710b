#pragma once

#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/GrowableByteBuffer.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class ChannelBinding;
class Shader;
struct VertexLitLightSet;

// One entry's record. Its light block is the object's VertexLitLightSet.
struct VertexLitObjectData
{
    float invScale;
    float lodFade;
    // Byte offset of the object's VertexLitLightSet in the light sets.
    size_t lightBlockOffset;
    int subShaderIndex;
};
// The pass entry is the forward loop's; a pass key here holds bits 0 to 7
// the pass index, bit 16 on the entry's first selected pass, bit 17 on every
// pass of an entry with two or more selected passes. The light mode is not
// part of the key: every selected mode is set up alike.
typedef RenderPassEntry VertexLitPassEntry;

enum
{
    kVertexLitPassIndexMask = 0xFF,
    kVertexLitFirstPassBit = 1 << 16,
    kVertexLitMultiPassBit = 1 << 17,
};

// The render loop of the vertex-lit path (the path of devices without the
// forward path): every object draws its vertex-lit subshader with up to
// eight fixed-function lights, in an order that groups equal pass set-ups so
// that a set-up equal to the previous one is skipped and its objects share a
// batch. Only the "ALWAYS" and "VERTEX*" light modes are drawn. While it
// draws its entries it raises the process-wide vertex-lit flag, through which
// the OpenGL ES 1.1 device skips re-applying unchanged texture combiners.
// One per camera render loop; buffers keep their capacity across runs. Main
// thread only.
class VertexLitRenderLoop
{
public:
    VertexLitRenderLoop();
    VertexLitRenderLoop(const VertexLitRenderLoop&) = delete;
    VertexLitRenderLoop& operator=(const VertexLitRenderLoop&) = delete;

    // Prepares, sorts and draws entries (the list of renderLoop's current
    // queue range). linear: the active colour space is linear.
    void Run(RenderLoop& renderLoop, RenderObjectEntries& entries, bool opaque, bool linear);

    // The last run's passes in draw order and per-entry data.
    const RenderPassEntries& GetPasses() const { return m_Passes; }
    const dynamic_array<VertexLitObjectData>& GetObjectData() const { return m_ObjectData; }

private:
    void Prepare(bool opaque);
    void Draw(bool linear);

    RenderLoop* m_RenderLoop = nullptr;
    RenderObjectEntries* m_Entries = nullptr;
    dynamic_array<VertexLitObjectData> m_ObjectData;
    GrowableByteBuffer m_LightSets;
    GrowableByteBuffer m_LightScratch;
    RenderPassEntries m_Passes;
    // The sort keys of m_Passes as Prepare appended them.
    PassSortKeys m_PassKeys;
    // The opaque list's and the transparent list's.
    PassSortScratch m_SortScratch[2];
    BatchRenderer m_Batch;
};

VertexLitRenderLoop* CreateVertexLitRenderLoop();
// Null is accepted.
void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop);

// Whether a pass of a vertex-lit subshader is drawn: its required options
// are available and its light mode is "ALWAYS", "VERTEX" (not lightmapped),
// "VERTEXLM" (lightmapped, no RGBM lightmaps) or "VERTEXLMRGBM"
// (lightmapped, RGBM lightmaps).
bool ShouldRenderVertexLitPass(UInt32 availableOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                               bool useRGBMLightmaps);

// The vertex-lit flag: true only while the vertex-lit loop draws entries.
void SetVertexLitLoopActive(bool active);
bool IsVertexLitLoopActive();

// Fills the render-loop driver's vertex-lit slot and the device's reading of
// the flag (start-up; idempotent).
void InstallVertexLitRenderLoop();
