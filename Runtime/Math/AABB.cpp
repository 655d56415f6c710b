/*
 * Moves axis-aligned boxes and produces the axis-aligned box around the moved one. Each function
 * carries the center as a point and lets RotateExtent turn the half sizes; both results are
 * complete before out is written, so out can alias box.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

// extent'[i] = sum over j of |m(i, j) * extent[j]|.
static Vector3f RotateExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f result;
    // A quarter turn about z has first row (0, -1, 0), so extent (1, 2, 3) gives result.x = 2;
    // without Abs it would be -2.
    for (int row = 0; row < 3; ++row)
        result[row] = Abs(m.Get(row, 0) * extent.x) + Abs(m.Get(row, 1) * extent.y) + Abs(m.Get(row, 2) * extent.z);
    return result;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f center = m.MultiplyPoint3(box.m_Center);
    const Vector3f extent = RotateExtent(Matrix3x3f(m), box.m_Extent);
    out.SetCenterAndExtent(center, extent);
}

void TransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    const Vector3f center = m.MultiplyVector3(box.m_Center) + position;
    const Vector3f extent = RotateExtent(m, box.m_Extent);
    out.SetCenterAndExtent(center, extent);
}

void InverseTransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                          AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(Conjugate(rotation), m);
    // The forward move adds position last, so it comes off first here.
    const Vector3f center = m.MultiplyVector3(box.m_Center - position);
    const Vector3f extent = RotateExtent(m, box.m_Extent);
    out.SetCenterAndExtent(center, extent);
}
