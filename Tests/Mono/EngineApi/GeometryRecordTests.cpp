// Bounds, Rect, EdgeOffsets and BoneWeight run in the engine's runtime.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The constructor takes a full size but the record stores half of it: size (2, 4, 6) becomes
// extents (1, 2, 3). A native AABB serves as the managed struct's memory, so both sides must agree
// on the field layout. The hash is the centre's hash combined by XOR with the extents' hash
// shifted left by 2.
TEST(GeometryRecordTest, BoundsKeepsHalfTheSize)
{
    Vector3f center(1, 2, 3), size(2, 4, 6);
    AABB bounds;
    InvokeEngine("Bounds:.ctor(OrvexEngine.Vector3,OrvexEngine.Vector3)", &bounds, {&center, &size});
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Bounds:get_Extents()", &bounds, {})), HexOf(Vector3f(1, 2, 3)));
    EXPECT_EQ(HexOf(CallEngine<Vector3f>("Bounds:get_Center()", &bounds, {})), HexOf(center));
    EXPECT_EQ(Unboxed<int>(InvokeEngine("Bounds:GetHashCode()", &bounds, {})),
              Unboxed<int>(InvokeEngine("Vector3:GetHashCode()", &center, {})) ^
                  (Unboxed<int>(InvokeEngine("Vector3:GetHashCode()", &bounds.GetExtent(), {})) << 2));
}

// Builds the rectangle with the managed constructor writing into native memory, so the expected
// values below come from the same engine code as the tested ones.
Rectf MakeRect(float x, float y, float width, float height)
{
    Rectf rect;
    InvokeEngine("Rect:.ctor(single,single,single,single)", &rect, {&x, &y, &width, &height});
    return rect;
}

TEST(GeometryRecordTest, RectEdgesSettersAndContainment)
{
    // Moving the left edge keeps the right edge in place: x goes from 0 to 2 and the width drops
    // from 10 to 8.
    Rectf rect = MakeRect(0, 0, 10, 10);
    float left = 2;
    InvokeEngine("Rect:set_Left(single)", &rect, {&left});
    EXPECT_EQ(HexOf(rect), HexOf(MakeRect(2, 0, 8, 10)));
    rect = MakeRect(0, 0, 10, 10);
    // Moving the right edge leaves x alone and changes only the width.
    float right = 5;
    InvokeEngine("Rect:set_Right(single)", &rect, {&right});
    EXPECT_EQ(HexOf(rect), HexOf(MakeRect(0, 0, 5, 10)));
    // The bottom edge starts at 1 + 10 = 11. Setting the top to 4 keeps it there, so the height
    // becomes 7; setting the bottom to 20 then keeps y at 4 and gives height 16.
    rect = MakeRect(0, 1, 10, 10);
    float top = 4, bottom = 20;
    InvokeEngine("Rect:set_Top(single)", &rect, {&top});
    EXPECT_EQ(HexOf(rect), HexOf(MakeRect(0, 4, 10, 7)));
    InvokeEngine("Rect:set_Bottom(single)", &rect, {&bottom});
    EXPECT_EQ(HexOf(rect), HexOf(MakeRect(0, 4, 10, 16)));
    EXPECT_EQ(CallEngine<float>("Rect:get_Bottom()", &rect, {}), 20.0F);
    EXPECT_EQ(CallEngine<float>("Rect:get_Right()", &rect, {}), 10.0F);

    struct Case
    {
        Rectf rect;
        float px;
        float py;
        bool inside;
    };
    // Containment is half open: the left and top edges belong to the rectangle, the right and
    // bottom edges do not. A negative width is not normalised, so with x = 0 and width -10 a point
    // would need x >= 0 and x < -10, which no point meets. NaN fails its comparisons and is
    // outside.
    const Case cases[] = {
        {MakeRect(0, 0, 10, 10), 0, 0, true},
        {MakeRect(0, 0, 10, 10), 10, 5, false},
        {MakeRect(0, 0, 10, 10), 5, 10, false},
        {MakeRect(0, 0, 10, 10), 9.999F, 9.999F, true},
        {MakeRect(0, 0, -10, 10), -5, 5, false},
        {MakeRect(0, 0, 10, 10), kNaN, 5, false},
        // The right edge is the float sum: 16777216 + 1 rounds to 16777216,
        // so the point on it is outside.
        {MakeRect(16777216.0F, 0, 1, 10), 16777216.0F, 5, false},
    };
    // Each case is copied because the arguments are passed as non-const pointers, which the const
    // array could not supply.
    for (Case c : cases)
        EXPECT_EQ(CallBool("Rect:ContainsPoint(single,single)", &c.rect, {&c.px, &c.py}), c.inside)
            << HexOf(c.rect) << " (" << c.px << ", " << c.py << ")";

    // The operators compare as floats, so a NaN makes a rectangle differ from its twin, while
    // Equals treats two NaN components as equal. Code that switches between the two forms changes
    // its result for such rectangles.
    Rectf nan = MakeRect(kNaN, 0, 1, 1), sameNaN = MakeRect(kNaN, 0, 1, 1);
    EXPECT_TRUE(CallBool("Rect:op_Inequality(OrvexEngine.Rect,OrvexEngine.Rect)", nullptr, {&nan, &sameNaN}));
    EXPECT_TRUE(CallBool("Rect:Equals(object)", &nan, {Boxed("Rect", &sameNaN)}));
    Rectf plain = MakeRect(1, 2, 3, 4), samePlain = MakeRect(1, 2, 3, 4);
    EXPECT_FALSE(CallBool("Rect:op_Inequality(OrvexEngine.Rect,OrvexEngine.Rect)", nullptr, {&plain, &samePlain}));
    EXPECT_TRUE(CallBool("Rect:op_Equality(OrvexEngine.Rect,OrvexEngine.Rect)", nullptr, {&plain, &samePlain}));
    // x, then width << 2, y >> 2 and height >> 1.
    Rectf hashed = MakeRect(1, -2, 0, 0);
    // The bits of 1 are 0x3F800000. Those of -2 are 0xC0000000, and the shift by 2 is arithmetic,
    // so the sign is copied down and gives 0xF0000000. The zero width and height add nothing.
    EXPECT_EQ(std::uint32_t(Unboxed<int>(InvokeEngine("Rect:GetHashCode()", &hashed, {}))), 0x3F800000U ^ 0xF0000000U);
}

