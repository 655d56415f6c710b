/*
 * Keeps the scene's renderers in parallel arrays (nodes, boxes, visibility bits) indexed by
 * handle, and culls them for a camera. BeginCameraRender rebuilds occlusion when one is pending,
 * CullScene then feeds the surviving nodes to a callback, and EndCameraRender carries out removals
 * queued under the add/remove lock. Handles are plain indices, so whatever moves a node must also
 * tell its renderer and rename any queued removal. With occlusion built, node i is the kit's
 * static object i and keeps its slot; later nodes are packed by moving the last one into a gap.
 */
#include "Runtime/Camera/OrvexScene.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/OcclusionKit.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Optional hook: while it is null, CullScene runs with null LOD masks.
const UInt8* (*Orvex::Scene::s_CalculateLODMasks)(const CullingParameters&) = nullptr;

namespace
{
// The index lists of a cull come from the stack while 4n + 15 < 2000 bytes
// (4-byte indices, 15 bytes of alignment slack): up to 496 nodes.
constexpr size_t kStackListBytes = 2000;
// Works out to 1984 / 4 + 1 = 497 entries, one more than a stack list ever uses: 496 gives 4 * 496
// + 15 = 1999 and fits, 497 gives 2003 and goes to the heap.
constexpr size_t kStackListCapacity = (kStackListBytes - 15 - 1) / 4 + 1;
static_assert(4 * (kStackListCapacity - 1) + 15 < kStackListBytes && 4 * kStackListCapacity + 15 >= kStackListBytes);

// The occlusion kit's working block for one query.
constexpr size_t kOcclusionWorkingBlockSize = 0x8800;

// An index list of n entries: the stack buffer when it fits, else a block of
// the renderer label, released with the list.
class IndexList
{
public:
    // The list may point into the caller's buffer, so it must not outlive it. m_Heap stays null in
    // that case, which is how the destructor knows there is nothing to free.
    IndexList(int* stackBuffer, size_t count)
    {
        if (4 * count + 15 < kStackListBytes)
            m_Data = stackBuffer;
        else
        {
            m_Heap = static_cast<int*>(
                AllocateWithLabel(sizeof(int) * count, 16, kMemRenderer, kAllocateOptionNone, __FILE__, __LINE__));
            m_Data = m_Heap;
        }
    }
    ~IndexList()
    {
        if (m_Heap != nullptr)
            FreeWithLabel(m_Heap, kMemRenderer);
    }
    // A copy would free the same heap block twice.
    IndexList(const IndexList&) = delete;
    IndexList& operator=(const IndexList&) = delete;
    int* Get() { return m_Data; }

private:
    int* m_Heap = nullptr;
    int* m_Data;
};
} // namespace

