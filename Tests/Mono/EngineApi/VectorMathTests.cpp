// The vector value types run in the engine's runtime, compared bit for bit.
// The cases marked "rounded at stores" give other bits when the runtime
// computes in pure single precision.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Mono/EngineApi/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

namespace
{
struct UnaryCase
{
    Vector3f v;
    Vector3f expected;
};

// The threshold 0x3727C5AC is about 0.00001, so a length of 0.000005 gives zero and 0.00002 gives
// a unit vector. NaN gives zero as well, which fits a "length > threshold" test, since ordered
// comparisons with NaN are false.
TEST(VectorMathTest, NormalizedOfKeepsOnlyLengthsAboveTheThreshold)
{
    const UnaryCase cases[] = {
        {Vector3f(0.000005F, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(0.00002F, 0, 0), Vector3f(1, 0, 0)},
        {Vector3f(kNaN, 0, 0), Vector3f(0, 0, 0)},
        // Exactly the threshold is not above it; the next float is.
        {Vector3f(FloatOfBits(0x3727C5AC), 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(FloatOfBits(0x3727C5AD), 0, 0), Vector3f(1, 0, 0)},
        // Rounded at stores: the squared length is one sum.
        {Bits3(0x3F3ED13E, 0xBF94334A, 0x3D8FAAFC), Bits3(0x3F0A6530, 0xBF56F8EB, 0x3D5065D6)},
    };
    for (const UnaryCase& c : cases)
    {
        // The table is const, so the engine gets the address of a copy. NormalizeInPlace
        // overwrites that copy and therefore has to come after the two calls that need the
        // original value.
        Vector3f v = c.v;
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:NormalizedOf(OrvexEngine.Vector3)", nullptr, {&v})),
                  HexOf(c.expected))
            << HexOf(c.v);
        // The property and the in-place form agree with the static one.
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:get_Normalized()", &v, {})), HexOf(c.expected));
        InvokeEngine("Vector3:NormalizeInPlace()", &v, {});
        EXPECT_EQ(HexOf(v), HexOf(c.expected));
    }
    // The same vector as the last row above. Its x and y alone give about 0.5556 + 1.3405 = 1.8961
    // for the squared length.
    Vector3f v = Bits3(0x3F3ED13E, 0xBF94334A, 0x3D8FAAFC);
    EXPECT_EQ(BitsOf(CallEngine<float>("Vector3:LengthOf(OrvexEngine.Vector3)", nullptr, {&v})), 0x3FB07C09U);
    Vector2f flat(v.x, v.y);
    EXPECT_EQ(BitsOf(CallEngine<float>("Vector2:get_LengthSquared()", &flat, {})), 0x3FF2B451U);
}

// Shared by three tables: amount is the step for StepTowards, the cap for ClampLength and the
// factor t for Blend. The clamp rows leave the second vector empty because ClampLength takes no
// such argument.
struct StepCase
{
    Vector3f from;
    Vector3f to;
    float amount;
    Vector3f expected;
};

TEST(VectorMathTest, StepTowardsClampLengthBlendAndProjection)
{
    // The target (3, 4, 0) is 5 away: a step of 10 stops on it, a step of 1 gives (3, 4, 0) / 5 =
    // (0.6, 0.8, 0), and -1 moves the same distance away from it. When both points coincide there
    // is no direction, and even a negative step leaves the point where it is.
    const StepCase steps[] = {
        {Vector3f(0, 0, 0), Vector3f(3, 4, 0), 10, Vector3f(3, 4, 0)},
        {Vector3f(0, 0, 0), Vector3f(3, 4, 0), 1, Vector3f(0.6F, 0.8F, 0)},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3), -1, Vector3f(1, 2, 3)},
        {Vector3f(0, 0, 0), Vector3f(3, 4, 0), -1, Vector3f(-0.6F, -0.8F, 0)},
        {Bits3(0xBF65A5DC, 0xBFDC9FCC, 0xBFEBE68A), Bits3(0xBF65B303, 0xBEEB78C1, 0xBFD5C8F8), FloatOfBits(0x3F1EF3B7),
         Bits3(0xBF65AC43, 0xBF8DE17A, 0xBFE12278)},
    };
    // Taken by value, because the call needs non-const addresses and the table is const.
    for (StepCase c : steps)
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:StepTowards(OrvexEngine.Vector3,OrvexEngine.Vector3,single)",
                                             nullptr, {&c.from, &c.to, &c.amount})),
                  HexOf(c.expected))
            << HexOf(c.from) << " -> " << HexOf(c.to) << " by " << c.amount;

    // A length of 5 under a cap of 5 is unchanged, and a cap of 2.5 halves the vector to (1.5, 2,
    // 0). A NaN length does not count as over the cap, so that vector comes back as it was.
    const StepCase clamps[] = {
        {Vector3f(3, 4, 0), {}, 5, Vector3f(3, 4, 0)},
        {Vector3f(3, 4, 0), {}, 2.5F, Vector3f(1.5F, 2, 0)},
        {Vector3f(kNaN, 4, 0), {}, 2.5F, Vector3f(kNaN, 4, 0)},
        {Bits3(0xBFE199AF, 0x3FDEE22B, 0x3E5A1A3D),
         {},
         FloatOfBits(0x3FC6FAC1),
         Bits3(0xBF8D0783, 0x3F8B54B9, 0x3E08579C)},
    };
    for (StepCase c : clamps)
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:ClampLength(OrvexEngine.Vector3,single)", nullptr,
                                             {&c.from, &c.amount})),
                  HexOf(c.expected))
            << HexOf(c.from) << " capped at " << c.amount;

    const Vector3f a = Bits3(0xBF52258C, 0xBF0598FC, 0x3FB49290);
    const Vector3f b = Bits3(0xBFA60F2A, 0x3FB453A2, 0x3F13D1B0);
    // The factor is held to 0..1, so 1.5 gives exactly b and -2 exactly a. The last row has t of
    // about 0.4633: x goes from -0.8209 towards -1.2973 and ends near -1.0416.
    const StepCase blends[] = {
        {a, b, 1.5F, b},
        {a, b, -2, a},
        {a, b, FloatOfBits(0x3EED3A12), Bits3(0xBF855485, 0x3EBECFA1, 0x3F8326E7)},
    };
    for (StepCase c : blends)
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:Blend(OrvexEngine.Vector3,OrvexEngine.Vector3,single)", nullptr,
                                             {&c.from, &c.to, &c.amount})),
                  HexOf(c.expected))
            << "t = " << c.amount;

    struct ProjectCase
    {
        Vector3f v;
        Vector3f axis;
        Vector3f expected;
    };
    // The result is axis * dot(v, axis) / dot(axis, axis): for (1, 2, 3) onto (0, 2, 0) that is 4
    // / 4 times the axis, or (0, 2, 0). A zero axis has no direction and gives zero.
    const ProjectCase projections[] = {
        {Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        // A squared length below the smallest normal float: zero, where a
        // division would give a huge vector.
        {Vector3f(1, 2, 3), Vector3f(1e-20F, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(1, 2, 3), Vector3f(0, 2, 0), Vector3f(0, 2, 0)},
        {Bits3(0xBFDDD359, 0xBFDC140E, 0x3F8CAE04), Bits3(0x3D36817B, 0x3F9850AF, 0x3FA794F4),
         Bits3(0xBC1F7CFC, 0xBE851AF1, 0xBE92724D)},
    };
    for (ProjectCase c : projections)
    {
        EXPECT_EQ(HexOf(CallEngine<Vector3f>("Vector3:ProjectOnto(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr,
                                             {&c.v, &c.axis})),
                  HexOf(c.expected))
            << HexOf(c.v) << " onto " << HexOf(c.axis);
        // The axis comes first here, the reverse of ProjectOnto. What remains must be v minus the
        // projection: (1, 2, 3) along (0, 2, 0) leaves (1, 0, 3), and a zero axis leaves v whole.
        const Vector3f rest = CallEngine<Vector3f>(
            "Vector3:RemoveComponentAlong(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr, {&c.axis, &c.v});
        EXPECT_EQ(HexOf(rest), HexOf(c.v - c.expected));
    }
}

TEST(VectorMathTest, AngleBetweenInDegrees)
{
    struct AngleCase
    {
        Vector3f from;
        Vector3f to;
        float expected;
    };
    // Length does not matter, so (2, 0, 0) and (5, 0, 0) are 0 degrees apart. A zero vector has no
    // direction, and the answer for it is fixed at 90. The last row is about 42.27 degrees.
    const AngleCase cases[] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 180},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 90},
        {Vector3f(2, 0, 0), Vector3f(5, 0, 0), 0},
        {Bits3(0xBFCF74D9, 0xBEA7C7BE, 0xBF23F69D), Bits3(0xBFF85747, 0x3FA3AA72, 0xBFF5E646), FloatOfBits(0x42291759)},
    };
    for (AngleCase c : cases)
        EXPECT_EQ(BitsOf(CallEngine<float>("Vector3:AngleBetween(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr,
                                           {&c.from, &c.to})),
                  BitsOf(c.expected))
            << HexOf(c.from) << ", " << HexOf(c.to);
}

