/*
 * Prepares the object model for asset tests, turns objects into the bytes a serialized file holds,
 * and manages the files and objects of a single test. Class registration runs once per process,
 * started by a global test environment or by a fixture's SetUp, whichever comes first. Writing
 * goes through a block cache whose blocks are joined into one vector, while a scoped mapper
 * decides how references are stored. The fixture records the instance IDs of kept objects and
 * destroys those objects before its manager and folder.
 */
#include "Tests/Misc/AssetTestSupport.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace
{
// The class ID is a template argument because it selects the type StandInAsset<kClassID>, which
// both the registered size and the factory need at compile time.
template <ClassID kClassID> void RegisterStandIn(const char* name)
{
    Object::RegisterClass(
        kClassID, kClassIDNamedObject, name, int(sizeof(StandInAsset<kClassID>)),
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<StandInAsset<kClassID>>(label, mode, __FILE__, __LINE__); },
        false);
}

class AssetClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeAssetTestClasses(); }
};

// Registered during static initialization, so that the environment's SetUp runs before the first
// test. GoogleTest owns and deletes the environment; the pointer exists just to make the call
// happen.
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new AssetClassesEnvironment);
} // namespace

void InitializeAssetTestClasses()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Bases first, so that the stand-ins derive from their bases.
                       NamedObject::RegisterClass();
                       Orvex::Component::RegisterClass();
                       ReferenceHolder::RegisterClass();
                       RegisterStandIn<kClassIDMaterial>("Material");
                       RegisterStandIn<kClassIDTexture2D>("Texture2D");
                       RegisterStandIn<kClassIDMesh>("Mesh");
                       RegisterStandIn<kClassIDFont>("Font");
                       InitializeObjectModelForTests();
                   });
}

// Keeps a reference to the map, not a copy, so the map must outlive this object. The previous
// mapper is saved before the body installs this one, and nested scopes must end in reverse order
// to restore it properly.
ScopedWriteMapping::ScopedWriteMapping(const std::map<InstanceID, LocalObjectIdentifier>& mapping)
    : m_Mapping(mapping), m_Previous(GetLocalIdentifierMapper())
{
    SetLocalIdentifierMapper(this);
}

ScopedWriteMapping::~ScopedWriteMapping()
{
    SetLocalIdentifierMapper(m_Previous);
}

LocalObjectIdentifier ScopedWriteMapping::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    auto found = m_Mapping.find(instanceID);
    return found != m_Mapping.end() ? found->second : LocalObjectIdentifier();
}

std::vector<UInt8> WriteWithTransfer(const std::function<void(BinaryWriteTransfer&)>& write, int flags)
{
    BlockMemoryCacheWriter sink(kMemSerializationTemp);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, flags);
    write(transfer);
    transfer.CompleteWriting();
    std::vector<UInt8> bytes;
    const std::size_t size = sink.GetFileLength();
    // Copies block by block. With kCacheSize + 10 bytes, the first pass copies a full block and
    // the second copies 10. An empty output skips the loop and gives an empty vector.
    for (std::size_t position = 0; position < size; position += BlockMemoryCacheWriter::kCacheSize)
    {
        const unsigned char* block = sink.GetBlocks()[position / BlockMemoryCacheWriter::kCacheSize];
        const std::size_t count = std::min(size - position, BlockMemoryCacheWriter::kCacheSize);
        bytes.insert(bytes.end(), block, block + count);
    }
    return bytes;
}

std::vector<UInt8> ObjectFileData(Object& object, const std::map<InstanceID, LocalObjectIdentifier>& mapping)
{
    // Must stay alive until the write below has finished, since references are converted during
    // the transfer.
    ScopedWriteMapping scope(mapping);
    return WriteWithTransfer([&object](BinaryWriteTransfer& transfer) { object.VirtualRedirectTransfer(transfer); },
                             kReadWriteFromSerializedFile);
}

void ReferenceHolder::RegisterClass()
{
    RegisterDerivedClass<ReferenceHolder>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ReferenceHolder>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(ReferenceHolder)

void PersistentFilesTest::SetUp()
{
    InitializeAssetTestClasses();
    m_Folder = MakeTemporaryFolder("assets");
    // If this fails, SetUp stops with m_Manager still null. TearDown runs even so, and deleting a
    // null pointer does nothing.
    ASSERT_FALSE(m_Folder.empty());
    m_Manager = new PathNamePersistentManager(0, 2);
}

void PersistentFilesTest::TearDown()
{
    // Last kept first: clones and their parts go before what they refer to.
    for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
        DestroySingleObject(Object::LookupInstanceID(*it));
    delete m_Manager;
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
}

void PersistentFilesTest::WriteFile(const std::string& name, const std::vector<UInt8>& bytes) const
{
    // A failed assertion leaves just this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), Path(name)));
}

Object* PersistentFilesTest::Make(ClassID classID)
{
    return Keep(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

Object* PersistentFilesTest::Keep(Object* object)
{
    // Null is passed through without being recorded, so the caller can check the result itself.
    if (object != nullptr)
        m_Kept.push_back(object->GetInstanceID());
    return object;
}