namespace Orvex
{
Scene::Scene(MemLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_PendingRemovals(kMemRenderer), m_RendererNodes(kMemRenderer),
      m_BoundingBoxes(kMemRenderer), m_VisibilityBits(kMemRenderer), m_DirtyNodes(kMemRenderer)
{
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    // Must come before the loop below: with occlusion data present, RemoveRenderer only empties a
    // static slot, the array would not shrink and the loop would not end.
    ReleaseOcclusion();
    m_PendingRemovals.resize_uninitialized(0);
    bool hadRenderer = false;
    while (!m_RendererNodes.empty())
    {
        // Read before the removal, which overwrites slot 0 with the last node.
        BaseRenderer* renderer = m_RendererNodes[0].renderer;
        // Under a lock RemoveRenderer would only queue the handle, so the count is forced to zero
        // to make each step shrink the arrays by one.
        m_LockCount = 0;
        RemoveRenderer(0);
        if (renderer != nullptr)
        {
            hadRenderer = true;
            // RemoveRenderer leaves the renderer's own handle alone, so it is reset here;
            // otherwise the renderer would keep an index into a scene that is gone.
            static_cast<Renderer*>(renderer)->SetSceneHandle(kInvalidSceneHandle);
        }
    }
    if (hadRenderer)
        ErrorString("Scene is being destroyed while there are hidden renderers that are using it. This is likely an "
                    "editor script creating objects with hideFlags and leaving them enabled.");
    m_AnimationCullingEntries.clear();
}

void Scene::RegisterClass()
{
    RegisterDerivedClass<Scene>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                { return ConstructObjectWithLabel<Scene>(label, mode, __FILE__, __LINE__); });
}

void Scene::InitializeClass()
{
    // The hooks look the scene up on each call instead of capturing one, so they do nothing while
    // no scene exists and survive a change of scene.
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    seams.sceneNotifyBecameInvisible = []
    {
        if (Scene* scene = GetScenePtr())
            scene->NotifyBecameInvisible();
    };
    seams.clearIntermediateRenderers = []
    {
        if (Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    };
    // The loop has applied the material's pass and set the renderer's
    // matrix; the mesh draws as a mesh renderer draws it.
    IntermediateRenderer::s_DrawMesh =
        [](IntermediateRenderer& renderer, int subsetIndex, const ChannelBinding* channels)
    {
        if (channels != nullptr)
            DrawMeshSubset(*channels, *renderer.GetMesh(), subsetIndex);
    };
}

void Scene::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Only marks the work; the next BeginCameraRender does it, before that camera culls.
    m_OcclusionRebuildPending = true;
}

// Nodes ---------------------------------------------------------------------------------

SceneHandle Scene::AddRenderer(Renderer& renderer)
{
    // Growing the arrays could move them under a running loop, so an add under the lock is refused
    // and the caller gets the invalid handle.
    if (IsLocked())
        return kInvalidSceneHandle;
    const AABB box = renderer.GetWorldAABB();
    return AddRendererNode(&renderer, renderer.GetLayer(), box);
}

SceneHandle Scene::AddRendererNode(BaseRenderer* renderer, int layer, const AABB& box)
{
    // The new handle is the old size, which holds only while the three arrays have equal length.
    // The caller must pass the handle on to the renderer; nothing here does.
    const SceneHandle handle = SceneHandle(m_RendererNodes.size());
    SceneNode& node = m_RendererNodes.push_back();
    node = SceneNode();
    node.renderer = renderer;
    node.layer = layer;
    m_BoundingBoxes.push_back(box);
    m_VisibilityBits.push_back(0);
    return handle;
}

// Takes one of three paths: under the lock the handle is queued for EndCameraRender, a static slot
// is emptied in place, and otherwise the last node fills the gap. Returns the node's renderer,
// which can be null for an empty slot, and does not reset that renderer's handle.
Renderer* Scene::RemoveRenderer(SceneHandle handle)
{
    if (!IsValidHandle(handle))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[handle];
    Renderer* renderer = static_cast<Renderer*>(node.renderer);
    if (IsLocked())
    {
        // Asked twice, it is still removed once.
        if (node.removedWhileLocked == 0)
            m_PendingRemovals.push_back(handle);
        node.removedWhileLocked = 1;
        return renderer;
    }
    // Removed now: a removal still waiting for this slot is void.
    if (node.removedWhileLocked != 0)
    {
        int* end = std::remove(m_PendingRemovals.begin(), m_PendingRemovals.end(), int(handle));
        m_PendingRemovals.resize_uninitialized(size_t(end - m_PendingRemovals.begin()));
    }
    // The static count comes from the occlusion data, so while that pointer is null each node
    // counts as movable. InitializeOcclusionCulling relies on this.
    if (handle < GetStaticObjectCount())
    {
        // Static nodes never move: the slot stays, empty.
        m_VisibilityBits[handle] = 0;
        node.renderer = nullptr;
        // The handle may still sit in the dirty queue; with the flag clear, RefreshDirtyNodes
        // passes over it.
        node.dirtyQueued = 0;
        node.removedWhileLocked = 0;
        return renderer;
    }
    // The last node moves into the slot even when it has no renderer (an
    // occlusion placeholder whose data is gone): otherwise the shrink would
    // drop the placeholder and keep the removed renderer's node.
    const SceneHandle last = SceneHandle(m_RendererNodes.size()) - 1;
    if (handle != last)
    {
        MoveNode(last, handle, m_VisibilityBits[last] != 0 ? 1 : 0);
        // The queue still names the old handle, which the shrink is about to put out of range, so
        // the node is queued again under its new one. Without this its box would stay stale.
        if (m_RendererNodes[handle].dirtyQueued != 0)
            m_DirtyNodes.push_back(handle);
        TellRendererItsHandle(handle);
    }
    ShrinkByOne();
    return renderer;
}

// Overwrites the target and leaves the source as it was, so the caller must drop the source slot
// afterwards. The dirty queue is not touched here.
void Scene::MoveNode(SceneHandle from, SceneHandle to, UInt8 visibility)
{
    m_RendererNodes[to] = m_RendererNodes[from];
    m_BoundingBoxes[to] = m_BoundingBoxes[from];
    m_VisibilityBits[to] = visibility;
    if (m_RendererNodes[to].removedWhileLocked != 0)
        RenamePendingRemoval(from, to);
}

void Scene::SwapNodes(SceneHandle a, SceneHandle b)
{
    std::swap(m_RendererNodes[a], m_RendererNodes[b]);
    std::swap(m_BoundingBoxes[a], m_BoundingBoxes[b]);
    std::swap(m_VisibilityBits[a], m_VisibilityBits[b]);
    // The nodes have already changed places, so the flag of the node that was at a is now read
    // from slot b, and the other way round.
    const bool aPending = m_RendererNodes[b].removedWhileLocked != 0;
    const bool bPending = m_RendererNodes[a].removedWhileLocked != 0;
    for (int& entry : m_PendingRemovals)
    {
        // Both renames happen in one pass with else-if, so no entry is renamed twice. With 3 and 7
        // both pending, swapping them turns {3, 7} into {7, 3}; two separate renames would leave
        // the same handle in both entries.
        if (aPending && entry == a)
            entry = b;
        else if (bPending && entry == b)
            entry = a;
    }
}

void Scene::RenamePendingRemoval(SceneHandle from, SceneHandle to)
{
    for (int& entry : m_PendingRemovals)
    {
        if (entry == from)
            entry = to;
    }
}

void Scene::TellRendererItsHandle(SceneHandle handle)
{
    SceneNode& node = m_RendererNodes[handle];
    // A renderer whose removal is pending has already left (handle -1): it
    // must not be told a handle that would put it back.
    if (node.renderer == nullptr || node.removedWhileLocked != 0)
        return;
    static_cast<Renderer*>(node.renderer)->SetSceneHandle(handle);
}

void Scene::ShrinkByOne()
{
    // The arrays must not be empty, or the unsigned size would wrap. RemoveRenderer has checked a
    // handle by then, so at least one node exists.
    const size_t size = m_RendererNodes.size() - 1;
    m_RendererNodes.resize_uninitialized(size);
    m_BoundingBoxes.resize_uninitialized(size);
    m_VisibilityBits.resize_uninitialized(size);
}

void Scene::SetDirty(SceneHandle handle)
{
    if (!IsValidHandle(handle))
        return;
    SceneNode& node = m_RendererNodes[handle];
    // The flag keeps repeated calls before a refresh from queueing the handle again.
    if (node.dirtyQueued != 0)
        return;
    node.dirtyQueued = 1;
    m_DirtyNodes.push_back(handle);
}

void Scene::SetRendererAABB(SceneHandle handle, const AABB& box)
{
    if (!IsValidHandle(handle))
        return;
    m_BoundingBoxes[handle] = box;
    // The caller's box is current, so a waiting refresh is cancelled. The queue entry stays; if
    // SetDirty queues the handle a second time, the first entry refreshes the box and the second
    // finds the flag clear.
    m_RendererNodes[handle].dirtyQueued = 0;
}

void Scene::RefreshDirtyNodes()
{
    for (int handle : m_DirtyNodes)
    {
        // Nodes may have been removed since they were queued, so a handle can lie past the end.
        // Queue entries are only hints; the node's flag decides whether its box is fetched.
        if (!IsValidHandle(handle))
            continue;
        SceneNode& node = m_RendererNodes[handle];
        if (node.dirtyQueued == 0)
            continue;
        if (node.renderer != nullptr)
            m_BoundingBoxes[handle] = node.renderer->GetWorldAABB();
        node.dirtyQueued = 0;
    }
    m_DirtyNodes.resize_uninitialized(0);
}

void Scene::LockAddRemove(bool lock)
{
    if (lock)
    {
        // Locks nest, and only the outermost one saves the guard; saving it again further in would
        // record the value true set here.
        if (m_LockCount++ == 0)
        {
            // A script callback under the lock must not free a renderer the
            // node arrays or a camera's visible list still point at.
            m_SavedImmediateDestructionGuard = IsInsidePhysicsCallbacks();
            SetInsidePhysicsCallbacks(true);
        }
        return;
    }
    // An unlock without a lock is ignored. The guard returns to its saved value, not to false,
    // since the lock may have been taken inside a physics callback. Queued removals are not
    // carried out here but in EndCameraRender.
    if (m_LockCount > 0 && --m_LockCount == 0)
        SetInsidePhysicsCallbacks(m_SavedImmediateDestructionGuard);
}

// Camera passes ------------------------------------------------------------------------------

void Scene::BeginCameraRender()
{
    // Rebuilding renumbers nodes, so it happens here, before this camera's cull collects any
    // indices.
    if (m_OcclusionRebuildPending)
    {
        m_OcclusionRebuildPending = false;
        InitializeOcclusionCulling();
    }
    // Each entry is moved to the back before it is handled: an animation may
    // unlink its own entry meanwhile.
    List<AnimationCullingEntry> handled;
    while (!m_AnimationCullingEntries.empty())
    {
        AnimationCullingEntry& entry = m_AnimationCullingEntries.front();
        handled.push_back(entry);
        // An entry is unseen when no cull since the previous call found its bounds. Clearing the
        // mark afterwards makes the coming culls prove visibility anew.
        if (!entry.seen && entry.owner != nullptr)
            entry.owner->SetVisibleBounds(false);
        entry.seen = false;
    }
    m_AnimationCullingEntries.swap(handled);
}

void Scene::EndCameraRender()
{
    if (m_PendingRemovals.empty())
        return;
    dynamic_array<int> pending(kMemRenderer);
    // The list is swapped out so that RemoveRenderer, which edits m_PendingRemovals, cannot change
    // the list being walked. The lock must be released by now: under it RemoveRenderer takes
    // nothing out, and the queue has already been emptied.
    std::swap(pending, m_PendingRemovals);
    // The order matters. With six nodes and removals {2, 5}, taking 5 first just drops the last
    // node, then node 4 fills slot 2. Taking 2 first would move node 5 into slot 2, and handle 5
    // would then be invalid.
    std::sort(pending.begin(), pending.end());
    // From the highest handle down: a removal moves only the last node, which
    // no earlier entry names.
    for (size_t index = pending.size(); index-- > 0;)
        RemoveRenderer(pending[index]);
}

bool Scene::IsAABBInCullingFrustum(const CullingParameters& params, const AABB& box) const
{
    // A non-null occlusionBuffer marks that this cull has given the kit its camera, so the kit's
    // answer refers to the current view. Otherwise only the planes are tested.
    if (params.occlusionBuffer == nullptr || m_OcclusionQuery == nullptr)
        return IntersectAABBPlanes(box, params.cullingPlanes, params.cullingPlaneCount);
    return GetOcclusionKit().IsAABBVisible(*m_OcclusionQuery, box.GetMin(), box.GetMax());
}

void Scene::CullScene(CullingParameters& params, CullCallback callback, Culler* culler,
                      const IntermediateRendererList* extra)
{
    // The masks are set before any node is tested because IsSceneNodeVisible receives them through
    // params.
    params.lodMasks = s_CalculateLODMasks != nullptr ? s_CalculateLODMasks(params) : nullptr;
    CullSceneNodes(params, callback, culler);

    // Animations culled by bounds.
    for (List<AnimationCullingEntry>::iterator it = m_AnimationCullingEntries.begin();
         it != m_AnimationCullingEntries.end(); ++it)
    {
        AnimationCullingEntry& entry = *it;
        // An entry that an earlier cull found needs no second test until BeginCameraRender clears
        // its mark.
        if (entry.seen || entry.owner == nullptr)
            continue;
        const UInt32 layer = entry.owner->GetCullingLayer();
        // The layer is cut to 0..31 because a shift by 32 or more is undefined; layer 33 would
        // test bit 1.
        if ((params.cullingMask & (1u << (layer & 31u))) == 0)
            continue;
        const AABB box = entry.owner->GetWorldCullingAABB();
        if (!IsAABBInCullingFrustum(params, box) || IsLayerDistanceCulled(int(layer & 31u), box, params))
            continue;
        entry.owner->SetVisibleBounds(true);
        entry.seen = true;
    }

    // Intermediate renderers: the scene's, then the camera's.
    const IntermediateRendererList* lists[2] = {&m_IntermediateRenderers, extra};
    for (const IntermediateRendererList* list : lists)
    {
        if (list == nullptr)
            continue;
        for (IntermediateRenderer* renderer : *list)
        {
            if (renderer == nullptr)
                continue;
            AABB box = renderer->GetTransformInfo().worldAABB;
            // Intermediate renderers have no slot in the node arrays, so the callback's answer is
            // not used and no visibility bits are set for them.
            if (IsAABBInCullingFrustum(params, box) && IsSceneNodeVisible(renderer->GetSceneNode(), box, params))
                callback(culler, renderer->GetSceneNode(), box);
        }
    }

    params.lodMasks = nullptr;
    // Freed only now, since the animation and intermediate tests above still use the pointer to
    // choose between kit and planes. Both pointers are nulled so that a reused params does not
    // carry them into its next cull.
    if (params.occlusionBuffer != nullptr)
        FreeWithLabel(params.occlusionBuffer, kMemRenderer);
    params.occlusionBuffer = nullptr;
    NotifyBecameVisible();
}

void Scene::CullSceneNodes(CullingParameters& params, CullCallback callback, Culler* culler)
{
    // Runs in stages over one index list: collect nodes by box, filter by IsSceneNodeVisible,
    // offer them to the callback, then mark the accepted ones visible. The count is taken once,
    // and it sizes the lists.
    const size_t count = m_RendererNodes.size();
    const size_t staticCount = size_t(GetStaticObjectCount());
    int stackBuffer[kStackListCapacity];
    IndexList candidates(stackBuffer, count);
    int* indices = candidates.Get();
    size_t candidateCount = 0;

    // Boxes must be current before any test reads them.
    RefreshDirtyNodes();

    if (m_OcclusionQuery != nullptr && params.useOcclusionCulling)
    {
        OcclusionKit& kit = GetOcclusionKit();
        // The kit's result buffer: a second list of n entries (capacity s).
        int resultStack[kStackListCapacity];
        // The kit may write up to staticCount indices, so the list must hold that many even if
        // there were fewer nodes.
        IndexList resultList(resultStack, std::max(count, staticCount));
        int* results = resultList.Get();
        // The six frustum planes reach the kit through the matrix, so only planes from index 6 on
        // are extra: 8 planes give 2 extras, 5 give none.
        const int extraPlaneCount = std::max(params.cullingPlaneCount - 6, 0);
        kit.SetCamera(*m_OcclusionQuery, params.cullingPlanes + 6, extraPlaneCount, params.worldToClip,
                      params.position);
        // From here until CullScene frees it, IsAABBInCullingFrustum asks the kit instead of the
        // planes.
        params.occlusionBuffer =
            AllocateWithLabel(kOcclusionWorkingBlockSize, 16, kMemRenderer, kAllocateOptionNone, __FILE__, __LINE__);
        kit.AttachWorkingBlock(*m_OcclusionQuery, params.occlusionBuffer, kOcclusionWorkingBlockSize);
        bool needsFrustumTest = true;
        int visible =
            kit.QueryVisibleStaticObjects(*m_OcclusionQuery, m_QueryMode, results, int(staticCount), needsFrustumTest);
        kit.AttachWorkingBlock(*m_OcclusionQuery, nullptr, 0);
        // Keeps the loop below inside the result list whatever count the kit reports.
        visible = std::clamp(visible, 0, int(staticCount));
        for (int index = 0; index < visible; ++index)
        {
            const int node = results[index];
            // The kit's answers are indices into the static nodes.
            if (node < 0 || size_t(node) >= std::min(staticCount, count))
                continue;
            if (!needsFrustumTest ||
                IntersectAABBPlanes(m_BoundingBoxes[node], params.cullingPlanes, params.cullingPlaneCount))
                indices[candidateCount++] = node;
        }
        // Nodes past the static ones are unknown to the precomputed data, so each box is put to
        // the kit's current view.
        for (size_t node = staticCount; node < count; ++node)
        {
            if (IsAABBInCullingFrustum(params, m_BoundingBoxes[node]))
                indices[candidateCount++] = int(node);
        }
    }
    else
    {
        for (size_t node = 0; node < count; ++node)
        {
            if (IntersectAABBPlanes(m_BoundingBoxes[node], params.cullingPlanes, params.cullingPlaneCount))
                indices[candidateCount++] = int(node);
        }
    }

    // The list is compacted in place: kept never passes index, so no unread entry is overwritten.
    size_t kept = 0;
    for (size_t index = 0; index < candidateCount; ++index)
    {
        const int node = indices[index];
        if (IsSceneNodeVisible(m_RendererNodes[node], m_BoundingBoxes[node], params))
            indices[kept++] = node;
    }
    // The callback (the culler) may send script messages: a node must be
    // looked up again in case the arrays changed under it.
    size_t survivors = 0;
    for (size_t index = 0; index < kept; ++index)
    {
        const int node = indices[index];
        if (size_t(node) >= m_RendererNodes.size())
            continue;
        // Without a callback each node still in range survives. A node the callback rejects gets
        // no visibility bit.
        if (callback == nullptr || callback(culler, m_RendererNodes[node], m_BoundingBoxes[node]))
            indices[survivors++] = node;
    }
    for (size_t index = 0; index < survivors; ++index)
    {
        const int node = indices[index];
        // Checked again because callbacks may have shrunk the arrays. The bit is or-ed in, so
        // results of several culls add up and the other bits survive.
        if (size_t(node) < m_VisibilityBits.size())
            m_VisibilityBits[node] |= kVisibleThisFrame;
    }
}

void Scene::NotifyBecameVisible()
{
    // Callbacks may ask for removals; under the lock these are queued, so the index and the arrays
    // stay valid through the loop.
    LockAddRemove(true);
    for (size_t node = 0; node < m_VisibilityBits.size(); ++node)
    {
        // Equality, not a bit test: a node that also carries last frame's bit, or was told by an
        // earlier cull this frame, gets no second message.
        if (m_VisibilityBits[node] != kVisibleThisFrame)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[node].renderer)
            renderer->RendererBecameVisible();
        m_VisibilityBits[node] |= kBecameVisibleSent;
    }
    LockAddRemove(false);
}

