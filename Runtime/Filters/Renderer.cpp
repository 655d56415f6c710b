/*
 * Keeps a renderer's node in the scene in step with its game object, transform, bounds, materials
 * and switches. Changes mostly set flags or queue the renderer; UpdateAllRenderers later drains
 * the queue, and UpdateRenderer adds the renderer to the scene or refreshes its node.
 * m_SceneHandle ties the two together: while it is invalid the renderer has no node. Joining the
 * scene goes through the queue, whereas hiding or deactivating takes the renderer out at once. The
 * queue, the shared identity transform's ID and the LOD hook are static state common to the
 * renderers.
 */
#include "Runtime/Filters/Renderer.h"

#include "Runtime/Camera/AnimationCulling.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>

// Null until another unit installs it; UpdateLODInfo then writes group 0 and an empty level mask.
void (*Renderer::s_GetRendererLODInfo)(LODGroup&, Renderer&, int&, UInt32&) = nullptr;

namespace
{
typedef List<ListNode<Renderer>> RendererList;

// Renderers whose scene data is refreshed at the end of the frame.
RendererList& GetUpdateList()
{
    static RendererList list;
    return list;
}

InstanceID gIdentityTransformID = 0;

// Hidden, never saved, not editable.
constexpr int kIdentityTransformHideFlags = kHideInHierarchy | kDontSave | kNotEditable;

// A primitive's material: the list grows to hold index, and the slot takes
// the material, or none when the resources had none (or something else).
void SetPrimitiveMaterial(Orvex::Component& component, int index, Object* material, const char* /*materialName*/)
{
    if (index < 0 || !IsDerivedFrom(&component, kClassIDRenderer))
        return;
    Renderer& renderer = static_cast<Renderer&>(component);
    // Growing first keeps the slot valid: index 2 on a list of one material makes it three long,
    // with slot 1 left empty.
    if (renderer.GetMaterialCount() <= index)
        renderer.SetMaterialCount(index + 1);
    Orvex::Material* shared = material != nullptr && IsDerivedFrom(material, kClassIDMaterial)
                                  ? static_cast<Orvex::Material*>(material)
                                  : nullptr;
    renderer.SetMaterial(PPtr<Orvex::Material>(shared), index);
}
} // namespace

Renderer::Renderer(RendererType type, MemLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), BaseRenderer(type), m_UpdateListNode(this)
{
    m_Component = this;
}

Renderer::~Renderer()
{
    // The animation link and the LOD group know this renderer by reference, so both have to drop
    // it before its memory goes.
    if (m_AnimationLink != nullptr)
        m_AnimationLink->RemoveContainedRenderer(*this);
    if (m_LODGroup != nullptr)
        m_LODGroup->ForgetRenderer(*this);
    m_UpdateListNode.RemoveFromList();
    if (m_SceneHandle != kInvalidSceneHandle)
    {
        // A renderer destroyed without leaving the scene first: the node must
        // not keep pointing at it. While the scene is locked the removal
        // waits, so the node is cut loose at once.
        if (Orvex::Scene* scene = Orvex::GetScenePtr(); scene != nullptr && scene->IsValidHandle(m_SceneHandle))
        {
            const SceneHandle handle = m_SceneHandle;
            scene->RemoveRenderer(handle);
            // A handle that is still valid after the removal call, in a locked scene, means the
            // removal was put off.
            if (scene->IsLocked() && scene->IsValidHandle(handle))
                scene->GetRendererNode(handle).renderer = nullptr;
        }
        m_SceneHandle = kInvalidSceneHandle;
    }
}

void Renderer::RegisterClass()
{
    RegisterDerivedClass<Renderer>(nullptr);
}

