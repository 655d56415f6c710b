/*
 * Checks when a behaviour is registered with the Update, FixedUpdate and LateUpdate managers, and
 * in what order a pass calls it. TestBehaviour owns one list node per manager and appends to the
 * shared gCalls from its hooks; the tests run a manager by hand and compare that record. Much of
 * the work happens inside a running pass, where behaviours are disabled, enabled, added or
 * destroyed by a hook. The fixture keeps the behaviours it made in a list and destroys them after
 * each test, so one destroyed earlier has to be forgotten first.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every hook call, in order: (behaviour number, 'U' / 'F' / 'L').
std::vector<std::pair<int, char>> gCalls;

// A behaviour that registers with the Update, FixedUpdate and LateUpdate
// managers and records its calls; a test may give it work to do in a hook.
class TestBehaviour : public Behaviour
{
public:
    TestBehaviour(MemLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override
    {
        // Offered before the work, which may destroy this behaviour.
        if (offerDirectCall)
            m_UpdateNode.SetDirectCall(&DirectUpdate, this);
        Hook('U', onUpdate);
    }
    void ClearDirectCall() { m_UpdateNode.ClearDirectCall(); }

    // What a behaviour leaves with its Update manager: recorded as 'D'.
    static void DirectUpdate(void* target, void** error)
    {
        // The target is the behaviour itself, passed to SetDirectCall along with this function,
        // since a static function has no object of its own.
        TestBehaviour* behaviour = static_cast<TestBehaviour*>(target);
        gCalls.emplace_back(behaviour->number, 'D');
        *error = behaviour->directError;
        // Runs a copy for the same reason as Hook: destroying the behaviour would also destroy the
        // function being executed.
        if (std::function<void()> copy = behaviour->onDirectUpdate)
            copy();
    }
    void FixedUpdate() override { Hook('F', onFixedUpdate); }
    void LateUpdate() override { Hook('L', nullptr); }

    int number = 0;
    // Read only when the behaviour is added to its managers. A change made while it is registered
    // takes effect after it has left and come back.
    int executionOrder = 0;
    int addCount = 0;
    int removeCount = 0;
    std::function<void()> onUpdate;
    std::function<void()> onFixedUpdate;
    bool offerDirectCall = false;
    void* directError = nullptr;
    std::function<void()> onDirectUpdate;

protected:
    // The counters show how often registration really happened, which tells a call that was
    // ignored from a remove followed by an add.
    void AddToManager() override
    {
        ++addCount;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, executionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, executionOrder);
    }

    void RemoveFromManager() override
    {
        ++removeCount;
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

private:
    void Hook(char kind, const std::function<void()>& work)
    {
        // Recorded before the work, since number may no longer be readable once the work has
        // destroyed this behaviour.
        gCalls.emplace_back(number, kind);
        // A copy: the work may destroy this behaviour, and the function with it.
        if (std::function<void()> copy = work)
            copy();
    }

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

class BehaviourTest : public testing::Test
{
protected:
    // Runs once for the whole suite; the managers are then shared by its tests, which is why
    // TearDown checks that the Update manager is empty.
    static void SetUpTestSuite()
    {
        InitializeObjectModelForTests();
        CreateBehaviourManagers();
    }

    void SetUp() override
    {
        gCalls.clear();
        m_GameObject = ProduceForTest<Orvex::GameObject>();
        m_GameObject->Activate();
    }

    void TearDown() override
    {
        // Behaviours go before their game objects, as Destroy still asks for the game object to
        // detach them from it.
        for (TestBehaviour* behaviour : m_Behaviours)
            Destroy(behaviour);
        m_Behaviours.clear();
        m_GameObject.reset();
        m_InactiveGameObject.reset();
        EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 0);
    }

    // A behaviour with the given number and order, added to gameObject (the
    // active one by default).
    TestBehaviour* Make(int number, int executionOrder = 0, Orvex::GameObject* gameObject = nullptr)
    {
        auto* behaviour = static_cast<TestBehaviour*>(
            ConstructObjectWithLabel<TestBehaviour>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
        Object::AllocateInstanceID(behaviour);
        // The number and the order are set before the component is added: on an active game object
        // adding registers the behaviour at once, and AddToManager then reads executionOrder.
        behaviour->number = number;
        behaviour->executionOrder = executionOrder;
        (gameObject != nullptr ? gameObject : m_GameObject.get())->AddComponentInternal(behaviour);
        m_Behaviours.push_back(behaviour);
        return behaviour;
    }

    Orvex::GameObject& InactiveGameObject()
    {
        // Created on first use and left inactive, so a test decides itself when activation
        // happens.
        if (m_InactiveGameObject == nullptr)
            m_InactiveGameObject = ProduceForTest<Orvex::GameObject>();
        return *m_InactiveGameObject;
    }

    // The destruction path of a component: told first, then taken off its
    // game object and deleted.
    void Destroy(TestBehaviour* behaviour)
    {
        // Takes the behaviour out of its managers while it is still whole, so that none of them
        // keeps a node of a deleted object.
        behaviour->Deactivate(Orvex::kWillDestroySingleComponentDeactivate);
        if (Orvex::GameObject* gameObject = behaviour->GetGameObjectPtr())
        {
            // Looked up at this moment because removing other components shifts the indices; a
            // negative index means it is not on the game object.
            const int index = gameObject->GetComponentIndex(behaviour);
            if (index >= 0)
                gameObject->RemoveComponentAtIndex(index);
        }
        DestroySingleObject(behaviour);
    }

    // Must accompany a Destroy made by a test, or TearDown would destroy the same pointer a second
    // time.
    void Forget(TestBehaviour* behaviour) { std::erase(m_Behaviours, behaviour); }

    // The behaviours called by one pass of the Update manager.
    std::vector<int> UpdatePass()
    {
        // Clears the shared record first, so the result covers this pass alone. Direct calls are
        // recorded there too and count like hook calls.
        gCalls.clear();
        GetBehaviourManager().Update();
        std::vector<int> numbers;
        for (const auto& call : gCalls)
            numbers.push_back(call.first);
        return numbers;
    }

    ObjectHandle<Orvex::GameObject> m_GameObject;
    ObjectHandle<Orvex::GameObject> m_InactiveGameObject;
    std::vector<TestBehaviour*> m_Behaviours;
};

TEST_F(BehaviourTest, RegisteredExactlyWhileEnabledAndActive)
{
    TestBehaviour* behaviour = Make(1, 0, &InactiveGameObject());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());

    // On an inactive game object only the switch changes.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCount, 0);
    EXPECT_EQ(behaviour->removeCount, 0);

    // Activation is what registers the behaviour, once, whatever was switched before. The add
    // count goes from 0 to 1.
    InactiveGameObject().Activate();
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->addCount, 1);
    // Enabling an enabled behaviour does nothing.
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCount, 1);
    EXPECT_EQ(UpdatePass(), std::vector<int>{1});

    InactiveGameObject().Deactivate(Orvex::kNormalDeactivate);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->removeCount, 1);
    // Deactivating the game object takes the behaviour off the managers but leaves its own switch
    // on, so that a later activation can bring it back.
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_TRUE(UpdatePass().empty());

    // The opposite combination: the game object becomes active but the switch is off, so nothing
    // is added until SetEnabled(true), which is the second add.
    behaviour->SetEnabled(false);
    InactiveGameObject().Activate();
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->addCount, 2);
}

TEST_F(BehaviourTest, ExecutionOrdersRunAscendingWhateverTheEnableOrder)
{
    Make(3, 100);
    Make(1, -100);
    Make(2, 0);
    Make(4, 0);
    // Orders -100, 0, 0 and 100 give 1, 2, 4, 3: the two behaviours of order 0 keep the order in
    // which they were added. Repeating the pass shows that running it does not reorder the lists.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2, 4, 3}));

    gCalls.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, char>>{
                          {1, 'F'}, {2, 'F'}, {4, 'F'}, {3, 'F'}, {1, 'L'}, {2, 'L'}, {4, 'L'}, {3, 'L'}}));
}

TEST_F(BehaviourTest, DisablingDuringAPassSkipsTheBehaviour)
{
    TestBehaviour* first = Make(1);
    TestBehaviour* second = Make(2);
    TestBehaviour* third = Make(3);
    Make(4);
    // Disables itself: called this pass, not in the following ones.
    second->onUpdate = [second] { second->SetEnabled(false); };
    // Behaviour 2 removes its own node while it is being called, and the pass must still go on to
    // 3 and 4.
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 3, 4}));

    // Disables a later behaviour of the same order: it is not called.
    first->onUpdate = [third] { third->SetEnabled(false); };
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 4}));
}

TEST_F(BehaviourTest, EnablingDuringAPassTakesEffectFromTheNextPass)
{
    TestBehaviour* first = Make(1, 0);
    Make(2, 0);
    TestBehaviour* late = Make(3, 0);
    TestBehaviour* newOrder = Make(4, 50);
    late->SetEnabled(false);
    newOrder->SetEnabled(false);
    // Its first registration was under order 50. Changing the order while it is disabled means the
    // next one uses 7, which the manager has no list for yet.
    newOrder->executionOrder = 7;
    first->onUpdate = [late, newOrder]
    {
        late->SetEnabled(true);
        // An execution order that the manager first sees during the pass.
        newOrder->SetEnabled(true);
    };
    // Both were enabled before the pass reached their places, yet neither is called until the next
    // pass.
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2}));
    first->onUpdate = nullptr;
    // Behaviour 3 joins the end of order 0, after 2, and behaviour 4 follows because 7 is greater
    // than 0.
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(BehaviourTest, EnablingFromFixedUpdateRunsAtTheNextFixedStep)
{
    TestBehaviour* first = Make(1);
    TestBehaviour* second = Make(2);
    second->SetEnabled(false);
    first->onFixedUpdate = [second] { second->SetEnabled(true); };
    gCalls.clear();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, char>>{{1, 'F'}}));
    first->onFixedUpdate = nullptr;
    // The second fixed step of the same frame.
    GetFixedBehaviourManager().Update();
    // The record is not cleared between the two steps, so the first entry is from the first step
    // and the other two are from the second.
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, char>>{{1, 'F'}, {1, 'F'}, {2, 'F'}}));
}

TEST_F(BehaviourTest, ReEnablingDuringAPassMovesToTheEndOfItsOrder)
{
    TestBehaviour* first = Make(1);
    Make(2);
    Make(3);
    first->onUpdate = [first]
    {
        // Leaving and returning makes the node a newcomer. It is not called again in this pass,
        // and it has lost its place before 2 and 3.
        first->SetEnabled(false);
        first->SetEnabled(true);
    };
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2, 3}));
    first->onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (std::vector<int>{2, 3, 1}));
}

TEST_F(BehaviourTest, DestroyingDuringAPassIsSafe)
{
    TestBehaviour* first = Make(1);
    TestBehaviour* second = Make(2);
    TestBehaviour* third = Make(3);
    Make(4);
    // Destroys a behaviour that the pass has not reached yet. The pass must not hold on to it as
    // its next stop, so 3 follows 1.
    first->onUpdate = [this, second]
    {
        Forget(second);
        Destroy(second);
    };
    // Destroys the behaviour whose hook is running. The pass must go on to 4 without touching the
    // deleted node.
    third->onUpdate = [this, third]
    {
        Forget(third);
        Destroy(third);
    };
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 3, 4}));
    first->onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 4}));
}

TEST_F(BehaviourTest, AddingDuringAPassWaitsForTheNextPass)
{
    TestBehaviour* first = Make(1);
    // Order -5 comes before the order being run, so the newcomer could not be reached in this pass
    // anyway; the next pass calls it first and gives 2, 1.
    first->onUpdate = [this] { Make(2, -5); };
    EXPECT_EQ(UpdatePass(), std::vector<int>{1});
    first->onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (std::vector<int>{2, 1}));
}

TEST_F(BehaviourTest, IntegratingDuringAPassWaitsForItsEnd)
{
    TestBehaviour* first = Make(1);
    TestBehaviour* second = Make(2);
    TestBehaviour* third = Make(3);
    second->SetEnabled(false);
    third->SetEnabled(false);
    first->onUpdate = [second, third]
    {
        second->SetEnabled(true);
        // Left again while pending: it never runs.
        third->SetEnabled(true);
        third->SetEnabled(false);
        // Asked for in the middle of a pass, this must not put the pending node into the list
        // being walked; otherwise 2 would already run in this pass.
        GetBehaviourManager().IntegrateLists();
    };
    EXPECT_EQ(UpdatePass(), std::vector<int>{1});
    first->onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (std::vector<int>{1, 2}));
    // Only 1 and 2 are counted. Behaviour 3 left while it was pending and must not remain in any
    // list.
    EXPECT_EQ(GetBehaviourManager().GetBehaviourCount(), 2);
}

// The direct calls a behaviour leaves in its slot replace its hook until it,
// a global invalidation, or its leaving takes them back; errors reach the
// handler with the target, also when the call destroyed the behaviour.
TEST_F(BehaviourTest, DirectCallsReplaceTheHookUntilTakenBack)
{
    std::vector<std::pair<void*, void*>> errors;
    // The handler captures nothing and reaches the local vector through this static pointer, so it
    // must be taken off before the vector goes out of scope, as the last line of the test does.
    static std::vector<std::pair<void*, void*>>* s_Errors = nullptr;
    s_Errors = &errors;
    SetBehaviourDirectCallErrorHandler([](void* target, void* error) { s_Errors->emplace_back(target, error); });
    // Writes a pass as text with the kind of each call: "1U 2D " means that behaviour 1 ran its
    // hook and behaviour 2 its direct call.
    auto passKinds = []
    {
        gCalls.clear();
        GetBehaviourManager().Update();
        std::string kinds;
        for (const auto& call : gCalls)
            kinds += std::to_string(call.first) + call.second + " ";
        return kinds;
    };

    TestBehaviour* first = Make(1);
    TestBehaviour* second = Make(2);
    first->offerDirectCall = true;
    second->offerDirectCall = true;
    // The first pass runs the hooks, which leave the direct calls behind, and only the second pass
    // uses them.
    EXPECT_EQ(passKinds(), "1U 2U ");
    EXPECT_EQ(passKinds(), "1D 2D ");

    first->ClearDirectCall();
    // Takes back the calls of all behaviours, so 2 also falls back to its hook for one pass. It
    // still offers a call there and is direct again in the pass after, while 1 has stopped
    // offering and stays with its hook.
    InvalidateBehaviourDirectCalls();
    first->offerDirectCall = false;
    EXPECT_EQ(passKinds(), "1U 2U ");
    EXPECT_EQ(passKinds(), "1U 2D ");

    // Leaving and coming back starts from the hook again.
    second->SetEnabled(false);
    second->SetEnabled(true);
    // Behaviour 2 runs its hook here and offers its call again, which is what makes the next pass
    // direct for it.
    EXPECT_EQ(passKinds(), "1U 2U ");

    // Only its address matters: it is a recognisable non-null error that the handler must receive
    // unchanged.
    int marker = 0;
    second->directError = &marker;
    second->onDirectUpdate = [this, second]
    {
        Forget(second);
        Destroy(second);
    };
    EXPECT_EQ(passKinds(), "1U 2D ");
    ASSERT_EQ(errors.size(), 1u);
    // The behaviour is already destroyed, so its pointer serves for comparison only.
    EXPECT_EQ(errors[0].first, second);
    EXPECT_EQ(errors[0].second, &marker);
    EXPECT_EQ(passKinds(), "1U ");
    SetBehaviourDirectCallErrorHandler(nullptr);
}

// A node offers its call only from the active array.
TEST(BehaviourManagerTest, APendingNodeTakesNoDirectCall)
{
    BehaviourListNode node;
    BehaviourManager manager;
    manager.AddBehaviour(node, 0);
    // The node is still pending here, so the offer has to be dropped rather than kept for later.
    // If it were kept, the pass after integration would reach FAIL.
    node.SetDirectCall([](void*, void**) { FAIL() << "a pending node's call was made"; }, nullptr);
    manager.IntegrateLists();
    // The node has no behaviour behind it, so this pass is expected to call nothing at all.
    manager.Update();
}

TEST(BehaviourManagerTest, AManagerDestroyedFirstReleasesItsNodes)
{
    BehaviourListNode active;
    BehaviourListNode pending;
    {
        BehaviourManager manager;
        manager.AddBehaviour(active, 0);
        manager.IntegrateLists();
        // Not integrated on purpose, so the manager is destroyed with one node in its active list
        // and one still waiting. GetBehaviourCount includes both.
        manager.AddBehaviour(pending, 3);
        EXPECT_TRUE(active.IsInList());
        EXPECT_EQ(manager.GetBehaviourCount(), 2);
    }
    // The nodes outlive the manager and leave nothing to unlink.
    EXPECT_FALSE(active.IsInList());
    EXPECT_FALSE(pending.IsInList());
}

TEST_F(BehaviourTest, EnabledFlagRoundTripsAndDecidesRegistrationOnLoad)
{
    TestBehaviour* source = Make(1);
    source->SetEnabled(false);
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*source);
    // The flag, padded to four bytes, follows the component's fields.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.size() % 4, 0u);
    // The flag is the first byte of the last four, and 0 stands for disabled; the bytes after it
    // are padding.
    EXPECT_EQ(bytes[bytes.size() - 4], 0);

    TestBehaviour* loaded = Make(2, 0, &InactiveGameObject());
    // Read while the game object is inactive, so loading changes the flag alone, and the
    // activation that follows decides on registration.
    ReadObjectFromBytes(*loaded, bytes);
    EXPECT_FALSE(loaded->GetEnabled());
    InactiveGameObject().Activate();
    EXPECT_FALSE(loaded->IsAddedToManager());

    InactiveGameObject().Deactivate(Orvex::kNormalDeactivate);
    source->SetEnabled(true);
    // Loads over an object that already exists, this time with the flag on, to show that a stored
    // value replaces the current one in both directions.
    ReadObjectFromBytes(*loaded, WriteObjectToBytes(*source));
    EXPECT_TRUE(loaded->GetEnabled());
    InactiveGameObject().Activate();
    EXPECT_TRUE(loaded->IsAddedToManager());
}

TEST_F(BehaviourTest, TheRegistryKnowsBehaviourAsAnAbstractComponent)
{
    EXPECT_EQ(Object::StringToClassID("Behaviour"), kClassIDBehaviour);
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDBehaviour), kClassIDComponent);
    // The class is registered, so its ID and base are known, but it is abstract and cannot be
    // produced by itself: the result is null.
    EXPECT_EQ(Object::Produce(kClassIDBehaviour, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDMonoBehaviour, kClassIDBehaviour));
}
} // namespace
