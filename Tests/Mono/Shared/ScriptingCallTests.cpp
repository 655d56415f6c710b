/*
 * Tests the helpers that call managed methods from native code: the call with one optional
 * argument, calls by name, method lookups, direct compiled entries and constructors. A table of
 * cases drives the argument matching, where a mismatch of type goes to managed dispatch code and a
 * mismatch of count is logged. Managed objects are created inside the tests, because the runtime
 * is started only after the case table has been built.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// The case table names a kind of argument instead of holding an object, since no managed object
// can exist when the table is built.
enum ArgumentKind
{
    kNoArgument,
    kIntArgument,
    kFloatArgument,
    kStringArgument,
    kVectorArgument,
    kWrapperArgument,
    kPlainObjectArgument,
};

// Creates the argument anew for each case. Boxing copies the local value, so its scope may end at
// once. No argument is expressed as null.
MonoObject* MakeArgument(ArgumentKind kind)
{
    MonoDomain* domain = mono_domain_get();
    switch (kind)
    {
    case kNoArgument:
        return nullptr;
    case kIntArgument:
    {
        int value = 41;
        return mono_value_box(domain, mono_get_int32_class(), &value);
    }
    case kFloatArgument:
    {
        float value = 2.5F;
        return mono_value_box(domain, mono_get_single_class(), &value);
    }
    case kStringArgument:
        return reinterpret_cast<MonoObject*>(CreateScriptingString("text"));
    case kVectorArgument:
    {
        // The struct is boxed from three consecutive floats. The first one, 3, is what the
        // expected text "vector 3" shows.
        float vector[3] = {3.0F, 0.0F, 0.0F};
        return mono_value_box(domain, GetScriptingClassTable().GetClass(kScriptingVector3), vector);
    }
    case kWrapperArgument:
        // Allocated without running a constructor, which is enough here because the matching looks
        // at the class of the object.
        return mono_object_new(domain, GetScriptingClassTable().GetClass(kScriptingComponent));
    case kPlainObjectArgument:
        return mono_object_new(domain, ScriptClass("CallTarget"));
    }
    return nullptr;
}

// One call and its expected outcome. The name becomes part of the test name, so it must be unique
// and made of letters and digits.
struct CallCase
{
    const char* name;
    const char* method;
    // A static case passes a null instance.
    bool isStatic;
    ArgumentKind argument;
    // The result as text ("" for null), and a logged error containing this
    // text (null: nothing logged).
    const char* result;
    // Null demands an empty log, while a text has to occur in exactly one message.
    const char* error;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name on
// failure instead of the bytes of the struct.
void PrintTo(const CallCase& call, std::ostream* out)
{
    *out << call.name;
}

class CallMethodWithArgumentTest : public testing::TestWithParam<CallCase>
{
};

TEST_P(CallMethodWithArgumentTest, MatchesWithoutConversionOrReportsTheMismatch)
{
    const CallCase& call = GetParam();
    MonoClass* klass = ScriptClass("CallTarget");
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    // Allocation and construction are separate steps in Mono; without this call the instance would
    // be used unconstructed.
    mono_runtime_object_init(instance);
    // A count of -1 accepts any number of parameters. TakeTwo is therefore found, and the mismatch
    // shows up in the call and not in the lookup.
    MonoMethod* method = mono_class_get_method_from_name(klass, call.method, -1);
    ASSERT_NE(method, nullptr);

    ScriptLog log;
    // No exception slot is passed, so a thrown exception has to show up in the log, as the case
    // with ThrowingGetter expects.
    MonoObject* result =
        CallMethodWithArgument(klass, call.isStatic ? nullptr : instance, method, MakeArgument(call.argument), nullptr);
    std::string text;
    // A boxed int is turned into digits and any other result is read as a string. A null result
    // leaves the text empty.
    if (result != nullptr)
        text = mono_object_get_class(result) == mono_get_int32_class() ? std::to_string(IntResult(result))
                                                                       : StringResult(result);
    EXPECT_EQ(text, call.result);
    if (call.error == nullptr)
        EXPECT_EQ(log.Listened().size(), 0U);
    else
        EXPECT_EQ(log.CountContaining(call.error), 1) << (log.Listened().empty() ? "" : log.Listened()[0].message);
}

// The int 41 comes back as 42 from TakeInt but as "static 41" from the static method. The float
// 2.5 is handed to InvokeMember unchanged, whereas the behaviour's own invocation would cut it to
// an int. An unneeded argument is ignored, but a missing or insufficient one is an error with an
// empty result.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallMethodWithArgumentTest,
    testing::Values(
        CallCase{"IntToInt", "TakeInt", false, kIntArgument, "42", nullptr},
        // No numeric conversion: the engine's dispatch receives the call.
        CallCase{"FloatToIntGoesToInvokeMember", "TakeInt", false, kFloatArgument, "InvokeMember TakeInt 2.5", nullptr},
        CallCase{"StringToString", "TakeString", false, kStringArgument, "string text", nullptr},
        CallCase{"IntToStringGoesToInvokeMember", "TakeString", false, kIntArgument, "InvokeMember TakeString 41",
                 nullptr},
        CallCase{"AnythingToObject", "TakeObject", false, kIntArgument, "object 41", nullptr},
        CallCase{"ValueTypeOfItsClass", "TakeVector", false, kVectorArgument, "vector 3", nullptr},
        CallCase{"DerivedClassToBaseClass", "TakeEngineObject", false, kWrapperArgument, "engine object", nullptr},
        CallCase{"UnrelatedClassGoesToInvokeMember", "TakeEngineObject", false, kPlainObjectArgument,
                 "InvokeMember TakeEngineObject CallTarget", nullptr},
        CallCase{"AGivenArgumentIsIgnoredWithoutParameters", "NoArgs", false, kIntArgument, "none", nullptr},
        CallCase{"StaticMatch", "StaticTakeInt", true, kIntArgument, "static 41", nullptr},
        CallCase{"StaticMismatchGoesToInvokeStatic", "StaticTakeInt", true, kStringArgument,
                 "InvokeStatic CallTarget StaticTakeInt text", nullptr},
        CallCase{"MissingArgument", "TakeInt", false, kNoArgument, "",
                 "Failed to call function TakeInt of class CallTarget\nCalling function TakeInt with no parameters "
                 "but the function requires 1."},
        CallCase{"TooManyParameters", "TakeTwo", false, kIntArgument, "",
                 "Failed to call function TakeTwo of class CallTarget\nCalling function TakeTwo with 1 parameter but "
                 "the function requires 2."},
        CallCase{"ThrowingMethod", "ThrowingGetter", false, kNoArgument, "", "getter threw"}),
    [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST(ScriptingCallTest, NullMethodInstanceAndClassAreReported)
{
    MonoClass* klass = ScriptClass("CallTarget");
    ScriptLog log;
    // The four calls lack, in turn, the method, the instance for an instance method, the class for
    // a static method, and the instance for a call by name. The second and the fourth log the same
    // text, hence the count of two below.
    EXPECT_EQ(CallMethodWithArgument(klass, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CallMethodWithArgument(klass, nullptr, ScriptMethod(klass, "NoArgs"), nullptr, nullptr), nullptr);
    EXPECT_EQ(CallMethodWithArgument(nullptr, nullptr, ScriptMethod(klass, "StaticNoArgs"), nullptr, nullptr), nullptr);
    EXPECT_EQ(CallMethodByName(nullptr, "NoArgs", nullptr, nullptr), nullptr);
    EXPECT_EQ(log.CountContaining("Failed to call function because it was null"), 1);
    EXPECT_EQ(log.CountContaining("Failed to call function NoArgs because the instance was null"), 2);
    EXPECT_EQ(log.CountContaining("Failed to call function StaticNoArgs because the class was null"), 1);
}

TEST(ScriptingCallTest, CallsByNameFindBaseMethodsAndReportMissingOnes)
{
    MonoObject* derived = mono_object_new(mono_domain_get(), ScriptClass("DerivedTarget"));
    mono_runtime_object_init(derived);
    // NoArgs belongs to the base class CallTarget and is found from an instance of the derived
    // class.
    EXPECT_EQ(StringResult(CallMethodByName(derived, "NoArgs", nullptr, nullptr)), "none");
    EXPECT_EQ(StringResult(CallStaticMethodByName(ScriptClass("CallTarget"), "StaticNoArgs", nullptr)), "static none");

    int control = 7;
    void* arguments[] = {&control};
    ScriptLog log;
    // The value is passed as a pointer to the int. Reading 7 back through the getter proves that
    // the argument arrived.
    CallStaticMethodByClassName("GUIUtility", "Internal_SetKeyboardControl", arguments);
    EXPECT_EQ(IntResult(CallStaticMethodByClassName("GUIUtility", "Internal_GetKeyboardControl", nullptr)), 7);
    EXPECT_EQ(CallStaticMethodByName(ScriptClass("CallTarget"), "Absent", nullptr), nullptr);
    EXPECT_EQ(CallStaticMethodByClassName("GUIUtility", "Absent", nullptr), nullptr);
    // The two routes word their report differently: a call with a class pointer names the class,
    // and a call by class name names only the method.
    EXPECT_EQ(log.CountContaining("Couldn't call method Absent in class CallTarget because it wasn't found."), 1);
    EXPECT_EQ(log.CountContaining("Couldn't call method Absent because the method Absent couldn't be found."), 1);
}

TEST(ScriptingCallTest, MethodLookupsWalkTheBasesAndMatchSuffixes)
{
    MonoClass* derived = ScriptClass("DerivedTarget");
    // The flag asks for static methods only. Twice is an instance method, so it is found with
    // false and not with true, while StaticNoArgs passes with true.
    EXPECT_NE(FindMethodByName(derived, "Twice", false), nullptr);
    EXPECT_EQ(FindMethodByName(derived, "Twice", true), nullptr);
    EXPECT_NE(FindMethodByName(derived, "StaticNoArgs", true), nullptr);
    EXPECT_NE(FindParameterlessInstanceMethod(derived, "NoArgs"), nullptr);
    EXPECT_EQ(FindParameterlessInstanceMethod(derived, "TakeInt"), nullptr);

    // An explicit interface implementation carries the interface in its name. The exact name
    // get_Current therefore finds nothing, and the suffix search is the way to reach it.
    MonoMethod* current = FindMethodBySuffix(ScriptClass("ExplicitEnumerator"), "get_Current");
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(mono_method_get_name(current), "System.Collections.IEnumerator.get_Current");
    EXPECT_EQ(FindMethodByName(ScriptClass("ExplicitEnumerator"), "get_Current", false), nullptr);
}

// The direct entry and the runtime's invocation give the same result and the
// same exception.
TEST(ScriptingCallTest, TheCompiledEntryAndTheRuntimeInvocationAgree)
{
    MonoClass* klass = ScriptClass("CallTarget");
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    mono_runtime_object_init(instance);
    // While direct calls are off there is no entry, so callers must be able to fall back to the
    // runtime's invocation.
    EXPECT_EQ(GetMethodCompiledEntry(mono_domain_get(), ScriptMethod(klass, "Twice")), nullptr);

    SetScriptingDirectCallsEnabled(true);
    // The compiled entry takes the instance first and the place for an exception last, and returns
    // the int itself instead of a boxed object.
    typedef int (*IntEntry)(MonoObject*, MonoException**);
    for (const char* name : {"Twice", "ThrowingGetter"})
    {
        MonoMethod* method = ScriptMethod(klass, name);
        IntEntry entry = reinterpret_cast<IntEntry>(GetMethodCompiledEntry(mono_domain_get(), method));
        ASSERT_NE(entry, nullptr);
        MonoException* thunkException = nullptr;
        const int thunkResult = entry(instance, &thunkException);
        MonoObject* invokeException = nullptr;
        MonoObject* invokeResult = mono_runtime_invoke(method, instance, nullptr, &invokeException);
        // Both ways must agree on whether something was thrown. The results are compared only
        // without an exception, since a throwing call has no usable return value.
        EXPECT_EQ(thunkException == nullptr, invokeException == nullptr) << name;
        if (thunkException != nullptr && invokeException != nullptr)
            EXPECT_EQ(mono_object_get_class(reinterpret_cast<MonoObject*>(thunkException)),
                      mono_object_get_class(invokeException));
        else
            EXPECT_EQ(thunkResult, IntResult(invokeResult)) << name;
    }
    // Switched off again, because the setting is global and would otherwise carry over to other
    // tests.
    SetScriptingDirectCallsEnabled(false);
}

TEST(ScriptingCallTest, DefaultConstructorOfTheObjectsOwnClassOnly)
{
    MonoClass* probe = ScriptClass("ConstructorProbe");
    MonoObject* object = mono_object_new(mono_domain_get(), probe);
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    // The constructor sets the field to 5, so this value shows that it ran on the merely allocated
    // object.
    EXPECT_EQ(*reinterpret_cast<int*>(reinterpret_cast<char*>(object) + FindFieldOffset(probe, "set")), 5);

    // Only a constructor with an argument: nothing runs, the base's
    // parameterless one is not searched.
    MonoClass* argumentOnly = ScriptClass("OnlyArgumentConstructor");
    MonoObject* other = mono_object_new(mono_domain_get(), argumentOnly);
    MonoClassField* baseRuns = mono_class_get_field_from_name(ScriptClass("ConstructorBase"), "BaseRuns");
    // The base class counts its constructor runs in a static field that other tests may have
    // raised, so the value before is compared with the value after.
    int before = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ScriptClass("ConstructorBase")), baseRuns,
                                &before);
    RunDefaultConstructor(other, &exception);
    int after = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ScriptClass("ConstructorBase")), baseRuns, &after);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(after, before);
}

TEST(ScriptingCallTest, ClassAndValueQueries)
{
    MonoClass* holder = ScriptClass("AttributeHolder");
    MonoClass* opaque = GetScriptingClassTable().GetClass(kScriptingImageEffectOpaque);
    EXPECT_TRUE(MethodHasAttribute(ScriptMethod(holder, "Marked"), opaque));
    EXPECT_FALSE(MethodHasAttribute(ScriptMethod(holder, "Unmarked"), opaque));

    MonoClassField* numbers = mono_class_get_field_from_name(holder, "numbers");
    MonoType* listType = mono_field_get_type(numbers);
    // The kind of the type is passed along with the type. A list yields its size and items fields,
    // while a plain array has no such field and gives null.
    MonoClassField* size = GetListSizeField(mono_type_get_type(listType), listType);
    ASSERT_NE(size, nullptr);
    EXPECT_STREQ(mono_field_get_name(size), "_size");
    EXPECT_NE(GetListItemsField(mono_type_get_type(listType), listType), nullptr);
    MonoType* arrayType = mono_field_get_type(mono_class_get_field_from_name(holder, "plain"));
    EXPECT_EQ(GetListSizeField(mono_type_get_type(arrayType), arrayType), nullptr);

    mono_bool yes = 1;
    mono_bool no = 0;
    int one = 1;
    EXPECT_TRUE(UnboxBoolean(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(UnboxBoolean(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    // Only a boxed boolean can be true: a boxed int 1 is a different type and gives false, as null
    // does.
    EXPECT_FALSE(UnboxBoolean(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(UnboxBoolean(nullptr));

    EXPECT_EQ(GetParentClass(ScriptClass("DerivedTarget")), ScriptClass("CallTarget"));
    EXPECT_EQ(GetMethodReturnClass(ScriptMethod(ScriptClass("CallTarget"), "NoArgs")), mono_get_string_class());
    EXPECT_EQ(GetMethodReturnClass(ScriptMethod(holder, "Marked")), nullptr);
    // A null array counts as empty, so callers can use the length without a check of their own.
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(GetScriptingArrayLength(mono_array_new(mono_domain_get(), mono_get_int32_class(), 3)), 3);
}
} // namespace
