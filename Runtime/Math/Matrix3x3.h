#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// A 3x3 rotation, scale or normal matrix: nine floats, column-major, element
// (row r, column c) at index c * 3 + r. Not serialized.
class Matrix3x3f
{
public:
    constexpr Matrix3x3f() : m_Data{1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F} {}
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    // The upper-left 3x3 of m.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Diagonal scale.x, scale.y, scale.z.
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Columns 0, 1, 2 become the x, y and z axes.
    Matrix3x3f& SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    // Rotation taking the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // General inverse through the 4x4 Gauss-Jordan inverse. False, and the
    // matrix set to zeros, when it is singular.
    bool Invert();
    // Invert then Transpose: the matrix that carries normals.
    bool InvertTranspose();

    // this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;

    float m_Data[9];
};

inline constexpr Matrix3x3f Matrix3x3f::identity;
inline constexpr Matrix3x3f Matrix3x3f::zero(0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);

inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// Euler angles in radians of a rotation matrix built as Ry * Rx * Rz (about z
// first, then x, then y), each brought into 0 ... 2 pi by MakePositive. False
// near gimbal lock (|m(1,2)| at or above 0.999), where z is set to 0 and y
// carries the whole rotation about the vertical.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);

// Adds 2 pi to each angle below -0.0001 and subtracts it from each angle above
// 2 pi - 0.0001 (once; angles from atan2 and asin need no more).
void MakePositive(Vector3f& euler);

// Rotation taking the unit vector from onto the unit vector to, written as
// rows: rows[r][c] is element (row r, column c).
void FromToRotation(const Vector3f& from, const Vector3f& to, float rows[3][3]);

// Orthonormal basis looking along view: columns x = up x z, y = z x x, z =
// view, all normalised. False, and out left alone, when view or up x view is
// shorter than the epsilon or the basis does not come out orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
