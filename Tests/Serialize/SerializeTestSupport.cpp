/*
 * Supplies the object classes, the identifier mapper and the load log that the serialization tests
 * share. A global GoogleTest environment registers the classes before the first test runs, after
 * which ProduceTestObject can create them by class ID. Loaded objects append their IDs to one
 * common log, from which a test can see the order of the AfterLoad calls. TestIdentifierMapper
 * replaces the global mapper for as long as it lives.
 */
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Plain classes that exist only for their class IDs.
#define SERIALIZE_TEST_PLAIN_CLASS(ClassName, Base, classID)                                                           \
    class ClassName : public Base                                                                                      \
    {                                                                                                                  \
        DECLARE_OBJECT_CLASS(ClassName, Base, classID, false)                                                          \
    public:                                                                                                            \
        ClassName(MemLabel label, ObjectCreationMode mode) : Base(label, mode) {}                                      \
        void AfterLoad(AfterLoadMode) override { AfterLoadLog().push_back(GetInstanceID()); }                          \
        static void RegisterClass()                                                                                    \
        {                                                                                                              \
            RegisterDerivedClass<ClassName>(                                                                           \
                [](MemLabel label, ObjectCreationMode mode) -> Object*                                                 \
                { return ConstructObjectWithLabel<ClassName>(label, mode, __FILE__, __LINE__); });                     \
        }                                                                                                              \
    };

// The macro gives a class an AfterLoad that only logs its ID and a RegisterClass that hands over a
// function to construct it. TestComponent must be defined before the three classes that derive
// from it.
SERIALIZE_TEST_PLAIN_CLASS(TestGameObject, Object, kTestClassGameObject)
SERIALIZE_TEST_PLAIN_CLASS(TestComponent, Object, kTestClassComponent)
SERIALIZE_TEST_PLAIN_CLASS(TestMaterial, Object, kTestClassMaterial)
SERIALIZE_TEST_PLAIN_CLASS(TestMeshRenderer, TestComponent, kTestClassMeshRenderer)
SERIALIZE_TEST_PLAIN_CLASS(TestRigidbody, TestComponent, kTestClassRigidbody)
SERIALIZE_TEST_PLAIN_CLASS(TestScriptBehaviour, TestComponent, kTestClassScriptBehaviour)

class TestAbstract : public Object
{
    DECLARE_OBJECT_CLASS(TestAbstract, Object, kTestClassAbstract, true)
public:
    // Registered without a function to construct it, so the class ID is known but there is nothing
    // to make an instance with.
    static void RegisterClass() { RegisterDerivedClass<TestAbstract>(nullptr); }
};

// GoogleTest calls SetUp once for the whole run, before the first test, so the tests can rely on
// these class IDs. A new test class needs its callback here, or its ID stays unknown to the
// registry.
class SerializeClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Object::RegisterClassIDCallbacks(kTestClassGameObject, &TestGameObject::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassComponent, &TestComponent::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassMaterial, &TestMaterial::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassMeshRenderer, &TestMeshRenderer::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassRigidbody, &TestRigidbody::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassScriptBehaviour, &TestScriptBehaviour::RegisterClass, nullptr,
                                         nullptr);
        Object::RegisterClassIDCallbacks(kTestClassSerializable, &SerializeTestObject::RegisterClass, nullptr, nullptr);
        Object::RegisterClassIDCallbacks(kTestClassAbstract, &TestAbstract::RegisterClass, nullptr, nullptr);
        // Comes last, when the callbacks of all the classes above are in place.
        Object::InitializeClassRegistry();
    }
};

// The initializer runs during static initialization, before main starts the tests. GoogleTest
// takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new SerializeClassesEnvironment);
} // namespace

// Remembers the mapper that was installed before, so mappers can be nested. They must then be
// destroyed in reverse order of creation, or the global pointer ends up at a mapper that is
// already gone.
TestIdentifierMapper::TestIdentifierMapper() : m_Previous(GetLocalIdentifierMapper())
{
    SetLocalIdentifierMapper(this);
}

TestIdentifierMapper::~TestIdentifierMapper()
{
    SetLocalIdentifierMapper(m_Previous);
}

// Enters the pair in both directions, because writing looks it up by instance ID and reading by
// file index and local ID. A later call with the same key replaces the entry for that key.
void TestIdentifierMapper::Map(InstanceID instanceID, SInt32 fileIndex, SInt32 localID)
{
    LocalObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileIndex;
    identifier.localIdentifierInFile = localID;
    m_ToLocal[instanceID] = identifier;
    m_ToInstance[std::make_pair(fileIndex, localID)] = instanceID;
}

LocalObjectIdentifier TestIdentifierMapper::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    auto found = m_ToLocal.find(instanceID);
    // An ID that was not mapped gives a default identifier instead of an error.
    return found != m_ToLocal.end() ? found->second : LocalObjectIdentifier();
}

InstanceID TestIdentifierMapper::LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier)
{
    auto found =
        m_ToInstance.find(std::make_pair(identifier.localSerializedFileIndex, identifier.localIdentifierInFile));
    // An unknown pair reads as 0, the null reference.
    return found != m_ToInstance.end() ? found->second : 0;
}

// The log is created on first use and shared by the whole process. Nothing here empties it, so a
// test that compares its full contents has to clear it first.
std::vector<InstanceID>& AfterLoadLog()
{
    static std::vector<InstanceID> log;
    return log;
}

// With an instanceID of 0 the object gets a run-time ID, which is negative. The caller owns the
// result and destroys it with DestroySingleObject.
Object* ProduceTestObject(ClassID classID, InstanceID instanceID)
{
    return Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault);
}

SerializeTestObject::SerializeTestObject(MemLabel label, ObjectCreationMode mode) : Object(label, mode)
{
}

void SerializeTestObject::AfterLoad(AfterLoadMode)
{
    // The counter shows how often this one object was loaded or reloaded, while the log shows the
    // order across objects.
    ++m_AfterLoadCalls;
    AfterLoadLog().push_back(GetInstanceID());
}

void SerializeTestObject::RegisterClass()
{
    RegisterDerivedClass<SerializeTestObject>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<SerializeTestObject>(label, mode, __FILE__, __LINE__); });
}

// Reading and writing run through the same calls, so their order is the layout of the stored data.
// Moving a line changes the format for both directions.
template <class TransferFunction> void SerializeTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_References, "m_References");
    transfer.Transfer(m_Samples, "m_Samples");
    // The extra bytes are written but not asked for when reading. With m_TrailingBytes = 3 the
    // stored object is three zero bytes longer than what a read consumes, which lets a test check
    // how leftover data is handled.
    if (transfer.IsWriting())
    {
        for (SInt32 index = 0; index < m_TrailingBytes; ++index)
        {
            UInt8 padding = 0;
            transfer.Transfer(padding, "padding");
        }
    }
}

// Stays below the definition of Transfer, a template whose body is visible only in this source
// file.
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestObject)
