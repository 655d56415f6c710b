// The compiled members of Quaternion and Matrix4x4 run in the engine's
// runtime, compared bit for bit; "rounded at stores" cases give other bits
// when the runtime computes in pure single precision.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// Takes the components in the order x, y, z, w as raw bits, so the test inputs carry no rounding
// from decimal literals.
Quaternionf BitsQ(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w)
{
    return Quaternionf(FloatOfBits(x), FloatOfBits(y), FloatOfBits(z), FloatOfBits(w));
}

// Neither kP nor kQ is of unit length (the squared length of kP is about 2.97). Both also fill
// part of RoundingProbe's matrix, so a change to either one alters the expected bits of the
// quaternion product and of the matrix tests.
const Quaternionf kP = BitsQ(0x3F71CC3A, 0xBF7589D7, 0x3CC4C458, 0xBF8A1990);
const Quaternionf kQ = BitsQ(0xBEE722E9, 0xBF916AFD, 0xBFF55847, 0xBFBAF717);

// The expected values are bit patterns, not tolerances: a runtime that rounds after each operation
// instead of at the store gives other last bits and fails here.
TEST(QuaternionTest, ProductRotationDotAndAngleRoundedAtStores)
{
    // Mutable copies, because InvokeEngine takes its arguments as non-const pointers and kP and kQ
    // are const.
    Quaternionf p = kP, q = kQ;
    EXPECT_EQ(HexOf(CallEngine<Quaternionf>("Quaternion:op_Multiply(OrvexEngine.Quaternion,OrvexEngine.Quaternion)",
                                            nullptr, {&p, &q})),
              HexOf(BitsQ(0x3F791FE2, 0x408DA403, 0x3F06E12B, 0x3F756D73)));
    // kP is used without normalizing, so the result is longer than the input: a point of about
    // (-1.73, -1.72, 1.10) becomes about (6.81, 6.77, 4.21).
    Vector3f point = Bits3(0xBFDDD359, 0xBFDC140E, 0x3F8CAE04);
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Quaternion:op_Multiply(OrvexEngine.Quaternion,OrvexEngine.Vector3)", nullptr,
                                         {&p, &point})),
              HexOf(Bits3(0x40D9DC55, 0x40D89FE3, 0x4086A361)));

    // The products partly cancel (about -0.525 + 0.823 - 0.134 - 0.491 = -0.327), which makes the
    // last bits depend on when rounding happens.
    Quaternionf a = BitsQ(0xBF10A286, 0x3F547C51, 0x3EA4CFFD, 0x3EF6E20A);
    Quaternionf b = BitsQ(0x3F6E1399, 0x3F7DD4F9, 0xBED47A53, 0xBF826DA5);
    EXPECT_EQ(
        BitsOf(CallEngine<float>("Quaternion:Dot(OrvexEngine.Quaternion,OrvexEngine.Quaternion)", nullptr, {&a, &b})),
        0xBEA79B9FU);
    // The expected bits are about 89.7, so the angle is in degrees.
    Quaternionf c = BitsQ(0xBD83CABE, 0xBE552A18, 0xBD5DD516, 0x3F58A7BE);
    Quaternionf d = BitsQ(0xBE47B077, 0xBF6B919C, 0xBF5E2AA1, 0x3F0A7CB8);
    EXPECT_EQ(BitsOf(CallEngine<float>("Quaternion:AngleBetween(OrvexEngine.Quaternion,OrvexEngine.Quaternion)",
                                       nullptr, {&c, &d})),
              0x42B368A4U);

    // q and -q are one rotation; a dot product rounded above 1 is limited.
    Quaternionf unit(0.5F, 0.5F, 0.5F, 0.5F), negated(-0.5F, -0.5F, -0.5F, -0.5F);
    // The dot product with unit is 0.75 + 0.5 * (0.5 + 2^-24) = 1 + 2^-25. An arc cosine has no
    // real value above 1, so without the limit this case could give NaN instead of 0.
    Quaternionf over(0.5F, 0.5F, 0.5F, 0.50000006F);
    for (Quaternionf* other : {&unit, &negated, &over})
        EXPECT_EQ(CallEngine<float>("Quaternion:AngleBetween(OrvexEngine.Quaternion,OrvexEngine.Quaternion)", nullptr,
                                    {&unit, other}),
                  0.0F)
            << HexOf(*other);
}

