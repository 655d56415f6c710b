/*
 * Checks how the scripting side compares, tests and hashes wrappers of native engine objects. The
 * expressions under test live in script methods of a class called Identity: the tests hand
 * wrappers to it through CallScript, and the small helpers unbox the answers. Equality here
 * follows the instance ID and the state of the native object, not the identity of the managed
 * wrapper.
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

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// A null result reads as false, so a call that returns nothing fails an EXPECT_TRUE but satisfies
// an EXPECT_FALSE.
bool BoolResult(MonoObject* result)
{
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

int HashOf(MonoObject* wrapper)
{
    void* arguments[] = {wrapper};
    return IntResult(CallScript("Identity", "Hash", arguments));
}

// Writes the managed field directly, with no binding involved. The field is looked up on the class
// behind kScriptingObject, and the ID is passed by address because Mono copies a value-type field
// from a pointer.
void SetWrapperInstanceID(MonoObject* wrapper, InstanceID id)
{
    mono_field_set_value(
        wrapper, mono_class_get_field_from_name(GetScriptingClassTable().GetClass(kScriptingObject), "m_InstanceID"),
        &id);
}

// The array has two slots in either case; methods that look at a single wrapper, such as Truth,
// are called with b left null.
bool CallIdentity(const char* method, MonoObject* a, MonoObject* b = nullptr)
{
    void* arguments[] = {a, b};
    return BoolResult(CallScript("Identity", method, arguments));
}

TEST(EngineObjectTest, DestroyedObjectAndNullCompareEqualBothWays)
{
    Object* asset = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wrapper = ScriptingObjectOf(asset);
    ASSERT_NE(wrapper, nullptr);
    const InstanceID id = asset->GetInstanceID();
    EXPECT_FALSE(CallIdentity("EqualsNull", wrapper));
    EXPECT_TRUE(CallIdentity("Truth", wrapper));
    EXPECT_EQ(HashOf(wrapper), id);

    // The managed wrapper outlives the native object. From here the asset pointer dangles, which
    // is why the ID was copied beforehand.
    DestroySingleObject(asset);
    EXPECT_TRUE(CallIdentity("EqualsNull", wrapper));
    EXPECT_TRUE(CallIdentity("NullEquals", wrapper));
    EXPECT_FALSE(CallIdentity("DiffersFromNull", wrapper));
    EXPECT_FALSE(CallIdentity("Truth", wrapper));
    // The hash code stays the instance ID after destruction.
    EXPECT_EQ(HashOf(wrapper), id);
}

TEST(EngineObjectTest, TwoWrappersOfOneLiveObjectAreEqual)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    MonoObject* bound = ScriptingObjectOf(asset.get());
    // A second, unbound wrapper that names the object by its instance ID.
    MonoObject* twin = NewScriptingWrapperForClassID(kClassIDTextAsset);
    ASSERT_NE(twin, nullptr);
    // Both wrappers now carry the same ID while being different managed objects, so a plain
    // reference comparison would report them as unequal.
    SetWrapperInstanceID(twin, asset->GetInstanceID());
    EXPECT_TRUE(CallIdentity("Same", bound, twin));
}

TEST(EngineObjectTest, EqualsWithOtherKindsOfObjectIsFalse)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    MonoObject* wrapper = ScriptingObjectOf(asset.get());
    EXPECT_FALSE(CallIdentity("EqualsString", wrapper));
    EXPECT_FALSE(CallIdentity("EqualsBoxedNumber", wrapper));
}

TEST(EngineObjectTest, InstanceCallThroughNullRaisesBeforeNativeCode)
{
    // ToString has no native function registered yet: reaching it would give
    // a missing-method exception instead.
    EXPECT_EQ(StringResult(CallScript("Identity", "ToStringThroughNull")), "NullReferenceException");
}
} // namespace
