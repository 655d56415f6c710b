/*
 * Checks the tie between a native object and its managed wrapper. ScriptingObjectOf makes or finds
 * the wrapper, BindScriptingWrapper settles which one wins when two are offered, and the wrapper's
 * instance ID and cached pointer lead back to the object. Destroying the object clears that
 * pointer, after which the wrapper compares equal to null. The last test covers wrappers of plain
 * native records, which are found through a garbage collector handle kept in the record.
 */
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>

#include <mono/metadata/class.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
// A weak handle to a new object made and dropped in a frame of its own: the
// collector scans native stacks conservatively.
[[gnu::noinline]] uint32_t WeakHandleToDroppedObject(MonoClass* klass)
{
    volatile char scrub[256];
    for (char& byte : const_cast<char(&)[256]>(scrub))
        byte = 0;
    // A weak handle does not keep its target alive, so the object can go at the next full
    // collection. Inlined into the caller, the call could leave the pointer in a frame that is
    // still scanned, and the object would survive.
    return mono_gchandle_new_weakref(mono_object_new(mono_domain_get(), klass), 0);
}

TEST(ScriptingObjectWrapperTest, OneWrapperPerObjectWithItsIDAndPointer)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    MonoObject* wrapper = ScriptingObjectOf(asset.get());
    ASSERT_NE(wrapper, nullptr);
    // Asking again must return the same managed object, since scripts may compare references.
    EXPECT_EQ(ScriptingObjectOf(asset.get()), wrapper);
    EXPECT_EQ(GetClassName(mono_object_get_class(wrapper)), "TextAsset");
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), asset->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), asset.get());
    EXPECT_EQ(ScriptingObjectToObject(wrapper), asset.get());
    EXPECT_EQ(reinterpret_cast<MonoObject*>(asset->GetCachedScriptingObject()), wrapper);
    EXPECT_EQ(ScriptingObjectOfInstanceID(asset->GetInstanceID(), false), wrapper);
    EXPECT_EQ(ScriptingObjectOfInstanceID(asset->GetInstanceID(), true), wrapper);
    // Instance ID 0 stands for no object and gives null, even with the flag that is true here.
    EXPECT_EQ(ScriptingObjectOfInstanceID(0, true), nullptr);
    EXPECT_EQ(ScriptingObjectOf(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
}

TEST(ScriptingObjectWrapperTest, AClassWithoutItsOwnManagedClassGetsItsNearestMappedBase)
{
    // BuildSettings: GlobalGameManager, GameManager, Object; only Object is
    // wrapped.
    Object* settings = Object::Produce(kClassIDBuildSettings, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wrapper = ScriptingObjectOf(settings);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(mono_object_get_class(wrapper), GetScriptingClassTable().GetClass(kScriptingObject));
    // Produce returns a bare pointer here, so the test destroys the object itself.
    DestroySingleObject(settings);
}

TEST(ScriptingObjectWrapperTest, TwoThreadsBindingOneObjectEndWithOneWrapper)
{
    // The outcome of the race depends on timing, so it is repeated to give either thread a chance
    // to win.
    for (int round = 0; round < 20; ++round)
    {
        ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
        MonoObject* first = NewScriptingWrapperForClassID(kClassIDTextAsset);
        MonoObject* second = NewScriptingWrapperForClassID(kClassIDTextAsset);
        // Pinned handles keep both wrappers alive and in place. The other thread uses one of them,
        // and the loser is still read after the race, when no native object refers to it.
        const uint32_t firstHandle = mono_gchandle_new(first, 1);
        const uint32_t secondHandle = mono_gchandle_new(second, 1);
        std::barrier start(2);
        MonoObject* results[2] = {};
        std::thread other(
            [&]
            {
                // A native thread must be attached before it touches managed objects. Doing so
                // ahead of the barrier keeps the cost of attaching out of the race.
                AttachToScriptingDomain(GetScriptingRootDomain());
                start.arrive_and_wait();
                results[1] = BindScriptingWrapper(second, asset.get());
                DetachFromScriptingDomain();
            });
        start.arrive_and_wait();
        results[0] = BindScriptingWrapper(first, asset.get());
        other.join();
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(reinterpret_cast<MonoObject*>(asset->GetCachedScriptingObject()), results[0]);
        MonoObject* dropped = results[0] == first ? second : first;
        // The losing wrapper must stay unbound; otherwise two managed objects would point to one
        // native object.
        EXPECT_EQ(ScriptingObjectGetCachedPtr(dropped), nullptr);
        mono_gchandle_free(firstHandle);
        mono_gchandle_free(secondHandle);
    }
}

TEST(ScriptingObjectWrapperTest, ADestroyedObjectsWrapperEqualsNull)
{
    Object* asset = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    Object* other = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* wrapper = ScriptingObjectOf(asset);
    MonoObject* otherWrapper = ScriptingObjectOf(other);
    // The wrapper is examined after its native object is destroyed, so the test holds it by a
    // pinned handle of its own.
    const uint32_t handle = mono_gchandle_new(wrapper, 1);
    // A second wrapper of the same object (made by managed code, unbound)
    // carrying its instance ID.
    MonoObject* twin = NewScriptingWrapperForClassID(kClassIDTextAsset);
    // Only the ID is copied, and the twin's cached pointer is left as it was. The offset is looked
    // up by field name because native code has no declaration of the managed layout.
    std::memcpy(reinterpret_cast<char*>(twin) + FindFieldOffset(mono_object_get_class(twin), kScriptingInstanceIDField),
                reinterpret_cast<char*>(wrapper) +
                    FindFieldOffset(mono_object_get_class(wrapper), kScriptingInstanceIDField),
                sizeof(SInt32));

    EXPECT_TRUE(CompareBaseObjects(wrapper, twin));
    EXPECT_FALSE(CompareBaseObjects(wrapper, otherWrapper));
    EXPECT_FALSE(CompareBaseObjects(wrapper, nullptr));
    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));

    DestroySingleObject(asset);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    EXPECT_EQ(ScriptingObjectToObject(wrapper), nullptr);
    // With its object gone the wrapper equals null, yet it still equals the twin with the same ID
    // and differs from the wrapper of the living object.
    EXPECT_TRUE(CompareBaseObjects(wrapper, nullptr));
    EXPECT_TRUE(CompareBaseObjects(wrapper, twin));
    EXPECT_FALSE(CompareBaseObjects(wrapper, otherWrapper));
    mono_gchandle_free(handle);
    DestroySingleObject(other);
}

TEST(ScriptingObjectWrapperTest, ARecordsWrapperIsMadeOnceAndAgainAfterItWasCollected)
{
    struct Record
    {
        // Zero means that no wrapper has been made yet; GetCachedScriptingObject writes the new
        // handle here.
        ScriptingGCHandle handle = 0;
    } record;
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingAnimationCurve);
    MonoObject* wrapper = GetCachedScriptingObject(&record.handle, klass);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(record.handle, 0U);
    EXPECT_EQ(GetCachedScriptingObject(&record.handle, klass), wrapper);
    // The wrapper stores the address of the handle it was given, so the record must stay where it
    // is while the wrapper is in use.
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + FindFieldOffset(klass, "m_Ptr")),
              &record.handle);

    // A handle whose target is gone: replaced.
    mono_gchandle_free(record.handle);
    record.handle = WeakHandleToDroppedObject(klass);
    mono_gc_collect(mono_gc_max_generation());
    // The handle is not zero here, so testing it against zero is not enough: its target has to be
    // looked up, and a null target means making a new wrapper.
    MonoObject* again = GetCachedScriptingObject(&record.handle, klass);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mono_gchandle_get_target(record.handle), again);
    mono_gchandle_free(record.handle);
}

} // namespace
