/*
 * Decides which actor carries a collider's shape and keeps the shape's pose, flags, group and
 * material current. CreateShape takes a descriptor filled by a subclass and hangs the shape on the
 * nearest active Rigidbody's actor, or on a new static actor if there is none. From then on the
 * actor's user data tells the two cases apart: non-null is the owning Rigidbody, null means the
 * actor belongs to this collider alone. Messages registered in InitializeClass bring in layer
 * changes, transform changes and rebuild requests. A null m_Shape means there is nothing to
 * update, and settings made meanwhile wait in the fields until the next creation.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

// Every entry finite, except the first three of the bottom row, which a
// pose never reads.
bool IsFinitePose(const Matrix4x4f& matrix)
{
    for (int index = 0; index < 16; ++index)
    {
        // The matrix is stored column by column, so these are the bottom entries of the three axis
        // columns; entry 15 is still tested.
        if (index == 3 || index == 7 || index == 11)
            continue;
        if (!std::isfinite(matrix[index]))
            return false;
    }
    return true;
}

// Whether a transform change leaves a collider's pose on its body as it was,
// so that the body's actor (which the kit rebuilds whenever a shape is given
// a pose) is left alone. On the body's own object the pose follows from the
// collider's centre or frame and the object's scale: a move keeps it, and so
// does a turn while no scale in the object's chain is non-uniform (under one
// a turn could shear the centre). Computed anew it would differ by rounding
// at most, and a body that a script turns every frame would be rebuilt every
// frame.
bool ChangeKeepsPoseOnBody(Transform& own, Transform& bodyTransform, UInt32 bits)
{
    // A collider on a child object moves relative to the body whenever its own transform changes,
    // so only the body's own object can qualify.
    if (&own != &bodyTransform || (bits & (kScaleChanged | kParentingChanged | kColliderTransformChanged)) != 0)
        return false;
    if ((bits & kRotationChanged) == 0)
        return true;
    Matrix4x4f world;
    // The matrix call also returns what kinds of scale the chain holds. Under a parent scaled (2,
    // 1, 1), a centre at (1, 0, 0) lies 2 units out, but only 1 unit out after a quarter turn
    // about Z, so the pose has to be computed again.
    return (own.GetLocalToWorldMatrix(world) & kNonUniformScaleTransform) == 0;
}
} // namespace

// The 3x3 part is read as a pure rotation, so the matrix must not carry scale.
void MatrixToPose(const Matrix4x4f& matrix, Vector3f& position, Quaternionf& rotation)
{
    position = matrix.GetPosition();
    MatrixToQuaternion(Matrix3x3f(matrix), rotation);
}

Collider::Collider(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode)
{
}

Collider::~Collider()
{
    // Inside a base destructor this calls Collider's own version, not an override. A subclass with
    // its own Cleanup has to run it from its own destructor.
    Cleanup();
}

void Collider::RegisterClass()
{
    // No factory is given, because the class is abstract and cannot be constructed by itself.
    RegisterDerivedClass<Collider>(nullptr);
}

void Collider::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDCollider, kOnLayersChanged,
        [](Object* receiver, int, MessageData&)
        {
            Collider& collider = *static_cast<Collider*>(receiver);
            // Only a live shape needs the new group; one made later reads the layer in
            // CreateShape.
            if (collider.m_Shape != nullptr && collider.GetGameObjectPtr() != nullptr)
                GetPhysicsSDK()->setShapeGroup(collider.m_Shape, UInt16(collider.GetGameObject().GetLayer()));
        },
        kOnLayersChanged.parameterType);
    // A disabled collider, or one whose game object is inactive, has no
    // shape to make.
    RegisterMessageCallback(
        kClassIDCollider, kForceRecreateCollider,
        [](Object* receiver, int, MessageData&)
        {
            Collider& collider = *static_cast<Collider*>(receiver);
            if (collider.m_Enabled && collider.IsActive())
                collider.Create(nullptr);
        },
        kForceRecreateCollider.parameterType);
    RegisterMessageCallback(
        kClassIDCollider, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data)
        { static_cast<Collider*>(receiver)->TransformChanged(data.GetInt()); },
        kOnTransformChanged.parameterType);
}

Transform* Collider::GetTransformPtr() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
}

void Collider::ReportIllegalParameters() const
{
    ErrorStringObject(kIllegalParameters, GetInstanceID());
}

bool Collider::GetBoundsToFit(AABB& bounds) const
{
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), bounds))
        return false;
    // Only a box with no size on any axis is turned away; a flat one, such as extent (1, 0, 1),
    // still counts.
    return bounds.GetExtent() != Vector3f(0.0F, 0.0F, 0.0F);
}

// Object -----------------------------------------------------------------------

void Collider::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The setters receive the fields' own values: loading wrote the fields directly, and the
        // setters are what carries them to the live shape.
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    if (m_Shape == nullptr)
        Create(nullptr);
}

void Collider::SupportedMessagesDidChange(int mask)
{
    if (m_Shape == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    NxActor* actor = kit.getShapeActor(m_Shape);
    // An actor with user data belongs to a Rigidbody and can carry the shapes of several
    // colliders, so a single collider sets the group only on its own static actor.
    if (kit.getActorUserData(actor) == nullptr)
        kit.setActorGroup(actor, UInt16(ActorGroupForSupportedMessages(mask)));
}

void Collider::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

// Shape ------------------------------------------------------------------------

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Cleanup();
    // While the component is inactive only the flag is kept, and no shape is made.
    if (m_Enabled && IsActive())
        Create(nullptr);
}

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        Vector3f minimum, maximum;
        GetPhysicsSDK()->getShapeWorldBounds(m_Shape, minimum, maximum);
        // The kit gives corners, while AABB takes a centre and half-sizes: corners (0, 0, 0) and
        // (2, 4, 6) become centre (1, 2, 3) and extent (1, 2, 3).
        return AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
    }
    Transform* transform = GetTransformPtr();
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F),
                Vector3f(0.0F, 0.0F, 0.0F));
}

void Collider::Cleanup()
{
    PhysicsSDK* kit = GetPhysicsSDK();
    // Without a kit there is nothing left to release through, so the pointer is just dropped.
    if (m_Shape == nullptr || kit == nullptr)
    {
        m_Shape = nullptr;
        return;
    }
    // Skeleton and actor are looked up while the shape still exists; they cannot be asked for
    // after its release.
    NxCCDSkeleton* skeleton = kit->getShapeCCDSkeleton(m_Shape);
    NxActor* actor = kit->getShapeActor(m_Shape);
    // A body's actor may hold other colliders' shapes, so only this shape is removed from it. A
    // static actor was made for this shape alone and goes as a whole, taking the shape with it.
    if (kit->getActorUserData(actor) != nullptr)
        kit->releaseShape(actor, m_Shape);
    else
        kit->releaseActor(actor);
    // Released after the shape that refers to it, not before.
    if (skeleton != nullptr)
        kit->releaseCCDSkeleton(skeleton);
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    // A collider without a shape stays without one, so a rebuild never brings a disabled collider
    // to life.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

NxCCDSkeleton* Collider::CreateCCDSkeleton(float)
{
    return nullptr;
}

bool Collider::RelativePose(Transform& bodyTransform, const Matrix4x4f& colliderWorld, Matrix4x4f& out)
{
    // The body's scale is left out, so distances stay in world units: an unrotated body at x = 10
    // with scale 2 and a collider at x = 13 give a relative x of 3, not 1.5. On failure out still
    // holds the rejected values.
    out = bodyTransform.GetWorldToLocalMatrixNoScale() * colliderWorld;
    if (IsFinitePose(out))
        return true;
    ErrorString(kNotFinite);
    return false;
}

bool Collider::GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out)
{
    if (&colliderTransform == &bodyTransform)
    {
        out.SetIdentity();
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    colliderTransform.GetPositionAndRotation(position, rotation);
    Matrix4x4f world;
    world.SetTR(position, rotation);
    return RelativePose(bodyTransform, world, out);
}

bool Collider::GetRelativeToParentPoseWithCenter(Transform& colliderTransform, Transform& bodyTransform,
                                                 const Vector3f& center, Matrix4x4f& out)
{
    // There is no identity shortcut for a shared transform here, because the centre can still
    // offset the shape. TransformPoint scales the centre, while the rotation adds no scale to the
    // matrix.
    Matrix4x4f world;
    world.SetTR(colliderTransform.TransformPoint(center), colliderTransform.GetRotation());
    return RelativePose(bodyTransform, world, out);
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr || (UInt32(mask) & kParentingChanged) == 0)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    Rigidbody* current = static_cast<Rigidbody*>(kit.getActorUserData(kit.getShapeActor(m_Shape)));
    // For a static shape current is null, so it is rebuilt only if a body is now found above it. A
    // new parent under the same body changes nothing here.
    if (current != FindAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::UpdateGlobalPoseFromTransform()
{
    UpdateGlobalPoseFromTransformWithCenter(Vector3f(0.0F, 0.0F, 0.0F));
}

void Collider::UpdateGlobalPoseFromTransformWithCenter(const Vector3f& center)
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    SetStaticPose(transform->TransformPoint(center), transform->GetRotation(), false);
}

void Collider::SetStaticPose(const Vector3f& position, const Quaternionf& rotation, bool wholeActor)
{
    // A transform that is not finite leaves the static shape where it is,
    // quietly: the kit would refuse it and report.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    // This moves either the shape alone or its whole actor. m_Shape must be live, since neither
    // branch tests it.
    if (!wholeActor)
    {
        kit.setShapeGlobalPose(m_Shape, position, rotation);
        return;
    }
    NxActor* actor = kit.getShapeActor(m_Shape);
    kit.setGlobalPosition(actor, position);
    kit.setGlobalOrientation(actor, rotation);
}

void Collider::PrimitiveTransformChanged(int mask)
{
    // The call is qualified on purpose: through the virtual one, a subclass that forwards its
    // override to this method would recurse without end.
    Collider::TransformChanged(mask);
    // The parent check may have rebuilt the shape and failed. For the same reason the body is
    // looked up only after it.
    if (m_Shape == nullptr)
        return;
    const UInt32 bits = UInt32(mask);
    PhysicsSDK& kit = *GetPhysicsSDK();
    Rigidbody* body = static_cast<Rigidbody*>(kit.getActorUserData(kit.getShapeActor(m_Shape)));
    if (body != nullptr)
    {
        Transform* own = GetTransformPtr();
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        Matrix4x4f pose;
        // The test for an unchanged pose comes first and spares the kit call. If the new pose is
        // not finite, the shape keeps its old local pose.
        if (own != nullptr && bodyTransform != nullptr && !ChangeKeepsPoseOnBody(*own, *bodyTransform, bits) &&
            GetRelativeToParentPose(*own, *bodyTransform, pose))
        {
            Vector3f position;
            Quaternionf rotation;
            MatrixToPose(pose, position, rotation);
            kit.setShapeLocalPose(m_Shape, position, rotation);
        }
        // A collider on another object shifts the body's mass whenever it moves. On the body's own
        // object a plain move or turn leaves the distribution alone.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (bits & (kScaleChanged | kColliderTransformChanged)) != 0)
            UpdateMassOfAttachedRigidbody();
    }
    else
    {
        UpdateGlobalPoseFromTransform();
    }
    if ((bits & kScaleChanged) != 0)
    {
        ScaleChanged();
        // The mass above was shared out by the old dimensions.
        if (body != nullptr)
            UpdateMassOfAttachedRigidbody();
    }
}

// m_Shape is overwritten without releasing an earlier shape, so the caller must have cleaned up
// first. On failure no new shape is stored.
void Collider::CreateShape(NxShapeDesc& desc, bool applyMaterial, Rigidbody* ignore)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (kit == nullptr || GetPhysicsScene() == nullptr || GetGameObjectPtr() == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.flags |= kNxShapeTriggerFlags;
        // A missing manager counts as raycasts not hitting triggers.
        if (manager == nullptr || !manager->GetRaycastsHitTriggers())
            desc.flags |= kNxShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignore);
    desc.userData = this;
    if (applyMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = UInt16(GetGameObject().GetLayer());
    // Checked before any skeleton or actor is made, so a refused description leaves nothing to
    // undo.
    if (!IsValidShapeDesc(desc))
    {
        ReportIllegalParameters();
        return;
    }

    if (body != nullptr)
    {
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.flags |= kNxShapeDynamicDynamicCCD;
            // The skeleton comes from a virtual call, and the base version returns null, so a
            // shape type without one simply goes on without it.
            desc.ccdSkeleton = CreateCCDSkeleton(0.5F);
        }
        // Has to come before GetActor, so that the body has had the chance to make its actor; a
        // null result is still handled below.
        body->Create(true);
        NxActor* actor = body->GetActor();
        Transform* own = GetTransformPtr();
        Transform* bodyTransform = body->GetGameObject().QueryTransform();
        Matrix4x4f pose;
        if (actor == nullptr)
            ErrorString(kCouldNotCreateActor);
        else if (own != nullptr && bodyTransform != nullptr && GetRelativeToParentPose(*own, *bodyTransform, pose))
        {
            MatrixToPose(pose, desc.localPosition, desc.localRotation);
            m_Shape = kit->createShape(actor, desc);
            // The actor's present mass is passed back as the total with density 0, so a new shape
            // changes how the mass is spread but not its amount: a body of mass 5 stays at 5.
            // Triggers skip this step.
            if (m_Shape != nullptr && !m_IsTrigger)
                kit->updateMassFromShapes(actor, 0.0F, kit->getMass(actor));
        }
        // A skeleton no shape took is released here.
        if (m_Shape == nullptr && desc.ccdSkeleton != nullptr)
            kit->releaseCCDSkeleton(desc.ccdSkeleton);
        return;
    }

    // The new actor's user data is left unset, which is what later marks it as this collider's
    // own.
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&desc);
    NxActor* actor = kit->createActor(GetPhysicsScene(), actorDesc);
    if (actor == nullptr)
    {
        ErrorString(kCouldNotCreateActor);
        return;
    }
    m_Shape = kit->getShape(actor, 0);
    // Both calls need m_Shape to be stored already, since they return early without it. The pose
    // and the group are set only here, after the actor exists.
    UpdateGlobalPoseFromTransform();
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// Settings ---------------------------------------------------------------------

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    const bool hitTriggers = manager != nullptr && manager->GetRaycastsHitTriggers();
    kit.setShapeFlag(m_Shape, kNxShapeTriggerFlags, trigger);
    // Raycasting is switched off only for a trigger that raycasts should pass through; turning the
    // trigger off clears the flag again.
    kit.setShapeFlag(m_Shape, kNxShapeDisableRaycasting, trigger && !hitTriggers);
    UpdateMassOfAttachedRigidbody();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        GetPhysicsSDK()->setShapeMaterial(m_Shape, GetMaterialIndex());
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    NxRaycastHit kitHit;
    // hit is written only on success, so after a miss the caller's record is unchanged.
    if (!GetPhysicsSDK()->raycastShape(m_Shape, RaycastRayForKit(ray), kitHit, RaycastDistanceForKit(distance)))
        return false;
    hit = RaycastHitFromKit(kitHit);
    return true;
}

NxMaterialIndex Collider::GetMaterialIndex() const
{
    return 0;
}

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const
{
    for (Transform* level = GetTransformPtr(); level != nullptr; level = level->GetParent())
    {
        if (level->GetGameObjectPtr() == nullptr)
            continue;
        Rigidbody* body = static_cast<Rigidbody*>(level->GetGameObject().FindComponent(kClassIDRigidbody));
        // An inactive or ignored body does not end the search. With an inactive body on the object
        // and an active one on its grandparent, the grandparent's is returned.
        if (body != nullptr && body != ignore && body->IsActive())
            return body;
    }
    return nullptr;
}

void Collider::UpdateMassOfAttachedRigidbody()
{
    if (m_Shape == nullptr)
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    // A static actor has no user data, so nothing happens for it.
    if (Rigidbody* body = static_cast<Rigidbody*>(kit.getActorUserData(kit.getShapeActor(m_Shape))))
        body->UpdateMassDistribution();
}

IMPLEMENT_OBJECT_SERIALIZE(Collider)