struct DampResult
{
    Vector3f output;
    Vector3f velocity;
};

// The parameters are by value, so the caller's vectors stay untouched. The engine takes velocity
// by reference and writes the new one into the local copy, which is why it is read only after the
// call. The argument list must follow the order in the signature string.
DampResult Damp(Vector3f current, Vector3f target, Vector3f velocity, float settleTime, float speedLimit, float dt)
{
    DampResult result;
    result.output = CallEngine<Vector3f>("Vector3:DampTowards(OrvexEngine.Vector3,OrvexEngine.Vector3,OrvexEngine."
                                         "Vector3&,single,single,single)",
                                         nullptr, {&current, &target, &velocity, &settleTime, &speedLimit, &dt});
    result.velocity = velocity;
    return result;
}

TEST(VectorMathTest, DampTowardsStepsTheSpringAndStopsOnTheTarget)
{
    // Rounded at stores, after each vector step.
    const float t = FloatOfBits(0xBFAB0773);
    // t is about -1.336, so the velocity is about (-1.336, 1.336, -0.668) and the settle time, |t|
    // + 0.1, about 1.436.
    const DampResult step = Damp(Bits3(0xBFDDD359, 0xBFDC140E, 0x3F8CAE04), Bits3(0x3D36817B, 0x3F9850AF, 0x3FA794F4),
                                 Vector3f(t, -t, 0.5F * t), std::fabs(t) + 0.1F, 100, 0.0166F);
    EXPECT_EQ(HexOf(step.output), HexOf(Bits3(0xBFE08AC8, 0xBFD935B0, 0x3F8B4CA9)));
    EXPECT_EQ(HexOf(step.velocity), HexOf(Bits3(0xBF9C19FA, 0x3FAEF939, 0xBF219101)));

    // A settle time of 0 is the minimum, 0.0001.
    const DampResult zero = Damp(Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(0.5F, 0, 0), 0, 1000, 0.00002F);
    const DampResult minimum =
        Damp(Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(0.5F, 0, 0), 0.0001F, 1000, 0.00002F);
    EXPECT_EQ(HexOf(zero.output), HexOf(minimum.output));
    EXPECT_EQ(HexOf(zero.velocity), HexOf(minimum.velocity));
    // Without this check the two comparisons above would also pass if neither call had moved at
    // all.
    EXPECT_NE(HexOf(zero.output), HexOf(Vector3f(0, 0, 0)));

    // Moving fast towards the target: the step would pass it.
    const DampResult passed = Damp(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(100, 0, 0), 0.1F, 1000, 0.5F);
    // The target is 1 away and the starting velocity 100. The output stops exactly on the target
    // and the velocity is cleared, so a following step does not begin with the old speed.
    EXPECT_EQ(HexOf(passed.output), HexOf(Vector3f(1, 0, 0)));
    EXPECT_EQ(HexOf(passed.velocity), HexOf(Vector3f(0, 0, 0)));
}

