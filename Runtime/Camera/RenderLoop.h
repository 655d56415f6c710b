#pragma once

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class Camera;
class ForwardRenderLoop;
class RenderTexture;
class Renderer;
class Shader;
class VertexLitRenderLoop;
namespace Orvex
{
class Material;
}

// One visible renderer with one of its materials, as the render loops draw
// it. Entries stay in visible-list order; the loops sort records of their own
// that point into the list. What the loops need of the renderer and its
// visible node before they draw it is copied in when the list is built
// (RenderLoop::BuildEntries), so that neither their preparation nor their
// sort goes back to the renderer, and the forward loop's draw reads little
// more of the node than its world matrix.
//
// Laid out for the loops that walk the list: in the first 64 bytes the
// pointers the draw follows and most of the fields the preparation and the
// draw compare between neighbours; after them the lightmap scale-and-offset,
// the distance keys and the renderer's type bytes; no padding but the five
// bytes at the end. 96 bytes aligned to 32, so that no entry
// spans more than two cache lines.
struct alignas(32) RenderObjectEntry
{
    Orvex::Material* material;
    Shader* shader;
    VisibleNode* visibleNode;
    // The renderer's component side; null for an intermediate renderer,
    // which is drawn at once through the visible node's renderer.
    Renderer* component;
    SInt16 queue;
    UInt16 subsetIndex;
    UInt16 materialIndex;
    // The renderer's lightmap byte (255: none).
    UInt16 lightmapIndex;
    // Filled by the path loop that draws the list, while it prepares: the
    // subshader the entry draws with (-1: none, the entry has no passes)
    // and the byte offset of its light set in the loop's light blocks.
    int subShaderIndex;
    UInt32 lightBlockOffset;
    // The visible node's transformInfo.invScale, lodFade and
    // transformInfo.transformType.
    float invScale;
    float lodFade;
    UInt32 transformType;
    // 0 when not statically batched.
    SInt32 staticBatchMeshID;
    // The lightmap scale-and-offset the passes draw with (LightmapSTOf).
    Vector4f lightmapST;
    // The distance key less the renderer's sorting fudge; larger is nearer.
    float sortDistance;
    // Distance in front of the camera along its view axis.
    float viewDepth;
    RendererType rendererType;
    // The renderer has a custom property block to apply before its passes.
    bool hasCustomProperties;
    // The renderer's type byte as the batch collector reads it
    // (ReadBatchRendererType); 0 without a component.
    UInt8 batchRendererType;
};
typedef dynamic_array<RenderObjectEntry> RenderObjectEntries;

enum
{
    // A queue up to this is opaque, above it transparent.
    kQueueIndexMaxOpaque = 2500,
    kQueueIndexMax = 5000,
    kMaxTemporaryRenderTextures = 8,
};

