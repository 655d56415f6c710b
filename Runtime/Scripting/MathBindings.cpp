// Bindings of OrvexEngine.Matrix4x4 and OrvexEngine.Quaternion: the
// constructions the managed value types leave to the engine's maths library.
// Value-type arguments arrive by address; results leave by value. None raises.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/LogAssert.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// Where the look-rotation log entry says it comes from.
constexpr const char kMathSourcePath[] = "Runtime/Scripting/MathBindings";
constexpr int kLookRotationLogLine = 53;
// Axes of this length or less give the identity rotation.
constexpr float kAngleAxisMinimumLength = 0.000001F;

// A singular matrix (a pivot of exactly 0) comes back unchanged: the
// inversion writes zeros on failure, so it goes through a temporary.
Matrix4x4f Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f result = *m;
    Matrix4x4f inverted;
    if (InvertMatrix4x4Full(result, inverted))
        result = inverted;
    return result;
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f* m)
{
    Matrix4x4f result = *m;
    result.Transpose();
    return result;
}

Matrix4x4f Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    Matrix4x4f result;
    result.SetTRS(*position, *rotation, *scale);
    return result;
}

float FlipSign(float value)
{
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) ^ 0x80000000U);
}

// The conjugate, by the sign bits alone: no division by the length.
Quaternionf Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q)
{
    return Quaternionf(FlipSign(q->x), FlipSign(q->y), FlipSign(q->z), q->w);
}

Quaternionf Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

Vector3f Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
{
    return QuaternionToEuler(NormalizeSafeQuaternion(*rotation));
}

Quaternionf Quaternion_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, t);
}

Quaternionf Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToQuaternionSafe(*from, *to);
}

// angle in degrees, about an axis of any length.
Quaternionf Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis)
{
    const float radians = angle / 360.0F * 2.0F * 3.1415927F;
    const float length = Magnitude(*axis);
    if (!(length > kAngleAxisMinimumLength))
        return Quaternionf::identity;
    const float halfAngle = radians / 2.0F;
    const float s = std::sin(halfAngle);
    return Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(halfAngle));
}

// When no rotation has forward and up as asked, the rotation of the z axis
// onto forward (up ignored); a zero forward logs and gives the identity.
Quaternionf Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf result = Quaternionf::identity;
    if (LookRotationToQuaternion(*forward, *up, &result))
        return result;
    const float length = Magnitude(*forward);
    if (length > Vector3f::epsilon)
    {
        return FromToQuaternion(Vector3f::zAxis, *forward / length);
    }
    LogMessage("Look rotation viewing vector is zero", 0, kMathSourcePath, kLookRotationLogLine, kLogEngineLog, 0, 0);
    return Quaternionf::identity;
}
} // namespace

void RegisterMatrix4x4Bindings()
{
    AddInternalCall("OrvexEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_INTERNAL_CALL_Inverse);
    AddInternalCall("OrvexEngine.Matrix4x4::INTERNAL_CALL_Transpose", &Matrix4x4_INTERNAL_CALL_Transpose);
    AddInternalCall("OrvexEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_INTERNAL_CALL_TRS);
}

void RegisterQuaternionBindings()
{
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_INTERNAL_CALL_Inverse);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                    &Quaternion_INTERNAL_CALL_Internal_FromEulerRad);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                    &Quaternion_INTERNAL_CALL_Internal_ToEulerRad);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", &Quaternion_INTERNAL_CALL_UnclampedSlerp);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_FromToRotation", &Quaternion_INTERNAL_CALL_FromToRotation);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_INTERNAL_CALL_AngleAxis);
    AddInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_INTERNAL_CALL_LookRotation);
}