TEST(VectorMathTest, OperatorsUseTheToleranceAndBothAreFalseOnNaN)
{
    // Two expected flags are needed because inequality is not the negation of equality: on NaN
    // both operators return false.
    struct EqualityCase
    {
        Vector2f a;
        Vector2f b;
        bool equal;
        bool unequal;
    };
    // 0.000009 squared is 8.1e-11, under the tolerance of about 1e-10, so those two vectors count
    // as equal.
    const EqualityCase cases[] = {
        {Vector2f(0, 0), Vector2f(0.000009F, 0), true, false},
        // The squared difference rounds to exactly the tolerance.
        {Vector2f(0, 0), Vector2f(0.00001F, 0), false, true},
        {Vector2f(0, 0), Vector2f(kNaN, 0), false, false},
        {Vector2f(1, 2), Vector2f(1, 2), true, false},
    };
    for (EqualityCase c : cases)
    {
        EXPECT_EQ(CallBool("Vector2:op_Equality(OrvexEngine.Vector2,OrvexEngine.Vector2)", nullptr, {&c.a, &c.b}),
                  c.equal)
            << HexOf(c.b);
        EXPECT_EQ(CallBool("Vector2:op_Inequality(OrvexEngine.Vector2,OrvexEngine.Vector2)", nullptr, {&c.a, &c.b}),
                  c.unequal)
            << HexOf(c.b);
        Vector3f a3(c.a.x, c.a.y, 0), b3(c.b.x, c.b.y, 0);
        EXPECT_EQ(CallBool("Vector3:op_Inequality(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr, {&a3, &b3}),
                  c.unequal);
        EXPECT_EQ(CallBool("Vector3:op_Equality(OrvexEngine.Vector3,OrvexEngine.Vector3)", nullptr, {&a3, &b3}),
                  c.equal);
        // Here b sits in z and w, so that the difference falls in the components the other types
        // lack. This matches the row only while a is zero: (1, 2) against (1, 2) would become (1,
        // 2, 0, 0) against (0, 0, 1, 2), which differ. Hence the condition below.
        Vector4f a4(c.a.x, c.a.y, 0, 0), b4(0, 0, c.b.x, c.b.y);
        if (c.a.x == 0 && c.a.y == 0)
        {
            EXPECT_EQ(CallBool("Vector4:op_Inequality(OrvexEngine.Vector4,OrvexEngine.Vector4)", nullptr, {&a4, &b4}),
                      c.unequal);
        }
    }
}

// Equals has no tolerance: z values 0.000001 apart are unequal here, though their squared
// difference of 1e-12 is within what the == operator accepts. NaN equals NaN, again unlike the
// operator. Null or a boxed value of another type gives false, even a Vector2 with the same x and
// y.
TEST(VectorMathTest, ObjectEqualityIsExactAndHashesUseArithmeticShifts)
{
    Vector3f v(1, 0, 0);
    Vector2f flat(1, 0);
    EXPECT_FALSE(CallBool("Vector3:Equals(object)", &v, {Boxed("Vector2", &flat)}));
    EXPECT_FALSE(CallBool("Vector3:Equals(object)", &v, {BoxedFloat(1)}));
    EXPECT_FALSE(CallBool("Vector3:Equals(object)", &v, {nullptr}));
    Vector3f close(1, 0, 0.000001F);
    EXPECT_FALSE(CallBool("Vector3:Equals(object)", &v, {Boxed("Vector3", &close)}));
    Vector3f nan(kNaN, 0, 0), otherNaN(kNaN, 0, 0);
    EXPECT_TRUE(CallBool("Vector3:Equals(object)", &nan, {Boxed("Vector3", &otherNaN)}));
    Vector4f four(kNaN, 1, 2, 3), sameFour(kNaN, 1, 2, 3);
    EXPECT_TRUE(CallBool("Vector4:Equals(object)", &four, {Boxed("Vector4", &sameFour)}));

    // One Vector4f serves as the instance for all three types, since the Vector2 and Vector3
    // methods read just its leading components.
    struct HashCase
    {
        const char* description;
        Vector4f value;
        std::uint32_t expected;
    };
    // Vector4 combines x ^ (y << 2) ^ (z >> 2) ^ (w >> 1) over the float bits, as the last row
    // spells out. For -2 the bits are 0xC0000000: an arithmetic shift by 2 gives 0xF0000000, where
    // a logical one would give 0x30000000.
    const HashCase hashes[] = {
        {"Vector3:GetHashCode()", Vector4f(1, 0, 0, 0), 0x3F800000},
        {"Vector3:GetHashCode()", Vector4f(0, 0, 0, 0), 0},
        // Negative patterns shift right arithmetically.
        {"Vector3:GetHashCode()", Vector4f(0, 0, -2, 0), 0xF0000000},
        {"Vector2:GetHashCode()", Vector4f(0, 1, 0, 0), 0xFE000000},
        {"Vector4:GetHashCode()", Vector4f(0, 0, 0, -2), 0xE0000000},
        {"Vector4:GetHashCode()", Vector4f(1, 1, 1, 1), 0x3F800000 ^ 0xFE000000 ^ 0x0FE00000 ^ 0x1FC00000},
    };
    // The managed hash is a signed int; the cast lets it be compared with the unsigned bit
    // patterns.
    for (HashCase c : hashes)
        EXPECT_EQ(std::uint32_t(Unboxed<int>(InvokeEngine(c.description, &c.value, {}))), c.expected)
            << c.description << " " << HexOf(c.value);
}
} // namespace

