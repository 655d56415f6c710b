#pragma once

#include "Runtime/Math/MathUtility.h"

// A 3D point or direction: three floats without padding, the layout the
// graphics device and the serialized files read.
struct Vector3f
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int index) { return index == 0 ? x : (index == 1 ? y : z); }
    const float& operator[](int index) const { return index == 0 ? x : (index == 1 ? y : z); }

    Vector3f& operator+=(const Vector3f& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& other)
    {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    Vector3f& operator*=(float scale)
    {
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }
    Vector3f& operator/=(float divisor)
    {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        return *this;
    }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    bool operator==(const Vector3f& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Vector3f& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    static const char* GetTypeString() { return "Vector3f"; }

    static constexpr float epsilon = kEpsilon;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

inline constexpr Vector3f Vector3f::zero(0.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::one(1.0F, 1.0F, 1.0F);
inline constexpr Vector3f Vector3f::xAxis(1.0F, 0.0F, 0.0F);
inline constexpr Vector3f Vector3f::yAxis(0.0F, 1.0F, 0.0F);
inline constexpr Vector3f Vector3f::zAxis(0.0F, 0.0F, 1.0F);
inline constexpr Vector3f Vector3f::infinityVec(INFINITY, INFINITY, INFINITY);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline Vector3f operator*(const Vector3f& v, float scale)
{
    return Vector3f(v.x * scale, v.y * scale, v.z * scale);
}

inline Vector3f operator*(float scale, const Vector3f& v)
{
    return Vector3f(v.x * scale, v.y * scale, v.z * scale);
}

// Divides each component (no multiplication by a reciprocal).
inline Vector3f operator/(const Vector3f& v, float divisor)
{
    return Vector3f(v.x / divisor, v.y / divisor, v.z / divisor);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}

inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t)
{
    return from + (to - from) * t;
}

inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z));
}

inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z));
}

inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z));
}

// v / |v| without a guard: the zero vector gives not-a-number components.
inline Vector3f NormalizeVector3(const Vector3f& v)
{
    return v / Magnitude(v);
}

// v / |v| when |v| is above the epsilon, else the zero vector.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    const float magnitude = Magnitude(v);
    if (magnitude > kEpsilon)
        return v / magnitude;
    return Vector3f::zero;
}

// 1/x per component where |x| is above the epsilon, else 0.
inline Vector3f InverseSafe(const Vector3f& v)
{
    return Vector3f(Abs(v.x) > kEpsilon ? 1.0F / v.x : 0.0F, Abs(v.y) > kEpsilon ? 1.0F / v.y : 0.0F,
                    Abs(v.z) > kEpsilon ? 1.0F / v.z : 0.0F);
}

// True when the distance between a and b is below maxDistance.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDistance = kEpsilon)
{
    return SqrMagnitude(b - a) < maxDistance * maxDistance;
}

// A unit vector perpendicular to n (n need not be unit length but must not be
// zero).
Vector3f OrthoNormalVector(const Vector3f& n);

// Makes normal unit length ((1, 0, 0) when its length is not above 0.00001)
// and tangent a unit vector perpendicular to it (OrthoNormalVector (normal)
// when what remains of tangent after removing its normal part is shorter than
// 0.00001).
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);

// Normalises v without overflow or underflow in the squared length: components
// below 0.00001 in magnitude count as 0 and v is divided by its largest
// component before the square root is taken. inverseLength receives 1/|v|. The
// zero vector gives (0, 1, 0) and inverseLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength);

// Half the length of (b - a) x (c - a).
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
