// Bindings of the physics classes: ray casts into the scene and at one
// collider, collider shapes and flags, mesh colliders, joint break limits and
// rigid bodies. Each class registers at its own place in the order.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/RaycastHitConversion.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Shorter directions give no query.
constexpr float kMinimumRayDirectionLength = 1e-5F;

// A managed hit record: the engine's layout with the collider field holding
// a reference the collector reads.
struct ScriptRaycastHit
{
    // The byte block stops exactly where the engine's collider pointer starts, so the reference
    // that follows takes that pointer's offset.
    unsigned char values[offsetof(RaycastHit, collider)];
    MonoObject* collider;
};
// A field added to RaycastHit ahead of its collider widens the byte block by itself; one added
// behind the collider changes the size and stops the build here.
static_assert(sizeof(ScriptRaycastHit) == sizeof(RaycastHit), "the managed hit has the engine's layout");

// The managed record lives on the caller's stack or inside an object: its
// reference field is written through the write barrier.
void SetHitCollider(ScriptRaycastHit* hit, MonoObject* collider)
{
    // The generic store needs only the field's address, which suits a record whose container is
    // unknown here.
    mono_gc_wbarrier_generic_store(&hit->collider, collider);
}

// Copies the values of a native hit and names the collider by its wrapper.
void FillScriptHit(ScriptRaycastHit* out, const RaycastHit& hit, MonoObject* colliderWrapper)
{
    // The copy ends before the collider field, so the native pointer never lands in a field the
    // collector would follow as a managed object.
    std::memcpy(out->values, &hit, sizeof(out->values));
    SetHitCollider(out, colliderWrapper);
}

// The ray's distance: +infinity as the largest float.
float FiniteRayDistance(float distance)
{
    // Only positive infinity is replaced; a finite distance such as 50, a negative one or NaN
    // passes through unchanged.
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

// Casts into the whole scene through the physics manager and reports one hit. On false, only the
// collider field of the record has been written.
MonoBoolean PhysicsRaycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hitInfo,
                           float distance, int layerMask)
{
    // Clearing comes before the early returns, so a miss or a rejected direction can't leave the
    // script a collider from an earlier query.
    SetHitCollider(hitInfo, nullptr);
    const float length = Magnitude(*direction);
    // The comparison is negated so that a NaN length is rejected too: NaN is greater than nothing,
    // whereas a plain "less or equal" test would let it through.
    if (!(length > kMinimumRayDirectionLength))
        return false;
    // The test above rules out division by zero. A direction of (3, 0, 4) has length 5 and becomes
    // (0.6, 0, 0.8).
    const Ray ray(*origin, *direction / length);
    RaycastHit hit;
    if (!GetPhysicsManager().Raycast(ray, FiniteRayDistance(distance), hit, layerMask))
        return false;
    // The wrapper is obtained before the record is filled, then stored straight away through the
    // write barrier.
    FillScriptHit(hitInfo, hit, ScriptingObjectOf(hit.collider));
    return true;
}

// Prepares the ray as PhysicsRaycast does, but leaves the building of the managed records to
// ConvertRaycastHitsToScriptArray.
MonoArray* PhysicsRaycastAll(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask)
{
    const float length = Magnitude(*direction);
    // A direction that is too short or NaN gives an empty array rather than null, so a script can
    // still loop over the result.
    if (!(length > kMinimumRayDirectionLength))
        return mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(kScriptingRaycastHit), 0);
    const Ray ray(*origin, *direction / length);
    return ConvertRaycastHitsToScriptArray(GetPhysicsManager().RaycastAll(ray, FiniteRayDistance(distance), layerMask));
}

// The ray arrives as the script wrote it: origin then direction, not
// normalised, which is the engine ray's layout.
struct ScriptRay
{
    Vector3f origin;
    Vector3f direction;
};
// Only the sizes are compared. The order of the two fields must be kept by hand, since
// ColliderRaycast reinterprets this struct as a Ray.
static_assert(sizeof(ScriptRay) == sizeof(Ray), "a script ray has the engine ray's layout");

