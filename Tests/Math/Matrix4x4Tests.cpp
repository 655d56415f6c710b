/*
 * Checks the 4x4 matrix from storage layout and serialization through products, transform setters,
 * inverses and projections to bulk point transforms. Vectors are columns, so in a product the
 * right-hand matrix acts first. Many functions may write into their own input; those tests compute
 * a reference into separate storage and demand the same bits in place. Where two routes compute
 * the same thing with different rounding, a tolerance is used instead. The transforms and the
 * general matrix below are shared by several tests.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Math/TransferRecorder.h"
#include "Tests/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace
{
void ExpectNearIdentity(const Matrix4x4f& m, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], Matrix4x4f::identity[i], tolerance) << "element " << i;
}

// A general (non-affine, no zero entries) matrix.
Matrix4x4f GeneralMatrix()
{
    Matrix4x4f m;
    // Listed in storage order, column by column. Elements 3, 7 and 11 form the bottom row with 15,
    // and as they are not zero, code that assumes an affine matrix would give wrong results.
    const float values[16] = {2.0F, -1.5F, 0.25F, 0.5F, 3.0F, 1.0F,  -2.0F, 0.125F,
                              0.5F, 4.0F,  -1.0F, 1.0F, 7.0F, -3.0F, 2.5F,  1.5F};
    std::memcpy(m.GetPtr(), values, sizeof(values));
    return m;
}

// Input for the transform setters; tests without scale read just position and rotation.
struct TRS
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// These cover identity, a quarter turn, an uneven scale about a slanted axis, a mirrored x with a
// large translation, and a very small scale. Some tests pick entries 2 and 4 by index, so the
// order matters.
const TRS kTransforms[] = {
    {Vector3f(0, 0, 0), Quaternionf::identity, Vector3f(1, 1, 1)},
    {Vector3f(1, -2, 3), AxisAngleToQuaternion(Vector3f::xAxis, kPI * 0.5F), Vector3f(1, 1, 1)},
    {Vector3f(-5, 0.5F, 10), AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 2, 3)), 1.1F), Vector3f(2, 0.5F, 3)},
    {Vector3f(100, 200, -300), AxisAngleToQuaternion(Vector3f::yAxis, -2.5F), Vector3f(-1, 1, 1)},
    {Vector3f(0.1F, 0.2F, 0.3F), EulerToQuaternion(Vector3f(0.3F, 2.0F, 5.0F)), Vector3f(0.01F, 4, 0.25F)},
};
} // namespace

TEST(Matrix4x4, LayoutIsColumnMajorWithTranslationAt12)
{
    // Copying and comparing matrices as raw bytes depends on both properties.
    static_assert(sizeof(Matrix4x4f) == 64 && std::is_trivially_copyable_v<Matrix4x4f>);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0F);
    EXPECT_EQ(m[13], 2.0F);
    EXPECT_EQ(m[14], 3.0F);
    EXPECT_EQ(m.Get(0, 3), 1.0F);
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4));
    // A direction ignores the translation that moved the point above.
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));
}

TEST(Matrix4x4, TransferNamesRowThenColumn)
{
    // Each element holds its own storage index, so a recorded value tells where it was read from.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    TransferRecorder recorder;
    recorder.m_Replacements["e01"] = 42.0;
    m.Transfer(recorder);
    ASSERT_EQ(recorder.m_Names.size(), 16U);
    EXPECT_EQ(recorder.m_Names[0], "e00");
    EXPECT_EQ(recorder.m_Names[1], "e01");
    EXPECT_EQ(recorder.m_Names[4], "e10");
    EXPECT_EQ(recorder.m_Names[15], "e33");
    // "e01" is row 0, column 1: storage index 4.
    EXPECT_EQ(recorder.m_Values[1], 4.0);
    // Fifth in transfer order is row 1, column 0, which is stored at index 1.
    EXPECT_EQ(recorder.m_Values[4], 1.0);
    // The replacement for "e01" must land in the slot it was read from, and the mirrored slot must
    // stay as it was.
    EXPECT_EQ(m[4], 42.0F);
    EXPECT_EQ(m[1], 1.0F);
}

TEST(Matrix4x4, ProductWithIdentityIsExact)
{
    // Multiplying by 1 and adding zeros is exact, so even the bits must match. With no zero
    // entries, the sign of a zero cannot spoil the comparison.
    const Matrix4x4f a = GeneralMatrix();
    EXPECT_TRUE(BitwiseEqual(a * Matrix4x4f::identity, a));
    EXPECT_TRUE(BitwiseEqual(Matrix4x4f::identity * a, a));
}

TEST(Matrix4x4, ProductComposesTransforms)
{
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    // Scale first, then translate.
    EXPECT_EQ((translate * scale).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 5, 7));
    // Translating first gives (2, 3, 4), which the scale then turns into (4, 9, 16).
    EXPECT_EQ((scale * translate).MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(4, 9, 16));

    const Matrix4x4f a = GeneralMatrix();
    Matrix4x4f b;
    b.SetTRS(kTransforms[2].position, kTransforms[2].rotation, kTransforms[2].scale);
    const Matrix4x4f product = a * b;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // The reference is summed in double, so its own rounding is negligible beside the
            // tolerance.
            double expected = 0.0;
            for (int k = 0; k < 4; ++k)
                expected += static_cast<double>(a.Get(row, k)) * b.Get(k, column);
            EXPECT_NEAR(product.Get(row, column), expected, 1e-4);
        }
    }
}

TEST(Matrix4x4, ProductMayWriteIntoEitherOperand)
{
    const Matrix4x4f a = GeneralMatrix();
    Matrix4x4f b;
    b.SetTRS(kTransforms[4].position, kTransforms[4].rotation, kTransforms[4].scale);
    Matrix4x4f expected;
    MultiplyMatrices4x4(&a, &b, &expected);

    // Output and left operand are the same matrix: an element written too early would be read back
    // as input for a later one.
    Matrix4x4f left = a;
    MultiplyMatrices4x4(&left, &b, &left);
    EXPECT_TRUE(BitwiseEqual(left, expected));

    Matrix4x4f right = b;
    MultiplyMatrices4x4(&a, &right, &right);
    EXPECT_TRUE(BitwiseEqual(right, expected));

    Matrix4x4f squared = a;
    // All three arguments are one matrix, the strictest aliasing case. The comparison also ties
    // this function to operator* bit for bit.
    MultiplyMatrices4x4_NEON(&squared, &squared, &squared);
    EXPECT_TRUE(BitwiseEqual(squared, a * a));

    Matrix4x4f accumulated = a;
    accumulated *= b;
    EXPECT_TRUE(BitwiseEqual(accumulated, expected));
}

TEST(Matrix4x4, TranslateAndScaleMultiplyFromTheRight)
{
    const Matrix4x4f a = GeneralMatrix();
    Matrix4x4f translated = a;
    translated.Translate(Vector3f(1.5F, -2.0F, 0.25F));
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(1.5F, -2.0F, 0.25F));
    EXPECT_TRUE(BitwiseEqual(translated, a * translation));

    Matrix4x4f scaled = a;
    scaled.Scale(Vector3f(2.0F, -0.5F, 3.0F));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0F, -0.5F, 3.0F));
    EXPECT_TRUE(CompareApproximately(scaled, a * scale, 1e-6F));
    // Scaling from the right multiplies the first three columns, so the translation is untouched.
    EXPECT_EQ(scaled[12], a[12]);
}

TEST(Matrix4x4, SetTRSIsTranslateRotateScale)
{
    for (const TRS& trs : kTransforms)
    {
        Matrix4x4f m;
        m.SetTRS(trs.position, trs.rotation, trs.scale);
        Matrix4x4f t, r, s;
        t.SetTranslate(trs.position);
        QuaternionToMatrix4x4(trs.rotation, r);
        s.SetScale(trs.scale);
        // Read from the right: scale, then rotate, then translate.
        EXPECT_TRUE(CompareApproximately(m, t * r * s, 1e-4F));
        EXPECT_EQ(m[3], 0.0F);
        // -0 compares equal to 0, so the check above would accept it; the sign bit has to be
        // tested separately.
        EXPECT_FALSE(std::signbit(m[3]));
        EXPECT_EQ(m[15], 1.0F);
    }
}

TEST(Matrix4x4, SetTRInverseUndoesSetTR)
{
    for (const TRS& trs : kTransforms)
    {
        Matrix4x4f forward, inverse;
        // The scale is left out because this pair describes rigid motion, whose inverse needs no
        // division.
        forward.SetTR(trs.position, trs.rotation);
        inverse.SetTRInverse(trs.position, trs.rotation);
        ExpectNearIdentity(inverse * forward, 1e-4F);
    }
}

TEST(Matrix4x4, InverseOfTRSTimesItselfIsIdentity)
{
    for (const TRS& trs : kTransforms)
    {
        Matrix4x4f m;
        m.SetTRS(trs.position, trs.rotation, trs.scale);
        Matrix4x4f full, affine;
        // Both inverses are taken of the same matrix. It is affine, so the general and the affine
        // routine must agree within tolerance.
        ASSERT_TRUE(InvertMatrix4x4Full(m, full));
        ASSERT_TRUE(InvertAffineMatrix(m, affine));
        ExpectNearIdentity(full * m, 1e-4F);
        ExpectNearIdentity(m * full, 1e-3F);
        ExpectNearIdentity(affine * m, 1e-4F);
        EXPECT_TRUE(CompareApproximately(full, affine, 1e-3F));
    }
}

TEST(Matrix4x4, FullInverseHandlesProjectionsAndPivoting)
{
    Matrix4x4f projection;
    // The bottom row of a projection is not 0, 0, 0, 1, so this needs the full inverse.
    projection.SetPerspective(60.0F, 1.5F, 0.3F, 1000.0F);
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inverse));
    ExpectNearIdentity(inverse * projection, 1e-4F);

    // Zero diagonal: only row exchanges make it invertible.
    Matrix4x4f permutation;
    permutation.SetZero();
    // Each row and each column has a single entry, so the matrix is invertible although the first
    // pivot position holds 0.
    permutation.Get(0, 1) = 2.0F;
    permutation.Get(1, 2) = 4.0F;
    permutation.Get(2, 3) = -1.0F;
    permutation.Get(3, 0) = 0.5F;
    ASSERT_TRUE(InvertMatrix4x4Full(permutation, inverse));
    EXPECT_TRUE(CompareApproximately(inverse * permutation, Matrix4x4f::identity, 1e-6F));

    const Matrix4x4f general = GeneralMatrix();
    ASSERT_TRUE(InvertMatrix4x4Full(general, inverse));
    ExpectNearIdentity(inverse * general, 1e-5F);

    // In place.
    Matrix4x4f inPlace = general;
    // Uses the pointer form with the same array as input and output.
    ASSERT_TRUE(InvertMatrix4x4Full(inPlace.GetPtr(), inPlace.GetPtr()));
    EXPECT_TRUE(BitwiseEqual(inPlace, inverse));
}

TEST(Matrix4x4, FullInverseFailsOnSingularMatrices)
{
    Matrix4x4f zeroColumn = GeneralMatrix();
    for (int row = 0; row < 4; ++row)
        zeroColumn.Get(row, 2) = 0.0F;
    Matrix4x4f dependentRows = GeneralMatrix();
    // Doubling a float is exact here, so row 3 is a true multiple of row 1 and not just close to
    // one.
    for (int column = 0; column < 4; ++column)
        dependentRows.Get(3, column) = dependentRows.Get(1, column) * 2.0F;
    Matrix4x4f zero;
    zero.SetZero();

    for (const Matrix4x4f& singular : {zeroColumn, dependentRows, zero})
    {
        // Starting from nonzero values proves that the failed call itself clears the output.
        Matrix4x4f out = GeneralMatrix();
        EXPECT_FALSE(InvertMatrix4x4Full(singular, out));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], 0.0F);
    }
}

TEST(Matrix4x4, AffineInverseThreshold)
{
    struct Case
    {
        // For 0.0001 the determinant is 1e-12 and its square 1e-24, above the limit; for 0.00001
        // the square is 1e-30, below it. Squaring also lets the mirrored scale -0.0001 pass.
        float scale;
        bool invertible;
    };
    // det = scale^3; det^2 is compared with 1e-25.
    const Case cases[] = {{1.0F, true}, {0.0001F, true}, {0.00001F, false}, {0.0F, false}, {-0.0001F, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f out = GeneralMatrix();
        EXPECT_EQ(InvertAffineMatrix(m, out), c.invertible) << "scale " << c.scale;
        if (c.invertible)
        {
            EXPECT_FLOAT_EQ(out.Get(0, 0), 1.0F / c.scale);
            // The inverse must take the matrix's own translation back to the origin.
            ExpectVectorNear(out.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f::zero, 1e-6F);
        }
        else
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(out[i], 0.0F);
        }
    }

    Matrix4x4f inPlace;
    inPlace.SetTRS(kTransforms[2].position, kTransforms[2].rotation, kTransforms[2].scale);
    Matrix4x4f expected;
    InvertAffineMatrix(inPlace, expected);
    // In place, the inverse must still use the original elements after it has begun to write.
    ASSERT_TRUE(InvertAffineMatrix(inPlace, inPlace));
    EXPECT_TRUE(BitwiseEqual(inPlace, expected));
}

TEST(Matrix4x4, MultiplyMatrices3x4MatchesTheFullProductForAffineMatrices)
{
    Matrix4x4f a, b;
    a.SetTRS(kTransforms[2].position, kTransforms[2].rotation, kTransforms[2].scale);
    b.SetTRS(kTransforms[4].position, kTransforms[4].rotation, kTransforms[4].scale);
    Matrix4x4f affine;
    MultiplyMatrices3x4(a, b, affine);
    // The short product can be compared with the full one because both operands are affine.
    EXPECT_TRUE(CompareApproximately(affine, a * b, 1e-4F));
    // The bottom row is checked exactly, as an affine result must have precisely 0, 0, 0, 1 there.
    EXPECT_EQ(affine[3], 0.0F);
    EXPECT_EQ(affine[7], 0.0F);
    EXPECT_EQ(affine[11], 0.0F);
    EXPECT_EQ(affine[15], 1.0F);

    Matrix4x4f aliased = a;
    MultiplyMatrices3x4(aliased, b, aliased);
    EXPECT_TRUE(BitwiseEqual(aliased, affine));
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0F, 1.0F, 0.3F, 1000.0F);
    // Half the field of view is 30 degrees, and cot 30 = 1.7320508. The aspect ratio is 1, so x
    // gets the same factor.
    EXPECT_FLOAT_EQ(perspective.Get(1, 1), 1.7320508F);
    EXPECT_FLOAT_EQ(perspective.Get(0, 0), 1.7320508F);
    // This is (near + far) / (near - far) = 1000.3 / -999.7.
    EXPECT_NEAR(perspective.Get(2, 2), -1.0006F, 1e-6F);
    EXPECT_FLOAT_EQ(perspective.Get(2, 3), 2.0F * 0.3F * 1000.0F / (0.3F - 1000.0F));
    // w becomes -z, which is positive in front of a camera looking down -z.
    EXPECT_EQ(perspective.Get(3, 2), -1.0F);
    EXPECT_EQ(perspective.Get(3, 3), 0.0F);
    EXPECT_EQ(perspective.Get(0, 3), 0.0F);

    Vector3f clip;
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -0.3F), clip));
    // After the division by w, the near plane lands at -1 and the far plane at 1.
    EXPECT_NEAR(clip.z, -1.0F, 1e-5F);
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1000.0F), clip));
    EXPECT_NEAR(clip.z, 1.0F, 1e-5F);
    // w = 0: a point at the eye has no projection.
    clip = Vector3f::one;
    // clip was set to ones beforehand, so the zero vector shows that a failed projection still
    // writes its output.
    EXPECT_FALSE(perspective.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), clip));
    EXPECT_EQ(clip, Vector3f::zero);

    Matrix4x4f cotan;
    // The cotangent is passed in directly and fills both diagonal entries, with no aspect ratio
    // applied.
    cotan.SetPerspectiveCotan(2.0F, 1.0F, 10.0F);
    EXPECT_EQ(cotan.Get(0, 0), 2.0F);
    EXPECT_EQ(cotan.Get(1, 1), 2.0F);

    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0F, 6.0F, 1.0F, 3.0F, 0.5F, 10.5F);
    // Near and far are given as distances, so the near corner lies at z = -0.5. Opposite corners
    // of the volume map to -1 and 1 on each axis.
    ExpectVectorNear(ortho.MultiplyPoint3(Vector3f(-2.0F, 1.0F, -0.5F)), Vector3f(-1, -1, -1), 1e-6F);
    ExpectVectorNear(ortho.MultiplyPoint3(Vector3f(6.0F, 3.0F, -10.5F)), Vector3f(1, 1, 1), 1e-6F);
    EXPECT_EQ(ortho.Get(3, 3), 1.0F);
}

TEST(Matrix4x4, EmbedsAndExtracts3x3)
{
    // Nine different values, not a real rotation, so a swapped or transposed element would show.
    const Matrix3x3f rotation(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix4x4f embedded(rotation);
    EXPECT_EQ(embedded.Get(1, 2), 6.0F);
    EXPECT_EQ(embedded.Get(3, 0), 0.0F);
    EXPECT_EQ(embedded.Get(2, 3), 0.0F);
    EXPECT_EQ(embedded.Get(3, 3), 1.0F);
    // Taking the 3x3 part back drops the fourth row and column.
    const Matrix3x3f back(embedded);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back[i], rotation[i]);
}

TEST(Matrix4x4, TransformPointsWithStrides)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), AxisAngleToQuaternion(Vector3f::zAxis, kPI * 0.5F), Vector3f(2, 2, 2));

    // Interleaved position and normal: only the positions are written.
    struct Vertex
    {
        Vector3f position;
        Vector3f normal;
    };
    Vertex vertices[3] = {{Vector3f(1, 0, 0), Vector3f(7, 7, 7)},
                          {Vector3f(0, 1, 0), Vector3f(8, 8, 8)},
                          {Vector3f(0, 0, 1), Vector3f(9, 9, 9)}};
    // Strides are in bytes from one position to the next. Source and destination are the same, so
    // the points are transformed in place.
    TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex), 3);
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (10, 22, 30).
    ExpectVectorNear(vertices[0].position, Vector3f(10, 22, 30), 1e-5F);
    ExpectVectorNear(vertices[1].position, Vector3f(8, 20, 30), 1e-5F);
    ExpectVectorNear(vertices[2].position, Vector3f(10, 20, 32), 1e-5F);
    EXPECT_EQ(vertices[1].normal, Vector3f(8, 8, 8));

    Vector3f directions[2] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    // The array is tightly packed and takes no stride. Scale and rotation apply, translation does
    // not.
    TransformPoints3x3(m, directions, directions, 2);
    ExpectVectorNear(directions[0], Vector3f(0, 2, 0), 1e-6F);
    ExpectVectorNear(directions[1], Vector3f(0, 0, 2), 1e-6F);
}

TEST(Matrix4x4, CompareApproximatelyIsStrict)
{
    Matrix4x4f a;
    Matrix4x4f b;
    // 0.5 is exact in binary, so the difference equals the first tolerance precisely and has to be
    // rejected. One differing element is enough.
    b[7] = 0.5F;
    EXPECT_FALSE(CompareApproximately(a, b, 0.5F));
    EXPECT_TRUE(CompareApproximately(a, b, 0.5001F));
}
