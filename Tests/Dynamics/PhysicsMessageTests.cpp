/*
 * Runs physics scenes and checks which trigger, collision and joint-break messages reach which
 * game object, and in what order. A simulation step fills the manager's queues, FixedUpdate
 * delivers the records as messages, and a callback registered for ConstantForce turns each one
 * into a line of text in a shared journal that the tests compare. Tests that need the raw records
 * step the kit directly, which leaves them in the queues, and then clear the queues by hand. A
 * shared hook lets a test act from inside a message, for example to destroy or disable something
 * halfway through delivery. The journal and the hook outlive a single test, so the fixture resets
 * both.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// Native receivers: a ConstantForce on a game object records the physics
// messages its game object gets ("<object> <message> <argument>").
std::vector<std::string>& Journal()
{
    // Shared state, because the message callback is a plain function and cannot carry a reference
    // to the running test.
    static std::vector<std::string> journal;
    return journal;
}
std::function<void(Object&, const std::string&)>& ReceiverHook()
{
    static std::function<void(Object&, const std::string&)> hook;
    return hook;
}

void RecordPhysicsMessage(Object* receiver, int messageID, MessageData& data)
{
    const std::string name = GetMessageHandler().GetMessageName(messageID);
    std::string argument;
    if (data.type == kClassIDCollider)
    {
        Collider* collider = data.GetPointer<Collider>();
        argument = collider != nullptr ? collider->GetGameObject().GetName() : "null";
    }
    else if (data.type == kCollisionParameter)
        argument = "side " + std::to_string(data.GetPointer<Collision>()->receiverSide);
    else if (data.type == kFloatParameter)
        argument = std::to_string(int(data.GetFloat()));
    Orvex::Component& component = *static_cast<Orvex::Component*>(receiver);
    // The entry is written before the hook runs, so it is kept, and the component is still there
    // to be named, even if the hook destroys things.
    Journal().push_back(std::string(component.GetGameObject().GetName()) + " " + name + " " + argument);
    if (ReceiverHook())
        ReceiverHook()(*receiver, name);
}

// Fixture that connects the recorder to the message system and builds the objects the tests share.
// A test places its objects, calls Step, and compares the returned journal.
class PhysicsMessageTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        // The registration is for the whole process, so it is done once however many tests run.
        // The tables are built after the loop, when all seven callbacks are known.
        static std::once_flag once;
        std::call_once(once,
                       []
                       {
                           for (const MessageIdentifier* message :
                                {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                 &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak})
                               RegisterMessageCallback(ConstantForce::GetClassIDStatic(), *message,
                                                       &RecordPhysicsMessage, message->parameterType);
                           BuildMessageHandlerTables();
                       });
        Journal().clear();
        ReceiverHook() = nullptr;
        SetPhysicsDestroyImmediateFunction(&DestroyObjectImmediate);
    }
    void TearDown() override
    {
        // Hooks capture locals of the test by reference, so the hook is dropped here, before the
        // base class tears down, and cannot run after those locals are gone.
        ReceiverHook() = nullptr;
        SetPhysicsDestroyImmediateFunction(nullptr);
        PhysicsComponentTest::TearDown();
    }

    // A unit crate with a receiver, its actor in the given contact group.
    Orvex::GameObject& Crate(const char* name, const Vector3f& position, int group)
    {
        Orvex::GameObject& crate = Make(name, {"Rigidbody", "BoxCollider", "ConstantForce"}, nullptr, position);
        // The group belongs to the actor, so it can be set only after Make has added the
        // Rigidbody. In these tests group 0 gives no collision messages, 1 gives Enter and Exit,
        // and 2 gives Stay as well.
        Kit().setActorGroup(Get<Rigidbody>(crate).GetActor(), UInt16(group));
        return crate;
    }
    // A static box with a receiver: added unchecked, the receiver brings no
    // rigid body along (which would take the box's shape onto its actor).
    Orvex::GameObject& StaticBox(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                                 const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Orvex::GameObject& box = Make(name, {"BoxCollider"}, nullptr, position, scale);
        AddComponentUnchecked(box, ConstantForce::GetClassIDStatic(), nullptr, nullptr);
        return box;
    }
    Orvex::GameObject& Floor()
    {
        // The box is one unit high around y = 0, so its top is at 0.5 and a unit crate rests on it
        // with its centre at y = 1.
        return StaticBox("Floor", Vector3f(0, 0, 0), Vector3f(20, 1, 20));
    }
    // Steps until the journal has an entry or the budget runs out.
    std::vector<std::string> Step(int steps = 1)
    {
        // Clearing first means the result holds the messages of this call only. Step(0) therefore
        // just empties the journal.
        Journal().clear();
        for (int step = 0; step < steps; ++step)
            m_Manager->FixedUpdate();
        return Journal();
    }
    static int Count(const std::vector<std::string>& journal, const std::string& entry)
    {
        // Compares whole entries, so the object, the message and the argument must all match.
        return int(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(PhysicsMessageTest, ACrateLandingReportsEnterAndStayUntilItSleepsAndAgainWhenWokenWithoutASecondEnter)
{
    Floor();
    Orvex::GameObject& crate = Crate("Crate", Vector3f(0, 1.5F, 0), 2);
    Rigidbody& body = Get<Rigidbody>(crate);
    std::vector<std::string> journal;
    int step = 0;
    for (; step < 100 && journal.empty(); ++step)
        journal = Step();
    // The first touching step has both bits: Enter to both sides, then Stay.
    EXPECT_EQ(journal, (std::vector<std::string>{"Crate OnCollisionEnter side 0", "Floor OnCollisionEnter side 1",
                                                 "Crate OnCollisionStay side 0", "Floor OnCollisionStay side 1"}));
    // The stored normal points from actor 1 (the floor) to actor 0.
    m_Manager->GetCollisionQueue().clear();
    // Stepping the kit without FixedUpdate leaves the new record in the queue, where it can be
    // inspected instead of being delivered. The queue was emptied before, so the one record is
    // from this step.
    Kit().simulate(Scene(), 0.02F);
    ASSERT_EQ(m_Manager->GetCollisionQueue().size(), 1u);
    const Collision& record = m_Manager->GetCollisionQueue()[0];
    EXPECT_EQ(record.rigidbody[0], &body);
    ASSERT_FALSE(record.contacts.empty());
    for (const ContactPoint& contact : record.contacts)
        EXPECT_NEAR(contact.normal.y, 1.0F, 1e-3F);
    EXPECT_GT(record.normalForce.y, 5.0F);
    // A record left here would be delivered by the next FixedUpdate and would add a Stay to the
    // count below.
    m_Manager->GetCollisionQueue().clear();

    int stays = 0;
    for (step = 0; step < 500 && !body.IsSleeping(); ++step)
    {
        journal = Step();
        stays += Count(journal, "Crate OnCollisionStay side 0");
        EXPECT_EQ(Count(journal, "Crate OnCollisionExit side 0"), 0);
    }
    ASSERT_TRUE(body.IsSleeping());
    EXPECT_GT(stays, 10);
    EXPECT_TRUE(Step(20).empty());
    // The force wakes the crate but is too small to part it from the floor. The contact goes on,
    // so the crate hears a Stay and no second Enter.
    body.AddForce(Vector3f(0, 0.1F, 0), 0);
    journal = Step();
    EXPECT_EQ(Count(journal, "Crate OnCollisionStay side 0"), 1);
    EXPECT_EQ(Count(journal, "Crate OnCollisionEnter side 0"), 0);
}

TEST(CollisionSideViewTest, EachSideSeesTheOtherSideAndTheNormalTowardsItself)
{
    Collision collision;
    // Made-up addresses are enough because the pointers are only compared, and this test never
    // follows them.
    Rigidbody* bodies[2] = {reinterpret_cast<Rigidbody*>(0x10), reinterpret_cast<Rigidbody*>(0x20)};
    Collider* colliders[2] = {reinterpret_cast<Collider*>(0x30), reinterpret_cast<Collider*>(0x40)};
    collision.rigidbody[0] = bodies[0];
    collision.rigidbody[1] = bodies[1];
    collision.collider[0] = colliders[0];
    collision.collider[1] = colliders[1];
    collision.relativeVelocity = Vector3f(0, -3, 0);
    collision.contacts.push_back(ContactPoint{colliders[0], colliders[1], Vector3f(1, 2, 3), Vector3f(0, 1, 0)});
    for (UInt8 side : {UInt8(0), UInt8(1)})
    {
        collision.receiverSide = side;
        const CollisionSideView view = GetCollisionSideView(collision);
        const ContactPoint contact = view.GetContact(collision, 0);
        EXPECT_EQ(view.rigidbody, bodies[1 - side]);
        EXPECT_EQ(view.collider, colliders[1 - side]);
        // The stored velocity is turned round for side 0 and kept for side 1: (0, -3, 0) reads as
        // +3 and -3. The normal goes the other way, kept for side 0 and turned round for side 1,
        // while the contact point is the same for both.
        EXPECT_EQ(view.relativeVelocity, Vector3f(0, side == 0 ? 3.0F : -3.0F, 0));
        EXPECT_EQ(contact.colliderA, colliders[side]);
        EXPECT_EQ(contact.colliderB, colliders[1 - side]);
        EXPECT_EQ(contact.normal, Vector3f(0, side == 0 ? 1.0F : -1.0F, 0));
        EXPECT_EQ(contact.point, Vector3f(1, 2, 3));
    }
}

TEST_F(PhysicsMessageTest, ContactGroupsChooseTheEvents)
{
    struct Case
    {
        int group;
        bool enterExit;
        bool stay;
    };
    // Each case builds its own floor and crate and destroys them at the end, so that no contact
    // from one group is counted in the next.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}})
    {
        SCOPED_TRACE(c.group);
        Orvex::GameObject& floor = Floor();
        Orvex::GameObject& crate = Crate("Crate", Vector3f(0, 1.5F, 0), c.group);
        std::vector<std::string> all;
        for (int step = 0; step < 40; ++step)
        {
            for (const std::string& entry : Step())
                all.push_back(entry);
            // By step 30 the crate has landed. Lifting it to y = 5 breaks the contact, and the
            // nine steps left are too few for it to fall back, so one Enter and one Exit are
            // expected at most.
            if (step == 30)
                Get<Rigidbody>(crate).SetPosition(Vector3f(0, 5, 0));
        }
        EXPECT_EQ(Count(all, "Crate OnCollisionEnter side 0"), c.enterExit ? 1 : 0);
        EXPECT_EQ(Count(all, "Crate OnCollisionExit side 0"), c.enterExit ? 1 : 0);
        EXPECT_EQ(Count(all, "Crate OnCollisionStay side 0") > 0, c.stay);
        DestroyObjectImmediate(&crate, true);
        DestroyObjectImmediate(&floor, true);
    }
}

TEST_F(PhysicsMessageTest, ABodyFallingThroughATriggerGetsEnterThenStayFromTheNextStepThenExit)
{
    Orvex::GameObject& zone = StaticBox("Zone", Vector3f(0, 0, 0));
    Get<BoxCollider>(zone).SetIsTrigger(true);
    Orvex::GameObject& crate =
        Make("Crate", {"Rigidbody", "SphereCollider", "ConstantForce"}, nullptr, Vector3f(0, 2, 0));
    Get<SphereCollider>(crate).SetRadius(0.1F);
    std::vector<std::string> sequence;
    for (int step = 0; step < 80; ++step)
    {
        const std::vector<std::string> journal = Step();
        for (const std::string& entry : journal)
            if (entry.rfind("Crate ", 0) == 0)
            {
                // Cuts the message name out of the entry. In "Crate OnTriggerEnter Zone" the name
                // starts at 6 and the next space is at 20, which gives 14 characters. Repeats in a
                // row are stored once, so a long run of Stay counts as one, while a second Enter
                // would still show up in the sequence.
                const std::string name = entry.substr(6, entry.find(' ', 6) - 6);
                if (sequence.empty() || sequence.back() != name)
                    sequence.push_back(name);
            }
        if (Count(journal, "Crate OnTriggerEnter Zone") == 1)
        {
            // The trigger itself hears first.
            EXPECT_EQ(journal[0], "Zone OnTriggerEnter Crate");
            EXPECT_EQ(Count(journal, "Crate OnTriggerStay Zone"), 0);
        }
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"}));
}

TEST_F(PhysicsMessageTest, RecordsAreDeliveredTriggersCollisionsJointBreaksAndTheGuardComesBack)
{
    Orvex::GameObject& a = StaticBox("A");
    Orvex::GameObject& b = StaticBox("B", Vector3f(5, 0, 0));
    Orvex::GameObject& jointOwner = Make("Joint", {"ConstantForce"}, nullptr, Vector3f(10, 0, 0));
    ConstantForce& joint = Get<ConstantForce>(jointOwner);
    // The records are queued by hand, so the order of delivery can be checked without a simulated
    // contact. The first collider of the record is the side that hears first.
    m_Manager->GetTriggerQueue().push_back(TriggerRecord{1, &Get<BoxCollider>(a), &Get<BoxCollider>(b), nullptr});
    Collision collision;
    // With these two bits set, both sides get an Enter and then both get a Stay, as the journal
    // below expects.
    collision.events = 2 | 8;
    collision.collider[0] = &Get<BoxCollider>(a);
    collision.collider[1] = &Get<BoxCollider>(b);
    m_Manager->GetCollisionQueue().push_back(collision);
    m_Manager->GetJointBreakQueue().push_back(JointBreakRecord{7.0F, joint.GetInstanceID()});
    // No object has this ID, so the record is expected to produce no message.
    m_Manager->GetJointBreakQueue().push_back(JointBreakRecord{7.0F, InstanceID(123456789)});
    // DestroyImmediate is refused inside a message.
    LogCapture log;
    // Only B tries to destroy its collider, so exactly one refusal is logged. The collider must
    // survive, since the collision record still in the queue points to it.
    ReceiverHook() = [&](Object& receiver, const std::string& name)
    {
        if (name == "OnTriggerEnter" &&
            std::string(static_cast<Orvex::Component&>(receiver).GetGameObject().GetName()) == "B")
            DestroyObjectImmediate(&Get<BoxCollider>(b), false);
    };
    // Set before the step so that FixedUpdate has to put back the value it found. Starting from
    // false could not tell restoring the guard from simply clearing it.
    SetInsidePhysicsCallbacks(true);
    // The ID is kept because the step destroys the component, and the reference must not be used
    // after that.
    const InstanceID jointID = joint.GetInstanceID();
    EXPECT_EQ(Step(0).size(), 0u);
    m_Manager->FixedUpdate();
    EXPECT_TRUE(IsInsidePhysicsCallbacks());
    SetInsidePhysicsCallbacks(false);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"A OnTriggerEnter B", "B OnTriggerEnter A", "A OnCollisionEnter side 0",
                                        "B OnCollisionEnter side 1", "A OnCollisionStay side 0",
                                        "B OnCollisionStay side 1", "Joint OnJointBreak 7"}));
    EXPECT_EQ(log.Count("Destroying object immediately is not permitted during physics trigger and contact "
                        "callbacks. You must use Destroy instead."),
              1);
    EXPECT_NE(b.FindComponent(BoxCollider::GetClassIDStatic()), nullptr);
    // The broken joint's component is gone.
    EXPECT_EQ(Object::IDToPointer(jointID), nullptr);
    EXPECT_TRUE(m_Manager->GetTriggerQueue().empty());
    EXPECT_TRUE(m_Manager->GetCollisionQueue().empty());
    EXPECT_TRUE(m_Manager->GetJointBreakQueue().empty());
}

TEST_F(PhysicsMessageTest, TheOtherSideOfATriggerIsItsRecordedBodyEvenWhenItsColliderWentMeanwhile)
{
    Orvex::GameObject& zone =
        StaticBox("Zone", Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    Get<BoxCollider>(zone).SetIsTrigger(true);
    Orvex::GameObject& body = Make("Body", {"Rigidbody", "ConstantForce"}, nullptr, Vector3f(0, 0, 0));
    Get<Rigidbody>(body).SetUseGravity(false);
    Orvex::GameObject& child = Make("Child", {"BoxCollider"}, &body, Vector3f(0.5F, 0, 0));
    // A message before the body's own disables the child's collider.
    ReceiverHook() = [&](Object& receiver, const std::string& name)
    {
        if (name == "OnTriggerEnter" &&
            std::string(static_cast<Orvex::Component&>(receiver).GetGameObject().GetName()) == "Zone")
            Get<BoxCollider>(child).SetEnabled(false);
    };
    // The trigger's side is told first, so the hook disables the child's collider before the body
    // has had its own message. The body must still get it.
    const std::vector<std::string> journal = Step();
    // Each side hears of the other: the trigger of the child's collider, the
    // body of the trigger.
    EXPECT_EQ(journal, (std::vector<std::string>{"Zone OnTriggerEnter Child", "Body OnTriggerEnter Zone"}));
}

TEST_F(PhysicsMessageTest, PausedStepsLeaveTheQueuesEmptyAndAColliderDestroyedWhilePausedIsNeverNamed)
{
    Floor();
    Orvex::GameObject& crate = Crate("Crate", Vector3f(0, 1.0F, 0), 2);
    Orvex::GameObject& other = Crate("Other", Vector3f(0, 2.0F, 0), 2);
    Step(5);
    // Paused updates must not let records pile up: they could hold pointers to colliders that are
    // destroyed before the next real step.
    for (int frame = 0; frame < 1000; ++frame)
        m_Manager->UpdateWhilePaused();
    EXPECT_TRUE(m_Manager->GetCollisionQueue().empty());
    EXPECT_TRUE(m_Manager->GetTriggerQueue().empty());
    // Kept only for its address. After the destruction it is compared with the recorded pointers
    // and never followed.
    Collider* gone = &Get<BoxCollider>(other);
    DestroyObjectImmediate(gone, true);
    Step(1);
    Kit().simulate(Scene(), 0.02F);
    for (const Collision& record : m_Manager->GetCollisionQueue())
    {
        EXPECT_NE(record.collider[0], gone);
        EXPECT_NE(record.collider[1], gone);
        for (const ContactPoint& contact : record.contacts)
            EXPECT_TRUE(contact.colliderA != gone && contact.colliderB != gone);
    }
    m_Manager->GetCollisionQueue().clear();
    (void)crate;
}

TEST_F(PhysicsMessageTest, ACompoundAgainstAWallNamesItsFirstColliderAndEachContactItsExactChild)
{
    Orvex::GameObject& wall =
        StaticBox("Wall", Vector3f(0, 0, 0), Vector3f(1, 4, 4));
    // A body of two children, the second one nearer the wall; it slides into
    // the wall along -x without gravity.
    Orvex::GameObject& body = Make("Body", {"Rigidbody", "ConstantForce"}, nullptr, Vector3f(2, 0, 0));
    Orvex::GameObject& first = Make("First", {"BoxCollider"}, &body, Vector3f(0.5F, 1, 0));
    Orvex::GameObject& second = Make("Second", {"BoxCollider"}, &body, Vector3f(-0.5F, -1, 0));
    Rigidbody& rigidbody = Get<Rigidbody>(body);
    rigidbody.SetUseGravity(false);
    Kit().setActorGroup(rigidbody.GetActor(), 1);
    // The second child is centred at x = 1.5 and reaches down to x = 1, while the wall ends at x =
    // 0.5. Closing that gap of 0.5 at 0.04 a step takes about 13 steps, well inside the budget of
    // 50. The first child starts at x = 2, a whole unit further back.
    rigidbody.SetVelocity(Vector3f(-2, 0, 0));
    Collider* firstCollider = &Get<BoxCollider>(first);
    Collider* secondCollider = &Get<BoxCollider>(second);
    // The record names the collider of the actor's first shape, whichever child touches. This
    // makes sure that it is the first child, or the test could not tell the two apart.
    ASSERT_EQ(Kit().getShapeUserData(Kit().getShape(rigidbody.GetActor(), 0)), firstCollider);
    for (int step = 0; step < 50 && m_Manager->GetCollisionQueue().empty(); ++step)
        Kit().simulate(Scene(), 0.02F);
    ASSERT_EQ(m_Manager->GetCollisionQueue().size(), 1u);
    const Collision& record = m_Manager->GetCollisionQueue()[0];
    // Which side the body gets is not fixed, so it is looked up, and the checks below are mirrored
    // to suit.
    const int bodySide = record.rigidbody[0] == &rigidbody ? 0 : 1;
    EXPECT_EQ(record.rigidbody[bodySide], &rigidbody);
    EXPECT_EQ(record.collider[bodySide], firstCollider);
    EXPECT_EQ(record.collider[1 - bodySide], &Get<BoxCollider>(wall));
    ASSERT_FALSE(record.contacts.empty());
    // Only the second child reaches the wall.
    for (const ContactPoint& contact : record.contacts)
    {
        EXPECT_EQ(bodySide == 0 ? contact.colliderA : contact.colliderB, secondCollider);
        EXPECT_EQ(bodySide == 0 ? contact.colliderB : contact.colliderA, &Get<BoxCollider>(wall));
        // The second child spans y from -1.5 to -0.5, so a contact lies within 0.5 of -1; the
        // extra 0.01 is tolerance.
        EXPECT_NEAR(contact.point.y, -1.0F, 0.51F);
    }
    m_Manager->GetCollisionQueue().clear();
}

TEST_F(PhysicsMessageTest, KinematicAndStaticBoxesNeverCollideButAStaticTriggerSeesAKinematicBody)
{
    Orvex::GameObject& still = StaticBox("Still");
    // Both boxes are put in the group that reports everything, so silence here comes from the
    // kinematic and static pairing and not from the groups.
    Kit().setActorGroup(ActorOf(Get<BoxCollider>(still)), 2);
    Orvex::GameObject& overlapping = Crate("Overlapping", Vector3f(0.5F, 0, 0), 2);
    Get<Rigidbody>(overlapping).SetIsKinematic(true);
    Orvex::GameObject& zone =
        StaticBox("Zone", Vector3f(10, 0, 0), Vector3f(3, 3, 3));
    Get<BoxCollider>(zone).SetIsTrigger(true);
    Orvex::GameObject& inside = Crate("Inside", Vector3f(10, 0, 0), 2);
    Get<Rigidbody>(inside).SetIsKinematic(true);
    const std::vector<std::string> journal = Step(3);
    EXPECT_EQ(Count(journal, "Zone OnTriggerEnter Inside"), 1);
    EXPECT_EQ(Count(journal, "Inside OnTriggerEnter Zone"), 1);
    // "Collision" is part of the Enter, Stay and Exit names alike, so one search rules out all
    // three for every object.
    for (const std::string& entry : journal)
        EXPECT_EQ(entry.find("Collision"), std::string::npos) << entry;
}

TEST_F(PhysicsMessageTest, ABodyAsleepInsideAStaticTriggerGetsNoStay)
{
    Floor();
    Orvex::GameObject& zone =
        StaticBox("Zone", Vector3f(0, 1, 0), Vector3f(4, 2, 4));
    Get<BoxCollider>(zone).SetIsTrigger(true);
    // Group 0 keeps the contact with the floor silent, so an empty journal at the end is about the
    // trigger alone. The crate rests with its centre at y = 1, wholly inside the zone, which spans
    // y from 0 to 2.
    Orvex::GameObject& crate = Crate("Crate", Vector3f(0, 1.0F, 0), 0);
    Rigidbody& body = Get<Rigidbody>(crate);
    int stays = 0;
    for (int step = 0; step < 500 && !body.IsSleeping(); ++step)
        stays += Count(Step(), "Crate OnTriggerStay Zone");
    ASSERT_TRUE(body.IsSleeping());
    EXPECT_GT(stays, 0);
    EXPECT_TRUE(Step(20).empty());
}

TEST_F(PhysicsMessageTest, ABrokenJointIsDestroyedAfterItsMessageEvenWhenItsScriptDestroyedItFirst)
{
    // Destroy (deferred) works through the delayed calls, on game time.
    auto time = ProduceForTest<TimeManager>();
    time->Reset();
    time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, time.get());
    auto delayedCalls = ProduceForTest<DelayedCallManager>();
    SetGameManager(ManagerContext::kDelayedCallManager, delayedCalls.get());
    Orvex::GameObject& owner = Make("Joint", {"ConstantForce"});
    ConstantForce& joint = Get<ConstantForce>(owner);
    const InstanceID jointID = joint.GetInstanceID();
    // A delay of zero still only queues the destruction. The joint therefore exists when its
    // message returns, and the step itself destroys it before the delayed call runs.
    ReceiverHook() = [&](Object& receiver, const std::string& name)
    {
        if (name == "OnJointBreak")
            DestroyObjectDelayed(&receiver, 0.0F);
    };
    m_Manager->GetJointBreakQueue().push_back(JointBreakRecord{3.0F, jointID});
    // A record of a joint that is gone is skipped without a word.
    m_Manager->GetJointBreakQueue().push_back(JointBreakRecord{4.0F, jointID});
    LogCapture log;
    // Only the first record speaks. By the time the second is reached its ID finds no object, so
    // there is no entry with 4.
    EXPECT_EQ(Step(), (std::vector<std::string>{"Joint OnJointBreak 3"}));
    EXPECT_EQ(Object::IDToPointer(jointID), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(m_Manager->GetJointBreakQueue().empty());
    // The deferred destruction finds nothing left to do.
    delayedCalls->Update(kDelayedCallModeDefault);
    EXPECT_TRUE(log.Entries().empty());
    // The managers are registered as raw pointers to objects owned by this test, so they are taken
    // out before the owners go out of scope.
    SetGameManager(ManagerContext::kDelayedCallManager, nullptr);
    SetGameManager(ManagerContext::kTimeManager, nullptr);
}
} // namespace
