/*
 * Checks how a NotificationManager delivers posts to its observers, and what adding or removing an
 * observer does, also in the middle of a post. The tests register named observers; a post runs one
 * shared static callback, which appends the observer's name to a list, and the tests compare that
 * list with the expected order. The fixture builds a new manager and two possible targets for each
 * test and empties the list first.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Callback is static, so it reaches the manager and the list of calls through the static members.
// m_Manager owns the manager; s_Manager only points to it and is set again by each SetUp.
class NotificationManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        s_Calls.clear();
        s_Manager = nullptr;
        m_Manager = ProduceForTest<NotificationManager>();
        s_Manager = m_Manager.get();
        m_Target = ProduceForTest<EditorExtension>();
        m_Other = ProduceForTest<EditorExtension>();
    }

    // One observer: its name is its user data.
    struct Observer
    {
        std::string name;
        // Observer to remove (by user data) when called, or null.
        Observer* removes = nullptr;
        // Observer to add for the same target when called, or null.
        Observer* adds = nullptr;
    };

    // For a post without a poster the entry's target must be 0, otherwise the poster's instance
    // ID. The name is recorded before the removal and the addition, so an observer that removes
    // itself still shows up in s_Calls.
    static void Callback(Object* poster, void* userData, const NotificationEntry& entry)
    {
        Observer& observer = *static_cast<Observer*>(userData);
        s_Calls.push_back(observer.name);
        EXPECT_EQ(entry.userData, userData);
        EXPECT_EQ(entry.target, poster != nullptr ? poster->GetInstanceID() : 0);
        if (observer.removes != nullptr)
            s_Manager->RemoveObserver(kOnDestroyedComponent, observer.removes);
        if (observer.adds != nullptr)
            s_Manager->AddObserver(kOnDestroyedComponent, &Callback, observer.adds, poster);
    }

    // The observer's address is the user data that Callback casts back, so the observer must
    // outlive each post that can reach it.
    void Observe(Observer& observer, Object* target)
    {
        m_Manager->AddObserver(kOnDestroyedComponent, &Callback, &observer, target);
    }

    ObjectHandle<NotificationManager> m_Manager;
    ObjectHandle<EditorExtension> m_Target;
    ObjectHandle<EditorExtension> m_Other;
    static inline std::vector<std::string> s_Calls;
    static inline NotificationManager* s_Manager = nullptr;
};

TEST_F(NotificationManagerTest, ConstructionNumbersTheNotificationMessages)
{
    EXPECT_EQ(kOnDestroyedComponent.messageID, 0);
    EXPECT_EQ(m_Manager->GetClassID(), kClassIDNotificationManager);
}

TEST_F(NotificationManagerTest, APostCallsEveryObserverOfItsTargetInRegistrationOrder)
{
    Observer first{"first"}, second{"second"}, third{"third"}, elsewhere{"elsewhere"};
    Observe(first, m_Target.get());
    // Registered between two observers of m_Target, so the expected order also shows that entries
    // of another target are skipped without disturbing the rest.
    Observe(elsewhere, m_Other.get());
    Observe(second, m_Target.get());
    Observe(third, m_Target.get());

    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "second", "third"}));

    // A post does not remove the observers it calls.
    s_Calls.clear();
    m_Manager->PostNotification(kOnDestroyedComponent, m_Other.get());
    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"elsewhere", "first", "second", "third"}));
}

TEST_F(NotificationManagerTest, AnObserverRemovedDuringAPostIsNotCalled)
{
    Observer first{"first"}, second{"second"}, third{"third"};
    // The first post calls "first", which removes "second" before its turn, then "third", which
    // removes itself while it runs. That post records first and third, and the next one finds only
    // "first" left.
    first.removes = &second;
    third.removes = &third;
    Observe(first, m_Target.get());
    Observe(second, m_Target.get());
    Observe(third, m_Target.get());

    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "third"}));

    s_Calls.clear();
    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first"}));
}

TEST_F(NotificationManagerTest, AnObserverAddedDuringAPostWaitsForTheNextOne)
{
    Observer late{"late"};
    Observer first{"first"};
    first.adds = &late;
    Observe(first, m_Target.get());

    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first"}));
    // Cleared so that the second post registers nothing more: "late" has exactly one entry, added
    // during the first post.
    first.adds = nullptr;
    s_Calls.clear();
    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "late"}));
}

TEST_F(NotificationManagerTest, ObserversWithoutTargetAreCalledByPostsOfNoObject)
{
    Observer untargeted{"untargeted"}, targeted{"targeted"};
    Observe(untargeted, nullptr);
    Observe(targeted, m_Target.get());
    m_Manager->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"untargeted"});
}

TEST_F(NotificationManagerTest, RemoveObserverRemovesEveryEntryWithTheUserData)
{
    Observer shared{"shared"}, kept{"kept"};
    // Two entries share one user data under different targets. RemoveObserver takes no target, so
    // a single call drops both, and a repeated call has nothing left to remove and answers false.
    Observe(shared, m_Target.get());
    Observe(shared, m_Other.get());
    Observe(kept, m_Target.get());

    Observer unknown{"unknown"};
    EXPECT_FALSE(m_Manager->RemoveObserver(kOnDestroyedComponent, &unknown));
    EXPECT_TRUE(m_Manager->RemoveObserver(kOnDestroyedComponent, &shared));
    EXPECT_FALSE(m_Manager->RemoveObserver(kOnDestroyedComponent, &shared));

    m_Manager->PostNotification(kOnDestroyedComponent, m_Target.get());
    m_Manager->PostNotification(kOnDestroyedComponent, m_Other.get());
    EXPECT_EQ(s_Calls, std::vector<std::string>{"kept"});
}

TEST_F(NotificationManagerTest, MessagesThatAreNotNotificationsAreRefused)
{
    Observer observer{"observer"};
    LogCapture log;
    // The refusal is logged once and leaves no entry behind: the removal answers false and the
    // post calls nobody.
    m_Manager->AddObserver(kOnTransformChanged, &Callback, &observer, m_Target.get());
    EXPECT_EQ(log.Count("Cannot observe the message OnTransformChanged: it is not a notification message."), 1);
    EXPECT_FALSE(m_Manager->RemoveObserver(kOnTransformChanged, &observer));
    m_Manager->PostNotification(kOnTransformChanged, m_Target.get());
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(NotificationManagerTest, TheManagerSitsInSlotTwelve)
{
    EXPECT_EQ(GetNotificationManagerIfExists(), nullptr);
    SetGameManager(ManagerContext::kNotificationManager, m_Manager.get());
    EXPECT_EQ(&GetNotificationManager(), m_Manager.get());
    // Destroying the manager must also empty its slot, or the lookup below would answer a dead
    // object.
    m_Manager.reset();
    EXPECT_EQ(GetNotificationManagerIfExists(), nullptr);
}
} // namespace
