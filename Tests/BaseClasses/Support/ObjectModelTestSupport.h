#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Tests/Support/LogCapture.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Registers every class of the player and numbers the messages, once per
// process, as engine start-up does.
void InitializeObjectModelForTests();

// Destroys a produced object at scope end.
struct ObjectDestroyer
{
    void operator()(Object* object) const { DestroySingleObject(object); }
};
template <class T> using ObjectHandle = std::unique_ptr<T, ObjectDestroyer>;

template <class T> ObjectHandle<T> ProduceForTest(InstanceID instanceID = 0)
{
    return ObjectHandle<T>(
        static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault)));
}

// A persistent manager that "loads" an object for every ID it was told about,
// as an EditorExtension with that ID, and records every call.
class RecordingPersistentManager : public PersistentManagerInterface
{
public:
    RecordingPersistentManager();
    ~RecordingPersistentManager() override;

    void MakeLoadable(InstanceID instanceID);

    Object* ReadObject(InstanceID instanceID) override;
    Object* ReadObjectThreaded(InstanceID instanceID) override;
    bool IsInstanceIDLoadable(InstanceID instanceID) override;
    void MakeObjectUnpersistent(InstanceID instanceID, int mode) override;

    std::vector<InstanceID> GetReadRequests() const;
    std::vector<InstanceID> GetThreadedReadRequests() const;
    std::vector<std::pair<InstanceID, int>> GetUnpersistRequests() const;
    // Objects it produced are destroyed with it.
    void DestroyLoadedObjects();

private:
    Object* Load(InstanceID instanceID);

    mutable std::mutex m_Mutex;
    std::set<InstanceID> m_Loadable;
    std::vector<InstanceID> m_ReadRequests;
    std::vector<InstanceID> m_ThreadedReadRequests;
    std::vector<std::pair<InstanceID, int>> m_UnpersistRequests;
    std::vector<InstanceID> m_Loaded;
    PersistentManagerInterface* m_Previous;
};

// Block sink and source over memory, for round trips through the binary
// transfers.
class TestBytesWriter : public CacheWriterBase
{
public:
    static constexpr std::size_t kBlockSize = 64;

    bool CompleteWriting(std::size_t finalSize) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override {}
    std::size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "memory"; }
    std::size_t GetFileLength() const override { return m_Bytes.size(); }

    const std::vector<unsigned char>& GetBytes() const { return m_Bytes; }

private:
    std::vector<unsigned char> m_Bytes;
};

class TestBytesReader : public CacheReaderBase
{
public:
    static constexpr std::size_t kBlockSize = 64;

    explicit TestBytesReader(std::vector<unsigned char> bytes) : m_Bytes(std::move(bytes)) {}

    void DirectRead(void* destination, std::size_t position, std::size_t byteCount) override;
    void LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd) override;
    void UnlockCacheBlock(std::size_t) override {}
    std::size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "memory"; }
    std::size_t GetFileLength() const override { return m_Bytes.size(); }

private:
    std::vector<unsigned char> m_Bytes;
};

// Writes the object's fields with BinaryWriteTransfer and returns the bytes.
std::vector<unsigned char> WriteObjectToBytes(Object& object);
// Reads the object's fields back with BinaryReadTransfer.
void ReadObjectFromBytes(Object& object, const std::vector<unsigned char>& bytes);
