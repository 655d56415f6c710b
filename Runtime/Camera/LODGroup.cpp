/*
 * Ties a component's list of detail levels to a registry record and to the scene nodes of the
 * listed renderers. Loading drops the old registration and, on an active object, makes a new one:
 * the group first gets its index, then claims renderers and writes that index and a level mask
 * into their nodes. Transform messages refresh the record, and the registry calls back when it
 * moves the record to another index. Deactivation and destruction undo the claims.
 */
#include "Runtime/Camera/LODGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// The scene node of a renderer that has one, else null.
SceneNode* FindSceneNode(Renderer& renderer)
{
    // The handle is checked before the lookup, so a renderer that is not in the scene yields null.
    // Callers look the node up again at each use and do not keep the pointer.
    Orvex::Scene* scene = Orvex::GetScenePtr();
    if (scene == nullptr || !scene->IsValidHandle(renderer.GetSceneHandle()))
        return nullptr;
    return &scene->GetRendererNode(renderer.GetSceneHandle());
}

size_t UsedLevelCount(const std::vector<LOD>& lods)
{
    return std::min<size_t>(lods.size(), LODGroup::kMaximumLODLevels);
}
} // namespace

LODGroup::LODGroup(MemLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), m_RegisteredRenderers(label)
{
}

LODGroup::~LODGroup()
{
    Unregister();
}

void LODGroup::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The old claims must go before the new ones are made: renderers dropped from the lists would
    // otherwise keep this group as owner, and kept ones would retain stale level bits.
    Unregister();
    if (IsActive())
        Register();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0F, 0.0F, 0.0F);
    m_ScreenRelativeTransitionHeight = 0.0F;
    m_Size = 1.0F;
    m_LODs.clear();
}

void LODGroup::ResetFull()
{
    Super::ResetFull();
    for (float height : {0.6F, 0.3F, 0.1F})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Unregister();
}

void LODGroup::OnTransformChanged(int changeMask)
{
    LODGroupRegistry* registry = GetLODGroupRegistryPtr();
    // Index 0 (disabled) has no record of its own; an index from a registry
    // that was destroyed names nothing.
    if (m_GroupIndex <= 0 || registry == nullptr || m_GroupIndex >= registry->GetGroupCount() ||
        registry->GetRecord(m_GroupIndex).group != this)
        return;
    // The switch distances derive from the world size, so a scale change needs the whole record
    // rebuilt. A move or rotation leaves them valid and only shifts the point.
    if ((changeMask & kScaleChanged) != 0)
        registry->UpdateGroup(m_GroupIndex, *this, GetWorldReferencePoint(), GetWorldSize());
    else
        registry->SetWorldReferencePoint(m_GroupIndex, GetWorldReferencePoint());
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldSize() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return m_Size;
    const Vector3f scale = transform->GetWorldScaleLossy();
    // Absolute values keep a mirrored axis from shrinking the result: size 2 with scale (1, -3, 2)
    // gives 6.
    return m_Size * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}

void LODGroup::GetRendererLODInfo(Renderer& renderer, int& groupIndex, UInt32& levelMask) const
{
    groupIndex = m_GroupIndex;
    levelMask = 0;
    const InstanceID id = renderer.GetInstanceID();
    const size_t levels = UsedLevelCount(m_LODs);
    for (size_t level = 0; level < levels; ++level)
    {
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            // This reads the level lists, not the claims, so a renderer owned by another group is
            // reported too. One listed in levels 0 and 2 gets mask 5.
            if (entry.renderer.GetInstanceID() == id)
                levelMask |= 1u << level;
        }
    }
}

void LODGroup::ForgetRenderer(Renderer& renderer)
{
    for (size_t index = 0; index < m_RegisteredRenderers.size(); ++index)
    {
        if (m_RegisteredRenderers[index] == &renderer)
        {
            // The last entry fills the gap, so the order is not kept. One removal is enough
            // because Register adds a renderer only while it has no owner.
            m_RegisteredRenderers[index] = m_RegisteredRenderers.back();
            m_RegisteredRenderers.pop_back();
            return;
        }
    }
}

void LODGroup::SetGroupIndex(int index)
{
    m_GroupIndex = index;
    // When the registry moves this group's record, the claimed nodes still hold the old index and
    // would be tested against another group's selection, so they are rewritten here.
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        if (SceneNode* node = FindSceneNode(*renderer))
            node->lodGroupIndex = index;
    }
}

void LODGroup::Register()
{
    if (m_Enabled)
    {
        LODGroupRegistry* registry = GetLODGroupRegistryPtr();
        if (registry == nullptr)
            return;
        // This sets m_GroupIndex through SetGroupIndex, and must come before the claims below,
        // which copy that index into the nodes.
        registry->AddGroup(*this, GetWorldReferencePoint(), GetWorldSize());
    }
    else
    {
        // Index 0's selection is always empty: the claimed renderers hide.
        m_GroupIndex = 0;
    }

    const size_t levels = UsedLevelCount(m_LODs);
    for (size_t level = 0; level < levels; ++level)
    {
        const UInt32 bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            // The first sighting sets the mask outright, which clears leftover bits; later levels
            // of the same group add theirs. A renderer in levels 0 and 1 goes from mask 1 to mask
            // 3.
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = FindSceneNode(*renderer))
                {
                    node->lodGroupIndex = m_GroupIndex;
                    node->lodIndexMask = bit;
                }
                m_RegisteredRenderers.push_back(renderer);
            }
            else if (owner == this)
            {
                if (SceneNode* node = FindSceneNode(*renderer))
                    node->lodIndexMask |= bit;
            }
            else
            {
                // The renderer stays with its first owner, and its node is left untouched.
                WarningStringObject(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                           renderer->GetName(), GetName(), owner->GetName()),
                                    renderer->GetInstanceID());
            }
        }
    }
}

void LODGroup::Unregister()
{
    // Nothing is claimed while the index is -1, so repeated calls, such as Deactivate followed by
    // the destructor, do no work.
    if (m_GroupIndex == -1)
        return;
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = FindSceneNode(*renderer))
        {
            node->lodGroupIndex = 0;
            node->lodIndexMask = 0;
        }
    }
    // The list is emptied before RemoveGroup, which calls SetGroupIndex(-1): with the renderers
    // still listed, that would write -1 over the 0 just stored in their nodes.
    m_RegisteredRenderers.clear();
    LODGroupRegistry* registry = GetLODGroupRegistryPtr();
    // Index 0 is shared by disabled groups and has no record to remove, and the registry may
    // already have been destroyed.
    if (m_GroupIndex != 0 && registry != nullptr)
        registry->RemoveGroup(*this);
    // Needed for the paths on which RemoveGroup did not run or found no matching record.
    m_GroupIndex = -1;
}

// Registration ----------------------------------------------------------------------

static Object* ProduceLODGroup(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<LODGroup>(label, mode, __FILE__, __LINE__);
}

void LODGroup::RegisterClass()
{
    RegisterDerivedClass<LODGroup>(&ProduceLODGroup);
}

void LODGroup::InitializeClass()
{
    // The registry has to exist before an enabled group loads, since Register returns without
    // claiming anything when there is none.
    CreateLODGroupRegistry();
    RegisterMessageCallback(
        kClassIDLODGroup, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data)
        { static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt()); },
        kOnTransformChanged.parameterType);
}

void LODGroup::CleanupClass()
{
    DestroyLODGroupRegistry();
}

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)