// With no angle between the rotations, a step computed as maximum / angle would divide by zero: 0
// / 0 for a maximum of 0, an infinity for 10 or -5. The test requires the full step to the target
// in all three cases, even for a negative maximum.
TEST(QuaternionTest, TurnTowardsAlignedRotationsGivesTheTargetForAnyMaximum)
{
    // Normalized first, since kP by itself is not a unit rotation.
    Quaternionf from = NormalizeQuaternion(kP);
    for (float maximum : {10.0F, 0.0F, -5.0F})
    {
        Quaternionf same = from;
        const Quaternionf turned =
            CallEngine<Quaternionf>("Quaternion:TurnTowards(OrvexEngine.Quaternion,OrvexEngine.Quaternion,single)",
                                    nullptr, {&from, &same, &maximum});
        // Checked apart from the bits below, because two NaNs with the same pattern would compare
        // equal as hex text.
        EXPECT_FALSE(std::isnan(turned.x) || std::isnan(turned.w)) << maximum;
        EXPECT_EQ(HexOf(turned), HexOf(Slerp(from, from, 1.0F))) << maximum;
    }
    // 90 degrees apart, at most 30: a third of the way.
    Quaternionf identity = Quaternionf::identity;
    // A quarter turn about y: the components are the sine and cosine of half the angle, and both
    // are sqrt(0.5) at 45 degrees.
    Quaternionf quarter(0, std::sqrt(0.5F), 0, std::sqrt(0.5F));
    float maximum = 30;
    // The engine's own angle is used instead of a literal 90, because a last-bit difference in it
    // would change the ratio 30 / 90 and with it the expected bits.
    const float angle = CallEngine<float>("Quaternion:AngleBetween(OrvexEngine.Quaternion,OrvexEngine.Quaternion)",
                                          nullptr, {&identity, &quarter});
    const Quaternionf turned =
        CallEngine<Quaternionf>("Quaternion:TurnTowards(OrvexEngine.Quaternion,OrvexEngine.Quaternion,single)", nullptr,
                                {&identity, &quarter, &maximum});
    // The native Slerp serves as the reference, so this also ties the managed interpolation to the
    // native one bit for bit.
    EXPECT_EQ(HexOf(turned), HexOf(Slerp(identity, quarter, maximum / angle)));
}

// Equality with an object depends on its type as well as its values: a Vector4 with the same four
// components is not equal to the quaternion.
TEST(QuaternionTest, ObjectEqualityAndHash)
{
    Quaternionf q = kP, same = kP;
    Vector4f asVector(kP.x, kP.y, kP.z, kP.w);
    EXPECT_TRUE(CallBool("Quaternion:Equals(object)", &q, {Boxed("Quaternion", &same)}));
    EXPECT_FALSE(CallBool("Quaternion:Equals(object)", &q, {Boxed("Vector4", &asVector)}));
    // The bits of 1 are 0x3F800000 and those of -2 are 0xC0000000. The hash takes w shifted right
    // by one with the sign kept, giving 0xE0000000; an unsigned shift would give 0x60000000. The
    // zero y and z add nothing.
    Quaternionf hashed(1, 0, 0, -2);
    EXPECT_EQ(std::uint32_t(Unboxed<int>(InvokeEngine("Quaternion:GetHashCode()", &hashed, {}))),
              0x3F800000U ^ 0xE0000000U);
}

// The matrix of the rounded-at-stores cases, column by column.
Matrix4x4f RoundingProbe()
{
    // About -1.336, so the last element, 1 + t, is about -0.336. The bottom row (elements 3, 7, 11
    // and 15) is therefore not 0 0 0 1, and TransformPoint has a real division to do.
    const float t = FloatOfBits(0xBFAB0773);
    const float values[16] = {FloatOfBits(0xBFDDD359),
                              FloatOfBits(0xBFDC140E),
                              FloatOfBits(0x3F8CAE04),
                              FloatOfBits(0x3D36817B),
                              FloatOfBits(0x3F9850AF),
                              FloatOfBits(0x3FA794F4),
                              t,
                              kP.x,
                              kP.y,
                              kP.z,
                              kP.w,
                              kQ.x,
                              kQ.y,
                              kQ.z,
                              kQ.w,
                              1.0F + t};
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
    // Elements are numbered down the columns: index = row + 4 * column.
    return m;
}

// Each element holds its index plus 0.5, so a returned value tells which element was read.
TEST(Matrix4x4Test, ElementChecksOnlyTheCombinedIndex)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i) + 0.5F;
    // The first index on either side of the valid range 0 to 15.
    for (int index : {16, -1})
    {
        MonoObject* exception = nullptr;
        // Passing the exception slot makes the raised exception a result to inspect; without it
        // InvokeEngine would record a failure.
        InvokeEngine("Matrix4x4:Element(int)", &m, {&index}, &exception);
        EXPECT_EQ(ExceptionClassName(exception), "System.IndexOutOfRangeException") << index;
    }
    // Row 4 is outside the matrix, but the combined index 4 + 0 * 4 = 4 is valid, so element 4
    // comes back and nothing is raised.
    int row = 4, column = 0;
    EXPECT_EQ(CallEngine<float>("Matrix4x4:Element(int,int)", &m, {&row, &column}), 4.5F);
    row = 2;
    column = 3;
    // 2 + 3 * 4 = 14, hence 14.5.
    EXPECT_EQ(CallEngine<float>("Matrix4x4:Element(int,int)", &m, {&row, &column}), 14.5F);
    int index = 1;
    EXPECT_EQ(HexOf(CallEngine<Vector4f>("Matrix4x4:Column(int)", &m, {&index})),
              HexOf(Vector4f(4.5F, 5.5F, 6.5F, 7.5F)));
}

