// Bindings of OrvexEngine.Transform: the local and world pose, the point and
// direction conversions, look-at and the parent-child hierarchy.
//
// Values cross in place: an INTERNAL_get_ binding writes through the address
// it receives, an INTERNAL_set_ binding reads through it, and an
// INTERNAL_CALL_ binding takes its vectors by address and returns its result
// by value (the platform's C ABI: Vector3 in SSE registers).
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

#include <type_traits>

// Returned by value and read or written in place as the engine's own types.
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);
static_assert(std::is_trivially_copyable_v<Quaternionf> && std::is_standard_layout_v<Quaternionf> &&
              sizeof(Quaternionf) == 16);
static_assert(std::is_trivially_copyable_v<Matrix4x4f> && std::is_standard_layout_v<Matrix4x4f> &&
              sizeof(Matrix4x4f) == 64);

namespace
{
// A dead or null transform raises NullReferenceException with an empty
// message and gives null.
Transform* AsTransform(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Transform>(self);
}

MonoObject* WrapperOf(Transform* transform)
{
    return transform != nullptr ? ScriptingObjectOf(transform) : nullptr;
}

void INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetPosition();
}

void INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetPosition(*value);
}

void INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetLocalPosition();
}

void INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetLocalPosition(*value);
}

void INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetLocalEulerAngles();
}

void INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetLocalEulerAngles(*value);
}

void INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetRotation();
}

void INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetRotation(*value);
}

// As stored: not normalised on the way out.
void INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetLocalRotation();
}

// Normalised before it is stored.
void INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetLocalRotation(*value);
}

void INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetLocalScale();
}

void INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        transform->SetLocalScale(*value);
}

MonoObject* get_parent(MonoObject* self)
{
    Transform* transform = AsTransform(self);
    return transform != nullptr ? WrapperOf(transform->GetParent()) : nullptr;
}

// A null or destroyed parent means none. The world pose stays; a refusal
// (a game object being destroyed, a parent at or below the transform)
// changes nothing and raises nothing.
void set_parent(MonoObject* self, MonoObject* parent)
{
    Transform* transform = AsTransform(self);
    if (transform == nullptr)
        return;
    transform->SetParent(ScriptingObjectToObject<Transform>(parent), kWorldPositionStays);
}

void INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetWorldToLocalMatrix();
}

void INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetLocalToWorldMatrix();
}

// Turns the transform's forward axis towards target. Where no look rotation
// exists (d zero or parallel to up) the rotation taking (0, 0, 1) onto d is
// used, unless d is too short to give a direction: then nothing changes.
void INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* target, const Vector3f* up)
{
    Transform* transform = AsTransform(self);
    if (transform == nullptr)
        return;
    const Vector3f direction = *target - transform->GetPosition();
    Quaternionf rotation = Quaternionf::identity;
    if (!LookRotationToQuaternion(direction, *up, &rotation))
    {
        const float length = Magnitude(direction);
        if (!(length > 1e-5F))
            return;
        rotation = FromToQuaternion(Vector3f::zAxis, direction / length);
    }
    // Converted again: the pose reads above may have run engine code.
    if (Transform* again = AsTransform(self))
        again->SetRotation(rotation);
}

template <Vector3f (Transform::*kConversion)(const Vector3f&) const>
Vector3f ConvertVector(MonoObject* self, const Vector3f* value)
{
    Transform* transform = AsTransform(self);
    return transform != nullptr ? (transform->*kConversion)(*value) : Vector3f::zero;
}

MonoObject* get_root(MonoObject* self)
{
    Transform* transform = AsTransform(self);
    return transform != nullptr ? WrapperOf(&transform->GetRoot()) : nullptr;
}