TEST(GeometryRecordTest, EdgeOffsetsGrowThenShrinkReturnsTheRectangle)
{
    MonoClass* klass = EngineClass("EdgeOffsets");
    ASSERT_NE(klass, nullptr);
    // EdgeOffsets is handled as a managed object, so it is allocated and constructed in the
    // runtime and passed as the object itself, unlike the structs above, whose raw memory is
    // passed.
    MonoObject* offsets = mono_object_new(mono_domain_get(), klass);
    mono_runtime_object_init(offsets);
    int left = 1, right = 2, top = 3, bottom = 4;
    InvokeEngine("EdgeOffsets:set_Left(int)", offsets, {&left});
    InvokeEngine("EdgeOffsets:set_Right(int)", offsets, {&right});
    InvokeEngine("EdgeOffsets:set_Top(int)", offsets, {&top});
    InvokeEngine("EdgeOffsets:set_Bottom(int)", offsets, {&bottom});
    EXPECT_EQ(Unboxed<int>(InvokeEngine("EdgeOffsets:get_Horizontal()", offsets, {})), 3);
    EXPECT_EQ(Unboxed<int>(InvokeEngine("EdgeOffsets:get_Vertical()", offsets, {})), 7);

    // Grow moves the corner out by left 1 and top 3 and adds the sums 3 and 7 to the size: 10.5 -
    // 1 = 9.5, 20.25 - 3 = 17.25, 100 + 3 = 103, 50 + 7 = 57. These numbers are exact in float, so
    // Shrink can be required to restore the start bit for bit.
    Rectf start = MakeRect(10.5F, 20.25F, 100, 50);
    Rectf grown = CallEngine<Rectf>("EdgeOffsets:Grow(OrvexEngine.Rect)", offsets, {&start});
    EXPECT_EQ(HexOf(grown), HexOf(MakeRect(9.5F, 17.25F, 103, 57)));
    Rectf back = CallEngine<Rectf>("EdgeOffsets:Shrink(OrvexEngine.Rect)", offsets, {&grown});
    EXPECT_EQ(HexOf(back), HexOf(start));
}