void Renderer::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDRenderer, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Renderer*>(receiver)->TransformChanged(); },
        kOnTransformChanged.parameterType);
    RegisterMessageCallback(
        kClassIDRenderer, kOnLayersChanged,
        [](Object* receiver, int, MessageData&)
        {
            Renderer& renderer = *static_cast<Renderer*>(receiver);
            Orvex::Scene* scene = Orvex::GetScenePtr();
            // A renderer outside the scene needs nothing here, because UpdateSceneInfo copies the
            // layer when it joins.
            if (scene != nullptr && scene->IsValidHandle(renderer.m_SceneHandle))
                scene->GetRendererNode(renderer.m_SceneHandle).layer = renderer.GetLayer();
        },
        kOnLayersChanged.parameterType);

    GetPlayerLoopSeams().updateAllRenderers = &Renderer::UpdateAllRenderers;
    GetPrimitiveResourceSeams().setMaterial = &SetPrimitiveMaterial;
    EngineSeams& engine = GetEngineSeams();
    engine.createRendererIdentityTransform = &Renderer::CreateSharedIdentityTransform;
    engine.destroyRendererIdentityTransform = &Renderer::DestroySharedIdentityTransform;
    // The stored byte: level loading tells 254 and 255 (no lightmap) apart
    // from the indices it shifts.
    engine.getRendererLightmapIndex = [](Object& renderer)
    { return int(static_cast<Renderer&>(renderer).GetLightmapIndexByte()); };
    engine.setRendererLightmapIndex = [](Object& renderer, int index)
    { static_cast<Renderer&>(renderer).SetLightmapIndex(index); };
}

// Object -------------------------------------------------------------------------

void Renderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Running SetVisible with the stored value changes no switch; it compares scene membership
    // with the current state again. The queueing below has the last word, so an active renderer is
    // queued even when disabled, and UpdateRenderer sorts that out.
    if ((mode & kAfterLoadFromDisk) == 0)
        SetVisible(m_Visible);
    SetInUpdateList(IsActive());
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    FixSubsetIndices();
}

void Renderer::ResetFull()
{
    Super::ResetFull();
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    Orvex::Scene* scene = Orvex::GetScenePtr();
    // Without a node the mask can be ignored, since UpdateSceneInfo reads it from the game object
    // on joining.
    if (scene != nullptr && scene->IsValidHandle(m_SceneHandle))
        scene->GetRendererNode(m_SceneHandle).needsWillRenderObject = (mask & Orvex::kHasOnWillRenderObject) != 0;
}

void Renderer::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Leaving the scene can send the invisible message. Unlinking afterwards also undoes any
    // queueing that a callback did meanwhile.
    RemoveFromScene();
    SetInUpdateList(false);
}

// Placement and bounds -------------------------------------------------------------

void Renderer::UpdateTransformInfo()
{
    // Refreshes what the dirty flags ask for but leaves the flags set; the caller clears them, as
    // CalculateLocalAABB does. The placement comes before the boxes because the world box is made
    // with the world matrix.
    Transform* transform = GetTransformForRendering();
    TransformInfo& info = m_TransformInfo;
    if (m_TransformDirty)
        UpdatePlacementFromTransform(transform);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
    if ((info.transformType & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0 || transform == nullptr)
        return;

    // From here on the transform is scaled. The call replaces worldMatrix and reports the scale
    // separately, so the world box had to be computed before it. A uniform scale of 2 gives an
    // invScale of 0.5. For the non-uniform case, a half-width of 1 scaled by 3 stays 3 after each
    // refresh; without the rebuild the second one would give 9.
    Matrix4x4f scaleMatrix;
    float uniformScale = 1.0F;
    const int type = transform->GetWorldMatrixAndScale(info.worldMatrix, scaleMatrix, uniformScale);
    info.invScale = 1.0F / uniformScale;
    if ((type & kNonUniformScaleTransform) != 0)
    {
        // The local box is rebuilt first so that the residual scale is applied
        // once, not once per refresh.
        UpdateLocalAABB();
        TransformAABB(info.localAABB, scaleMatrix, info.localAABB);
    }
}

void Renderer::UpdatePlacementFromTransform(Transform* transform)
{
    TransformInfo& info = m_TransformInfo;
    info.invScale = 1.0F;
    if (transform != nullptr)
        info.transformType = UInt32(transform->GetLocalToWorldMatrix(info.worldMatrix));
    else
    {
        info.worldMatrix = Matrix4x4f();
        info.transformType = kNoScaleTransform;
    }
}

// The flag is set even outside the scene, so the bounds are recomputed once they are needed. A
// renderer with a node also has to tell the scene, which holds its own copy of the world box.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    if (Orvex::Scene* scene = Orvex::GetScenePtr())
        scene->SetDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

// A non-empty subset index list marks a renderer drawn from a static batch: its own transform is
// ignored in favour of the batch root, or of the shared identity transform without a root. The
// result can be null, which UpdatePlacementFromTransform turns into an identity matrix.
Transform* Renderer::GetTransformForRendering() const
{
    if (m_SubsetIndices.empty())
    {
        Orvex::GameObject* gameObject = GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    if (Transform* root = m_StaticBatchRoot)
        return root;
    return GetSharedIdentityTransform();
}

// The anchor wins, then the centre of the given placement's box, then the renderer's own world
// box. That last box must be finite throughout: an infinite extent gives the origin even if the
// centre is finite.
Vector3f Renderer::GetLightProbeSamplePosition(Renderer& renderer, const TransformInfo* info)
{
    if (Transform* anchor = renderer.m_LightProbeAnchor)
        return anchor->GetPosition();
    if (info != nullptr)
        return info->worldAABB.GetCenter();
    const AABB& box = renderer.GetWorldAABB();
    const Vector3f& center = box.GetCenter();
    const Vector3f& extent = box.GetExtent();
    const bool finite = std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) &&
                        std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z);
    return finite ? center : Vector3f(0.0F, 0.0F, 0.0F);
}