// A camera's render loop: its last render's entry lists, split at queue 2500
// and kept (with their capacity) across frames, the light-culling record the
// light registry reads, the camera's image effects and the temporary render
// textures taken during a render. Made with its camera, deleted with it.
// Main thread only.
class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    Camera& GetCamera() const { return *m_Camera; }
    const Matrix4x4f& GetWorldToCameraMatrix() const { return m_WorldToCamera; }
    const Vector3f& GetCameraPosition() const { return m_CameraPosition; }
    bool GetSortByViewDepth() const { return m_SortByViewDepth; }
    int GetFirstQueue() const { return m_FirstQueue; }
    int GetEndQueue() const { return m_EndQueue; }
    ShadowCullData& GetShadowCullData() { return m_ShadowCullData; }
    RenderObjectEntries& GetOpaqueEntries() { return m_Opaque; }
    RenderObjectEntries& GetTransparentEntries() { return m_Transparent; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    ForwardRenderLoop& GetForwardLoop() { return *m_ForwardLoop; }
    // The vertex-lit path's loop, owned.
    VertexLitRenderLoop& GetVertexLitLoop() { return *m_VertexLitLoop; }

    // Held until CleanupAfterRendering; false (nothing held) when all slots
    // are taken.
    bool AddTemporaryTexture(RenderTexture* texture);
    int GetTemporaryTextureCount() const { return m_TemporaryTextureCount; }
    // Every held temporary texture back to the pool, then the grab-pass
    // textures.
    void CleanupAfterRendering();
    // One phase of the camera's image effects into target (null: the back
    // buffer); after the after-opaque phase the camera's current target is
    // the texture that holds the picture.
    void RenderImageEffects(RenderTexture* target, bool afterOpaque);

private:
    friend void RunRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& nodes);
    void Prepare();
    void BuildEntries(VisibleNodes& nodes);
    void RunPath(int renderingPath, bool opaque, bool linear);

    Camera* m_Camera;
    ShadowCullData* m_CullingData = nullptr;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition;
    bool m_SortByViewDepth = false;
    int m_FirstQueue = 0;
    int m_EndQueue = 0;
    ShadowCullData m_ShadowCullData;
    RenderObjectEntries m_Opaque;
    RenderObjectEntries m_Transparent;
    ImageFilters m_ImageFilters;
    ForwardRenderLoop* m_ForwardLoop = nullptr;
    RenderTexture* m_TemporaryTextures[kMaxTemporaryRenderTextures] = {};
    int m_TemporaryTextureCount = 0;
    VertexLitRenderLoop* m_VertexLitLoop = nullptr;
};

RenderLoop* CreateRenderLoop(Camera& camera);
// Null is accepted.
void DeleteRenderLoop(RenderLoop* loop);
// Builds and splits the entries of nodes, collects the visible lights (the
// level's render settings' light registry) and draws the opaque list, the skybox, the after-opaque effects and the
// transparent list through the path's loop (0 vertex lit, 1 forward, 2
// deferred, which this platform lacks).
void RunRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& nodes);

// The forward loop of the camera's render loop over one list
// (ForwardRenderLoop.cpp).
void RunForwardRenderLoop(RenderLoop& loop, RenderObjectEntries& entries, bool opaque, bool linear);

// Where the render-loop driver reaches the loops and services that other
// units provide. Each slot but forward is empty until its unit fills it; an
// empty slot draws or collects nothing. Tests put recorders in the slots;
// default-constructed hooks bring the forward loop back.
struct RenderLoopHooks
{
    // The forward and the vertex-lit loop over one list (opaque: the opaque
    // list; linear: the active colour space is linear). A loop sorts the
    // list itself and draws the queue renderables through QueueRenderables.
    void (*forward)(RenderLoop& loop, RenderObjectEntries& entries, bool opaque, bool linear) = &RunForwardRenderLoop;
    void (*vertexLit)(RenderLoop& loop, RenderObjectEntries& entries, bool opaque, bool linear) = nullptr;
    // Draws a visible list with a replacement shader and tag.
    void (*replacement)(Camera& camera, VisibleNodes& nodes, Shader* shader, const std::string& tag) = nullptr;
};
RenderLoopHooks& GetRenderLoopHooks();

// The queue renderables of one pass of a path loop over a list: each is
// drawn right before the first entry of a queue at or above its key, or at
// the end of the pass when its key is below the loop's end queue; a
// renderable keyed below the loop's first queue is never drawn. flush is the
// loop's batch flush, called before renderables draw.
class QueueRenderables
{
public:
    QueueRenderables(const RenderableMap& renderables, int firstQueue, int endQueue);
    template <class Flush> void BeforeEntry(int queue, Flush&& flush)
    {
        if (queue <= m_CurrentQueue)
            return;
        flush();
        DrawUpTo(queue, true);
        m_CurrentQueue = queue;
    }
    template <class Flush> void End(Flush&& flush)
    {
        flush();
        DrawUpTo(m_EndQueue, false);
    }

private:
    // Draws from the cursor on every renderable keyed below queue (or at
    // it, when inclusive).
    void DrawUpTo(int queue, bool inclusive);

    const RenderableMap& m_Renderables;
    RenderableMap::const_iterator m_Cursor;
    int m_CurrentQueue;
    int m_EndQueue;
};
