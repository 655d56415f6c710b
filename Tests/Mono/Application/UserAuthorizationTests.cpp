// User-authorization requests from scripts: granted modes, the pending
// request, its dialog and the reply.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Mono/Application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

#include <mono/metadata/object.h>

namespace
{
// The mode is a set of bits passed by address. The result is the managed handle that IsDone asks
// about.
MonoObject* Request(int mode)
{
    void* arguments[] = {&mode};
    return CallProbe("RequestAuthorization", arguments);
}

bool IsDone(MonoObject* handle)
{
    void* arguments[] = {handle};
    return BoolOf(CallProbe("IsDone", arguments));
}

void Reply(bool granted)
{
    // A managed bool is passed here as a one-byte MonoBoolean, so the C++ bool is converted before
    // its address is taken.
    MonoBoolean value = granted ? 1 : 0;
    void* arguments[] = {&value};
    CallProbe("Reply", arguments);
}

TEST(UserAuthorizationTest, GrantedModesAnswerAtOnceWithoutADialogOrALogEntry)
{
    RunInApplicationPlayer(
        []
        {
            LogRecorder log;
            UserAuthorizationManager& manager = GetUserAuthorizationManager();
            // Bits 1 and 2 are granted from the start, and 3 is both together, so none of these
            // requests has to wait for a reply.
            for (int mode : {1, 2, 3})
            {
                MonoObject* handle = Request(mode);
                ASSERT_NE(handle, nullptr);
                EXPECT_TRUE(IsDone(handle)) << mode;
                EXPECT_EQ(manager.GetDialogBehaviour(), nullptr);
                EXPECT_EQ(manager.GetDialog(), nullptr);
            }
            // Asking for no bits at all is answered with true.
            int none = 0;
            void* arguments[] = {&none};
            EXPECT_TRUE(BoolOf(CallProbe("HasAuthorization", arguments)));
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}

TEST(UserAuthorizationTest, APendingRequestHasADialogUntilATrueReplyGrantsItsBits)
{
    RunInApplicationPlayer(
        []
        {
            UserAuthorizationManager& manager = GetUserAuthorizationManager();
            // Bit 4 is outside the granted 1 and 2, so this request stays pending until the reply.
            MonoObject* handle = Request(4);
            EXPECT_FALSE(IsDone(handle));
            EXPECT_EQ(manager.GetAuthorizationRequest(), 4);

            // No managed dialog class exists: the add is refused with the
            // engine's text and no behaviour is answered.
            LogRecorder log;
            // The null answer does not mean that nothing happened: the call leaves a dialog object
            // behind, which the next lines examine.
            EXPECT_EQ(manager.GetDialogBehaviour(), nullptr);
            Orvex::GameObject* dialog = manager.GetDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetName(), std::string());
            EXPECT_EQ(dialog->GetHideFlags(), 1);
            EXPECT_NE(dialog->QueryTransform(), nullptr);
            EXPECT_EQ(log.CountContaining("UserAuthorizationDialog"), 1) << log.Text();
            // The ID is kept because the pointer cannot be used once the object is destroyed,
            // while an ID can still be compared and looked up.
            const InstanceID first = dialog->GetInstanceID();
            // Asking again while the dialog lives must reuse it, which the unchanged ID shows.
            manager.GetDialogBehaviour();
            EXPECT_EQ(manager.GetDialog()->GetInstanceID(), first);

            DestroyObjectImmediate(dialog, false);
            // With the old dialog destroyed under a request that is still pending, this call has
            // to make a new one, seen by its different ID.
            manager.GetDialogBehaviour();
            ASSERT_NE(manager.GetDialog(), nullptr);
            const InstanceID second = manager.GetDialog()->GetInstanceID();
            EXPECT_NE(second, first);

            Reply(true);
            EXPECT_TRUE(IsDone(handle));
            // The reply also destroys the dialog: the ID resolves to nothing and the manager no
            // longer points at it.
            EXPECT_EQ(Object::IDToPointer(second), nullptr);
            EXPECT_EQ(manager.GetDialog(), nullptr);
            int mode = 4;
            void* arguments[] = {&mode};
            EXPECT_TRUE(BoolOf(CallProbe("HasAuthorization", arguments)));
            // Bit 4 is now among the granted ones, so a new request for it is done at once and
            // brings up no dialog.
            EXPECT_TRUE(IsDone(Request(4)));
            EXPECT_EQ(manager.GetDialogBehaviour(), nullptr);
        });
}

TEST(UserAuthorizationTest, AFalseReplyGrantsNothingAndASecondRequestWhilePendingIsRefused)
{
    RunInApplicationPlayer(
        []
        {
            MonoObject* pending = Request(4);
            // Made after the first request, so the single entry expected below can come just from
            // the second.
            LogRecorder log;
            MonoObject* refused = Request(8);
            // A refused request gets a handle that is already done, so a script waiting on it is
            // not held up, while the first request goes on waiting.
            EXPECT_TRUE(IsDone(refused));
            EXPECT_FALSE(IsDone(pending));
            ASSERT_EQ(log.Entries().size(), 1U);
            EXPECT_EQ(log.Entries()[0].message, "A RequestUserAuthorization is already pending.");
            EXPECT_EQ(log.Entries()[0].mode, 1);

            Reply(false);
            // Done means answered, not granted: a false reply finishes the handle too, and the
            // bits have to be asked for separately.
            EXPECT_TRUE(IsDone(pending));
            EXPECT_FALSE(GetUserAuthorizationManager().HasUserAuthorization(4));
            EXPECT_EQ(GetUserAuthorizationManager().GetAuthorizationRequest(), 0);
        });
}

TEST(UserAuthorizationTest, ACoroutineWaitingOnARequestResumesWithTheReply)
{
    RunInApplicationPlayer(
        []
        {
            Orvex::GameObject& waiter = CreateGameObject("Waiter", {"Transform"});
            std::string error;
            AddComponent(waiter, kClassIDMonoBehaviour,
                         CreateMonoScriptForClass(ApplicationScriptsClass("AuthorizationWaiter")), &error);
            ASSERT_EQ(error, "");
            // Gives the script frames in which to start and reach its wait. The empty journal then
            // shows that it has not got past the request.
            RunFrames(2);
            EXPECT_EQ(TakeJournal(), "");
            Reply(true);
            // No frame runs between the reply and this read, so the coroutine must resume within
            // the reply itself.
            EXPECT_EQ(TakeJournal(), "answered True");
        });
}

// The handle's finalizer may give back the last reference on the runtime's
// finalizer thread: the deletion touches no main-thread state.
TEST(UserAuthorizationTest, TheLastReleaseMayComeFromAnotherThread)
{
    RunInApplicationPlayer(
        []
        {
            UserAuthorizationManager& manager = GetUserAuthorizationManager();
            // Called natively, the request hands its reference to the caller with no managed
            // handle involved, so the test has to release both operations itself.
            AsyncOperation* pending = manager.RequestUserAuthorization(4);
            AsyncOperation* refused = manager.RequestUserAuthorization(4);
            manager.DialogResult(true);
            // After the reply the manager holds no reference any more. The one left belongs to the
            // test, so the Release on the other thread is the one that deletes the operation.
            EXPECT_EQ(pending->GetRetainCount(), 1);
            std::thread releaser(
                [&]
                {
                    pending->Release();
                    refused->Release();
                });
            releaser.join();
            // The grant is kept by the manager, not by the operation, and so outlives it.
            EXPECT_TRUE(manager.HasUserAuthorization(4));
        });
}
} // namespace