// Takes the box from the renderer's space through world space into the game object's. The two
// differ for a batched renderer, whose world matrix comes from the batch root. An inactive or
// disabled renderer falls through to the mesh filter's mesh; with neither, the result is false and
// an empty box at the origin.
bool CalculateLocalAABB(Orvex::GameObject& gameObject, AABB& out)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.FindComponent(kClassIDRenderer));
    if (renderer != nullptr && renderer->IsActive() && renderer->GetVisibleSwitch())
    {
        if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        {
            renderer->UpdateTransformInfo();
            renderer->ClearDirtyFlags();
        }
        const TransformInfo& info = renderer->GetTransformInfo();
        Matrix4x4f worldToLocal;
        if (Transform* transform = gameObject.QueryTransform())
            worldToLocal = transform->GetWorldToLocalMatrix();
        TransformAABB(info.localAABB, worldToLocal * info.worldMatrix, out);
        return true;
    }
    if (MeshFilter* filter = static_cast<MeshFilter*>(gameObject.FindComponent(kClassIDMeshFilter)))
    {
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            out = mesh->GetLocalAABB();
            return true;
        }
    }
    out = AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
    return false;
}

// Visibility -----------------------------------------------------------------------

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    if (m_AnimationLink != nullptr)
        m_AnimationLink->SetVisibleRenderers(true);
    SendMessageWithArgument(kOnBecameVisible, MessageData());
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    SendMessageWithArgument(kOnBecameInvisible, MessageData());
    // The link is read after the message, so a link that a callback has removed is not used.
    if (m_AnimationLink != nullptr)
        m_AnimationLink->CheckRendererVisibleState();
}

int Renderer::GetLayer() const
{
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// Materials --------------------------------------------------------------------------

void Renderer::SetMaterialCount(int count)
{
    // A negative or unchanged count does nothing. The subset indices are fixed after the resize
    // because they take their length from the material list.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(size_t(count));
    FixSubsetIndices();
    BoundsChanged();
}

// Keeps one subset index per material. Growing from 2 to 4 adds the indices 2 and 3, and shrinking
// drops the tail. An empty list stays empty, because filling it would switch
// GetTransformForRendering to the batch's transform.
void Renderer::FixSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t index = oldSize; index < m_SubsetIndices.size(); ++index)
        m_SubsetIndices[index] = UInt32(index);
    BoundsChanged();
}

Orvex::Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool allowOutsidePlay)
{
    if (index < 0)
        return nullptr;
    Orvex::Material* material =
        size_t(index) < m_Materials.size() ? static_cast<Orvex::Material*>(m_Materials[size_t(index)]) : nullptr;
    Orvex::Material* instance = Orvex::Material::GetInstantiatedMaterial(material, this, allowOutsidePlay);
    // An unchanged pointer needs no write, so a slot past the end that yields no instance returns
    // null without growing the list.
    if (instance == material)
        return material;
    if (size_t(index) >= m_Materials.size())
        SetMaterialCount(index + 1);
    SetMaterial(instance, index);
    return instance;
}

// Scene membership -------------------------------------------------------------------

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Visible);
}

