/*
 * Checks the process-wide table of manager slots: the class ID each slot expects, how a manager is
 * set into slots and how its destruction empties them. The fixture registers the object model once
 * for its tests, which then share that one context, so a test that fills slots must leave them
 * empty. The test for unregistered classes needs a registry with a single class in it and
 * therefore does its work in a child process.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class ManagerContextTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }
};

TEST_F(ManagerContextTest, SlotsKnowTheClassIDsOfTheirManagers)
{
    // The position is the slot number: slot 0 expects 129, slot 22 expects 196. A slot without an
    // entry here would be compared with 0.
    const ClassID expected[ManagerContext::kManagerCount] = {129, 13, 78,  11,  94,  116, 30, 5,   71,  98,  55, 141,
                                                             52,  47, 147, 149, 155, 126, 29, 104, 127, 157, 196};
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(context.m_ManagerClassIDs[slot], expected[slot]) << "slot " << slot;
    EXPECT_EQ(ManagerContext::kGlobalManagerCount, 18);
}

TEST(ManagerContextClassIDTest, ASlotWhoseClassIsNotRegisteredKeepsMinusOne)
{
    // This style starts the test program afresh for the child, so its registry holds nothing
    // registered by the fixture's tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Object::RegisterClassIDCallbacks(kClassIDTagManager, &TagManager::RegisterClass, nullptr, nullptr);
            Object::InitializeClassRegistry();
            ManagerContext& context = GetManagerContext();
            context.InitClassIDs();
            bool ok = context.m_ManagerClassIDs[ManagerContext::kTagManager] == kClassIDTagManager;
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                ok = ok && (slot == ManagerContext::kTagManager || context.m_ManagerClassIDs[slot] == -1);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ManagerContextTest, DestroyingAManagerClearsEverySlotThatHoldsIt)
{
    // A raw pointer, because the test destroys the manager itself further down.
    TagManager* manager =
        static_cast<TagManager*>(Object::Produce(kClassIDTagManager, 0, kMemBaseObject, kCreateObjectDefault));
    ObjectHandle<TagManager> other = ProduceForTest<TagManager>();
    SetGameManager(ManagerContext::kTagManager, manager);
    // The same manager now sits in two slots, so clearing must go on after the first match.
    SetGameManager(ManagerContext::kScene, manager);
    SetGameManager(ManagerContext::kTimeManager, other.get());
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kScene), manager);
    EXPECT_EQ(&GetGameManager(ManagerContext::kTagManager), manager);

    DestroySingleObject(manager);
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kTagManager), nullptr);
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kScene), nullptr);
    EXPECT_EQ(GetGameManagerForHooks(ManagerContext::kTimeManager), other.get());
    // Destroying the second manager also leaves its slot empty for later tests.
    other.reset();
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kTimeManager), nullptr);
}

TEST_F(ManagerContextTest, GlobalManagersAreNamedAfterTheirClass)
{
    ObjectHandle<TagManager> tags = ProduceForTest<TagManager>();
    ObjectHandle<NotificationManager> notifications = ProduceForTest<NotificationManager>();
    EXPECT_STREQ(tags->GetName(), "TagManager");
    EXPECT_STREQ(notifications->GetName(), "NotificationManager");
    EXPECT_TRUE(IsDerivedFrom(tags.get(), kClassIDGlobalGameManager));
}

TEST_F(ManagerContextTest, TheWorldIsAlwaysRunning)
{
    EXPECT_TRUE(IsWorldRunning());
}
} // namespace