// Tests one collider. Unlike the scene casts, it hands on the ray and distance untouched: no
// normalising, no minimum length, no replacing of infinity.
MonoBoolean ColliderRaycast(MonoObject* self, const ScriptRay* ray, ScriptRaycastHit* hitInfo, float distance)
{
    // Done before self is resolved, so the collider field is null even when that fails.
    SetHitCollider(hitInfo, nullptr);
    Collider* collider = ScriptingObjectToObjectOrRaise<Collider>(self);
    // The resolver can return null after raising, so native code still has to leave by itself.
    if (collider == nullptr)
        return false;
    RaycastHit hit;
    if (!collider->Raycast(*reinterpret_cast<const Ray*>(ray), distance, hit))
        return false;
    // The only collider tested is self, so its wrapper is already at hand and needs no lookup.
    FillScriptHit(hitInfo, hit, self);
    return true;
}

// Answers false when self can't be resolved.
MonoBoolean ColliderGetIsTrigger(MonoObject* self)
{
    Collider* collider = ScriptingObjectToObjectOrRaise<Collider>(self);
    return collider != nullptr && collider->GetIsTrigger();
}

// The script's flag arrives as a byte and goes through ScriptingBoolToBool before the engine sees
// a C++ bool; the other flag setters below do the same.
void ColliderSetEnabled(MonoObject* self, std::uint8_t enabled)
{
    if (Collider* collider = ScriptingObjectToObjectOrRaise<Collider>(self))
        collider->SetEnabled(ScriptingBoolToBool(enabled));
}

// Vectors cross by address. If self can't be resolved, the caller's vector is left as it was.
void BoxColliderGetSize(MonoObject* self, Vector3f* value)
{
    if (BoxCollider* box = ScriptingObjectToObjectOrRaise<BoxCollider>(self))
        *value = box->GetSize();
}

void BoxColliderSetSize(MonoObject* self, const Vector3f* value)
{
    if (BoxCollider* box = ScriptingObjectToObjectOrRaise<BoxCollider>(self))
        box->SetSize(*value);
}

void BoxColliderSetCenter(MonoObject* self, const Vector3f* value)
{
    if (BoxCollider* box = ScriptingObjectToObjectOrRaise<BoxCollider>(self))
        box->SetCenter(*value);
}

// Answers 0 when self can't be resolved, as a float return needs some value.
float SphereColliderGetRadius(MonoObject* self)
{
    SphereCollider* sphere = ScriptingObjectToObjectOrRaise<SphereCollider>(self);
    return sphere != nullptr ? sphere->GetRadius() : 0.0F;
}

void SphereColliderSetRadius(MonoObject* self, float radius)
{
    if (SphereCollider* sphere = ScriptingObjectToObjectOrRaise<SphereCollider>(self))
        sphere->SetRadius(radius);
}

void MeshColliderSetConvex(MonoObject* self, std::uint8_t convex)
{
    if (MeshCollider* mesh = ScriptingObjectToObjectOrRaise<MeshCollider>(self))
        mesh->SetConvex(ScriptingBoolToBool(convex));
}

// The mesh is named by its wrapper's instance ID, live or not; null is 0.
void MeshColliderSetSharedMesh(MonoObject* self, MonoObject* meshWrapper)
{
    // Only self is resolved to a native object. The mesh goes on as an ID, so a destroyed one
    // doesn't raise here.
    if (MeshCollider* mesh = ScriptingObjectToObjectOrRaise<MeshCollider>(self))
        mesh->SetSharedMesh(meshWrapper != nullptr ? ScriptingObjectGetInstanceID(meshWrapper) : 0);
}

// The limit isn't filtered: infinity reaches the joint as it is, unlike the distance of a scene
// cast.
void JointSetBreakForce(MonoObject* self, float force)
{
    if (Orvex::Joint* joint = ScriptingObjectToObjectOrRaise<Orvex::Joint>(self))
        joint->SetBreakForce(force);
}

void JointSetBreakTorque(MonoObject* self, float torque)
{
    if (Orvex::Joint* joint = ScriptingObjectToObjectOrRaise<Orvex::Joint>(self))
        joint->SetBreakTorque(torque);
}

// Resolves self for the rigid body bindings below; each must test for null before using the
// result.
Rigidbody* AsRigidbody(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Rigidbody>(self);
}

void RigidbodyGetVelocity(MonoObject* self, Vector3f* value)
{
    if (Rigidbody* body = AsRigidbody(self))
        *value = body->GetVelocity();
}

void RigidbodySetVelocity(MonoObject* self, const Vector3f* value)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->SetVelocity(*value);
}

// Answers 0 for an unresolved body, which a caller can't tell from a body without drag.
float RigidbodyGetDrag(MonoObject* self)
{
    Rigidbody* body = AsRigidbody(self);
    return body != nullptr ? body->GetDrag() : 0.0F;
}