namespace
{
int gDeltaTimeReads = 0;

// Returns the same step that the test passes explicitly to Damp, so both overloads should give
// identical bits.
float ProbeDeltaTime()
{
    ++gDeltaTimeReads;
    return 0.0166F;
}

// The frame-step form takes its step from the clock's delta-time getter; this
// binary runs no clock, so the getter is a probe here.
TEST(VectorMathTest, DampTowardsFrameStepReadsTheDeltaTime)
{
    // The getter has to be registered before the overload without a time step runs, because that
    // overload calls it.
    AddInternalCall("OrvexEngine.Time::get_deltaTime", &ProbeDeltaTime);
    Vector3f current(0, 1, 2), target(3, -1, 0.5F), velocity(0.25F, 0, -1);
    float settleTime = 0.3F, speedLimit = 50;
    // Damp works on copies, so velocity still holds its starting value for the call below, which
    // then updates it in place.
    const DampResult expected = Damp(current, target, velocity, settleTime, speedLimit, 0.0166F);
    const Vector3f output = CallEngine<Vector3f>(
        "Vector3:DampTowards(OrvexEngine.Vector3,OrvexEngine.Vector3,OrvexEngine.Vector3&,single,single)", nullptr,
        {&current, &target, &velocity, &settleTime, &speedLimit});
    // The count covers both calls, so it also shows that the overload with an explicit step never
    // read the clock.
    EXPECT_EQ(gDeltaTimeReads, 1);
    EXPECT_EQ(HexOf(output), HexOf(expected.output));
    EXPECT_EQ(HexOf(velocity), HexOf(expected.velocity));
}
} // namespace

