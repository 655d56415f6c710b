/*
 * Tests the scripting host through the interface the rest of the engine uses, with Mono behind it:
 * handles, class queries, script lookups and the clearing of the GUI layouts. Mono pointers are
 * cast to the interface's opaque types on the way in, and the answers are compared with direct
 * lookups. The layout test changes a static field in the shared runtime and resets it itself.
 */
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptingHost.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Only the type changes: the opaque pointer is the Mono class itself, so results can be compared
// by address.
ScriptingClassPtr AsScripting(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

MonoClassField* StaticField(MonoClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}

TEST(MonoScriptingHostTest, IsInstalledAndHandlesHoldTheirTargets)
{
    ScriptingHostInterface* host = GetScriptingHost();
    // The cast checks that the installed host is the Mono one and not just some host.
    ASSERT_NE(dynamic_cast<MonoScriptingHost*>(host), nullptr);
    MonoObject* object = mono_object_new(mono_domain_get(), ScriptClass("CallTarget"));
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(object);
    const ScriptingGCHandle strong = host->NewPinnedStrongHandle(wrapper);
    const ScriptingGCHandle weak = host->NewWeakHandleTrackingResurrection(wrapper);
    EXPECT_EQ(host->GetHandleTarget(strong), wrapper);
    // The weak handle does not keep the object alive; the strong one, freed last, does that here.
    EXPECT_EQ(host->GetHandleTarget(weak), wrapper);
    EXPECT_EQ(host->GetHandleTarget(0), nullptr);
    host->FreeHandle(weak);
    host->FreeHandle(strong);
    // Handle 0 stands for no handle. Its target is null, and freeing it must be accepted.
    host->FreeHandle(0);
}

TEST(MonoScriptingHostTest, AnswersTheClassQueriesOfTheComponentRules)
{
    ScriptingHostInterface& host = *GetScriptingHost();
    MonoClass* enumerator = FindCoreLibraryClass("System.Collections", "IEnumerator");
    MonoClass* target = ScriptClass("CallTarget");
    // A constructed list type is reached through a field that uses it, while the open definition
    // is found by name, where `1 gives the number of type parameters. Both have to count as
    // generic.
    MonoType* listType = mono_field_get_type(mono_class_get_field_from_name(ScriptClass("AttributeHolder"), "numbers"));
    MonoClass* list = mono_class_from_mono_type(listType);
    MonoClass* listDefinition = FindCoreLibraryClass("System.Collections.Generic", "List`1");

    EXPECT_EQ(host.GetClassName(AsScripting(target)), "CallTarget");
    EXPECT_EQ(host.GetClassNamespace(AsScripting(enumerator)), "System.Collections");
    EXPECT_TRUE(host.IsInterfaceClass(AsScripting(enumerator)));
    EXPECT_FALSE(host.IsInterfaceClass(AsScripting(target)));
    EXPECT_TRUE(host.IsGenericClass(AsScripting(list)));
    EXPECT_TRUE(host.IsGenericClass(AsScripting(listDefinition)));
    EXPECT_FALSE(host.IsGenericClass(AsScripting(target)));
    EXPECT_TRUE(host.IsSubclassOrSame(AsScripting(ScriptClass("DerivedTarget")), AsScripting(target)));
    EXPECT_TRUE(host.IsSubclassOrSame(AsScripting(target), AsScripting(target)));
    // Implementing an interface counts as being a subclass of it. The relation is one-way, and a
    // null class is a subclass of nothing.
    EXPECT_TRUE(host.IsSubclassOrSame(AsScripting(ScriptClass("ExplicitEnumerator")), AsScripting(enumerator)));
    EXPECT_FALSE(host.IsSubclassOrSame(AsScripting(target), AsScripting(ScriptClass("DerivedTarget"))));
    EXPECT_FALSE(host.IsSubclassOrSame(nullptr, AsScripting(target)));
    EXPECT_EQ(host.ClassIDToScriptingClass(kClassIDTransform),
              AsScripting(GetScriptingManager().ClassIDToScriptClass(kClassIDTransform)));
    EXPECT_EQ(host.FindScriptByClass(AsScripting(target)), nullptr);
    EXPECT_EQ(host.FindScriptByClassName("CallTarget"), nullptr);
}

TEST(MonoScriptingHostTest, ClearsTheGUILayoutsAndLogsTheirException)
{
    MonoClass* layouts = GetMonoManager().FindClass("GUILayoutUtility", false);
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), layouts);
    // The counter is static and lives as long as the runtime, so only its increase is checked, not
    // its value.
    int before = 0;
    mono_field_static_get_value(vtable, StaticField(layouts, "ClearCount"), &before);
    GetScriptingHost()->ClearCachedGUILayouts();
    int after = 0;
    mono_field_static_get_value(vtable, StaticField(layouts, "ClearCount"), &after);
    EXPECT_EQ(after, before + 1);

    mono_bool throwing = 1;
    mono_field_static_set_value(vtable, StaticField(layouts, "ThrowOnClear"), &throwing);
    ScriptLog log;
    testing::internal::CaptureStdout();
    GetScriptingHost()->ClearCachedGUILayouts();
    testing::internal::GetCapturedStdout();
    // Reset before the assertions, since a fatal failure would leave the test early and later
    // clearing would keep throwing.
    throwing = 0;
    mono_field_static_set_value(vtable, StaticField(layouts, "ThrowOnClear"), &throwing);
    ASSERT_EQ(log.Listened().size(), 1U);
    EXPECT_EQ(log.Listened()[0].message, "InvalidOperationException: layouts could not be cleared");
    EXPECT_EQ(log.Listened()[0].type, kLogTypeException);
}
} // namespace