void RigidbodySetDrag(MonoObject* self, float drag)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->SetDrag(drag);
}

MonoBoolean RigidbodyGetIsKinematic(MonoObject* self)
{
    Rigidbody* body = AsRigidbody(self);
    return body != nullptr && body->IsKinematic();
}

void RigidbodySetIsKinematic(MonoObject* self, std::uint8_t kinematic)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->SetIsKinematic(ScriptingBoolToBool(kinematic));
}

void RigidbodySetCenterOfMass(MonoObject* self, const Vector3f* value)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->SetCenterOfMass(*value);
}

// The mode is the script's integer, passed on without a range check or translation.
void RigidbodyAddForce(MonoObject* self, const Vector3f* force, int mode)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->AddForce(*force, mode);
}

void RigidbodySetDetectCollisions(MonoObject* self, std::uint8_t detect)
{
    if (Rigidbody* body = AsRigidbody(self))
        body->SetDetectCollisions(ScriptingBoolToBool(detect));
}
} // namespace

// AddInternalCall erases the function's type, so the compiler can't compare a signature with its
// managed declaration; change both together.
void RegisterBoxColliderBindings()
{
    AddInternalCall("OrvexEngine.BoxCollider::INTERNAL_get_size", &BoxColliderGetSize);
    AddInternalCall("OrvexEngine.BoxCollider::INTERNAL_set_size", &BoxColliderSetSize);
    AddInternalCall("OrvexEngine.BoxCollider::INTERNAL_set_center", &BoxColliderSetCenter);
}

// In this unit, names starting with INTERNAL_ go with functions that take vectors, rays or hits by
// address; plain get_ and set_ names pass numbers, flags or objects directly.
void RegisterColliderBindings()
{
    AddInternalCall("OrvexEngine.Collider::INTERNAL_CALL_Internal_Raycast", &ColliderRaycast);
    AddInternalCall("OrvexEngine.Collider::get_isTrigger", &ColliderGetIsTrigger);
    AddInternalCall("OrvexEngine.Collider::set_enabled", &ColliderSetEnabled);
}

void RegisterJointBindings()
{
    AddInternalCall("OrvexEngine.Joint::set_breakForce", &JointSetBreakForce);
    AddInternalCall("OrvexEngine.Joint::set_breakTorque", &JointSetBreakTorque);
}

void RegisterMeshColliderBindings()
{
    AddInternalCall("OrvexEngine.MeshCollider::set_convex", &MeshColliderSetConvex);
    AddInternalCall("OrvexEngine.MeshCollider::set_sharedMesh", &MeshColliderSetSharedMesh);
}

// The first name returns a flag and fills one record; the second returns a new array.
void RegisterPhysicsBindings()
{
    AddInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast", &PhysicsRaycast);
    AddInternalCall("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", &PhysicsRaycastAll);
}

// The vector properties and AddForce take addresses, while drag and the flags travel by value.
void RegisterRigidbodyBindings()
{
    AddInternalCall("OrvexEngine.Rigidbody::INTERNAL_get_velocity", &RigidbodyGetVelocity);
    AddInternalCall("OrvexEngine.Rigidbody::INTERNAL_set_velocity", &RigidbodySetVelocity);
    AddInternalCall("OrvexEngine.Rigidbody::get_drag", &RigidbodyGetDrag);
    AddInternalCall("OrvexEngine.Rigidbody::set_drag", &RigidbodySetDrag);
    AddInternalCall("OrvexEngine.Rigidbody::get_isKinematic", &RigidbodyGetIsKinematic);
    AddInternalCall("OrvexEngine.Rigidbody::set_isKinematic", &RigidbodySetIsKinematic);
    AddInternalCall("OrvexEngine.Rigidbody::INTERNAL_set_centerOfMass", &RigidbodySetCenterOfMass);
    AddInternalCall("OrvexEngine.Rigidbody::INTERNAL_CALL_AddForce", &RigidbodyAddForce);
    AddInternalCall("OrvexEngine.Rigidbody::set_detectCollisions", &RigidbodySetDetectCollisions);
}

void RegisterSphereColliderBindings()
{
    AddInternalCall("OrvexEngine.SphereCollider::get_radius", &SphereColliderGetRadius);
    AddInternalCall("OrvexEngine.SphereCollider::set_radius", &SphereColliderSetRadius);
}
