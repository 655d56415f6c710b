/*
 * Calls the managed methods that the engine reaches through its scripting class table, and checks
 * what they return for small script classes. Invoke looks a method up by its index, runs it as a
 * static method and fails the test if it raises; TypeObject and TypeNames translate between Mono
 * classes and the reflection objects these methods take and return. The last test goes through
 * CallScript instead and reads two plain values.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// An exception is reported with EXPECT, so the test carries on and the caller still receives
// whatever the runtime returned. The null target is right only for static methods.
MonoObject* Invoke(ScriptingClassIndex index, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(GetScriptingClassTable().GetMethod(index), nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    return result;
}

// Reflection methods take a System.Type object rather than a MonoClass pointer. The cast works
// because a MonoReflectionType is itself a managed object.
MonoObject* TypeObject(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

// The simple names of a type array, "null" for a null element.
std::vector<std::string> TypeNames(MonoObject* result)
{
    // A null array and an empty one both give an empty list, so a caller that must tell them apart
    // has to look at the result itself.
    std::vector<std::string> names;
    MonoArray* array = reinterpret_cast<MonoArray*>(result);
    for (int i = 0; array != nullptr && i < int(mono_array_length(array)); ++i)
    {
        MonoReflectionType* type = mono_array_get(array, MonoReflectionType*, i);
        names.push_back(type == nullptr ? "null"
                                        : GetClassName(mono_class_from_mono_type(mono_reflection_type_get_type(type))));
    }
    return names;
}

TEST(EntryPointTest, InvokeMemberPassesNoArgumentForNullAndOneOtherwise)
{
    MonoClass* target = ScriptClass("InvokeTarget");
    ASSERT_NE(target, nullptr);
    MonoObject* instance = mono_object_new(mono_domain_get(), target);
    // mono_object_new only allocates; this call runs the default constructor.
    mono_runtime_object_init(instance);
    MonoString* name = CreateScriptingString("Greet");
    // The third slot is the single optional argument: null makes the entry call the overload
    // without parameters, as the answer "none" shows.
    void* none[] = {instance, name, nullptr};
    EXPECT_EQ(StringResult(Invoke(kScriptingInvokeMember, none)), "none");
    MonoObject* argument = reinterpret_cast<MonoObject*>(CreateScriptingString("x"));
    void* one[] = {instance, name, argument};
    EXPECT_EQ(StringResult(Invoke(kScriptingInvokeMember, one)), "one x");

    MonoString* shout = CreateScriptingString("Shout");
    // The static entry takes a type object where the instance entry takes the target object.
    void* staticNone[] = {TypeObject(target), shout, nullptr};
    EXPECT_EQ(StringResult(Invoke(kScriptingInvokeStatic, staticNone)), "static none");
    void* staticOne[] = {TypeObject(target), shout, argument};
    EXPECT_EQ(StringResult(Invoke(kScriptingInvokeStatic, staticOne)), "static one x");
}

TEST(EntryPointTest, RequiredComponents)
{
    // The expected names are in slot order, with "null" standing for an empty slot.
    struct Case
    {
        const char* script;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // One attribute directly below MonoBehaviour: its three slots as they are.
        {"NeedsCamera", {"Camera", "null", "null"}},
        // Attributes along the chain: the non-null types, nearest class first.
        {"NeedsMore", {"Camera", "TextAsset", "Transform"}},
        {"Unmarked", {}},
    };
    for (const Case& test : cases)
    {
        void* arguments[] = {TypeObject(ScriptClass(test.script))};
        MonoObject* result = Invoke(kScriptingGetRequiredComponents, arguments);
        EXPECT_EQ(TypeNames(result), test.expected) << test.script;
        // An unmarked script must give a null array, not an empty one. TypeNames turns both into
        // an empty list, so the comparison above cannot show the difference.
        if (test.expected.empty())
        {
            EXPECT_EQ(result, nullptr) << test.script;
        }
    }
}

TEST(EntryPointTest, EditorScriptMarkIsSearchedBelowMonoBehaviourOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"MarkedBehaviour", true}, {"BelowMarked", true}, {"Unmarked", false}};
    for (const auto& [script, expected] : cases)
    {
        void* arguments[] = {TypeObject(ScriptClass(script))};
        MonoObject* result = Invoke(kScriptingCheckIsEditorScript, arguments);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0, expected) << script;
    }
    // MonoBehaviour itself and its bases are never searched.
    void* arguments[] = {TypeObject(GetScriptingClassTable().GetClass(kScriptingMonoBehaviour))};
    // Calling with MonoBehaviour itself covers the end of the search: the walk up the base classes
    // stops there, so the answer is false.
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(Invoke(kScriptingCheckIsEditorScript, arguments))));
}

TEST(EntryPointTest, KeyboardControlGoesThroughFocusedControlID)
{
    int control = 42;
    // Mono takes value-type arguments by address, hence the pointer to the int rather than a boxed
    // number.
    void* set[] = {&control};
    Invoke(kScriptingInternalSetKeyboardControl, set);
    EXPECT_EQ(IntResult(Invoke(kScriptingInternalGetKeyboardControl, nullptr)), 42);
    // The class is taken from the method itself, so the test needs no name for it.
    MonoClass* utility =
        mono_method_get_class(GetScriptingClassTable().GetMethod(kScriptingInternalGetKeyboardControl));
    // The focus property's backing field, which the engine's entries read
    // and write without notifications.
    MonoClassField* field = mono_class_get_field_from_name(utility, "s_FocusedControlID");
    ASSERT_NE(field, nullptr);
    int stored = 0;
    // Static fields are stored per domain, so reading one needs the class's vtable in the current
    // domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), utility), field, &stored);
    EXPECT_EQ(stored, 42);
}

TEST(EntryPointTest, SmallTypes)
{
    // The HRESULT has its top bit set and comes back as the negative int -2147467261; the cast to
    // unsigned lets it be compared with the usual hexadecimal form.
    EXPECT_EQ(FloatResult(CallScript("SmallTypes", "WaitSeconds")), 0.5F);
    EXPECT_EQ(unsigned(IntResult(CallScript("SmallTypes", "HResult"))), 0x80004003U);
}
} // namespace
