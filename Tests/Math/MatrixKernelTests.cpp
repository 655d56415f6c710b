/*
 * Checks the 4x4 matrix kernels against one another and against plain element access. The array
 * products are compared with the single product bit by bit, which ties them to its order of
 * operations as well as its mathematical result. The remaining tests cover a count of zero, a
 * transpose whose input is also its output, and the argument order of the copy.
 */
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Matrices with values that round differently depending on the order of the
// sums, so a kernel that sums in another order shows.
std::vector<Matrix4x4f> RoundingMatrices(int count, float seed)
{
    std::vector<Matrix4x4f> matrices(count);
    for (int m = 0; m < count; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = seed * float(i + 1) / float(m + 3) - 0.3F * float(i % 5) + 1e-3F * float(m);
    return matrices;
}

TEST(MatrixKernels, ArrayProductsMatchTheSingleProductBitForBit)
{
    const std::vector<Matrix4x4f> a = RoundingMatrices(5, 1.37F);
    const std::vector<Matrix4x4f> b = RoundingMatrices(5, -0.71F);
    const Matrix4x4f base = RoundingMatrices(1, 2.9F)[0];
    std::vector<Matrix4x4f> products(5);
    std::vector<Matrix4x4f> skinned(5);
    // Five is a multiple of neither two nor four, so a kernel that works in such batches must also
    // get its remainder right.
    MultiplyMatrixArray4x4_NEON(a.data(), b.data(), products.data(), 5);
    MultiplyMatrixArrayWithBase4x4_NEON(&base, a.data(), b.data(), skinned.data(), 5);
    for (int i = 0; i < 5; ++i)
    {
        Matrix4x4f product;
        MultiplyMatrices4x4_NEON(&a[i], &b[i], &product);
        EXPECT_TRUE(BitwiseEqual(products[i], product)) << i;
        Matrix4x4f withBase;
        MultiplyMatrices4x4_NEON(&base, &product, &withBase);
        EXPECT_TRUE(BitwiseEqual(skinned[i], withBase)) << i;
    }
    // Base times (a times b), not (base times a) times b.
    EXPECT_FALSE(BitwiseEqual(skinned[2], (base * a[2]) * b[2]));
}

TEST(MatrixKernels, ZeroCountWritesNothing)
{
    const Matrix4x4f a = RoundingMatrices(1, 1.0F)[0];
    // The output starts as a copy of a, so writing any other value shows in the comparison.
    Matrix4x4f out = a;
    MultiplyMatrixArray4x4(&a, &a, &out, 0);
    MultiplyMatrixArrayWithBase4x4(&a, &a, &a, &out, 0);
    EXPECT_TRUE(BitwiseEqual(out, a));
}

TEST(MatrixKernels, TransposeInPlaceAndApart)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    Matrix4x4f apart;
    TransposeMatrix4x4_NEON(&m, &apart);
    Matrix4x4f inPlace = m;
    // Aliased arguments need both elements of a mirrored pair read before either is overwritten.
    // The sixteen distinct values expose a misplaced one.
    TransposeMatrix4x4_NEON(&inPlace, &inPlace);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(apart.Get(row, column), m.Get(column, row));
            EXPECT_EQ(inPlace.Get(row, column), m.Get(column, row));
        }
    }
}

TEST(MatrixKernels, CopyTakesTheSourceFirst)
{
    float source[16];
    float destination[16] = {};
    for (int i = 0; i < 16; ++i)
        source[i] = float(i) + 0.5F;
    CopyMatrix_NEON(source, destination);
    EXPECT_EQ(std::memcmp(source, destination, sizeof(source)), 0);
    // Had the copy run backwards, both arrays would hold zeros and the memcmp above would still
    // pass. This line catches that.
    EXPECT_EQ(source[0], 0.5F);
}
} // namespace
