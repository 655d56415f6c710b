/*
 * Checks that a consistency error is listed once per object and goes away when that object's
 * destruction is announced. The list is shared by the whole process, so the fixture empties it
 * around each test. Removal depends on a notification manager being set when the error is
 * recorded.
 */
#include "Runtime/BaseClasses/ConsistencyErrorList.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ConsistencyErrorListTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }
    void SetUp() override
    {
        GetConsistencyErrorList().clear();
        // A new manager for each test, so no registration from an earlier test can react.
        m_Notifications = ProduceForTest<NotificationManager>();
        SetGameManager(ManagerContext::kNotificationManager, m_Notifications.get());
    }
    void TearDown() override { GetConsistencyErrorList().clear(); }

    // Held here so that the second test can still post through it after the manager slot is set to
    // null.
    ObjectHandle<NotificationManager> m_Notifications;
};

TEST_F(ConsistencyErrorListTest, AnObjectIsRecordedOnceAndDroppedWhenItPostsItsDestruction)
{
    ObjectHandle<EditorExtension> broken = ProduceForTest<EditorExtension>();
    ObjectHandle<EditorExtension> other = ProduceForTest<EditorExtension>();
    ConsistencyErrorList& list = GetConsistencyErrorList();

    RecordConsistencyError(list, broken->GetInstanceID(), "GameObject pointer is invalid");
    RecordConsistencyError(list, broken->GetInstanceID(), "GameObject pointer is invalid");
    RecordConsistencyError(list, other->GetInstanceID(), "GameObject pointer is invalid");
    // Three calls leave two entries, since the repeated one adds nothing.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].instanceID, broken->GetInstanceID());
    EXPECT_EQ(list[0].message, "GameObject pointer is invalid");

    // Only the notification is posted. The object itself is still alive, so the removal comes from
    // the message alone.
    m_Notifications->PostNotification(kOnDestroyedComponent, broken.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].instanceID, other->GetInstanceID());
}

TEST_F(ConsistencyErrorListTest, WithoutANotificationManagerRecordsStayForGood)
{
    // Has to come before the recording, which then finds no manager to register with.
    SetGameManager(ManagerContext::kNotificationManager, nullptr);
    ObjectHandle<EditorExtension> broken = ProduceForTest<EditorExtension>();
    RecordConsistencyError(GetConsistencyErrorList(), broken->GetInstanceID(), "GameObject pointer is invalid");
    m_Notifications->PostNotification(kOnDestroyedComponent, broken.get());
    EXPECT_EQ(GetConsistencyErrorList().size(), 1u);
}
} // namespace
