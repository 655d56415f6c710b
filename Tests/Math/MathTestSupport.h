/*
 * Gives the maths tests a per-component tolerance check for vectors, an exact comparison of
 * matrices and a rotation matrix returned by value from a quaternion.
 */
#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cstring>

// Comparisons and conversions the maths tests share.

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-6F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Every element the same bits.
inline bool BitwiseEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Unlike ==, this tells -0 from 0 and accepts NaNs with identical bits.
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

inline Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}
