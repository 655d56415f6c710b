/*
 * Checks distance and overlap tests between points, boxes, spheres and planes, and the recovery of
 * frustum corners from an inverse view-projection matrix. Most cases sit exactly on a boundary,
 * because the two families treat contact differently: box against box and box against sphere need
 * real overlap, while against planes a shape that just touches the inner side still counts as
 * inside. Plane normals point inward, so a shape is rejected once it lies wholly behind one plane.
 */
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

TEST(Intersection, SqrDistancePointAABB)
{
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    // The box ends at x = 2 and y = 3, so the gaps are 3 and 4 and z adds nothing: 9 + 16 = 25.
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(5, 7, 1), box), 25.0F);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(-3, -5, 1), box), 25.0F);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(1.5F, 0, 2), box), 0.0F);
    // This is the maximum corner itself; the surface is at distance zero, like the interior.
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(2, 3, 4), box), 0.0F);
}

TEST(Intersection, BoxesThatOnlyTouchDoNotIntersect)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Vector3f center;
        bool expected;
    };
    // The extents sum to 2, so centers must be less than 2 apart on every axis. The last case
    // overlaps in x and z but is 2.5 apart in y, which is enough to separate the boxes.
    const Case cases[] = {
        {Vector3f(2, 0, 0), false},       {Vector3f(0, -2, 0), false}, {Vector3f(0, 0, 2), false},
        {Vector3f(1.999F, 0, 0), true},   {Vector3f(0, 0, 0), true},   {Vector3f(1.5F, 1.5F, 1.5F), true},
        {Vector3f(1.5F, 2.5F, 0), false},
    };
    for (const Case& c : cases)
    {
        const AABB b(c.center, Vector3f(1, 1, 1));
        EXPECT_EQ(IntersectAABBAABB(a, b), c.expected) << c.center.x << " " << c.center.y << " " << c.center.z;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(IntersectAABBAABB(b, a), c.expected);
    }
}

TEST(Intersection, SphereTouchingABoxDoesNotIntersect)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.0F)));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.001F)));
    // The nearest point is the corner (1, 1, 1), with gaps 3 and 4. The distance is exactly 5,
    // equal to the radius, so this checks contact at an edge without rounding noise.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(4, 5, 1), 5.0F)));
    // A center inside the box is at distance zero, so even a tiny radius overlaps.
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(0.5F, 0, 0), 0.0001F)));
}

TEST(Intersection, BoxOnAPlaneIsInside)
{
    // Inner side x >= 0; the box reaches x = 2 - 2 = 0 exactly.
    const Plane plane(Vector3f(1, 0, 0), 0.0F);
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)), &plane, 1));
    // The signed distance of the center plus the extent along the normal is -1.001 + 1, just below
    // zero.
    EXPECT_FALSE(IntersectAABBPlanes(AABB(Vector3f(-1.001F, 0, 0), Vector3f(1, 1, 1)), &plane, 1));

    // Tilted plane: only the corner farthest along the normal counts.
    Plane tilted;
    tilted.SetNormalAndPosition(NormalizeVector3(Vector3f(1, 1, 0)), Vector3f(0, 0, 0));
    // The farthest corner in x and y is (0.1, 0.1), in front of the plane; in the next case it is
    // (-0.1, -0.1), behind it.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(-0.9F, -0.9F, 0), Vector3f(1, 1, 1)), &tilted, 1));
    EXPECT_FALSE(IntersectAABBPlanes(AABB(Vector3f(-1.1F, -1.1F, 0), Vector3f(1, 1, 1)), &tilted, 1));

    EXPECT_TRUE(IntersectSpherePlanes(Vector3f(-2, 0, 0), 2.0F, &plane, 1));
    EXPECT_FALSE(IntersectSpherePlanes(Vector3f(-2.001F, 0, 0), 2.0F, &plane, 1));
}

TEST(Intersection, FrustumOfAUnitCube)
{
    // Inward planes of the cube -1 ... 1.
    const Plane frustum[kFrustumPlaneCount] = {
        Plane(Vector3f(1, 0, 0), 1),  Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
        Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1),  Plane(Vector3f(0, 0, -1), 1),
    };
    // The box encloses the whole frustum. No corner is inside, yet no plane rejects it.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), frustum));
    // This box starts at z = 1, exactly on a plane, and is kept; at center 1.6 it starts at 1.1
    // and is rejected.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 1.5F), Vector3f(0.5F, 0.5F, 0.5F)), frustum));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 1.6F), Vector3f(0.5F, 0.5F, 0.5F)), frustum));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(-3, 0, 0), Vector3f(0.5F, 0.5F, 0.5F)), frustum));
    EXPECT_TRUE(IntersectSphereFrustum(Vector3f(0, 2, 0), 1.0F, frustum));
    EXPECT_FALSE(IntersectSphereFrustum(Vector3f(0, 0, -2.5F), 1.0F, frustum));
}

TEST(Intersection, GetFrustumPointsOfAnInverseProjection)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0F, 2.0F, 1.0F, 10.0F);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    // The view is applied first: it shifts the world by -5 in z, which puts the eye at z = 5.
    const Matrix4x4f viewProjection = projection * view;
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(InvertMatrix4x4Full(viewProjection, clipToWorld));

    Vector3f points[8];
    // The near corners come first, then the far ones, both going round from lower left to lower
    // right, upper right and upper left.
    GetFrustumPoints(clipToWorld, points);
    // The camera sits at z = 5 looking down -z: near plane at z = 4, far at -5;
    // half heights 1 and 10 (90 degrees), half widths twice that.
    const Vector3f expected[8] = {Vector3f(-2, -1, 4),  Vector3f(2, -1, 4),     Vector3f(2, 1, 4),
                                  Vector3f(-2, 1, 4),   Vector3f(-20, -10, -5), Vector3f(20, -10, -5),
                                  Vector3f(20, 10, -5), Vector3f(-20, 10, -5)};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-4F) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-4F) << i;
        EXPECT_NEAR(points[i].z, expected[i].z, 1e-4F) << i;
    }

    // A matrix whose w vanishes gives zero corners.
    Matrix4x4f flat;
    flat.SetZero();
    // The bottom row stays zero, so w is 0 for any corner. points still holds the earlier results,
    // which shows that the zeros are really written.
    flat.Get(0, 0) = 1.0F;
    GetFrustumPoints(flat, points);
    for (const Vector3f& point : points)
        EXPECT_EQ(point, Vector3f::zero);
}
