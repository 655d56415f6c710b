/*
 * Checks the 3x3 matrix: its element order, conversion to Euler angles, construction from two
 * directions or from a view direction, and inversion. Rotations are judged by what they do to
 * vectors and by their determinant, so the tests do not depend on how an axis is picked. Failure
 * handling is part of the contract and differs: a failed look rotation leaves its output alone,
 * while a failed inversion clears the matrix.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Expands along the first row. A rotation gives +1 and a reflection -1, which a length or angle
// check alone would not tell apart.
float Determinant(const Matrix3x3f& m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}
} // namespace

TEST(Matrix3x3, ColumnMajorLayout)
{
    // The constructor takes its values row by row, but storage runs down the columns, so row 0,
    // column 1 is element 3. Multiplying by the x axis picks out the first column.
    const Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.Get(0, 1), 2.0F);
    EXPECT_EQ(m[3], 2.0F);
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 4, 7));
}

TEST(Matrix3x3, MatrixToEuler)
{
    Vector3f euler;
    EXPECT_TRUE(MatrixToEuler(Matrix3x3f::identity, euler));
    EXPECT_EQ(euler, Vector3f::zero);

    // Pitch of -90 degrees: gimbal lock, reported as 3 pi / 2 after
    // MakePositive.
    EXPECT_FALSE(MatrixToEuler(RotationMatrix(AxisAngleToQuaternion(Vector3f::xAxis, -kPI * 0.5F)), euler));
    EXPECT_FLOAT_EQ(euler.x, 4.712389F);
    EXPECT_NEAR(euler.y, 0.0F, 1e-6F);
    EXPECT_EQ(euler.z, 0.0F);

    // Pitch of +90 degrees with a yaw: y carries the rotation, z is 0.
    const Quaternionf pitchUp =
        AxisAngleToQuaternion(Vector3f::yAxis, 0.5F) * AxisAngleToQuaternion(Vector3f::xAxis, kPI * 0.5F);
    // With x at a quarter turn, y and z turn about the same axis and cannot be separated. The
    // false result reports this, but the angles are still filled in.
    EXPECT_FALSE(MatrixToEuler(RotationMatrix(pitchUp), euler));
    EXPECT_FLOAT_EQ(euler.x, 1.5707964F);
    EXPECT_NEAR(euler.y, 0.5F, 1e-5F);
    EXPECT_EQ(euler.z, 0.0F);
}

TEST(Matrix3x3, MakePositiveWrapsOnceOutsideTheMargin)
{
    // -0.00005 is within the margin below zero and is kept; -0.0002 is outside it and gains a full
    // turn.
    Vector3f angles(-0.00005F, -0.0002F, 6.2830F);
    MakePositive(angles);
    EXPECT_EQ(angles.x, -0.00005F);
    EXPECT_FLOAT_EQ(angles.y, -0.0002F + 6.2831855F);
    EXPECT_EQ(angles.z, 6.2830F);

    // The upper limit is also below a full turn: 6.2831 wraps to about -0.00009, so results can be
    // slightly negative.
    Vector3f large(6.2831F, -3.0F, 7.0F);
    MakePositive(large);
    EXPECT_FLOAT_EQ(large.x, 6.2831F - 6.2831855F);
    EXPECT_FLOAT_EQ(large.y, -3.0F + 6.2831855F);
    EXPECT_FLOAT_EQ(large.z, 7.0F - 6.2831855F);
}

TEST(Matrix3x3, FromToRotationIsAProperRotation)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
    };
    // Equal and opposite pairs have a zero cross product and so give no rotation axis; opposite
    // pairs are tried along each coordinate axis.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 1)},
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
        {NormalizeVector3(Vector3f(1, -2, 3)), NormalizeVector3(Vector3f(2, 1, 0))},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetFromToRotation(c.from, c.to);
        const Vector3f moved = m.MultiplyVector3(c.from);
        EXPECT_NEAR(moved.x, c.to.x, 1e-6F);
        EXPECT_NEAR(moved.y, c.to.y, 1e-6F);
        EXPECT_NEAR(moved.z, c.to.z, 1e-6F);
        EXPECT_NEAR(Determinant(m), 1.0F, 1e-5F);
    }

    // Opposite directions: a half turn (trace -1) about an axis perpendicular
    // to x.
    Matrix3x3f halfTurn;
    halfTurn.SetFromToRotation(Vector3f::xAxis, -Vector3f::xAxis);
    EXPECT_NEAR(halfTurn.Get(0, 0) + halfTurn.Get(1, 1) + halfTurn.Get(2, 2), -1.0F, 1e-6F);
    Quaternionf q;
    MatrixToQuaternion(halfTurn, q);
    // A half turn has w = cos 90 = 0, and x is 0 because the axis is perpendicular to x.
    EXPECT_NEAR(q.x, 0.0F, 1e-6F);
    EXPECT_NEAR(q.w, 0.0F, 1e-6F);
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    Matrix3x3f m;
    // The forward vector need not have unit length. It becomes the image of z, and the image of x
    // is up cross forward: y cross x = -z.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(2, 0, 0), Vector3f::yAxis, &m));
    EXPECT_EQ(m.MultiplyVector3(Vector3f::xAxis), Vector3f(0, 0, -1));
    EXPECT_EQ(m.MultiplyVector3(Vector3f::yAxis), Vector3f::yAxis);
    EXPECT_EQ(m.MultiplyVector3(Vector3f::zAxis), Vector3f::xAxis);

    // The three failures are a forward parallel to up, one too short to normalize, and a zero up
    // vector. The copy shows that none of them touches m.
    const Matrix3x3f before = m;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, -2, 0), Vector3f::yAxis, &m));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0.000001F), Vector3f::yAxis, &m));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zAxis, Vector3f::zero, &m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], before[i]);
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(2, 4, 8));
    // The uneven scale matters: for a pure rotation the inverse equals the transpose, and a mix-up
    // of the two would go unnoticed.
    m *= RotationMatrix(AxisAngleToQuaternion(Vector3f::zAxis, 0.5F));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product *= inverse;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], Matrix3x3f::identity[i], 1e-6F);

    Matrix3x3f normalMatrix = m;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(normalMatrix.Get(row, column), inverse.Get(column, row));

    // The second row is twice the first, so the determinant is 0.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0F);
}