void Scene::NotifyBecameInvisible()
{
    // Not locked: a callback may remove nodes, so the size is read again
    // every step.
    for (size_t node = 0; node < m_VisibilityBits.size(); ++node)
    {
        // Exactly last frame's bit means that no cull has marked the node since the previous call.
        if (m_VisibilityBits[node] != kVisibleLastFrame)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[node].renderer)
            renderer->RendererBecameInvisible();
    }
    // Only this frame's bit is kept, doubled so that the next call can compare it with
    // kVisibleLastFrame. The sent mark is dropped with the rest.
    for (UInt8& bits : m_VisibilityBits)
        bits = UInt8((bits & kVisibleThisFrame) * 2);
}

void Scene::ResetVisibility()
{
    // No messages go out, so a node that is still visible is told so again after the next cull.
    if (!m_VisibilityBits.empty())
        std::memset(m_VisibilityBits.begin(), 0, m_VisibilityBits.size());
}

void Scene::ClearIntermediateRenderers()
{
    ::ClearIntermediateRenderers(m_IntermediateRenderers, 0);
}

void Scene::AddAnimationToCulling(AnimationCullingEntry& entry, AnimationCullingTarget& owner)
{
    entry.owner = &owner;
    // Starting unseen, the owner is told its bounds are not visible at the next BeginCameraRender
    // unless a cull finds them first.
    entry.seen = false;
    m_AnimationCullingEntries.push_back(entry);
}