// Equals compares weights and bone indices by value: one differing weight or index is enough for
// false, a NaN weight equals the same NaN, and a boxed object of another type is unequal rather
// than an error.
TEST(GeometryRecordTest, BoneWeightEqualityStopsAtTheFirstDifferentIndex)
{
    BoneInfluence a{};
    for (int i = 0; i < 4; ++i)
    {
        // The weights become 0, 0.25, 0.5, 0.75 and the indices 1 to 4, so no two slots hold the
        // same pair.
        a.weight[i] = 0.25F * float(i);
        a.boneIndex[i] = i + 1;
    }
    BoneInfluence b = a;
    EXPECT_TRUE(CallBool("BoneWeight:Equals(object)", &a, {Boxed("BoneWeight", &b)}));
    b.weight[3] = kNaN;
    EXPECT_FALSE(CallBool("BoneWeight:Equals(object)", &a, {Boxed("BoneWeight", &b)}));
    BoneInfluence nan = b;
    EXPECT_TRUE(CallBool("BoneWeight:Equals(object)", &nan, {Boxed("BoneWeight", &b)}));
    // Restoring b first leaves the index as the only difference; otherwise the NaN weight would
    // already make the result false.
    b = a;
    b.boneIndex[2] = 9;
    EXPECT_FALSE(CallBool("BoneWeight:Equals(object)", &a, {Boxed("BoneWeight", &b)}));
    EXPECT_FALSE(CallBool("BoneWeight:Equals(object)", &a, {BoxedFloat(1)}));

    // Only two fields are non-zero, so the hash shows just their shifts. 0x3F800000 << 5 keeps its
    // low 32 bits, 0xF0000000, and -4 >> 1 is -2, or 0xFFFFFFFE; their XOR is 0x0FFFFFFE.
    BoneInfluence hashed{};
    hashed.weight[0] = 1;
    hashed.boneIndex[3] = -4;
    // bits(1) << 5, and -4 >> 1 arithmetically.
    EXPECT_EQ(std::uint32_t(Unboxed<int>(InvokeEngine("BoneWeight:GetHashCode()", &hashed, {}))),
              (0x3F800000U << 5) ^ 0xFFFFFFFEU);
}
} // namespace

namespace
{
// The text forms go through the class library's composite formatting, one
// format text per type with the components in order (a matrix row by row).
TEST(GeometryRecordTest, TextFormsListTheComponentsInOrder)
{
    Vector3f v(1, 2.5F, -3);
    Vector4f four(0.5F, 0, 1, 2);
    Quaternionf q(0, 0, 0, 1);
    ColorRGBAf color(1, 0.5F, 0.25F, 1);
    ColorRGBA32 bytes(255, 127, 0, 255);
    Rectf rect = MakeRect(1, 2, 3, 4);
    // The native constructor takes the extents directly, unlike the managed one, which takes the
    // full size. That is why (1, 1, 1) is printed unhalved.
    AABB bounds(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    Matrix4x4f m = Matrix4x4f::identity;
    // Row 0, column 3. The 5 must end the first printed line; column-by-column output would put it
    // at the start of the last line.
    m.Get(0, 3) = 5;
    // The value pointer is untyped and goes in as the method's target, so it must point to the
    // type that the description names.
    struct Case
    {
        const char* description;
        void* value;
        const char* expected;
    };
    const Case cases[] = {
        {"Vector3:ToString()", &v, "(1.00, 2.50, -3.00)"},
        {"Vector4:ToString()", &four, "(0.50, 0.00, 1.00, 2.00)"},
        {"Quaternion:ToString()", &q, "(0.000, 0.000, 0.000, 1.000)"},
        {"Color:ToString()", &color, "RGBA(1.000, 0.500, 0.250, 1.000)"},
        {"Color32:ToString()", &bytes, "RGBA(255, 127, 0, 255)"},
        {"Rect:ToString()", &rect, "(x:1.00, y:2.00, width:3.00, height:4.00)"},
        {"Bounds:ToString()", &bounds, "Center: (0.00, 1.00, 0.00), Extents: (1.00, 1.00, 1.00)"},
        {"Matrix4x4:ToString()", &m,
         "1.00000\t0.00000\t0.00000\t5.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
         "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringResult(InvokeEngine(c.description, c.value, {})), c.expected) << c.description;
}
} // namespace