// get_childCount and GetChildCount.
int ChildCount(MonoObject* self)
{
    Transform* transform = AsTransform(self);
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

// Every child becomes a root keeping its world pose, in child order. Each
// round either detaches the child at the index or, when SetParent refuses it
// (its game object is being destroyed), steps past it, so the call ends; a
// refused child stays. The count and the child are read afresh each round,
// since receivers of the change messages may add or destroy children (a copy
// of the list could hold pointers a receiver freed), and so is the
// transform itself.
void DetachChildren(MonoObject* self)
{
    Transform* transform = AsTransform(self);
    int index = 0;
    while (transform != nullptr && index < transform->GetChildrenCount())
    {
        Transform* child = transform->GetChildPtr(index);
        if (child == nullptr || !child->SetParent(nullptr, kWorldPositionStays))
            ++index;
        transform = ScriptingObjectToObject<Transform>(self);
    }
}

MonoObject* FindChild(MonoObject* self, MonoString* path)
{
    Transform* transform = AsTransform(self);
    if (transform == nullptr)
        return nullptr;
    return WrapperOf(transform->FindRelativeTransformWithPath(MonoStringToUTF8(path).c_str()));
}

void INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = AsTransform(self))
        *value = transform->GetWorldScaleLossy();
}

// this first, then the argument; true for the transform itself.
MonoBoolean IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform* transform = AsTransform(self);
    if (transform == nullptr)
        return 0;
    Transform* ancestor = AsTransform(parent);
    if (ancestor == nullptr)
        return 0;
    return transform->IsChildOf(*ancestor) ? 1 : 0;
}

// Radians; the axis in world space.
void INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    if (Transform* transform = AsTransform(self))
        transform->RotateAround(*axis, angle);
}

// Radians; the axis in the parent's space.
void INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    if (Transform* transform = AsTransform(self))
        transform->RotateAroundLocal(*axis, angle);
}

MonoObject* GetChild(MonoObject* self, int index)
{
    Transform* transform = AsTransform(self);
    if (transform == nullptr)
        return nullptr;
    if (index < 0 || index >= transform->GetChildrenCount())
    {
        RaiseFormattedEngineException("Transform child out of bounds");
        return nullptr;
    }
    return WrapperOf(transform->GetChildPtr(index));
}
} // namespace

void RegisterTransformBindings()
{
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_position", &INTERNAL_get_position);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_position", &INTERNAL_set_position);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_localPosition", &INTERNAL_get_localPosition);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_localPosition", &INTERNAL_set_localPosition);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_localEulerAngles", &INTERNAL_get_localEulerAngles);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_localEulerAngles", &INTERNAL_set_localEulerAngles);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_rotation", &INTERNAL_get_rotation);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_rotation", &INTERNAL_set_rotation);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_localRotation", &INTERNAL_get_localRotation);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_localRotation", &INTERNAL_set_localRotation);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_localScale", &INTERNAL_get_localScale);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_set_localScale", &INTERNAL_set_localScale);
    AddInternalCall("OrvexEngine.Transform::get_parent", &get_parent);
    AddInternalCall("OrvexEngine.Transform::set_parent", &set_parent);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix", &INTERNAL_get_worldToLocalMatrix);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_localToWorldMatrix", &INTERNAL_get_localToWorldMatrix);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_LookAt", &INTERNAL_CALL_LookAt);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_TransformDirection",
                    &ConvertVector<&Transform::TransformDirection>);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
                    &ConvertVector<&Transform::InverseTransformDirection>);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_TransformPoint", &ConvertVector<&Transform::TransformPoint>);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                    &ConvertVector<&Transform::InverseTransformPoint>);
    AddInternalCall("OrvexEngine.Transform::get_root", &get_root);
    AddInternalCall("OrvexEngine.Transform::get_childCount", &ChildCount);
    AddInternalCall("OrvexEngine.Transform::DetachChildren", &DetachChildren);
    AddInternalCall("OrvexEngine.Transform::Find", &FindChild);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_get_lossyScale", &INTERNAL_get_lossyScale);
    AddInternalCall("OrvexEngine.Transform::IsChildOf", &IsChildOf);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_RotateAround", &INTERNAL_CALL_RotateAround);
    AddInternalCall("OrvexEngine.Transform::INTERNAL_CALL_RotateAroundLocal", &INTERNAL_CALL_RotateAroundLocal);
    AddInternalCall("OrvexEngine.Transform::GetChild", &GetChild);
    AddInternalCall("OrvexEngine.Transform::GetChildCount", &ChildCount);
}
