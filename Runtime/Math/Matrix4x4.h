#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

class Matrix3x3f;

// A 4x4 transform: sixteen floats, column-major, element (row r, column c) at
// index c * 4 + r; the translation lies at indices 12, 13, 14. Points are
// column vectors: a point p is carried as M * (p, 1), and a child's world
// matrix is parent * local.
class Matrix4x4f
{
public:
    constexpr Matrix4x4f()
        : m_Data{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 1.0F}
    {
    }
    // The 3x3 in the upper left, zero translation, bottom row 0 0 0 1.
    explicit Matrix4x4f(const Matrix3x3f& m);
    // Sixteen floats in storage (column-major) order.
    explicit Matrix4x4f(const float* data);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    // Writes the translation only.
    Matrix4x4f& SetPosition(const Vector3f& position)
    {
        m_Data[12] = position.x;
        m_Data[13] = position.y;
        m_Data[14] = position.z;
        return *this;
    }

    // The builders below write every element.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // Diagonal scale.x, scale.y, scale.z, 1.
    Matrix4x4f& SetScale(const Vector3f& scale);
    // Rotation matrix of the quaternion with position as translation.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // T * R * S: SetTR with rotation columns 0, 1, 2 multiplied by scale x, y, z.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Inverse of SetTR (position, rotation).
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    // Orthographic projection mapping depth zNear ... zFar to -1 ... 1.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Perspective projection from the vertical field of view in degrees;
    // depth zNear ... zFar maps to -1 ... 1.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    // As SetPerspective with the given cotangent of half the field of view on
    // both axes.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    Matrix4x4f& Transpose();
    // this = this * translation (translation): column 3 becomes this * (t, 1).
    Matrix4x4f& Translate(const Vector3f& translation);
    // this = this * scale (scale): columns 0, 1, 2 multiplied by x, y, z.
    Matrix4x4f& Scale(const Vector3f& scale);
    // this = this * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);

    // M * (p, 1) without the perspective divide. out must not be p.
    void MultiplyPoint3(const Vector3f& p, Vector3f& out) const
    {
        // out.x is written before p is read for the next row.
        Assert(&out != &p);
        out.x = m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12];
        out.y = m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13];
        out.z = m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14];
    }
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        Vector3f out;
        MultiplyPoint3(p, out);
        return out;
    }
    // The upper 3x3 times v. out must not be v.
    void MultiplyVector3(const Vector3f& v, Vector3f& out) const
    {
        Assert(&out != &v);
        out.x = m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z;
        out.y = m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z;
        out.z = m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z;
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        Vector3f out;
        MultiplyVector3(v, out);
        return out;
    }
    // M * (p, 1) divided by its w. False, and out the zero vector, when |w| is
    // not above 0.0000001.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    // Serialized as "e00" ... "e33", eRC being row R, column C, row 0 first.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }
    static const char* GetTypeString() { return "Matrix4x4f"; }

    static const Matrix4x4f identity;

    float m_Data[16];
};

inline constexpr Matrix4x4f Matrix4x4f::identity;

// out = lhs * rhs. Every input element is read before out is written, so out
// may be lhs or rhs. Each result element sums its four products in column
// order in single precision, with no fused multiply-add.
void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);

// The engine's long-standing name for the general 4x4 product.
inline void MultiplyMatrices4x4_NEON(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    MultiplyMatrices4x4(lhs, rhs, out);
}

// out[i] = lhs[i] * rhs[i] for i < count, in index order, each product as
// MultiplyMatrices4x4 forms it. out must not overlap the inputs.
void MultiplyMatrixArray4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, int count);
// out[i] = base * (lhs[i] * rhs[i]) for i < count: the skinning matrices of a
// root matrix, bone world matrices and bind poses. base is read once; out must
// not overlap the inputs.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* lhs, const Matrix4x4f* rhs,
                                    Matrix4x4f* out, int count);
// Copies sixteen floats; the source comes first.
void CopyMatrix(const float* source, float* destination);
// destination = the transpose of source; destination may be source.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);

// The long-standing names of the kernels above, kept for their callers.
inline void MultiplyMatrixArray4x4_NEON(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, int count)
{
    MultiplyMatrixArray4x4(lhs, rhs, out, count);
}
inline void MultiplyMatrixArrayWithBase4x4_NEON(const Matrix4x4f* base, const Matrix4x4f* lhs, const Matrix4x4f* rhs,
                                                Matrix4x4f* out, int count)
{
    MultiplyMatrixArrayWithBase4x4(base, lhs, rhs, out, count);
}
inline void CopyMatrix_NEON(const float* source, float* destination)
{
    CopyMatrix(source, destination);
}
inline void TransposeMatrix4x4_NEON(const Matrix4x4f* source, Matrix4x4f* destination)
{
    TransposeMatrix4x4(source, destination);
}

inline Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&lhs, &rhs, &out);
    return out;
}

// out = lhs * rhs for affine matrices (bottom rows 0 0 0 1): only the upper
// three rows are computed and out's bottom row is set to 0 0 0 1. out may be
// lhs or rhs.
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);

// General inverse by Gauss-Jordan elimination with partial pivoting. False,
// and out set to sixteen zeros, when a pivot is exactly 0. out may be in.
bool InvertMatrix4x4Full(const float* in, float* out);
inline bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertMatrix4x4Full(in.GetPtr(), out.GetPtr());
}

// Inverse of an affine matrix (bottom row 0 0 0 1). False, and out set to
// sixteen zeros, when the squared determinant of the upper 3x3 is below
// 1e-25. out may be in.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);

// True when all sixteen elements differ by less than epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kEpsilon);

// Rotates count vectors by the upper 3x3 of m (no translation). out may be in.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The same over vectors laid out with strides in bytes. out may be in when the
// strides are equal.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count);
// Carries count points by the upper three rows of m (rotation, scale and
// translation; the bottom row is ignored), strides in bytes. out may be in when
// the strides are equal.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count);