namespace
{
// The constants of the maths types carry exactly these single-precision bit
// patterns (float literals that parse to the neighbouring value would show).
TEST(VectorMathTest, ConstantsHaveTheirBitPatterns)
{
    struct Case
    {
        const char* className;
        const char* field;
        std::uint32_t bits;
    };
    // Some of these are limits used in the cases above: 0x3727C5AC is the normalizing threshold,
    // 0x38D1B717 the minimum settle time of 0.0001, and 0x00800000 the smallest normal float
    // behind the zero projection.
    const Case cases[] = {
        {"Vector3", "VectorEqualityTolerance", 0x2EDBE6FE}, {"Vector3", "NormalizeThreshold", 0x3727C5AC},
        {"Vector3", "MinimumSmoothTime", 0x38D1B717},       {"Vector3", "DampingCoefficient2", 0x3EF5C28F},
        {"Vector3", "DampingCoefficient3", 0x3E70A3D7},     {"Vector3", "RadiansToDegrees", 0x42652EE1},
        {"Vector3", "SmallestNormalFloat", 0x00800000},     {"ScalarMath", "NearlyEqualRelative", 0x358637BD},
        {"ScalarMath", "NearlyEqualFloor", 0x02000000},     {"Quaternion", "DegreesToRadians", 0x3C8EFA35},
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = EngineClass(c.className);
        // A missing class or field ends the test, because the next Mono call would be given null;
        // a wrong value is only recorded, so the remaining constants are still checked.
        ASSERT_NE(klass, nullptr) << c.className;
        MonoClassField* field = mono_class_get_field_from_name(klass, c.field);
        ASSERT_NE(field, nullptr) << c.className << "." << c.field;
        float value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
        EXPECT_EQ(BitsOf(value), c.bits) << c.className << "." << c.field;
    }
}
} // namespace
