/*
 * Tests boxes and spheres for overlap, also against lists of planes, and finds the corners of a
 * frustum. The plane tests stop at the first plane that has the shape wholly behind it. True
 * therefore means only that no single plane rules the shape out: a large box past a frustum corner
 * can pass while lying outside.
 */
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    const Vector3f offset = point - box.m_Center;
    float sqrDistance = 0.0F;
    // With center 0, extent 1 on each axis and point (3, 0, -2), the deltas are 2, none and -1, so
    // the result is 4 + 1 = 5.
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = box.m_Extent[axis];
        if (offset[axis] < -extent)
        {
            const float delta = offset[axis] + extent;
            sqrDistance += delta * delta;
        }
        else if (offset[axis] > extent)
        {
            const float delta = offset[axis] - extent;
            sqrDistance += delta * delta;
        }
    }
    return sqrDistance;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // A radius of 0 never intersects, even with the center inside, because 0 < 0 is false.
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    const Vector3f& center = box.m_Center;
    const Vector3f& extent = box.m_Extent;
    for (int i = 0; i < planeCount; ++i)
    {
        const Vector3f& normal = planes[i].normal;
        // Signed distance of the box corner farthest along the normal.
        const float distance = Dot(normal, center) + planes[i].distance;
        // Normal (0.6, -0.8, 0) and extent (1, 2, 3) give reach 0.6 + 1.6 = 2.2, so the box is
        // dropped once its center is more than 2.2 behind the plane.
        const float reach = Abs(normal.x) * extent.x + Abs(normal.y) * extent.y + Abs(normal.z) * extent.z;
        if (distance + reach < 0.0F)
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* frustum)
{
    return IntersectAABBPlanes(box, frustum, kFrustumPlaneCount);
}

bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        // The radius is added to a plane distance, so the normal must have unit length.
        if (Dot(planes[i].normal, center) + planes[i].distance + radius < 0.0F)
            return false;
    }
    return true;
}

bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane* frustum)
{
    return IntersectSpherePlanes(center, radius, frustum, kFrustumPlaneCount);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Written as a negated "less than" so that a not-a-number coordinate counts as no overlap.
        if (!(Abs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

void GetFrustumPoints(const Matrix4x4f& m, Vector3f* out)
{
    static const Vector3f kCubeCorners[8] = {Vector3f(-1.0F, -1.0F, -1.0F), Vector3f(1.0F, -1.0F, -1.0F),
                                             Vector3f(1.0F, 1.0F, -1.0F),   Vector3f(-1.0F, 1.0F, -1.0F),
                                             Vector3f(-1.0F, -1.0F, 1.0F),  Vector3f(1.0F, -1.0F, 1.0F),
                                             Vector3f(1.0F, 1.0F, 1.0F),    Vector3f(-1.0F, 1.0F, 1.0F)};
    for (int i = 0; i < 8; ++i)
        m.PerspectiveMultiplyPoint3(kCubeCorners[i], out[i]);
}