TEST(Matrix4x4Test, ProductAndTransformsRoundedAtStores)
{
    Matrix4x4f m = RoundingProbe(), same = RoundingProbe();
    const Matrix4x4f product = CallEngine<Matrix4x4f>(
        "Matrix4x4:op_Multiply(OrvexEngine.Matrix4x4,OrvexEngine.Matrix4x4)", nullptr, {&m, &same});
    // The diagonal and two elements off it, in the order of the expected text: (0,0), (1,1),
    // (2,2), (3,3), (1,2), (3,0).
    const float picked[6] = {product.Get(0, 0), product.Get(1, 1), product.Get(2, 2),
                             product.Get(3, 3), product.Get(1, 2), product.Get(3, 0)};
    EXPECT_EQ(HexFloats(picked, 6), "BE16F305 C00B2956 3F3CB8DC BF8B5852 40214684 C00D96D3");

    Vector3f p = Bits3(0x3D36817B, 0x3F9850AF, 0x3FA794F4);
    // A point takes the translation column and is divided by the bottom row's result. For x the
    // sum is about 0.083 - 1.136 = -1.053, and over 0.199 that is about -5.30. TransformDirection
    // below does neither and gives 0.083.
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Matrix4x4:TransformPoint(OrvexEngine.Vector3)", &m, {&p})),
              HexOf(Bits3(0xC0A98F73, 0xC00219D7, 0xC1B1B2C1)));
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Matrix4x4:TransformDirection(OrvexEngine.Vector3)", &m, {&p})),
              HexOf(Bits3(0x3DAA1C25, 0x3FC1A29F, 0xC03D0704)));

    Matrix4x4f identity = CallEngine<Matrix4x4f>("Matrix4x4:get_Identity()", nullptr, {});
    EXPECT_EQ(HexOf(identity), HexOf(Matrix4x4f::identity));
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Matrix4x4:TransformPoint(OrvexEngine.Vector3)", &identity, {&p})), HexOf(p));
    // No test of a zero denominator: 0 * infinity.
    Matrix4x4f flat = Matrix4x4f::identity;
    // The rest of the bottom row is already zero, so the denominator is now 0 for any finite
    // point.
    flat.Get(3, 3) = 0;
    Vector3f origin(0, 0, 0);
    const Vector3f projected = CallEngine<Vector3f>("Matrix4x4:TransformPoint(OrvexEngine.Vector3)", &flat, {&origin});
    EXPECT_TRUE(std::isnan(projected.x) && std::isnan(projected.y) && std::isnan(projected.z)) << HexOf(projected);
}

TEST(Matrix4x4Test, ObjectEqualityAndHashGoByColumns)
{
    Matrix4x4f m = RoundingProbe(), same = RoundingProbe();
    EXPECT_TRUE(CallBool("Matrix4x4:Equals(object)", &m, {Boxed("Matrix4x4", &same)}));
    // Only the last element changes, so a comparison that stops before the end of the last column
    // would miss it.
    same[15] = 2;
    EXPECT_FALSE(CallBool("Matrix4x4:Equals(object)", &m, {Boxed("Matrix4x4", &same)}));
    Vector4f column(1, 0, 0, 0);
    EXPECT_FALSE(CallBool("Matrix4x4:Equals(object)", &m, {Boxed("Vector4", &column)}));

    int hashes[4];
    for (int i = 0; i < 4; ++i)
    {
        // Get takes the row first, so this gathers column i; gathering rows would give another
        // hash for this matrix.
        Vector4f c(m.Get(0, i), m.Get(1, i), m.Get(2, i), m.Get(3, i));
        hashes[i] = Unboxed<int>(InvokeEngine("Vector4:GetHashCode()", &c, {}));
    }
    // The four column hashes combine as the components do in a single vector's hash. They stay
    // signed ints so that the right shifts copy the sign bit.
    EXPECT_EQ(Unboxed<int>(InvokeEngine("Matrix4x4:GetHashCode()", &m, {})),
              hashes[0] ^ (hashes[1] << 2) ^ (hashes[2] >> 2) ^ (hashes[3] >> 1));
}
} // namespace
