// The Matrix4x4 and Quaternion internal calls, through the engine assembly,
// against the engine's maths routines bit for bit.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// An invertible matrix that differs from its transpose: elements 1 and 4 are 0.5 and 0.25, for
// example. A binding that swapped rows and columns would therefore be noticed.
Matrix4x4f General()
{
    Matrix4x4f m;
    const float values[16] = {2, 0.5F, -1, 0, 0.25F, 3, 0.75F, 0, -0.5F, 1, 4, 0, 1.5F, -2, 0.125F, 1};
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    return m;
}

TEST(MathBindingTest, MatrixInverseTransposeAndTRS)
{
    Matrix4x4f m = General();
    Matrix4x4f expected;
    // Stops the test if the native routine rejects the matrix, since the comparisons below need a
    // real inverse to compare with.
    ASSERT_TRUE(InvertMatrix4x4Full(m, expected));
    EXPECT_EQ(HexOf(CallEngine<Matrix4x4f>("Matrix4x4:Inverse(OrvexEngine.Matrix4x4)", nullptr, {&m})),
              HexOf(expected));
    EXPECT_EQ(HexOf(CallEngine<Matrix4x4f>("Matrix4x4:get_inverse()", &m, {})), HexOf(expected));

    // Singular matrices come back unchanged, not zeroed.
    Matrix4x4f zeroRow = General();
    for (int column = 0; column < 4; ++column)
        zeroRow.Get(1, column) = 0;
    // The all-zero matrix looks the same whether it is returned unchanged or cleared, so the
    // matrix with one zero row is the case that tells these apart.
    Matrix4x4f zero;
    zero.SetZero();
    for (Matrix4x4f* singular : {&zeroRow, &zero})
        EXPECT_EQ(HexOf(CallEngine<Matrix4x4f>("Matrix4x4:Inverse(OrvexEngine.Matrix4x4)", nullptr, {singular})),
                  HexOf(*singular));

    Matrix4x4f transposed = m;
    transposed.Transpose();
    EXPECT_EQ(HexOf(CallEngine<Matrix4x4f>("Matrix4x4:Transpose(OrvexEngine.Matrix4x4)", nullptr, {&m})),
              HexOf(transposed));
    EXPECT_EQ(HexOf(CallEngine<Matrix4x4f>("Matrix4x4:get_transpose()", &m, {})), HexOf(transposed));

    // The mixed signs and the unequal scale factors, one of them negative, make a mix-up of axes
    // or arguments show in the result.
    Vector3f position(1, -2, 3.5F), scale(2, 0.5F, -1);
    Quaternionf rotation = NormalizeQuaternion(Quaternionf(0.1F, 0.7F, -0.2F, 0.6F));
    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    EXPECT_EQ(
        HexOf(CallEngine<Matrix4x4f>("Matrix4x4:TRS(OrvexEngine.Vector3,OrvexEngine.Quaternion,OrvexEngine.Vector3)",
                                     nullptr, {&position, &rotation, &scale})),
        HexOf(trs));
}

// Inverse only negates x, y and z, which is a true inverse for unit quaternions alone. For (0, 0,
// 0, 2) the mathematical inverse has w = 0.5, yet w stays 2 here. The zeros become -0.0, which
// equals 0 in a float comparison but has different bits, so HexOf is needed to see it.
TEST(MathBindingTest, QuaternionInverseFlipsSignsWithoutDividing)
{
    Quaternionf scaled(0, 0, 0, 2);
    const Quaternionf inverse =
        CallEngine<Quaternionf>("Quaternion:Inverse(OrvexEngine.Quaternion)", nullptr, {&scaled});
    EXPECT_EQ(HexOf(inverse), HexOf(Quaternionf(-0.0F, -0.0F, -0.0F, 2)));
    Quaternionf q(0.5F, -1, 2, -3);
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:Inverse(OrvexEngine.Quaternion)", nullptr, {&q})),
              HexOf(Quaternionf(-0.5F, 1, -2, -3)));
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:Inverse(OrvexEngine.Quaternion)", nullptr, {&q})),
              HexOf(Conjugate(q)));
}

