// The handles of background operations: AsyncOperation's state and release,
// and the bundle an AssetBundleCreateRequest's operation made.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/AssetBundleCreateOperation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Mono/Application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Atomic because the last release, and with it the destructor, may run on the runtime's finalizer
// thread.
std::atomic<int> gDeleted{0};

// Stands in for the operation that makes a bundle from memory or a download.
class TestBundleOperation : public AssetBundleCreateOperation
{
public:
    explicit TestBundleOperation(InstanceID bundle) : m_Bundle(bundle) {}
    ~TestBundleOperation() override { ++gDeleted; }
    // Done with full progress from the start, so the tests can ask the getters without running a
    // frame.
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0F; }
    InstanceID GetAssetBundleInstanceID() const override { return m_Bundle; }

private:
    InstanceID m_Bundle;
};

// A handle of the class holding the operation's first reference.
MonoObject* Handle(ScriptingClassIndex handleClass, AsyncOperation* operation)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), GetScriptingClassTable().GetClass(handleClass));
    SetPointerWrapperAddress(handle, operation);
    return handle;
}

// Invokes an instance method without arguments on the handle, which serves property getters and
// InternalDestroy alike. A managed exception is caught in the out parameter and fails the test
// instead of spreading.
MonoObject* Get(MonoObject* handle, const char* getter)
{
    MonoMethod* method = FindMethodByName(mono_object_get_class(handle), getter, false);
    EXPECT_NE(method, nullptr) << getter;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, handle, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return result;
}

TEST(AsyncOperationBindingTest, ARequestAnswersTheBundleItsOperationMadeOrNull)
{
    RunInApplicationPlayer(
        []
        {
            Object* bundle = Object::Produce(kClassIDAssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(bundle, nullptr);
            MonoObject* made =
                Handle(kScriptingAssetBundleCreateRequest, new TestBundleOperation(bundle->GetInstanceID()));
            // The operation hands out just an instance ID. The getter turns it into a managed
            // wrapper, and the wrapper's cached pointer must lead back to the same native bundle.
            MonoObject* wrapper = Get(made, "get_assetBundle");
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), bundle);
            EXPECT_TRUE(BoolOf(Get(made, "get_isDone")));

            // Instance ID 0 names no object, so this operation is done but has no bundle, and the
            // getter answers null.
            MonoObject* none = Handle(kScriptingAssetBundleCreateRequest, new TestBundleOperation(0));
            EXPECT_EQ(Get(none, "get_assetBundle"), nullptr);
            EXPECT_EQ(
                StringOf(CallStaticMethodByName(ApplicationScriptsClass("HandleProbe"), "ScriptMadeHandles", nullptr)),
                "False False True");

            // The finalizer's release: the handle's reference goes back once.
            for (MonoObject* handle : {made, none, made})
                Get(handle, "InternalDestroy");
            // Three calls on two handles delete two operations. The first InternalDestroy on made
            // releases its operation and clears the stored address, so the second finds null and
            // releases nothing. Without the clearing, the second call would work on a deleted
            // operation.
            EXPECT_EQ(gDeleted, 2);
            EXPECT_EQ(GetPointerWrapperAddress(made), nullptr);
            CallStaticMethodByName(ApplicationScriptsClass("HandleProbe"), "Collect", nullptr);
        });
}
} // namespace
