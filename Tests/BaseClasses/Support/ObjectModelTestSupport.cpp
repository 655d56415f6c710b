/*
 * Gives object tests a class registry, a recording persistent manager, and a path from an object
 * to bytes and back. The recording manager installs itself as the global one, notes requests under
 * a mutex, and produces objects only for IDs passed to MakeLoadable. For round trips, the binary
 * transfers work through 64-byte blocks, cut from a growing vector on writing and from a fixed
 * copy of the bytes on reading. InitializeObjectModelForTests has to run before objects are
 * produced.
 */
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

void InitializeObjectModelForTests()
{
    // Later calls do nothing, so a test that changes tags or layers must call
    // RegisterDefaultTagsAndLayers itself to get the defaults back.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       RegisterAllClasses();
                       Object::InitializeClassRegistry();
                       GetManagerContext().InitClassIDs();
                       GetMessageHandler().InitializeMessageIdentifiers();
                       TagManager::RegisterDefaultTagsAndLayers();
                   });
}

// RecordingPersistentManager -------------------------------------------------

RecordingPersistentManager::RecordingPersistentManager() : m_Previous(GetPersistentManagerInterface())
{
    SetPersistentManagerInterface(this);
}

RecordingPersistentManager::~RecordingPersistentManager()
{
    // The previous manager goes back first, so requests made through the global interface while
    // the objects are destroyed do not reach this one.
    SetPersistentManagerInterface(m_Previous);
    DestroyLoadedObjects();
}

void RecordingPersistentManager::MakeLoadable(InstanceID instanceID)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loadable.insert(instanceID);
}

Object* RecordingPersistentManager::Load(InstanceID instanceID)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Loadable.count(instanceID) == 0)
            return nullptr;
        m_Loaded.push_back(instanceID);
    }
    return Object::Produce(kClassIDEditorExtension, instanceID, kMemBaseObject, kCreateObjectDefault);
}

// The request is recorded even when the ID is not loadable and null comes back. The lock is
// dropped before Load, which takes the same non-recursive mutex.
Object* RecordingPersistentManager::ReadObject(InstanceID instanceID)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ReadRequests.push_back(instanceID);
    }
    return Load(instanceID);
}

Object* RecordingPersistentManager::ReadObjectThreaded(InstanceID instanceID)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ThreadedReadRequests.push_back(instanceID);
    }
    return Load(instanceID);
}

bool RecordingPersistentManager::IsInstanceIDLoadable(InstanceID instanceID)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loadable.count(instanceID) != 0;
}

void RecordingPersistentManager::MakeObjectUnpersistent(InstanceID instanceID, int mode)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_UnpersistRequests.push_back(std::make_pair(instanceID, mode));
}

std::vector<InstanceID> RecordingPersistentManager::GetReadRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReadRequests;
}

std::vector<InstanceID> RecordingPersistentManager::GetThreadedReadRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ThreadedReadRequests;
}

std::vector<std::pair<InstanceID, int>> RecordingPersistentManager::GetUnpersistRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_UnpersistRequests;
}

void RecordingPersistentManager::DestroyLoadedObjects()
{
    std::vector<InstanceID> loaded;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Taking the list out under the lock lets destruction run unlocked, so a call back into
        // this manager cannot deadlock, and a second call finds nothing left to destroy.
        loaded.swap(m_Loaded);
    }
    for (InstanceID instanceID : loaded)
        DestroySingleObject(Object::LookupInstanceID(instanceID));
}

// Memory block sink and source -----------------------------------------------

bool TestBytesWriter::CompleteWriting(std::size_t finalSize)
{
    // Blocks are added whole, so 70 written bytes occupy 128 until this cuts them to 70.
    m_Bytes.resize(finalSize);
    return true;
}

void TestBytesWriter::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd)
{
    const std::size_t end = (blockIndex + 1) * kBlockSize;
    // Growth may move the buffer, so pointers from an earlier block are valid only until then.
    if (m_Bytes.size() < end)
        m_Bytes.resize(end, 0);
    *blockStart = m_Bytes.data() + blockIndex * kBlockSize;
    *blockEnd = m_Bytes.data() + end;
}

void TestBytesReader::DirectRead(void* destination, std::size_t position, std::size_t byteCount)
{
    if (position >= m_Bytes.size())
        return;
    // A read that crosses the end is cut short: with 100 bytes held, asking for 8 at position 96
    // copies 4 and leaves the rest of the destination untouched.
    std::memcpy(destination, m_Bytes.data() + position, std::min(byteCount, m_Bytes.size() - position));
}

void TestBytesReader::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd)
{
    // Both ends are clamped: with 100 bytes, block 1 spans 64 to 100 and block 2 is an empty range
    // at 100.
    const std::size_t begin = std::min(blockIndex * kBlockSize, m_Bytes.size());
    const std::size_t end = std::min(begin + kBlockSize, m_Bytes.size());
    *blockStart = m_Bytes.data() + begin;
    *blockEnd = m_Bytes.data() + end;
}

std::vector<unsigned char> WriteObjectToBytes(Object& object)
{
    TestBytesWriter sink;
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, kNoTransferInstructionFlags);
    object.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return sink.GetBytes();
}

void ReadObjectFromBytes(Object& object, const std::vector<unsigned char>& bytes)
{
    TestBytesReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), kNoTransferInstructionFlags);
    object.VirtualRedirectTransfer(transfer);
    transfer.EndRead();
}
