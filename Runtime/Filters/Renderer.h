#pragma once

#include "Runtime/Filters/BaseRenderer.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class AnimationCullingTarget;
class LODGroup;
namespace Orvex
{
class Material;
}
class Transform;

// Every drawable component: a list of materials, membership of the scene of
// renderers, and the world placement and bounds culling uses. Concrete
// renderers fix their type code and add Render and UpdateLocalAABB.
//
// Membership: a renderer belongs in the scene exactly while it is enabled,
// its visible switch is on and its game object is active. Entering waits for
// the end-of-frame UpdateAllRenderers pass; leaving is immediate, and a
// renderer that was visible is told at once that it became invisible.
class Renderer : public Orvex::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Orvex::Component, kClassIDRenderer, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    Renderer(RendererType type, MemLabel label, ObjectCreationMode mode);
    // Leaves the scene without notices, the animation's culling list, its LOD
    // group and the update list.
    ~Renderer() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;
    // Brings the subset indices to the material count.
    void CheckConsistency() override;
    // One material slot.
    void ResetFull() override;
    // Component
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // BaseRenderer
    void UpdateTransformInfo() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    // Final and inline: the render loops read them once per material of
    // every visible renderer, through the component side without a virtual
    // call.
    int GetMaterialCount() const final { return int(m_Materials.size()); }
    // Null for an index outside the list.
    PPtr<Orvex::Material> GetMaterial(int index) const final
    {
        if (index < 0 || size_t(index) >= m_Materials.size())
            return PPtr<Orvex::Material>();
        return m_Materials[size_t(index)];
    }
    // The stored subset index when the list holds one for materialIndex;
    // otherwise materialIndex itself (the subset list may be shorter than
    // the material list when no consistency pass ran).
    int GetSubsetIndex(int materialIndex) const final
    {
        if (materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
            return int(m_SubsetIndices[size_t(materialIndex)]);
        return materialIndex;
    }

    // Recomputes localAABB; nothing here.
    virtual void UpdateLocalAABB() {}
    // The end-of-frame update of a queued renderer: enter or leave the scene
    // as the membership rule says, then refresh the node.
    virtual void UpdateRenderer();

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // The visible switch (particle, trail and line renderers drive it).
    void SetVisible(bool visible);
    bool GetVisibleSwitch() const { return m_Visible; }
    bool ShouldBeInScene() const;
    // Has a handle and some camera saw it.
    bool IsVisibleInScene() const { return m_SceneHandle != kInvalidSceneHandle && m_IsVisibleInScene; }
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    // Called by the scene when a removal moved this renderer's node.
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    // Links the renderer at the front of the update list (true) or unlinks it.
    void SetInUpdateList(bool inList);
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }

    // The caller keeps index in range.
    void SetMaterial(PPtr<Orvex::Material> material, int index) { m_Materials[size_t(index)] = material; }
    const std::vector<PPtr<Orvex::Material>>& GetMaterialArray() const { return m_Materials; }
    // Resizes the material list to exactly count (new entries null).
    void SetMaterialCount(int count);
    // The renderer's own copy of the material at index (made on first use and
    // stored there; the list grows to hold index).
    Orvex::Material* GetAndAssignInstantiatedMaterial(int index, bool allowOutsidePlay);
    const std::vector<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<UInt32>& indices) { m_SubsetIndices = indices; }
    // A non-empty subset list of another length than the material list is
    // brought to it; added entries i get i.
    void FixSubsetIndices();
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    // The game object's Transform for an ordinary renderer; for a statically
    // batched one the batch root, else the shared identity Transform.
    Transform* GetTransformForRendering() const;
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    int& GetLastLightProbeTetIndex() { return m_LastLightProbeTetIndex; }
    // The position light probes are sampled at: the anchor's, else the
    // centre of info's world box when given, else of the renderer's world
    // box when all of it is finite, else the origin.
    static Vector3f GetLightProbeSamplePosition(Renderer& renderer, const TransformInfo* info);

    // The LOD group that claimed this renderer, or null; set and cleared by
    // the group's registration.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    AnimationCullingTarget* GetAnimationLink() const { return m_AnimationLink; }
    void SetAnimationLink(AnimationCullingTarget* animation) { m_AnimationLink = animation; }

    // Marks the bounds for a refresh (and the scene node).
    void BoundsChanged();
    // Marks the placement and the bounds for a refresh.
    void TransformChanged();
    void SetLightmapIndex(int index) { BaseRenderer::SetLightmapIndex(index); }

    // The end-of-frame pass over the update list.
    static void UpdateAllRenderers();
    // The hidden identity Transform of statically batched renderers without a
    // root; made with the graphics, destroyed at shutdown.
    static void CreateSharedIdentityTransform();
    static void DestroySharedIdentityTransform();
    static Transform* GetSharedIdentityTransform();

    // Seam of the LOD groups: the group index and level mask a LOD group
    // reports for the renderer; null while there are no LOD groups.
    static void (*s_GetRendererLODInfo)(LODGroup& group, Renderer& renderer, int& groupIndex, UInt32& levelMask);

    static void RegisterClass();
    // Message handlers, and the player-loop and engine slots the renderers
    // serve.
    static void InitializeClass();

protected:
    // The placement part of UpdateTransformInfo: inverse scale 1, and the
    // local-to-world matrix and type of transform (the identity without one).
    void UpdatePlacementFromTransform(Transform* transform);
    // Leaves the scene; a renderer that was visible is told it became
    // invisible.
    void RemoveFromScene();
    // Writes bounds, the OnWillRenderObject flag, layer and LOD info into
    // the node; nothing without a handle.
    void UpdateSceneInfo();
    void UpdateLODInfo();

private:
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    ListNode<Renderer> m_UpdateListNode;
    std::vector<PPtr<Orvex::Material>> m_Materials;
    std::vector<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    AnimationCullingTarget* m_AnimationLink = nullptr;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetIndex = -1;
};

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The four byte-sized fields make 4 bytes together: no alignment between
    // them.
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
}

// The local bounds of a game object as its renderer (when active and shown)
// or its mesh filter's mesh gives them; false and a zero box without either.
bool CalculateLocalAABB(Orvex::GameObject& gameObject, AABB& out);
