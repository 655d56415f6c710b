#include "Runtime/Mono/MethodThrowCheck.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include <mono/metadata/blob.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

namespace
{
// Tokens of the field table: the check is told that the first is an instance
// field and the second is not.
const UInt32 kInstanceFieldToken = 0x04000001;
#define INSTANCE_FIELD 0x01, 0x00, 0x00, 0x04
#define STATIC_FIELD 0x02, 0x00, 0x00, 0x04
#define METHOD 0x01, 0x00, 0x00, 0x06

struct ShapeCase
{
    const char* name;
    std::vector<UInt8> code;
    bool cannotThrow;
};

// IL shapes as a compiler writes them (nop, the return value through a local
// and a branch to the next instruction are what a debug build adds), and one
// of each thing that throws or that the check does not follow.
TEST(MethodThrowCheck, TellsTheShapesThatCannotThrowFromEverythingElse)
{
    const ShapeCase cases[] = {
        // count++: nop, ldarg.0, dup, ldfld, ldc.i4.1, add, stfld, ret.
        {"increment", {0x00, 0x02, 0x25, 0x7B, INSTANCE_FIELD, 0x17, 0x58, 0x7D, INSTANCE_FIELD, 0x2A}, true},
        // get { return count; }: the value through local 0, br +0.
        {"getter", {0x00, 0x02, 0x7B, INSTANCE_FIELD, 0x0A, 0x38, 0, 0, 0, 0, 0x06, 0x2A}, true},
        // scale = value * 2f: an argument, a float constant, mul.
        {"setter", {0x02, 0x03, 0x22, 0, 0, 0, 0x40, 0x5A, 0x7D, INSTANCE_FIELD, 0x2A}, true},
        // if (count > 3) count = 0; else count++;
        // clang-format off
        {"if and else",
         {0x02, 0x7B, INSTANCE_FIELD, 0x19, 0x3E, 12, 0, 0, 0,
          0x02, 0x16, 0x7D, INSTANCE_FIELD, 0x38, 14, 0, 0, 0,
          0x02, 0x25, 0x7B, INSTANCE_FIELD, 0x17, 0x58, 0x7D, INSTANCE_FIELD,
          0x2A},
         true},
        // clang-format on
        // return count == 0 (ceq is two bytes); this as ldarg.s 0 and ldarg 0.
        {"ceq", {0x02, 0x7B, INSTANCE_FIELD, 0x16, 0xFE, 0x01, 0x2A}, true},
        {"ldarg.s 0", {0x0E, 0x00, 0x7B, INSTANCE_FIELD, 0x2A}, true},
        {"ldarg 0", {0xFE, 0x09, 0x00, 0x00, 0x7B, INSTANCE_FIELD, 0x2A}, true},

        {"call", {0x02, 0x28, METHOD, 0x2A}, false},
        {"callvirt", {0x02, 0x6F, METHOD, 0x2A}, false},
        {"newobj", {0x73, METHOD, 0x26, 0x2A}, false},
        {"newarr", {0x16, 0x8D, 0x01, 0x00, 0x00, 0x02, 0x26, 0x2A}, false},
        {"throw", {0x14, 0x7A}, false},
        {"div", {0x02, 0x7B, INSTANCE_FIELD, 0x18, 0x5B, 0x2A}, false},
        {"rem", {0x02, 0x7B, INSTANCE_FIELD, 0x18, 0x5D, 0x2A}, false},
        {"add.ovf", {0x02, 0x7B, INSTANCE_FIELD, 0x17, 0xD6, 0x2A}, false},
        {"conv.ovf.i4", {0x02, 0x7B, INSTANCE_FIELD, 0xB7, 0x2A}, false},
        {"array element", {0x02, 0x7B, INSTANCE_FIELD, 0x16, 0x94, 0x2A}, false},
        {"another object's field", {0x02, 0x7B, INSTANCE_FIELD, 0x7B, INSTANCE_FIELD, 0x2A}, false},
        {"an argument's field", {0x03, 0x7B, INSTANCE_FIELD, 0x2A}, false},
        {"this through a local", {0x02, 0x0A, 0x06, 0x7B, INSTANCE_FIELD, 0x2A}, false},
        {"ldfld of a field that is not an instance field", {0x02, 0x7B, STATIC_FIELD, 0x2A}, false},
        {"stfld of a field that is not an instance field", {0x02, 0x16, 0x7D, STATIC_FIELD, 0x2A}, false},
        {"stfld on another object", {0x02, 0x7B, INSTANCE_FIELD, 0x16, 0x7D, INSTANCE_FIELD, 0x2A}, false},
        {"static field", {0x7E, STATIC_FIELD, 0x2A}, false},
        {"field address", {0x02, 0x7C, INSTANCE_FIELD, 0x26, 0x2A}, false},
        {"castclass", {0x02, 0x74, 0x01, 0x00, 0x00, 0x02, 0x2A}, false},
        {"switch", {0x16, 0x45, 0x00, 0x00, 0x00, 0x00, 0x2A}, false},
        {"leave", {0xDD, 0x00, 0x00, 0x00, 0x00, 0x2A}, false},
        {"tail. prefix", {0xFE, 0x14, 0x2A}, false},
        {"loop", {0x00, 0x2B, 0xFE, 0x2A}, false},
        {"branch on a full stack", {0x02, 0x7B, INSTANCE_FIELD, 0x2B, 0x01, 0x26, 0x2A}, false},
        {"branch into an instruction", {0x2B, 0x01, 0x20, 0, 0, 0, 0, 0x26, 0x2A}, false},
        {"branch past the end", {0x2B, 0x01, 0x2A}, false},
        {"target reached on a full stack", {0x16, 0x2C, 0x01, 0x16, 0x26, 0x2A}, false},
        {"cut operand", {0x02, 0x7B, 0x01, 0x00}, false},
        {"cut two-byte opcode", {0x02, 0xFE}, false},
        {"no ret at the end", {0x02, 0x7B, INSTANCE_FIELD, 0x26}, false},
        {"nothing", {}, false},
        {"ret with two values", {0x16, 0x16, 0x2A}, false},
        {"code after ret on the stack before it", {0x02, 0x2A, 0x7B, INSTANCE_FIELD, 0x2A}, false},
        {"pop from an empty stack", {0x26, 0x2A}, false},
    };
    // Seventeen branches ahead at once, each to the last ret: more than the
    // check keeps, without allocating, for a short method.
    std::vector<UInt8> manyTargets;
    for (int branch = 0; branch < 17; ++branch)
        manyTargets.insert(manyTargets.end(), {0x2B, UInt8(2 * (16 - branch))});
    manyTargets.push_back(0x2A);
    EXPECT_FALSE(MethodBodyCannotThrow(
        manyTargets, [](void*, UInt32) { return true; }, nullptr));

    for (const ShapeCase& shape : cases)
    {
        EXPECT_EQ(MethodBodyCannotThrow(
                      shape.code, [](void*, UInt32 token) { return token == kInstanceFieldToken; }, nullptr),
                  shape.cannotThrow)
            << shape.name;
    }
}

#undef INSTANCE_FIELD
#undef STATIC_FIELD
#undef METHOD

// The methods of the test scripts as the compiler wrote them, read through
// the runtime.
TEST(MethodThrowCheck, ReadsTheMethodsOfALoadedAssembly)
{
    struct MethodCase
    {
        const char* className;
        const char* method;
        int parameters;
        bool cannotThrow;
    };
    const MethodCase cases[] = {
        {"ThrowShapes", "get_Count", 0, true},
        {"ThrowShapes", "Step", 0, true},
        {"ThrowShapes", "Scale", 1, true},
        {"ThrowShapeStep", "Step", 0, true},
        {"ThrowShapeStep", ".ctor", 1, true},
        {"UpdateCounter", "Update", 0, true},
        {"ThrowShapes", "OtherCount", 0, false},
        {"ThrowShapes", "First", 0, false},
        {"ThrowShapes", "Divide", 1, false},
        {"ThrowShapes", "CountShared", 0, false},
        {"ThrowShapes", "StepTwice", 0, false},
        {"ThrowShapes", "StepLocked", 0, false},
        {"ThrowShapes", "Twice", 1, false},
        {"ThrowShapes", ".ctor", 2, false},
        {"ThrowShapeStepWithStaticConstructor", "Step", 0, false},
    };
    for (const MethodCase& entry : cases)
    {
        MonoClass* klass = ScriptClass(entry.className);
        ASSERT_NE(klass, nullptr) << entry.className;
        MonoMethod* method = mono_class_get_method_from_name(klass, entry.method, entry.parameters);
        ASSERT_NE(method, nullptr) << entry.className << "." << entry.method;
        EXPECT_EQ(MethodCannotThrow(method), entry.cannotThrow) << entry.className << "." << entry.method;
    }
    EXPECT_FALSE(MethodCannotThrow(nullptr));

    MonoClass* shapes = ScriptClass("ThrowShapes");
    MonoImage* image = mono_class_get_image(shapes);
    const UInt32 count = mono_class_get_field_token(mono_class_get_field_from_name(shapes, "count"));
    const UInt32 shared = mono_class_get_field_token(mono_class_get_field_from_name(shapes, "shared"));
    EXPECT_TRUE(IsInstanceFieldToken(image, count));
    EXPECT_FALSE(IsInstanceFieldToken(image, shared));
    const UInt32 rows = UInt32(mono_image_get_table_rows(image, MONO_TABLE_FIELD));
    for (const UInt32 token : {0x04000000u, 0x04000000u | (rows + 1), 0x04FFFFFFu, 0x0A000000u | (count & 0xFFFFFFu)})
        EXPECT_FALSE(IsInstanceFieldToken(image, token)) << std::hex << token;
}
} // namespace
