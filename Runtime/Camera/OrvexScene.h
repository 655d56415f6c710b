#pragma once

#include "Runtime/Camera/AnimationCulling.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Culler;
class Renderer;
struct OcclusionData;
struct OcclusionQuery;

// The portal component behind a gate of the occlusion data. The engine has
// no such component: its references are only kept in the scene's stored form.
class OcclusionPortal
{
public:
    static constexpr ClassID GetClassIDStatic() { return ClassID(41); }
    static const char* GetClassStringStatic() { return "OcclusionPortal"; }
};

namespace Orvex
{
// The flat database of everything that can be drawn: one node per renderer in
// the world, with its world box and visibility byte in parallel arrays of the
// same index. Cameras cull it once each; it keeps the visible-this-frame and
// visible-last-frame bits behind the became-visible and became-invisible
// notices, the animations culled by bounds, and the frame's intermediate
// renderers. Owns its arrays, the occlusion objects and the intermediate
// renderers, none of the renderers. Main thread only.
class Scene : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(Scene, LevelGameManager, kClassIDScene, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Visibility byte bits.
    enum
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleSent = 4,
    };
    // The culler's per-node callback; false drops the node.
    typedef bool (*CullCallback)(Culler* culler, SceneNode& node, AABB& box);

    Scene(MemLabel label, ObjectCreationMode mode);
    // Tells every renderer still inside that it left (handle -1) and logs an
    // error when there was one.
    ~Scene() override;

    // The occlusion set-up is redone before the next camera.
    void AfterLoad(AfterLoadMode mode) override;

    // -1 while locked (nothing added); else a node for the renderer with its
    // world box and layer.
    SceneHandle AddRenderer(Renderer& renderer);
    // Appends a node, its box and a zero visibility byte; returns its handle.
    // renderer is a Renderer's part (the scene tells it when its node moves)
    // or null for a placeholder.
    SceneHandle AddRendererNode(BaseRenderer* renderer, int layer, const AABB& box);
    // Returns the renderer the node held. While locked the node stays (culled
    // no more) until EndCameraRender; otherwise the last node moves into the
    // slot and its renderer is told its new handle.
    Renderer* RemoveRenderer(SceneHandle handle);
    // Queues the node's box for a refresh before the next cull.
    void SetDirty(SceneHandle handle);
    // Stores the box and clears the node's dirty mark.
    void SetRendererAABB(SceneHandle handle, const AABB& box);

    int GetRendererNodeCount() const { return int(m_RendererNodes.size()); }
    bool IsValidHandle(SceneHandle handle) const { return handle >= 0 && handle < GetRendererNodeCount(); }
    SceneNode& GetRendererNode(SceneHandle handle) { return m_RendererNodes[handle]; }
    const AABB& GetRendererAABB(SceneHandle handle) const { return m_BoundingBoxes[handle]; }
    UInt8 GetVisibilityByte(SceneHandle handle) const { return m_VisibilityBits[handle]; }
    const dynamic_array<int>& GetPendingRemovals() const { return m_PendingRemovals; }

    // While locked (script callbacks of the culler and of the became-visible
    // pass) adds fail, removals wait, and destroying an object at once is
    // refused (the delayed Destroy still works).
    void LockAddRemove(bool lock);
    bool IsLocked() const { return m_LockCount > 0; }

    // One camera's cull: every node that passes the frustum (or occlusion),
    // layer, LOD and distance tests and the callback gets the visible-now
    // bit; then the became-visible notices go out. extra is the camera's
    // own intermediate renderers, or null.
    void CullScene(CullingParameters& params, CullCallback callback, Culler* culler,
                   const IntermediateRendererList* extra);
    // Around each on-screen camera.
    void BeginCameraRender();
    void EndCameraRender();
    // Once a frame, early: tells the renderers seen last frame but not this
    // one, then this frame's bits become last frame's.
    void NotifyBecameInvisible();
    void ResetVisibility();

    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();

    // Registers an animation culled by bounds (appended, not yet seen).
    void AddAnimationToCulling(AnimationCullingEntry& entry, AnimationCullingTarget& owner);

    // Placeholders for unresolved static objects, static object i at node i,
    // the query object and the gates.
    void InitializeOcclusionCulling();
    bool HasOcclusionData() const { return m_OcclusionData != nullptr; }
    int GetStaticObjectCount() const;
    UInt32 GetQueryMode() const { return m_QueryMode; }
    std::vector<PPtr<Renderer>>& GetPVSObjects() { return m_PVSObjectsArray; }
    std::vector<PPtr<OcclusionPortal>>& GetPVSPortals() { return m_PVSPortalsArray; }
    // Replaces the occlusion data with what the kit makes of bytes (none when
    // it makes nothing); the set-up is redone before the next camera.
    void SetOcclusionDataBytes(const UInt8* bytes, size_t size);
    // The stored form of the current occlusion data; empty without.
    std::vector<UInt8> GetOcclusionDataBytes() const;
    const void* GetGateStates() const { return m_GateStates; }

    static void RegisterClass();
    // Fills the player-loop slots the scene serves.
    static void InitializeClass();

    // Seam of the LOD-group registry: the selected LOD levels of every group
    // for one cull (one mask per group index), or null while there is none.
    static const UInt8* (*s_CalculateLODMasks)(const CullingParameters& params);

private:
    void CullSceneNodes(CullingParameters& params, CullCallback callback, Culler* culler);
    void RefreshDirtyNodes();
    void NotifyBecameVisible();
    bool IsAABBInCullingFrustum(const CullingParameters& params, const AABB& box) const;
    // Moves node from into slot to (node, box, visibility byte as given).
    void MoveNode(SceneHandle from, SceneHandle to, UInt8 visibility);
    void SwapNodes(SceneHandle a, SceneHandle b);
    // A pending removal entry follows its node when the node moves.
    void RenamePendingRemoval(SceneHandle from, SceneHandle to);
    void TellRendererItsHandle(SceneHandle handle);
    void ShrinkByOne();
    void ReleaseOcclusion();
    void ReleaseQuery();

    IntermediateRendererList m_IntermediateRenderers;
    dynamic_array<int> m_PendingRemovals;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
    dynamic_array<SceneNode> m_RendererNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<UInt8> m_VisibilityBits;
    dynamic_array<int> m_DirtyNodes;
    List<AnimationCullingEntry> m_AnimationCullingEntries;
    OcclusionQuery* m_OcclusionQuery = nullptr;
    void* m_GateStates = nullptr;
    OcclusionData* m_OcclusionData = nullptr;
    UInt32 m_QueryMode = 1;
    int m_LockCount = 0;
    bool m_OcclusionRebuildPending = false;
    // The immediate-destruction guard as it was when the lock was first
    // raised.
    bool m_SavedImmediateDestructionGuard = false;
};

template <class TransferFunction> void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<UInt8> blob;
    if (transfer.IsWriting())
        blob = GetOcclusionDataBytes();
    transfer.Transfer(blob, "m_PVSData");
    transfer.Align();
    if (transfer.IsReading())
        SetOcclusionDataBytes(blob.data(), blob.size());
    transfer.Transfer(m_QueryMode, "m_QueryMode");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

// The loaded level's scene; null while there is none.
Scene* GetScenePtr();
Scene& GetScene();
} // namespace Orvex
