/*
 * Checks how an axis-aligned box moves through a matrix or a position and rotation, how it grows
 * to take in points, and the order in which it serializes. Boxes are built from a center and a
 * half-size extent, so minimum and maximum are center minus and plus extent. Results that pass
 * through a rotation are compared with a tolerance, the others exactly.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Math/TransferRecorder.h"
#include "Tests/Math/MathTestSupport.h"

#include <gtest/gtest.h>

TEST(AABB, TransformAABBRotatedBox)
{
    Matrix4x4f m;
    m.SetTR(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::zAxis, kPI * 0.25F));
    const AABB box(Vector3f(0, 0, 0), Vector3f(0.5F, 0.5F, 0.5F));
    AABB out;
    TransformAABB(box, m, out);
    ExpectVectorNear(out.GetCenter(), Vector3f(1, 2, 3), 1e-6F);
    // Turned by 45 degrees, the half-size 0.5 reaches 0.5 * cos 45 + 0.5 * sin 45 = 0.7071 along x
    // and y. z is the rotation axis and keeps 0.5.
    ExpectVectorNear(out.GetExtent(), Vector3f(0.70710677F, 0.70710677F, 0.5F), 1e-6F);

    // Scale and a negative scale widen the extent by their magnitude; the
    // center moves as a point. out may be the input.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(-2, 3, 1));
    AABB moved(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    TransformAABB(moved, scale, moved);
    EXPECT_EQ(moved, AABB(Vector3f(-2, 3, 1), Vector3f(2, 6, 3)));
}

TEST(AABB, PositionRotationTransformsAreInverse)
{
    const Quaternionf rotation = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 2, 3)), 0.8F);
    const Vector3f position(5, -1, 2);
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5F, 1, 2));

    AABB world;
    TransformAABBPositionRotation(box, position, rotation, world);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    AABB expected;
    // The matrix route, built from the same position and rotation, is the reference for the direct
    // one.
    TransformAABB(box, m, expected);
    ExpectVectorNear(world.GetCenter(), expected.GetCenter(), 1e-5F);
    ExpectVectorNear(world.GetExtent(), expected.GetExtent(), 1e-5F);

    AABB local;
    InverseTransformAABBPositionRotation(world, position, rotation, local);
    ExpectVectorNear(local.GetCenter(), box.GetCenter(), 1e-5F);
    // The extent only grows through a rotation there and back.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_GE(local.GetExtent()[axis], box.GetExtent()[axis] - 1e-5F);
}

TEST(AABB, Encapsulate)
{
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    // The box spans 0 ... 2 on each axis, so this point, on the boundary in z, changes nothing.
    box.Encapsulate(Vector3f(1.5F, 0.5F, 2.0F));
    EXPECT_EQ(box, AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));

    // Only the maximum of x and the minimum of z lie short of this point; the other bounds stay.
    box.Encapsulate(Vector3f(4, 1, -1));
    EXPECT_EQ(box.GetMin(), Vector3f(0, 0, -1));
    EXPECT_EQ(box.GetMax(), Vector3f(4, 2, 2));

    MinMaxAABB empty;
    EXPECT_FALSE(empty.IsValid());
    empty.Encapsulate(Vector3f(3, 4, 5));
    EXPECT_TRUE(empty.IsValid());
    // The first point becomes both minimum and maximum, which leaves a zero extent.
    EXPECT_EQ(AABB(empty), AABB(Vector3f(3, 4, 5), Vector3f::zero));
    empty.Init();
    EXPECT_FALSE(empty.IsValid());
}

TEST(AABB, SerializesCenterThenExtent)
{
    AABB box = AABB::zero;
    TransferRecorder recorder;
    box.Transfer(recorder);
    EXPECT_EQ(recorder.m_Names, (std::vector<std::string>{"m_Center", "x", "y", "z", "m_Extent", "x", "y", "z"}));
}
