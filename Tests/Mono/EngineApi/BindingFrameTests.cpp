/*
 * Checks how calls and objects cross between C# and native code. The first two tests register
 * small native functions under BindingProbe names and then run script methods that call them, so
 * each registration has to come before its script call; TakeString leaves its text in a global for
 * the test to read. The remaining tests work on wrappers directly: one bound to its native object,
 * one that holds only an instance ID and must be resolved or loaded, and one bound on creation.
 */
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
int FirstFunction()
{
    return 1;
}

int LaterFunction()
{
    return 2;
}

// The raw byte as it arrives, so a binding that read more than the byte would
// show it.
int TakeBool(std::uint8_t value)
{
    // Adding 10 when the conversion says true lets one number report both things: a result of 11
    // means the byte was 1 and counted as true, 0 means it was 0 and counted as false.
    return ScriptingBoolToBool(value) ? 10 + int(value) : int(value);
}

// Holds the text of the last TakeString call, since the call itself returns only the length.
std::string gLastText;
int TakeString(MonoString* value)
{
    gLastText = MonoStringToUTF8(value);
    return int(gLastText.size());
}

// Makes a wrapper that knows its object only by ID. The field is looked up on the scripting base
// class, and the cached native pointer is not set, so a conversion has to go through the ID.
MonoObject* UnboundWrapper(ClassID wrapperClass, InstanceID id)
{
    MonoObject* wrapper = NewScriptingWrapperForClassID(wrapperClass);
    mono_field_set_value(
        wrapper, mono_class_get_field_from_name(GetScriptingClassTable().GetClass(kScriptingObject), "m_InstanceID"),
        &id);
    return wrapper;
}

TEST(BindingFrameTest, ASecondRegistrationUnderOneNameKeepsTheLaterFunction)
{
    AddInternalCall("BindingProbe::Which", reinterpret_cast<const void*>(&FirstFunction));
    AddInternalCall("BindingProbe::Which", reinterpret_cast<const void*>(&LaterFunction));
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "CallWhich")), 2);
}

TEST(BindingFrameTest, BoolAndStringArgumentsArriveRight)
{
    AddInternalCall("BindingProbe::TakeBool", reinterpret_cast<const void*>(&TakeBool));
    AddInternalCall("BindingProbe::TakeString", reinterpret_cast<const void*>(&TakeString));
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "BoolTrue")), 11);
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "BoolFalse")), 0);
    // Overwritten before the call, so an empty text afterwards proves that the function ran and
    // converted the null string, and is not left from the start.
    gLastText = "stale";
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "StringNull")), 0);
    EXPECT_EQ(gLastText, "");
    gLastText = "stale";
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "StringEmpty")), 0);
    EXPECT_EQ(gLastText, "");
    EXPECT_EQ(IntResult(CallScript("BindingProbe", "StringText")), 4);
}

TEST(BindingFrameTest, WrapperConversionChecksTheClassOnlyWhenResolvingByID)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    MonoObject* bound = ScriptingObjectOf(asset.get());
    const InstanceID id = asset->GetInstanceID();

    EXPECT_EQ(ScriptingObjectToObject<TextAsset>(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectToObject<TextAsset>(bound), asset.get());
    // A bound wrapper is returned with no class test.
    EXPECT_EQ(ScriptingObjectToObjectOfClass(bound, kClassIDGameObject), asset.get());
    // An unbound wrapper is resolved by its instance ID, then class-tested.
    EXPECT_EQ(ScriptingObjectToObject<TextAsset>(UnboundWrapper(kClassIDTextAsset, id)), asset.get());
    EXPECT_EQ(ScriptingObjectToObject<Object>(UnboundWrapper(kClassIDTextAsset, id)), asset.get());
    // The same ID resolves for TextAsset and for its base Object above, but a GameObject is asked
    // for here, so the class test turns it into null.
    EXPECT_EQ(ScriptingObjectToObjectOfClass(UnboundWrapper(kClassIDTextAsset, id), kClassIDGameObject), nullptr);
}

TEST(BindingFrameTest, DestroyedObjectGivesNullAndUnloadedAssetIsLoadedAgain)
{
    Object* doomed = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wrapper = ScriptingObjectOf(doomed);
    DestroySingleObject(doomed);
    EXPECT_EQ(ScriptingObjectToObject<TextAsset>(wrapper), nullptr);

    RecordingPersistentManager files;
    const InstanceID unloaded = 0x7ff0;
    // Registers an ID for which no object is in memory yet, so the conversion below can succeed
    // only by loading it.
    files.MakeLoadable(unloaded);
    Object* loaded = ScriptingObjectToObject<EditorExtension>(UnboundWrapper(kClassIDTextAsset, unloaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), unloaded);
    // Exactly one request: the object came from a load, and the conversion did not ask for it
    // twice.
    EXPECT_EQ(files.GetReadRequests().size(), 1U);
    // No handle owns the loaded object, so it is destroyed through the manager that made it.
    files.DestroyLoadedObjects();
}
TEST(BindingFrameTest, InternalCreateBindsANewObjectToTheConstructedWrapper)
{
    MonoObject* wrapper = NewScriptingWrapperForClassID(kClassIDTextAsset);
    ASSERT_NE(wrapper, nullptr);
    ObjectHandle<Object> made(InternalCreateObject(wrapper, kClassIDTextAsset));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), kClassIDTextAsset);
    // The binding is checked in both directions, from wrapper to object here and from object to
    // wrapper on the next line.
    EXPECT_EQ(ScriptingObjectToObject<TextAsset>(wrapper), made.get());
    EXPECT_EQ(ScriptingObjectOf(made.get()), wrapper);
    // A class that cannot be made binds nothing.
    MonoObject* other = NewScriptingWrapperForClassID(kClassIDTextAsset);
    EXPECT_EQ(InternalCreateObject(other, ClassID(-1)), nullptr);
    // The failed creation must leave the wrapper without a native pointer, as it was before the
    // call.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(other), nullptr);
}
} // namespace
