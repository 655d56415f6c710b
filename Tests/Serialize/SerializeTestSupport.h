#pragma once

// Shared pieces of the serialization tests: a log recorder, an in-memory
// reference mapping, small engine classes registered once per test binary,
// and helpers that run one transfer over a byte buffer.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"

#include <map>
#include <string>
#include <vector>

// Records every log entry while it lives.
class LogRecorder : public LogCapture
{
public:
    // Entries whose text contains part.
    int Count(const std::string& part) const
    {
        int count = 0;
        for (const LoggedEntry& entry : Entries())
            count += entry.message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> GetMessages() const { return Messages(); }
};

// File-relative references resolved through fixed tables; installed while it
// lives.
class TestIdentifierMapper : public LocalIdentifierMapper
{
public:
    TestIdentifierMapper();
    ~TestIdentifierMapper() override;
    void Map(InstanceID instanceID, SInt32 fileIndex, SInt32 localID);
    LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
    InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier) override;

private:
    std::map<InstanceID, LocalObjectIdentifier> m_ToLocal;
    std::map<std::pair<SInt32, SInt32>, InstanceID> m_ToInstance;
    LocalIdentifierMapper* m_Previous;
};

// Class IDs of the test classes. The group classes borrow the engine's IDs so
// that the after-load queue sorts them as it sorts the real ones.
enum TestClassIDs
{
    kTestClassGameObject = 1,
    kTestClassComponent = 2,
    kTestClassMaterial = 21,
    kTestClassMeshRenderer = 23,
    kTestClassRigidbody = 54,
    kTestClassScriptBehaviour = 114,
    kTestClassSerializable = 210,
    kTestClassAbstract = 211,
};

// An engine object with a field of every common kind.
class SerializeTestObject : public Object
{
    DECLARE_OBJECT_CLASS(SerializeTestObject, Object, kTestClassSerializable, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    SerializeTestObject(MemLabel label, ObjectCreationMode mode);
    void AfterLoad(AfterLoadMode mode) override;
    static void RegisterClass();

    SInt32 m_Value = 0;
    std::string m_Text;
    std::vector<PPtr<Object>> m_References;
    dynamic_array<float> m_Samples;
    // Extra bytes appended after the fields: lets a test write objects whose
    // stored size differs from what the routine reads.
    SInt32 m_TrailingBytes = 0;
    int m_AfterLoadCalls = 0;
};

// Records the InstanceIDs of every AfterLoad call in order.
std::vector<InstanceID>& AfterLoadLog();

// A plain object of the given class ID (registered for the after-load tests).
Object* ProduceTestObject(ClassID classID, InstanceID instanceID);

// Writes value's fields through a BinaryWriteTransfer into bytes.
template <class T> std::vector<UInt8> WriteValue(T& value, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags);
    value.Transfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads value's fields back from bytes; returns the bytes consumed.
template <class T> std::size_t ReadValue(const std::vector<UInt8>& bytes, T& value, int flags = 0)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), flags);
    value.Transfer(transfer);
    return transfer.EndRead();
}

// A record holding one field, for transferring a single value.
template <class T> struct Single
{
    T value{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "value"); }
};

// The message a reader logs for a read past the end of its data.
inline constexpr char kOutOfBounds[] = "[Position out of bounds!]";

// A reference to the object with the instance ID.
inline PPtr<Object> Reference(InstanceID instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}
