#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// A rotation as a unit quaternion: x, y, z (the vector part) then w (the
// scalar part), four floats without padding. The identity is (0, 0, 0, 1).
// The product a * b is the Hamilton product and applies b first, then a.
struct Quaternionf
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    float w = 1.0F;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    Quaternionf& operator+=(const Quaternionf& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        w += other.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& other)
    {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        w -= other.w;
        return *this;
    }
    Quaternionf& operator*=(float scale)
    {
        x *= scale;
        y *= scale;
        z *= scale;
        w *= scale;
        return *this;
    }
    Quaternionf& operator/=(float divisor)
    {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        w /= divisor;
        return *this;
    }
    Quaternionf& operator*=(const Quaternionf& other);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    bool operator==(const Quaternionf& other) const
    {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
    bool operator!=(const Quaternionf& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    static const char* GetTypeString() { return "Quaternionf"; }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity(0.0F, 0.0F, 0.0F, 1.0F);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

inline Quaternionf operator*(const Quaternionf& q, float scale)
{
    return Quaternionf(q.x * scale, q.y * scale, q.z * scale, q.w * scale);
}

inline Quaternionf operator*(float scale, const Quaternionf& q)
{
    return q * scale;
}

inline Quaternionf operator/(const Quaternionf& q, float divisor)
{
    return Quaternionf(q.x / divisor, q.y / divisor, q.z / divisor, q.w / divisor);
}

// Hamilton product: the rotation b followed by the rotation a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& other)
{
    *this = *this * other;
    return *this;
}

// Four-component dot product.
inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}

inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(SqrMagnitude(q));
}

// The inverse rotation of a unit quaternion.
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

// q / |q| without a guard.
inline Quaternionf NormalizeQuaternion(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// q / |q|, or the identity when |q| is below the epsilon.
inline Quaternionf NormalizeSafeQuaternion(const Quaternionf& q)
{
    const float magnitude = Magnitude(q);
    if (magnitude < kEpsilon)
        return Quaternionf::identity;
    return q / magnitude;
}

// Rotation of angle radians about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float halfAngle = angle * 0.5F;
    const float s = std::sin(halfAngle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

// Rotation matrix of a unit quaternion. The 4x4 form has zero translation and
// bottom row 0 0 0 1.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);

// Rotates v by q through q's rotation matrix.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// Euler angles in radians (rotation about z, then x, then y) to a quaternion:
// qy * qx * qz.
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Euler angles in radians, each in 0 ... 2 pi, through MatrixToEuler.
Vector3f QuaternionToEuler(const Quaternionf& q);

// Shoemake's conversion of a rotation matrix, normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);

// Rotation taking the unit vector from onto the unit vector to.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// As FromToQuaternion for vectors of any length; the identity when either is
// shorter than the epsilon.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);

// Rotation looking along view with up as near as possible to up. False, and
// out left alone, when view is zero or parallel to up.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);

// Spherical interpolation along the shorter arc; t is not clamped. Rotations
// closer than cos 0.95 fall back to the normalised linear interpolation.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Normalised linear interpolation along the shorter arc; t is not clamped.
Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t);