// Does nothing when membership already fits. A renderer hidden while still waiting in the queue
// stays there, and UpdateRenderer checks again before adding it.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool shouldBeInScene = ShouldBeInScene();
    if (shouldBeInScene == (m_SceneHandle != kInvalidSceneHandle))
        return;
    if (shouldBeInScene)
    {
        SetInUpdateList(true);
        return;
    }
    RemoveFromScene();
    SetInUpdateList(false);
    if (m_AnimationLink != nullptr)
        m_AnimationLink->CheckRendererVisibleState();
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    // Visibility is read while the handle is still valid. The callback runs after the handle is
    // cleared, so a nested call returns at once.
    const bool wasVisible = IsVisibleInScene();
    if (Orvex::Scene* scene = Orvex::GetScenePtr())
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::SetInUpdateList(bool inList)
{
    if (inList == m_UpdateListNode.IsInList())
        return;
    if (inList)
    {
        RendererList& list = GetUpdateList();
        list.insert(list.begin(), m_UpdateListNode);
    }
    else
        m_UpdateListNode.RemoveFromList();
}

void Renderer::UpdateAllRenderers()
{
    // Front to back. The queue is taken over first: a renderer queued during
    // the pass waits for the next one, and one that a callback unlinks or
    // destroys (it unlinks itself) is simply never reached, so no saved
    // element can go stale.
    RendererList pass;
    pass.swap(GetUpdateList());
    while (!pass.empty())
    {
        ListNode<Renderer>& node = pass.front();
        // Unlinked before its update, so that UpdateRenderer may queue the renderer again for the
        // next pass.
        node.RemoveFromList();
        node->UpdateRenderer();
    }
}

void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    // The handle shows whether a node exists, which prevents adding the renderer twice. Without a
    // scene the renderer has left the queue and must be queued again to join.
    if (m_SceneHandle == kInvalidSceneHandle)
    {
        Orvex::Scene* scene = Orvex::GetScenePtr();
        if (scene == nullptr)
            return;
        m_SceneHandle = scene->AddRenderer(*this);
    }
    UpdateSceneInfo();
}

void Renderer::UpdateSceneInfo()
{
    Orvex::Scene* scene = Orvex::GetScenePtr();
    if (scene == nullptr || !scene->IsValidHandle(m_SceneHandle))
        return;
    scene->SetRendererAABB(m_SceneHandle, GetWorldAABB());
    SceneNode& node = scene->GetRendererNode(m_SceneHandle);
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        node.needsWillRenderObject = (gameObject->GetSupportedMessages() & Orvex::kHasOnWillRenderObject) != 0;
    node.layer = GetLayer();
    UpdateLODInfo();
}

void Renderer::UpdateLODInfo()
{
    Orvex::Scene* scene = Orvex::GetScenePtr();
    if (scene == nullptr || !scene->IsValidHandle(m_SceneHandle))
        return;
    // The zeros are written when there is no group, clearing what an earlier group left in the
    // node.
    int groupIndex = 0;
    UInt32 levelMask = 0;
    if (m_LODGroup != nullptr && s_GetRendererLODInfo != nullptr)
        s_GetRendererLODInfo(*m_LODGroup, *this, groupIndex, levelMask);
    SceneNode& node = scene->GetRendererNode(m_SceneHandle);
    node.lodGroupIndex = groupIndex;
    node.lodIndexMask = levelMask;
}

// The shared identity Transform ------------------------------------------------------

void Renderer::CreateSharedIdentityTransform()
{
    // A second call keeps the existing transform. The ID is stored last, once the object is reset
    // and loaded.
    if (GetSharedIdentityTransform() != nullptr)
        return;
    Object* made = Object::Produce(kClassIDTransform, 0, kMemRenderer, kCreateObjectDefault);
    if (made == nullptr)
        return;
    made->Reset();
    made->SetHideFlags(kIdentityTransformHideFlags);
    made->AfterLoad(kAfterLoadInstantiateOrCode);
    gIdentityTransformID = made->GetInstanceID();
}

void Renderer::DestroySharedIdentityTransform()
{
    Object* identity = Object::LookupInstanceID(gIdentityTransformID);
    // Cleared before the destruction, so lookups made during it no longer use the dying
    // transform's ID.
    gIdentityTransformID = 0;
    DestroySingleObject(identity);
}

Transform* Renderer::GetSharedIdentityTransform()
{
    return ObjectAsClass<Transform>(Object::LookupInstanceID(gIdentityTransformID));
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)