// Occlusion ---------------------------------------------------------------------------

int Scene::GetStaticObjectCount() const
{
    // Without data no node is static, and a negative answer from the kit counts as none.
    return m_OcclusionData != nullptr ? std::max(GetOcclusionKit().GetStaticObjectCount(*m_OcclusionData), 0) : 0;
}

void Scene::ReleaseQuery()
{
    OcclusionKit& kit = GetOcclusionKit();
    // The query goes before the gate block, which may still be attached to it.
    if (m_OcclusionQuery != nullptr)
        kit.DestroyQuery(m_OcclusionQuery);
    m_OcclusionQuery = nullptr;
    ::operator delete(m_GateStates);
    m_GateStates = nullptr;
}

void Scene::ReleaseOcclusion()
{
    // The query was made from the data, so it is destroyed first.
    ReleaseQuery();
    if (m_OcclusionData != nullptr)
        GetOcclusionKit().ReleaseData(m_OcclusionData);
    m_OcclusionData = nullptr;
}

void Scene::SetOcclusionDataBytes(const UInt8* bytes, size_t size)
{
    ReleaseOcclusion();
    // Size zero clears the data. The rebuild is requested even then, since it also resets the
    // nodes' occlusion indices and drops empty slots.
    m_OcclusionData = size != 0 ? GetOcclusionKit().CreateData(bytes, size) : nullptr;
    m_OcclusionRebuildPending = true;
}