TEST(MathBindingTest, EulerConversionsSlerpAndFromTo)
{
    // The conversion factor is pi / 180 as a float. The results are compared by bits, so the
    // expected side has to scale to radians first and then call the same routine.
    Vector3f degrees(30, -45, 200);
    const Vector3f radians = degrees * 0.0174532924F;
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:FromEulerDegrees(OrvexEngine.Vector3)", nullptr, {&degrees})),
              HexOf(EulerToQuaternion(radians)));
    // Starting from nines shows that each component is overwritten and nothing of the old value is
    // mixed in.
    Quaternionf set(9, 9, 9, 9);
    InvokeEngine("Quaternion:SetEulerDegrees(OrvexEngine.Vector3)", &set, {&degrees});
    EXPECT_EQ(HexOf(set), HexOf(EulerToQuaternion(radians)));

    // Normalised first; below the epsilon the identity's angles.
    for (Quaternionf q : {Quaternionf(0.2F, 0.4F, -0.1F, 1.5F), Quaternionf(0, 0, 0, 0)})
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Quaternion:get_EulerDegrees()", &q, {})),
                  HexOf(QuaternionToEuler(NormalizeSafeQuaternion(q)) * 57.2957802F))
            << HexOf(q);

    Quaternionf from = NormalizeQuaternion(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F));
    Quaternionf to = NormalizeQuaternion(Quaternionf(-0.6F, 0.1F, 0.3F, 0.5F));
    // The factors 1.5 and -0.5 lie outside 0 to 1 and must reach the routine as they are; a clamp
    // would turn them into the end points.
    for (float t : {1.5F, -0.5F, 0.25F})
        EXPECT_EQ(HexOf(CallEngine<Quaternionf>(
                      "Quaternion:UnclampedSlerp(OrvexEngine.Quaternion,OrvexEngine.Quaternion,single)", nullptr,
                      {&from, &to, &t})),
                  HexOf(Slerp(from, to, t)))
            << t;

    struct FromToCase
    {
        Vector3f from;
        Vector3f to;
    };
    // The cases are perpendicular vectors of unequal length, a general pair, and a zero start
    // vector, which has no direction and relies on the safe variant of the routine.
    const FromToCase cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 3, 0)},
        {Vector3f(0.3F, -2, 0.5F), Vector3f(4, 1, -1)},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
    };
    for (FromToCase c : cases)
        EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:FromToRotation(OrvexEngine.Vector3,OrvexEngine.Vector3)",
                                                nullptr, {&c.from, &c.to})),
                  HexOf(FromToQuaternionSafe(c.from, c.to)));
}

TEST(MathBindingTest, AngleAxisInDegreesAndTheIdentityForAZeroAxis)
{
    float angle = 90;
    // The tiny axis is not exactly zero but is treated as if it were, so the check is a threshold
    // on the length. The third axis has length 2 and shows that callers need not normalise it.
    Vector3f zero(0, 0, 0), tiny(0.0000005F, 0, 0), axis(0, 2, 0);
    for (Vector3f* degenerate : {&zero, &tiny})
        EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:AngleAxis(single,OrvexEngine.Vector3)", nullptr,
                                                {&angle, degenerate})),
                  HexOf(Quaternionf::identity));
    // Scaling by the axis length 2 is exact: the unit-axis routine agrees.
    const float radians = angle / 360.0F * 2.0F * 3.1415927F;
    // For 90 degrees the expression gives 0.25, then 0.5, then half of the pi constant, each exact
    // in float, so rounding cannot cause a difference in bits.
    EXPECT_EQ(
        HexOf(CallEngine<Quaternionf>("Quaternion:AngleAxis(single,OrvexEngine.Vector3)", nullptr, {&angle, &axis})),
        HexOf(AxisAngleToQuaternion(Vector3f(0, 1, 0), radians)));
}

TEST(MathBindingTest, LookRotationFallsBackAndLogsAZeroForwardOncePerCall)
{
    // The one-argument overload has to agree with the native routine called with (0, 1, 0) as the
    // up vector.
    Vector3f forward(1, 2, 3), up(0, 1, 0);
    Quaternionf expected;
    ASSERT_TRUE(LookRotationToQuaternion(forward, up, &expected));
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:LookRotation(OrvexEngine.Vector3)", nullptr, {&forward})),
              HexOf(expected));

    // Forward along up: the rotation of the z axis onto forward.
    Vector3f along(0, 5, 0);
    // With forward parallel to up there is no unique sideways axis, so the two vectors alone do
    // not fix a rotation. The expected value uses forward scaled to unit length, here (0, 1, 0).
    Matrix3x3f fromTo;
    fromTo.SetFromToRotation(Vector3f::zAxis, along / Magnitude(along));
    Quaternionf fallback;
    MatrixToQuaternion(fromTo, fallback);
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:LookRotation(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr,
                                            {&along, &up})),
              HexOf(fallback));

    // The log has to exist before the calls whose messages it is to collect.
    ScriptLog log;
    Vector3f zero(0, 0, 0);
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:LookRotation(OrvexEngine.Vector3)", nullptr, {&zero})),
                  HexOf(Quaternionf::identity));
    const std::vector<ScriptLogEntry> entries = log.Entries();
    // Two calls must leave two entries: the message is not suppressed after its first appearance.
    // ASSERT stops here because the loop below would pass on an empty list.
    ASSERT_EQ(entries.size(), 2U);
    for (const ScriptLogEntry& entry : entries)
    {
        // Message, mode, file and line are compared as fixed values, so a change to what the
        // binding reports has to be made here too.
        EXPECT_EQ(entry.message, "Look rotation viewing vector is zero");
        EXPECT_EQ(entry.mode, 4);
        EXPECT_EQ(entry.file, "Runtime/Scripting/MathBindings");
        EXPECT_EQ(entry.line, 53);
    }
}
} // namespace
