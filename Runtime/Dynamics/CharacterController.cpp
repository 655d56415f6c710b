/*
 * Keeps a capsule controller of the physics kit in step with its component's dimensions and
 * Transform. Create turns the fields into a descriptor, makes the kit controller and remembers it
 * with its actor's shape; Cleanup undoes that, and in between the setters and transform callbacks
 * push changes into the live controller. Live components are linked into one static list, so that
 * all of them can drop their pointers at once. Touches travel the other way: the kit calls one
 * shared hit report, which finds the component through the descriptor's user data and stores a
 * record.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Floor for the half-size of the GetBounds cube, so that a zero radius or scale still gives a box
// with some volume.
const float kMinimumExtent = 0.00001F;

NxExtendedVec3 ToExtended(const Vector3f& position)
{
    NxExtendedVec3 result;
    result.x = position.x;
    result.y = position.y;
    result.z = position.z;
    return result;
}

Vector3f LossyScale(const Transform* transform)
{
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
}
} // namespace

CharacterController::CharacterController(MemLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Node(this)
{
}

CharacterController::~CharacterController()
{
    // Must run before the base destructor: that one calls Collider's own Cleanup, which would
    // release m_Shape as an ordinary collider shape. With m_Shape already null it finds nothing to
    // do.
    Cleanup();
}

void CharacterController::RegisterClass()
{
    RegisterDerivedClass<CharacterController>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<CharacterController>(label, mode, __FILE__, __LINE__); });
}

CharacterController::ControllerList& CharacterController::GetLiveControllers()
{
    static ControllerList list;
    return list;
}

void CharacterController::ForgetAllControllers()
{
    ControllerList& list = GetLiveControllers();
    while (!list.empty())
    {
        // The pointers are dropped without a release, because the kit frees the controllers
        // itself; a later Cleanup then has nothing to release twice. Unlinking the front node is
        // also what ends the loop.
        CharacterController& controller = *list.front().GetData();
        controller.m_Controller = nullptr;
        controller.m_Shape = nullptr;
        controller.m_Node.RemoveFromList();
    }
}

// Object -------------------------------------------------------------------------

void CharacterController::AfterLoad(AfterLoadMode mode)
{
    // The collider step would only make the controller a second time.
    Orvex::Component::AfterLoad(mode);
    // Create drops an existing controller first, so loaded values that have no push of their own,
    // such as the slope limit and skin width, take effect through the rebuild.
    if (IsActive() && m_Enabled)
        Create(nullptr);
    else
        Cleanup();
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0F;
    m_Radius = 0.3F;
    m_SlopeLimit = 45.0F;
    m_StepOffset = 0.3F;
    m_SkinWidth = 0.08F;
    m_MinMoveDistance = 0.0F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CharacterController::ResetFull()
{
    Super::ResetFull();
    AABB bounds;
    if (GetBoundsToFit(bounds))
    {
        // The upper corner is measured from the local origin, not from the centre of the bounds.
        // Bounds centred on the origin with extent (0.5, 1, 0.4) give radius 0.5 and height 2.
        const Vector3f top = bounds.GetCenter() + bounds.GetExtent();
        m_Radius = std::max(top.x, top.z);
        m_Height = 2.0F * top.y;
        return;
    }
    m_Radius = 0.5F;
    m_Height = 2.0F;
}

// Geometry -----------------------------------------------------------------------

Vector2f CharacterController::GetGlobalExtents() const
{
    return CapsuleCollider::CalculateGlobalExtents(m_Radius, m_Height, LossyScale(GetTransformPtr()));
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

AABB CharacterController::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const Vector3f scale = LossyScale(GetTransformPtr());
    // All three axes count here, unlike in GetGlobalExtents. Radius 0.3 under scale (1, 2, 1)
    // gives a half-size of 0.6.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    const float extent = std::max(std::fabs(m_Radius * largest), kMinimumExtent);
    return AABB(GetWorldCenterPosition(), Vector3f(extent, extent, extent));
}

// Needs a live controller and a kit; neither is tested here. Both values go out even if one field
// changed, because the shaft length depends on the radius too: height 2 with radius 0.3 leaves a
// shaft of 1.4 at unit scale.
void CharacterController::PushExtents()
{
    const Vector2f extents = GetGlobalExtents();
    PhysicsSDK& kit = *GetPhysicsSDK();
    kit.setControllerRadius(m_Controller, extents.x);
    kit.setControllerHeight(m_Controller, extents.y);
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    if (m_Controller != nullptr)
        PushExtents();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Controller != nullptr)
        PushExtents();
}

// The kit controller -------------------------------------------------------------

void CharacterController::Create(Rigidbody*)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    NxScene* scene = GetPhysicsScene();
    NxControllerManager* manager = GetControllerManager();
    // Leaving here happens before Cleanup, so a controller that already exists stays as it was.
    if (kit == nullptr || scene == nullptr || manager == nullptr || GetGameObjectPtr() == nullptr)
        return;

    NxCapsuleControllerDesc desc;
    desc.position = ToExtended(GetWorldCenterPosition());
    // The kit takes the cosine of the limit. 45 degrees becomes about 0.785 radians and then
    // 0.707; anything between 90 and 180 degrees has a negative cosine and is clamped to 0.
    desc.slopeLimit = std::max(0.0F, std::cos(m_SlopeLimit * 2.0F * std::numbers::pi_v<float> / 360.0F));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    const Vector2f extents = GetGlobalExtents();
    desc.radius = extents.x;
    desc.height = extents.y;
    desc.callback = &ControllerHitReport::Get();
    desc.interactionFlag = kNxInteractionUseFilter;
    // ReportShapeHit reads this pointer back to get from a kit controller to its component.
    desc.userData = this;

    // The old controller goes first, so that it is not lost when m_Controller is overwritten and
    // the node is not linked twice. If the kit then refuses the descriptor, the component is left
    // without a controller.
    Cleanup();
    m_Controller = kit->createController(manager, scene, desc);
    if (m_Controller == nullptr)
    {
        ReportIllegalParameters();
        return;
    }
    m_Shape = kit->getShape(kit->getControllerActor(m_Controller), 0);
    kit->setShapeUserData(m_Shape, this);
    kit->setShapeGroup(m_Shape, UInt16(GetGameObject().GetLayer()));
    kit->setControllerCollision(m_Controller, m_DetectCollisions);
    // Linked only after success, so the list holds no component whose creation failed.
    GetLiveControllers().push_back(m_Node);
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
    {
        if (PhysicsSDK* kit = GetPhysicsSDK())
            kit->releaseController(GetControllerManager(), m_Controller);
        m_Controller = nullptr;
    }
    m_Node.RemoveFromList();
    // Only forgotten, not released by itself: the shape came from the controller's own actor.
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged()
{
    if (m_Controller != nullptr)
        PushExtents();
}

void CharacterController::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // Tested after the base step, which may rebuild the controller on a parent change and can end
    // without one.
    if (m_Controller == nullptr)
        return;
    if ((UInt32(mask) & kScaleChanged) != 0)
        PushExtents();
    if ((UInt32(mask) & kPositionChanged) != 0)
        GetPhysicsSDK()->setControllerPosition(m_Controller, ToExtended(GetWorldCenterPosition()));
}

// Hits ---------------------------------------------------------------------------

ControllerHitReport& ControllerHitReport::Get()
{
    static ControllerHitReport report;
    return report;
}

int ControllerHitReport::ReportShapeHit(const NxControllerShapeHit& hit)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (kit == nullptr || hit.controller == nullptr)
        return 0;
    NxCapsuleControllerDesc desc;
    // The hit names only the kit controller, so its descriptor is read back for the user data
    // stored by Create.
    kit->saveControllerToDesc(hit.controller, desc);
    const CharacterController* controller = static_cast<const CharacterController*>(desc.userData);
    if (controller == nullptr || controller->GetGameObjectPtr() == nullptr ||
        !controller->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
        return 0;
    ControllerColliderHit record;
    record.collider = hit.shape != nullptr ? static_cast<Collider*>(kit->getShapeUserData(hit.shape)) : nullptr;
    record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    record.normal = hit.worldNormal;
    record.moveDirection = hit.dir;
    record.moveLength = hit.length;
    m_Hits.push_back(record);
    return 0;
}

int ControllerHitReport::ReportControllerHit(const NxControllersHit&)
{
    // Touches between two controllers leave no record.
    return 0;
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)
