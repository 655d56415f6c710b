/*
 * Keeps one physics actor in step with a component's stored settings and with its game object's
 * transform. Create builds the actor in the active or inactive scene, and changing scenes means
 * saving the body, releasing the actor and building another. The setters store a field and push it
 * to the actor if there is one, while many getters read the actor first. Poses flow in through
 * UpdatePoseFromTransform and TransformChanged. The interpolation info and the depth list entry
 * depend on the actor, so they are dropped with it and must be set up again afterwards.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/RigidbodyInterpolationInfo.h"

#include <bit>
#include <cstring>

namespace
{
// The wake counter of a body whose gravity is turned on: the float
// 0x3ECCCCCC, a hair below 0.4 seconds.
const float kGravityWakeCounter = std::bit_cast<float>(0x3ECCCCCCu);
// CheckConsistency raises smaller masses to this, so a loaded mass of 0 or below does not stay in
// the field.
const float kMinimumMass = 1e-7F;
// Scratch arrays of one update stay on the stack while their size plus 15
// bytes is below this.
const std::size_t kStackScratchBytes = 2000;

// The colliders of an actor's shapes, gathered before the shapes go: on the
// stack while they fit, else under the temporary label.
class ShapeColliders
{
public:
    // Takes one entry per shape, in shape order. Entries may be null and a collider is not
    // filtered out if it appears twice, so callers check each one. The copy lets them destroy or
    // rebuild shapes without walking a list that changes under them.
    ShapeColliders(PhysicsSDK& kit, NxActor* actor)
    {
        m_Count = kit.getNbShapes(actor);
        m_Colliders = m_Stack;
        // With 8-byte pointers 248 colliders need 1984 + 15 = 1999 bytes and stay on the stack;
        // 249 need 2007 and go to the heap. The size of m_Stack, (2000 - 16) / 8 = 248, matches
        // this limit, so the two must be changed together.
        if (std::size_t(m_Count) * sizeof(Collider*) + 15 >= kStackScratchBytes)
        {
            m_Colliders = static_cast<Collider**>(
                ORVEX_MALLOC_ALIGNED(kMemDefaultTemp, std::size_t(m_Count) * sizeof(Collider*), alignof(Collider*)));
            m_OnHeap = true;
        }
        for (int index = 0; index < m_Count; ++index)
            m_Colliders[index] = static_cast<Collider*>(kit.getShapeUserData(kit.getShape(actor, index)));
    }
    // Frees only the pointer array; the colliders belong to others.
    ~ShapeColliders()
    {
        if (m_OnHeap)
            ORVEX_FREE(kMemDefaultTemp, m_Colliders);
    }
    ShapeColliders(const ShapeColliders&) = delete;
    ShapeColliders& operator=(const ShapeColliders&) = delete;

    int size() const { return m_Count; }
    Collider* operator[](int index) const { return m_Colliders[index]; }

private:
    Collider* m_Stack[(kStackScratchBytes - 16) / sizeof(Collider*)];
    Collider** m_Colliders = nullptr;
    int m_Count = 0;
    bool m_OnHeap = false;
};

} // namespace

Rigidbody::Rigidbody(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode), m_DepthNode(this)
{
}

// ReleaseActor deletes the interpolation info only when both the actor and the kit exist, so the
// destructor deletes whatever is left itself.
Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    OrvexDelete(m_InterpolationInfo, kMemPhysics);
    m_InterpolationInfo = nullptr;
}

void Rigidbody::RegisterClass()
{
    RegisterDerivedClass<Rigidbody>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                    { return ConstructObjectWithLabel<Rigidbody>(label, mode, __FILE__, __LINE__); });
}

void Rigidbody::InitializeClass()
{
    // Transform messages carry their change mask as an int, which goes straight to
    // TransformChanged.
    RegisterMessageCallback(
        kClassIDRigidbody, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data)
        { static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt()); },
        kOnTransformChanged.parameterType);
}

// Actor ----------------------------------------------------------------------

void Rigidbody::Create(bool inMainScene)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    NxScene* scene = inMainScene ? GetPhysicsScene() : GetInactivePhysicsScene();
    // Without a kit or a target scene nothing changes: an actor that already exists stays in its
    // present scene.
    if (kit == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InMainScene == inMainScene)
        return;

    // The actor descriptor points at this local body descriptor, so both must live until
    // createActor returns.
    NxBodyDesc body;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    body.solverIterationCount = UInt32(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    NxActorDesc actor;
    actor.body = &body;
    actor.userData = this;
    if (m_Actor != nullptr)
    {
        // The state has to be saved before the release, which destroys its source. On this path
        // the stored mass, drag and flag fields are not read, because the saved body carries the
        // values. ReleaseActor(true) then rebuilds the active, enabled colliders without this
        // body; they are not attached to the new actor here.
        kit->saveBodyToDesc(m_Actor, body);
        ReleaseActor(true);
    }
    else
    {
        // A first actor starts from the stored fields. The unit inertia is the same value
        // UpdateMassDistribution falls back to when no solid shape exists.
        body.massSpaceInertia = Vector3f(1.0F, 1.0F, 1.0F);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.flags = (m_UseGravity ? 0 : kNxBodyDisableGravity) | (m_IsKinematic ? kNxBodyKinematic : 0) |
                     UInt32(m_Constraints & kNxBodyFrozen);
    }

    m_Actor = kit->createActor(scene, actor);
    m_InMainScene = inMainScene;
    // The actor group is a property of the actor and not of the saved body, so a new actor needs
    // it worked out again from the game object's messages.
    if (inMainScene && m_Actor != nullptr && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    // Releasing the old actor deleted its interpolation info; this makes a new one if the body
    // still qualifies. The depth list is not rejoined here but in AddToDepthList.
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (m_Actor != nullptr && kit != nullptr)
    {
        // The colliders can only be found through the actor's shapes, so they are collected before
        // Cleanup and releaseActor take those away.
        ShapeColliders colliders(*kit, m_Actor);
        for (int index = 0; index < colliders.size(); ++index)
            if (colliders[index] != nullptr)
                colliders[index]->Cleanup();
        kit->releaseActor(m_Actor);
        // Cleared before any collider is rebuilt, so GetActor already answers null while
        // CreateIgnoring runs.
        m_Actor = nullptr;
        if (recreateColliders)
            for (int index = 0; index < colliders.size(); ++index)
            {
                Collider* collider = colliders[index];
                if (collider != nullptr && collider->IsActive() && collider->GetEnabled())
                    collider->CreateIgnoring(*this);
            }
        OrvexDelete(m_InterpolationInfo, kMemPhysics);
        m_InterpolationInfo = nullptr;
        // No shapes built with an older mode remain on this body, so the current mode now counts
        // as applied.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // Reached without an actor or a kit too: the pointer is dropped and the body leaves its depth
    // list in every case.
    m_Actor = nullptr;
    m_DepthNode.RemoveFromList();
}

// Object -----------------------------------------------------------------------

void Rigidbody::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    Create(IsActive());
    // Create may have returned early or carried over the old body, and then new field values have
    // not reached the actor. Passing each field through its own setter pushes it. The collision
    // mode setter compares with the applied mode, so it rebuilds colliders only when the mode
    // really changed.
    if ((mode & kAfterLoadFromDisk) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    // Must come after SetIsKinematic, which clears m_PoseFromTransform; for a kinematic body this
    // call sets it again.
    if (IsActive())
        UpdatePoseFromTransform();
    if (!m_IsKinematic)
        m_PoseFromTransform = false;
    // On activation (a body added to an active game object is activated
    // too) the colliders below take this body.
    if (IsActive() && (mode & kAfterLoadActivate) != 0)
        if (Transform* transform = GetGameObject().QueryTransform())
            transform->SendMessageToHierarchy(kForceRecreateCollider, MessageData());
    // Create drops the list entry when it moves the actor, so the body joins again once the actor
    // is in its final scene.
    AddToDepthList();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated test because a comparison with NaN is false: m_Mass < kMinimumMass
    // would let NaN through.
    if (!(m_Mass > kMinimumMass))
        m_Mass = kMinimumMass;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters are needed so that the kit gets the defaults as well. Without one
    // the fields are enough, and both collision mode fields are written so that they agree.
    if (m_Actor != nullptr)
    {
        SetMass(1.0F);
        SetAngularDrag(0.05F);
        SetDrag(0.0F);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0F;
        m_AngularDrag = 0.05F;
        m_Drag = 0.0F;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = 0;
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor != nullptr)
        GetPhysicsSDK()->setActorGroup(m_Actor, UInt16(ActorGroupForSupportedMessages(mask)));
}

// An actor about to be destroyed with its game object is not worth moving, as the destructor
// releases it. The explicit list removal covers that case and the one where Create returns early;
// otherwise ReleaseActor has already done it.
void Rigidbody::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (operation != Orvex::kWillDestroyGameObjectDeactivate)
        Create(false);
    m_DepthNode.RemoveFromList();
}

// Mass and damping ---------------------------------------------------------------

void Rigidbody::SetMass(float mass)
{
    // Stored first because UpdateMassDistribution reads m_Mass and not the argument.
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    if (m_ImplicitMassDistribution)
        UpdateMassDistribution();
    else
        GetPhysicsSDK()->setMass(m_Actor, mass);
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getMass(m_Actor) : m_Mass;
}

void Rigidbody::SetCenterOfMass(const Vector3f& localCenter)
{
    if (m_Actor == nullptr)
        return;
    GetPhysicsSDK()->setCMassOffsetLocalPosition(m_Actor, localCenter);
    // From here on SetMass changes only the mass, and UpdateMassDistribution returns at once, so
    // the chosen centre is not overwritten. Nothing in this class turns the flag back on.
    m_ImplicitMassDistribution = false;
}

// Derives centre and inertia from the shapes if at least one is not a trigger. The search stops at
// the first solid shape; with no shapes, or triggers only, the body gets its mass, a centre at the
// actor's origin and unit inertia.
void Rigidbody::UpdateMassDistribution()
{
    if (!m_ImplicitMassDistribution || m_Actor == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    bool anySolid = false;
    for (int index = 0; index < kit.getNbShapes(m_Actor) && !anySolid; ++index)
        anySolid = !kit.getShapeFlag(kit.getShape(m_Actor, index), kNxShapeTriggerFlags);
    if (anySolid)
    {
        // Density 0 tells the kit to use the total mass given instead, so the result weighs m_Mass
        // whatever the volume of the shapes.
        kit.updateMassFromShapes(m_Actor, 0.0F, m_Mass);
        return;
    }
    kit.setMass(m_Actor, m_Mass);
    kit.setCMassOffsetLocalPosition(m_Actor, Vector3f(0.0F, 0.0F, 0.0F));
    kit.setMassSpaceInertiaTensor(m_Actor, Vector3f(1.0F, 1.0F, 1.0F));
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        GetPhysicsSDK()->setLinearDamping(m_Actor, drag);
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getLinearDamping(m_Actor) : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        GetPhysicsSDK()->setAngularDamping(m_Actor, drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getAngularDamping(m_Actor) : m_AngularDrag;
}

// Velocities and forces ------------------------------------------------------------

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        GetPhysicsSDK()->setLinearVelocity(m_Actor, velocity);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getLinearVelocity(m_Actor) : Vector3f(0.0F, 0.0F, 0.0F);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        GetPhysicsSDK()->setAngularVelocity(m_Actor, velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getAngularVelocity(m_Actor) : Vector3f(0.0F, 0.0F, 0.0F);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // IsKinematic asks the kit's flag here, since the actor exists; the stored field does not
    // decide.
    if (m_Actor != nullptr && !IsKinematic())
        GetPhysicsSDK()->addForce(m_Actor, force, mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && !IsKinematic())
        GetPhysicsSDK()->addLocalForce(m_Actor, force, mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !IsKinematic())
        GetPhysicsSDK()->addTorque(m_Actor, torque, mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !IsKinematic())
        GetPhysicsSDK()->addLocalTorque(m_Actor, torque, mode, true);
}

// Pose ---------------------------------------------------------------------------

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getGlobalPosition(m_Actor) : Vector3f(0.0F, 0.0F, 0.0F);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->getGlobalRotation(m_Actor) : Quaternionf::identity;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    // A kinematic body is both placed and given the same spot as its move target, so that pose and
    // target agree. Clearing m_PoseFromTransform records that the pose came from the caller and
    // not from the transform.
    if (IsKinematic())
    {
        kit.setGlobalPosition(m_Actor, position);
        kit.moveGlobalPosition(m_Actor, position);
        m_PoseFromTransform = false;
        return;
    }
    // The mark keeps interpolation from sliding the body between its old place and the new one.
    if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->teleported = 1;
    kit.setGlobalPosition(m_Actor, position);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    if (IsKinematic())
    {
        kit.setGlobalOrientation(m_Actor, rotation);
        kit.moveGlobalOrientation(m_Actor, rotation);
        m_PoseFromTransform = false;
        return;
    }
    if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->teleported = 1;
    kit.setGlobalOrientation(m_Actor, rotation);
}

// Flags --------------------------------------------------------------------------

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && GetPhysicsSDK()->isSleeping(m_Actor);
}

bool Rigidbody::IsKinematic() const
{
    return m_Actor != nullptr ? GetPhysicsSDK()->readBodyFlag(m_Actor, kNxBodyKinematic) : m_IsKinematic;
}

// Always clears m_PoseFromTransform, even if the value is unchanged, so a caller that wants the
// transform's pose must call UpdatePoseFromTransform afterwards.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor != nullptr)
    {
        if (kinematic)
            GetPhysicsSDK()->raiseBodyFlag(m_Actor, kNxBodyKinematic);
        else
            GetPhysicsSDK()->clearBodyFlag(m_Actor, kNxBodyKinematic);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    m_PoseFromTransform = false;
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_Actor != nullptr)
    {
        PhysicsSDK& kit = *GetPhysicsSDK();
        if (useGravity)
        {
            kit.clearBodyFlag(m_Actor, kNxBodyDisableGravity);
            // A sleeping body is not simulated, so without the wake-up it would hang in place
            // although gravity is on again. Turning gravity off needs no such step.
            kit.wakeUp(m_Actor, kGravityWakeCounter);
        }
        else
        {
            kit.raiseBodyFlag(m_Actor, kNxBodyDisableGravity);
        }
    }
    m_UseGravity = useGravity;
}

void Rigidbody::SetConstraints(int constraints)
{
    const int frozen = constraints & int(kNxBodyFrozen);
    if (m_Actor != nullptr)
    {
        PhysicsSDK& kit = *GetPhysicsSDK();
        // Raising flags only adds bits, so the old freeze bits go first. Going from 0x0E to 0x02
        // without the clear would leave 0x0E.
        kit.clearBodyFlag(m_Actor, kNxBodyFrozen);
        kit.raiseBodyFlag(m_Actor, UInt32(frozen));
    }
    m_Constraints = frozen;
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        GetPhysicsSDK()->clearActorFlag(m_Actor, kNxActorDisableCollision);
    else
        GetPhysicsSDK()->raiseActorFlag(m_Actor, kNxActorDisableCollision);
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the mode the colliders were built with and not with m_CollisionDetection,
    // because loading can change that field before the shapes follow.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    PhysicsSDK* kit = GetPhysicsSDK();
    if (m_Actor == nullptr || kit == nullptr)
        return;
    // ReCreate replaces shapes on this same actor, so the loop runs over a copy. Both mode fields
    // are already stored, and a collider asking for the mode while it is rebuilt gets the new one.
    ShapeColliders colliders(*kit, m_Actor);
    for (int index = 0; index < colliders.size(); ++index)
        if (colliders[index] != nullptr)
            colliders[index]->ReCreate();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    // Narrowed to 8 bits: 256 would become 0 and turn interpolation off.
    m_Interpolate = UInt8(interpolation);
    UpdateInterpolationNode();
}

// Bookkeeping ----------------------------------------------------------------------

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Interpolate != 0 && m_Actor != nullptr && m_InMainScene && manager != nullptr)
    {
        if (m_InterpolationInfo == nullptr)
        {
            m_InterpolationInfo = OrvexNew<RigidbodyInterpolationInfo>(kMemPhysics, this);
            manager->GetInterpolationList().push_back(*m_InterpolationInfo);
        }
        return;
    }
    OrvexDelete(m_InterpolationInfo, kMemPhysics);
    m_InterpolationInfo = nullptr;
}

void Rigidbody::AddToDepthList()
{
    // Leaving first makes repeated calls harmless and lets a body whose transform depth changed
    // move to the right list.
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!m_InMainScene || m_Actor == nullptr || manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    m_DepthListTransform = GetGameObject().QueryTransform();
    if (m_DepthListTransform != nullptr)
        manager->AddRigidbodyToDepthList(m_DepthListTransform->GetDepth(), m_DepthNode);
}

void Rigidbody::UpdatePoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = GetGameObject().QueryTransform();
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    PhysicsSDK& kit = *GetPhysicsSDK();
    kit.setGlobalPose(m_Actor, position, rotation);
    // A kinematic body also needs its move target set, or the target would still be the one from
    // before.
    if (IsKinematic())
    {
        kit.moveGlobalPose(m_Actor, position, rotation);
        m_PoseFromTransform = true;
    }
}

// Filters out changes the body caused itself, then sends the transform's world pose to the actor.
// A dynamic body is set there and marked as teleported. A kinematic one is moved there, and set
// there first unless the change came from animation.
void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    // While physics writes poses back, an awake body's change is its own.
    const bool writingBack = manager != nullptr && !manager->GetColliderTransformMessagesEnabled();
    // Pass 0 means the body was never marked, so it must not match. A body marked in the current
    // pass has already given its pose to the transform, and sending it back would be an echo.
    if (writingBack && m_WrittenBackInPass != 0 && m_WrittenBackInPass == manager->GetWriteBackPass())
        return;
    const bool kinematic = IsKinematic();
    // Kinematic and sleeping bodies go on, so they still follow a change that reaches them during
    // write-back, such as one from a parent.
    if (writingBack && !kinematic && !kit.isSleeping(m_Actor))
        return;

    const UInt32 bits = UInt32(mask);
    const bool position = (bits & kPositionChanged) != 0;
    const bool rotation = (bits & kRotationChanged) != 0;
    // Position and rotation together, or scale in any mix, send the full pose. Position alone
    // sends only the position, and a mask with none of these bits ends at the next test.
    const bool full = (position && rotation) || (bits & kScaleChanged) != 0;
    if (!full && !position && !rotation)
        return;
    Transform* transform = GetGameObject().QueryTransform();
    if (transform == nullptr)
        return;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform->GetPositionAndRotation(worldPosition, worldRotation);

    const bool animated = (bits & kAnimatePhysicsChanged) != 0;
    // An animated kinematic body skips the direct set, because that would put it at the goal at
    // once and leave the move below no distance to cover.
    if (!kinematic || !animated)
    {
        if (full)
            kit.setGlobalPose(m_Actor, worldPosition, worldRotation);
        else if (rotation)
            kit.setGlobalOrientation(m_Actor, worldRotation);
        else
            kit.setGlobalPosition(m_Actor, worldPosition);
    }
    if (kinematic)
    {
        if (full)
            kit.moveGlobalPose(m_Actor, worldPosition, worldRotation);
        else if (rotation)
            kit.moveGlobalOrientation(m_Actor, worldRotation);
        else
            kit.moveGlobalPosition(m_Actor, worldPosition);
        m_PoseFromTransform = true;
    }
    else if (m_InterpolationInfo != nullptr)
    {
        m_InterpolationInfo->teleported = 1;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)
