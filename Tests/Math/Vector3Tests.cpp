/*
 * Checks the memory layout of the basic math types and how the vector helpers treat input that is
 * tiny, huge or degenerate. Many expected values come from 3-4-5 triangles or axis vectors, so
 * they can be verified by hand. Helpers that pick an arbitrary perpendicular are tested for its
 * properties first and then for the exact vector they choose.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(Vector3, LayoutsArePackedFloats)
{
    // Sizes without padding let arrays of these types be read as plain runs of floats. A change of
    // layout stops the build here instead of failing at run time.
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
    static_assert(sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(Plane) == 16 && sizeof(Sphere) == 16);
    static_assert(sizeof(AABB) == 24 && sizeof(MinMaxAABB) == 24 && sizeof(BoneInfluence) == 32);
    static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f>);
    static_assert(std::is_trivially_copyable_v<AABB> && std::is_trivially_copyable_v<Quaternionf>);
    EXPECT_EQ(Quaternionf(), Quaternionf::identity);
    EXPECT_EQ(Vector3f::infinityVec.x, INFINITY);
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0.0F, 1.0F));
}

TEST(Vector3, NormalizeSafeAndInverseSafeGuardTheEpsilon)
{
    EXPECT_EQ(NormalizeSafe(Vector3f(0.000009F, 0.0F, 0.0F)), Vector3f::zero);
    EXPECT_EQ(NormalizeSafe(Vector3f(0.0F, 3.0F, 4.0F)), Vector3f(0.0F, 0.6F, 0.8F));
    // The guard works per component: 0.00001 gives 0 instead of 100000, while its neighbours are
    // inverted as usual.
    EXPECT_EQ(InverseSafe(Vector3f(2.0F, 0.00001F, -4.0F)), Vector3f(0.5F, 0.0F, -0.25F));
}

TEST(Vector3, OrthoNormalVectorIsUnitAndPerpendicular)
{
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, -5), Vector3f(1, 0, 0), Vector3f(0.3F, -2.0F, 0.7F),
                                Vector3f(0.1F, 0.2F, 3.0F)};
    for (const Vector3f& n : normals)
    {
        const Vector3f v = OrthoNormalVector(n);
        // The input of length 5 shows that the result is unit length even when n is not.
        EXPECT_NEAR(Magnitude(v), 1.0F, 1e-6F);
        EXPECT_NEAR(Dot(v, n), 0.0F, 1e-6F);
    }
    // Closer to z than to the xy plane: the result lies in the yz plane.
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0.0F, -1.0F, 0.0F));
    EXPECT_EQ(OrthoNormalVector(Vector3f(1, 0, 0)), Vector3f(0.0F, 1.0F, 0.0F));
}

TEST(Vector3, OrthoNormalizeMakesAnOrthonormalPair)
{
    Vector3f normal(0.0F, 0.0F, 2.0F);
    Vector3f tangent(1.0F, 0.0F, 5.0F);
    // The normal becomes (0, 0, 1). The tangent's part along it, 5, is then removed, which leaves
    // (1, 0, 0). The normal has to be normalised first for that projection to be right.
    OrthoNormalize(&normal, &tangent);
    EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_EQ(tangent, Vector3f(1, 0, 0));

    // A zero normal becomes the x axis; a tangent along the normal is replaced.
    normal = Vector3f(0.0F, 0.0F, 0.0F);
    tangent = Vector3f(3.0F, 0.0F, 0.0F);
    // Removing the part along x leaves a zero tangent, so the perpendicular that OrthoNormalVector
    // picks takes its place.
    OrthoNormalize(&normal, &tangent);
    EXPECT_EQ(normal, Vector3f::xAxis);
    EXPECT_EQ(tangent, OrthoNormalVector(Vector3f::xAxis));
}

TEST(Vector3, NormalizeRobust)
{
    // The squares of 1e30 exceed the float range, and 0.00002 lies just above the epsilon. The
    // last input mixes a kept component with one small enough to be dropped.
    const Vector3f inputs[] = {Vector3f(3, 4, 0), Vector3f(0, -4, 3), Vector3f(0.00002F, 0, 0),
                               Vector3f(1e30F, -1e30F, 1e30F), Vector3f(-2, 0.000001F, 0)};
    for (const Vector3f& v : inputs)
    {
        float inverseLength = 0.0F;
        const Vector3f n = NormalizeRobust(v, inverseLength);
        EXPECT_NEAR(Magnitude(n), 1.0F, 1e-6F);
        // Every kept component keeps its sign; tiny ones become 0.
        for (int i = 0; i < 3; ++i)
        {
            if (Abs(v[i]) >= kEpsilon)
                EXPECT_EQ(std::signbit(n[i]), std::signbit(v[i]));
            else
                EXPECT_EQ(n[i], 0.0F);
        }
    }
    float inverseLength = 0.0F;
    EXPECT_EQ(NormalizeRobust(Vector3f(3, 4, 0), inverseLength), Vector3f(0.6F, 0.8F, 0.0F));
    EXPECT_FLOAT_EQ(inverseLength, 0.2F);
    // Huge vectors do not overflow in the square.
    NormalizeRobust(Vector3f(1e30F, 1e30F, 0), inverseLength);
    // The expected value is about 7.07e-31, so the inverse length must refer to the original
    // vector and not to a scaled copy.
    EXPECT_FLOAT_EQ(inverseLength, 1.0F / (1e30F * std::sqrt(2.0F)));

    // Starting from 5 proves that the fallback writes the inverse length. With all components
    // tiny, a caller still gets a unit vector, and 0 tells it that the input had no usable length.
    inverseLength = 5.0F;
    EXPECT_EQ(NormalizeRobust(Vector3f(0.000001F, 0, -0.000001F), inverseLength), Vector3f::yAxis);
    EXPECT_EQ(inverseLength, 0.0F);
}

TEST(Vector3, TriangleArea)
{
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)), 6.0F);
    // The points are collinear, so the edges are parallel and their cross product is exactly zero.
    EXPECT_EQ(TriangleArea(Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(3, 3, 3)), 0.0F);
}
