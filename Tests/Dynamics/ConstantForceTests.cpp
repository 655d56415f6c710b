/*
 * Checks what ConstantForce pushes into the kit and when, by running the fixed behaviour manager
 * and reading the recorded calls from m_Log. A probe behaviour writes into the same log, which
 * puts its turn and the pushes into one sequence. The last two tests leave the simulation aside:
 * they write, read and rewrite the stored forms of the physics components, and check the versions
 * and flags in their type trees.
 */
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Dynamics/PhysicsComponentTestSupport.h"
#include "Tests/Support/StoredForms.h"

namespace
{
class ConstantForceTest : public PhysicsComponentTest
{
protected:
    // Keeps the lines that begin with "add", in the order they were logged. The other kit calls
    // and the probe's own line drop out.
    std::vector<std::string> PushCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& line : m_Log)
            if (line.rfind("add", 0) == 0)
                calls.push_back(line);
        return calls;
    }
};

// A fixed behaviour of the scripts' default order that notes when it ran.
class OrderProbe : public Behaviour
{
public:
    OrderProbe(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    // Writes through log without a check, so log must be set before the manager runs the probe.
    void FixedUpdate() override { log->push_back("probe"); }
    void AddToManager() override { GetFixedBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }
    std::vector<std::string>* log = nullptr;
    BehaviourListNode m_Node;
};
} // namespace

TEST_F(ConstantForceTest, EachFixedStepPushesFourTimesBeforeTheDefaultOrder)
{
    Orvex::GameObject& gameObject = Make("Pushed", {"Rigidbody", "ConstantForce"});
    ConstantForce& force = Get<ConstantForce>(gameObject);
    force.SetForce(Vector3f(1, 0, 0));
    force.SetRelativeTorque(Vector3f(0, 0, 2));
    OrderProbe* probe = static_cast<OrderProbe*>(
        ConstructObjectWithLabel<OrderProbe>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    probe->log = &m_Log;
    // The probe has no game object to enable it, so its node is put into the manager by hand, at
    // order 0.
    GetFixedBehaviourManager().AddBehaviour(probe->m_Node, 0);
    m_Log.clear();
    GetFixedBehaviourManager().Update();
    // The node lives inside the probe, so it must leave the manager's list before the probe is
    // destroyed.
    probe->m_Node.RemoveFromList();
    DestroySingleObject(probe);
    // The two vectors that were never set are pushed as zeros, so four calls are expected whatever
    // the values are.
    const std::vector<std::string> expected = {
        "addForce(actor1, (1, 0, 0), 0, true)", "addLocalForce(actor1, (0, 0, 0), 0, true)",
        "addTorque(actor1, (0, 0, 0), 0, true)", "addLocalTorque(actor1, (0, 0, 2), 0, true)"};
    EXPECT_EQ(PushCalls(), expected);
    ASSERT_FALSE(m_Log.empty());
    EXPECT_EQ(m_Log.back(), "probe");
}

TEST_F(ConstantForceTest, AKinematicBodyGetsNothingUntilItTurnsDynamic)
{
    Orvex::GameObject& gameObject = Make("Pushed", {"Rigidbody", "ConstantForce"});
    Rigidbody& body = Get<Rigidbody>(gameObject);
    body.SetIsKinematic(true);
    m_Log.clear();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(PushCalls().empty());
    body.SetIsKinematic(false);
    GetFixedBehaviourManager().Update();
    // The log was not cleared again, but the check above found no pushes in it, so these four come
    // from the second update.
    EXPECT_EQ(PushCalls().size(), 4u);
}

TEST_F(ConstantForceTest, ADisabledOneLeavesTheManagerAndALoneOnePushesNothing)
{
    Orvex::GameObject& gameObject = Make("Pushed", {"Rigidbody", "ConstantForce"});
    ConstantForce& force = Get<ConstantForce>(gameObject);
    const int registered = GetFixedBehaviourManager().GetBehaviourCount();
    force.SetEnabled(false);
    EXPECT_EQ(GetFixedBehaviourManager().GetBehaviourCount(), registered - 1);

    Orvex::GameObject& lone = Make("Lone", {});
    // Adds the component without a Rigidbody beside it, a state in which FixedUpdate has no body
    // to push.
    ConstantForce* alone =
        static_cast<ConstantForce*>(AddComponentUnchecked(lone, kClassIDConstantForce, nullptr, nullptr));
    ASSERT_NE(alone, nullptr);
    alone->SetForce(Vector3f(1, 1, 1));
    m_Log.clear();
    alone->FixedUpdate();
    EXPECT_TRUE(PushCalls().empty());
}

TEST_F(ConstantForceTest, StoredFormsComeBackByteForByte)
{
    Orvex::GameObject& gameObject =
        Make("All", {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "ConstantForce"});
    // Values other than the defaults are stored, so that a field lost while reading would show up
    // as a difference in the bytes.
    Get<Rigidbody>(gameObject).SetMass(3);
    Get<Rigidbody>(gameObject).SetConstraints(18);
    Get<BoxCollider>(gameObject).SetSize(Vector3f(1, 2, 3));
    Get<SphereCollider>(gameObject).SetCenter(Vector3f(0, 1, 0));
    Get<CapsuleCollider>(gameObject).SetDirection(2);
    Get<ConstantForce>(gameObject).SetTorque(Vector3f(4, 5, 6));
    for (ClassID classID : {kClassIDRigidbody, kClassIDBoxCollider, kClassIDSphereCollider, kClassIDCapsuleCollider,
                            kClassIDConstantForce})
    {
        Object& original = *gameObject.FindComponent(classID);
        const std::vector<UInt8> form = WriteStoredForm(original);
        Object* copy = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        ReadStoredForm(*copy, form);
        // The copy is judged by writing it out again, which covers the whole stored form without
        // naming its fields.
        EXPECT_EQ(WriteStoredForm(*copy), form) << classID;
        DestroySingleObject(copy);
    }
}

TEST_F(ConstantForceTest, TypeTreesCarryVersionsAndMetaflags)
{
    struct Case
    {
        ClassID classID;
        int version;
        const char* field;
        int metaFlags;
    };
    // One row for each field checked: the version belongs to the class and so repeats in its rows,
    // and the flags belong to the field.
    const Case cases[] = {
        {kClassIDRigidbody, 2, "m_Mass", 0x800},           {kClassIDRigidbody, 2, "m_UseGravity", 0x800},
        {kClassIDRigidbody, 2, "m_Constraints", 0x400001}, {kClassIDBoxCollider, 2, "m_Size", 0x800},
        {kClassIDBoxCollider, 2, "m_Enabled", 257},        {kClassIDSphereCollider, 2, "m_Radius", 0x800},
        {kClassIDCapsuleCollider, 1, "m_Height", 0x800},   {kClassIDCapsuleCollider, 1, "m_IsTrigger", 0x800},
    };
    for (const Case& entry : cases)
    {
        Object* object = Object::Produce(entry.classID, 0, kMemBaseObject, kCreateObjectDefault);
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        EXPECT_EQ(tree.m_Version, entry.version) << entry.classID;
        const TypeTree* field = FindTypeTreeChild(tree, entry.field);
        ASSERT_NE(field, nullptr) << entry.field;
        // The alignment and vector transfer bits are masked out, so the comparison covers the
        // remaining flags.
        EXPECT_EQ(field->m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag | kTransferAsVectorValueMask),
                  entry.metaFlags)
            << entry.classID << " " << entry.field;
        DestroySingleObject(object);
    }
}
