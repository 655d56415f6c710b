/*
 * Pins down the conventions and edge cases of the quaternion functions: operand order, Euler axis
 * order, thresholds and fallbacks. Many expected rotations are built with AxisAngleToQuaternion,
 * so the quarter turns, which are compared with plain axis vectors, anchor the rest. As a rotation
 * has two quaternions, results are compared through ExpectSameRotation, by rotating a vector or as
 * matrices, and component by component only where the exact value matters.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const float kHalfPI = kPI * 0.5F;

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-6F)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // and Abs folds -q onto q. The cosine is flat near 1, so a tolerance of 1e-6 still admits
    // about 0.0028 radians.
    EXPECT_NEAR(Abs(Dot(actual, expected)), 1.0F, tolerance)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}
} // namespace

TEST(Quaternion, HamiltonProductAppliesTheRightOperandFirst)
{
    const Quaternionf aboutX = AxisAngleToQuaternion(Vector3f::xAxis, kHalfPI);
    const Quaternionf aboutY = AxisAngleToQuaternion(Vector3f::yAxis, kHalfPI);
    // y axis: about x first takes it to z, then about y to x.
    ExpectVectorNear(RotateVectorByQuat(aboutY * aboutX, Vector3f::yAxis), Vector3f::xAxis);
    // About y first leaves it, then about x takes it to z.
    ExpectVectorNear(RotateVectorByQuat(aboutX * aboutY, Vector3f::yAxis), Vector3f::zAxis);

    const Quaternionf q(1.0F, 2.0F, 3.0F, 4.0F);
    const Quaternionf r(-0.5F, 0.25F, 2.0F, -1.0F);
    const Quaternionf product = q * r;
    // The inputs are sums of a few powers of two, so the arithmetic is exact and EXPECT_EQ is
    // fair: x = -2 - 1 + 4 - 0.75 = 0.25, and w below = -4 + 0.5 - 0.5 - 6 = -10.
    EXPECT_EQ(product.x, 4.0F * -0.5F + 1.0F * -1.0F + 2.0F * 2.0F - 3.0F * 0.25F);
    EXPECT_EQ(product.w, 4.0F * -1.0F - 1.0F * -0.5F - 2.0F * 0.25F - 3.0F * 2.0F);
    EXPECT_EQ(q * Quaternionf::identity, q);
}

TEST(Quaternion, QuarterTurnsAboutEachAxis)
{
    struct Case
    {
        Vector3f axis;
        Vector3f from;
        Vector3f to;
    };
    const Case cases[] = {
        {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis},
        {Vector3f::yAxis, Vector3f::zAxis, Vector3f::xAxis},
        {Vector3f::zAxis, Vector3f::xAxis, Vector3f::yAxis},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = AxisAngleToQuaternion(c.axis, kHalfPI);
        ExpectVectorNear(RotateVectorByQuat(q, c.from), c.to);
        ExpectVectorNear(RotateVectorByQuat(Conjugate(q), c.to), c.from);
        Vector3f euler(0.0F, 0.0F, 0.0F);
        // Only the angle about the case's own axis is set, so the order in which Euler angles
        // combine plays no part here.
        euler[c.axis == Vector3f::xAxis ? 0 : (c.axis == Vector3f::yAxis ? 1 : 2)] = kHalfPI;
        ExpectSameRotation(EulerToQuaternion(euler), q);
    }
}

TEST(Quaternion, EulerAnglesRotateAboutZThenXThenY)
{
    const Vector3f euler(0.4F, 1.1F, -0.7F);
    const Quaternionf q = EulerToQuaternion(euler);
    // The right operand acts first, so the product reads y, x, z from left to right for a rotation
    // about z, then x, then y.
    ExpectSameRotation(q, AxisAngleToQuaternion(Vector3f::yAxis, euler.y) *
                              AxisAngleToQuaternion(Vector3f::xAxis, euler.x) *
                              AxisAngleToQuaternion(Vector3f::zAxis, euler.z));

    // The same composition through matrices checks that multiplying them follows the quaternion
    // order. Matrix elements are quadratic in the quaternion, so its sign cancels and they can be
    // compared directly.
    Matrix3x3f expected = RotationMatrix(AxisAngleToQuaternion(Vector3f::yAxis, euler.y));
    expected *= RotationMatrix(AxisAngleToQuaternion(Vector3f::xAxis, euler.x));
    expected *= RotationMatrix(AxisAngleToQuaternion(Vector3f::zAxis, euler.z));
    const Matrix3x3f actual = RotationMatrix(q);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6F);
}

TEST(Quaternion, EulerRoundTripsOutsideGimbalLock)
{
    // Pitch in 0 ... 1.5 or 4.8 ... 2 pi: the ranges asin and MakePositive
    // give back.
    const Vector3f angles[] = {Vector3f(0.0F, 0.0F, 0.0F),      Vector3f(0.3F, 1.2F, 2.5F), Vector3f(5.5F, 0.1F, 6.0F),
                               Vector3f(1.0F, 4.0F, 3.0F),      Vector3f(1.5F, 3.0F, 0.2F), Vector3f(4.8F, 6.2F, 5.9F),
                               Vector3f(0.001F, 0.001F, 0.001F)};
    for (const Vector3f& euler : angles)
    {
        const Vector3f back = QuaternionToEuler(EulerToQuaternion(euler));
        // Near a pitch of a quarter turn asin magnifies rounding: at 1.5 its slope is 1 /
        // cos(1.5), about 14. Hence a tolerance far looser than elsewhere.
        ExpectVectorNear(back, euler, 2e-4F);
    }
}

TEST(Quaternion, NormalizeSafeQuaternion)
{
    EXPECT_EQ(NormalizeSafeQuaternion(Quaternionf(0.0F, 0.0F, 0.0F, 0.000001F)), Quaternionf::identity);
    EXPECT_EQ(NormalizeSafeQuaternion(Quaternionf(0.0F, 0.0F, 0.0F, 0.0F)), Quaternionf::identity);
    EXPECT_EQ(NormalizeSafeQuaternion(Quaternionf(0.0F, 0.0F, 0.0F, 2.0F)), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F));
    // The length is 5, giving 0.6 and -0.8. The negative w must survive: normalising does not
    // switch to the equivalent quaternion with positive w.
    EXPECT_EQ(NormalizeSafeQuaternion(Quaternionf(0.0F, 3.0F, 0.0F, -4.0F)), Quaternionf(0.0F, 0.6F, 0.0F, -0.8F));
}

TEST(Quaternion, MatrixToQuaternionCoversEveryBranch)
{
    // The trace is 1 + 2 cos(angle). A half turn gives -1 and leaves the diagonal element of its
    // own axis largest; 2.8 radians gives about -0.88, with z largest, and 0.3 radians about 2.91,
    // back in the positive branch.
    const Quaternionf rotations[] = {
        Quaternionf::identity,                       // trace > 0
        AxisAngleToQuaternion(Vector3f::xAxis, kPI), // largest diagonal x
        AxisAngleToQuaternion(Vector3f::yAxis, kPI), // largest diagonal y
        AxisAngleToQuaternion(Vector3f::zAxis, kPI), // largest diagonal z
        AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 2, 3)), 2.8F),
        AxisAngleToQuaternion(NormalizeVector3(Vector3f(-3, 1, 0.5F)), 0.3F),
    };
    for (const Quaternionf& q : rotations)
    {
        Quaternionf back;
        MatrixToQuaternion(RotationMatrix(q), back);
        ExpectSameRotation(back, q);
        // ExpectSameRotation looks only at a dot product, so the length is checked separately.
        EXPECT_NEAR(Magnitude(back), 1.0F, 1e-6F);
    }
}

TEST(Quaternion, SlerpTakesTheShorterArc)
{
    const Quaternionf q = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 1, 0)), 1.3F);
    // Once -q is flipped to the near side both ends coincide, so t makes no difference, not even
    // 2, which lies beyond the end.
    for (float t : {0.0F, 0.3F, 1.0F, 2.0F})
        ExpectSameRotation(Slerp(q, -q, t), q);

    const Quaternionf from = Quaternionf::identity;
    const Quaternionf to = AxisAngleToQuaternion(Vector3f::zAxis, 2.0F);
    // The dot product of identity and -to is -cos(1), about -0.54, so the far end has to be
    // negated first. A quarter of the 2 radian turn is then 0.5.
    const Quaternionf quarter = Slerp(from, -to, 0.25F);
    ExpectSameRotation(quarter, AxisAngleToQuaternion(Vector3f::zAxis, 0.5F));
    ExpectSameRotation(Slerp(from, to, 1.0F), to);
}

TEST(Quaternion, SlerpSwitchesToLerpAtCosine095)
{
    const Quaternionf from = Quaternionf::identity;
    // Dot with the identity is exactly w.
    const float atThreshold = 0.95F;
    // z is chosen to give unit length with w exactly at the threshold. Exact equality with Lerp
    // shows that 0.95 itself belongs to the linear side.
    const Quaternionf near(0.0F, 0.0F, std::sqrt(1.0F - atThreshold * atThreshold), atThreshold);
    EXPECT_EQ(Slerp(from, near, 0.25F), Lerp(from, near, 0.25F));

    // The largest float below 0.95 must already take the sine formula, which leaves no gap between
    // the two sides of the switch.
    const float below = std::nextafter(0.95F, 0.0F);
    const Quaternionf far(0.0F, 0.0F, std::sqrt(1.0F - below * below), below);
    const Quaternionf quarter = Slerp(from, far, 0.25F);
    EXPECT_NE(quarter, Lerp(from, far, 0.25F));
    // The sine formula moves at constant angular speed.
    const float totalAngle = 2.0F * std::acos(below);
    EXPECT_NEAR(2.0F * std::acos(quarter.w), 0.25F * totalAngle, 1e-5F);
}

TEST(Quaternion, LerpNormalisesAndFollowsTheShorterArc)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::yAxis, 0.2F);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 1.0F);
    // By symmetry a normalised lerp hits the true middle angle, (0.2 + 1.0) / 2 = 0.6; at other
    // fractions it would only approximate it. Before normalising, the length would be cos(0.2),
    // about 0.98, so the magnitude check has something to catch.
    const Quaternionf middle = Lerp(a, -b, 0.5F);
    EXPECT_NEAR(Magnitude(middle), 1.0F, 1e-6F);
    ExpectSameRotation(middle, AxisAngleToQuaternion(Vector3f::yAxis, 0.6F));
}

TEST(Quaternion, FromToQuaternion)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 1)},
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {NormalizeVector3(Vector3f(1, 2, 3)), NormalizeVector3(Vector3f(-3, 0.5F, 1))},
        {NormalizeVector3(Vector3f(1, 2, 3)), -NormalizeVector3(Vector3f(1, 2, 3))},
    };
    // For opposite vectors the cross product vanishes and any perpendicular axis will do. Checking
    // where from lands, and not the quaternion itself, accepts whichever axis is chosen.
    for (const Case& c : cases)
        ExpectVectorNear(RotateVectorByQuat(FromToQuaternion(c.from, c.to), c.from), c.to, 2e-6F);

    // Lengths 5 and 0.5 show that the safe variant does not need unit input. Below, a vector too
    // short to have a direction, on either side, yields the identity.
    ExpectVectorNear(RotateVectorByQuat(FromToQuaternionSafe(Vector3f(5, 0, 0), Vector3f(0, 0, 0.5F)), Vector3f::xAxis),
                     Vector3f::zAxis);
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(0.000001F, 0, 0), Vector3f::yAxis), Quaternionf::identity);
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::yAxis, Vector3f::zero), Quaternionf::identity);
}

TEST(Quaternion, LookRotation)
{
    // The nines are no rotation, so the first check passes only if a successful call overwrites q.
    Quaternionf q(9.0F, 9.0F, 9.0F, 9.0F);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 4), Vector3f::yAxis, &q));
    ExpectSameRotation(q, Quaternionf::identity);

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &q));
    // The view direction becomes the image of z. Here up is perpendicular to it, so y is kept
    // exactly as well.
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis);
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::yAxis);

    const Quaternionf before = q;
    // A view along up leaves the sideways axis undefined, and a zero view has no direction. Both
    // calls must return false without touching q, so a caller keeps its previous rotation.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 3, 0), Vector3f::yAxis, &q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, &q));
    EXPECT_EQ(q, before);
}