std::vector<UInt8> Scene::GetOcclusionDataBytes() const
{
    std::vector<UInt8> bytes;
    if (m_OcclusionData == nullptr)
        return bytes;
    OcclusionKit& kit = GetOcclusionKit();
    bytes.resize(kit.GetDataSize(*m_OcclusionData));
    if (!bytes.empty())
        kit.GetDataBytes(*m_OcclusionData, bytes.data());
    return bytes;
}

void Scene::InitializeOcclusionCulling()
{
    // Besides updating boxes, this empties the dirty queue. SwapNodes does not rename queue
    // entries, so none may be waiting when the nodes are reordered below.
    RefreshDirtyNodes();

    ReleaseQuery();
    for (SceneNode& node : m_RendererNodes)
        node.occlusionIndex = -1;
    {
        // Hidden meanwhile, so that these removals move nodes.
        OcclusionData* data = m_OcclusionData;
        m_OcclusionData = nullptr;
        // The handle does not advance after a removal, because the last node has moved into the
        // slot and may be empty too. The lock must not be held: RemoveRenderer would only queue,
        // and the loop would stay on the same slot.
        for (SceneHandle handle = 0; handle < GetRendererNodeCount();)
        {
            if (m_RendererNodes[handle].renderer == nullptr)
                RemoveRenderer(handle);
            else
                ++handle;
        }
        m_OcclusionData = data;
    }
    if (m_OcclusionData == nullptr)
        return;

    OcclusionKit& kit = GetOcclusionKit();
    const int staticCount = GetStaticObjectCount();
    for (int object = 0; object < staticCount; ++object)
    {
        const int userIndex = kit.GetStaticObjectUserIndex(*m_OcclusionData, object);
        SceneHandle handle = kInvalidSceneHandle;
        if (userIndex >= 0 && size_t(userIndex) < m_PVSObjectsArray.size())
        {
            Object* found = Object::LookupInstanceID(m_PVSObjectsArray[size_t(userIndex)].GetInstanceID());
            Renderer* renderer = ObjectAsClass<Renderer>(found);
            // A renderer can stand for one static object only. If a second object names it, its
            // index is already taken and that object gets a placeholder.
            if (renderer != nullptr && IsValidHandle(renderer->GetSceneHandle()) &&
                m_RendererNodes[renderer->GetSceneHandle()].occlusionIndex == -1)
                handle = renderer->GetSceneHandle();
        }
        // A placeholder without a renderer keeps one node per static object, so each target index
        // in the reordering below exists.
        if (handle == kInvalidSceneHandle)
            handle = AddRendererNode(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        m_RendererNodes[handle].occlusionIndex = object;
    }

    // Static object i goes to node i. Every swap puts one node at its final
    // place, so the walk ends.
    for (SceneHandle handle = 0; handle < GetRendererNodeCount(); ++handle)
    {
        // With indices {1, 2, 0}, slot 0 swaps with 1 to give {2, 1, 0}, then with 2 to give {0,
        // 1, 2}. Object indices are unique, so a node already in place is not displaced.
        while (m_RendererNodes[handle].occlusionIndex != -1 && m_RendererNodes[handle].occlusionIndex != handle)
        {
            const SceneHandle target = m_RendererNodes[handle].occlusionIndex;
            SwapNodes(handle, target);
            // Both renderers have moved and must learn their handles, or later calls would act on
            // another renderer's node.
            TellRendererItsHandle(handle);
            TellRendererItsHandle(target);
        }
    }

    m_OcclusionQuery = kit.CreateQuery(*m_OcclusionData);
    // Without a query culling falls back to the planes; the static nodes keep their order.
    if (m_OcclusionQuery == nullptr)
        return;
    const int gateCount = kit.GetGateCount(*m_OcclusionData);
    if (gateCount <= 0 || m_PVSPortalsArray.empty())
        return;
    const size_t blockSize = kit.GetGateBlockSize(*m_OcclusionData);
    // At least one byte is requested even if the kit reports size zero. The query goes on using
    // this block, so it lives until ReleaseQuery.
    m_GateStates = ::operator new(std::max<size_t>(blockSize, 1));
    std::memset(m_GateStates, 0, std::max<size_t>(blockSize, 1));
    kit.AttachGateBlock(*m_OcclusionQuery, m_GateStates);
    // The portal component is not part of the engine: no gate is resolved, so
    // every gate state stays zero.
}

Scene* GetScenePtr()
{
    GameManager* manager = GetGameManagerIfExists(ManagerContext::kScene);
    // The class ID is checked before the static_cast, so a manager of another class yields null.
    return manager != nullptr && manager->GetClassID() == kClassIDScene ? static_cast<Scene*>(manager) : nullptr;
}

Scene& GetScene()
{
    // A scene must exist here; callers that cannot be sure use GetScenePtr and test for null.
    return *GetScenePtr();
}
} // namespace Orvex

IMPLEMENT_OBJECT_SERIALIZE(Orvex::Scene)
