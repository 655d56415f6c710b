/*
 * Exercises the persistent manager end to end: paths become file indices, pairs of file and local
 * ID become even instance IDs, and dereferencing such an ID opens the file and reads the object.
 * BuildFile produces serialized files as bytes, which the tests write to a temporary folder or
 * register as memory streams. The fixture gives a test its own manager and destroys the objects it
 * loaded before that manager goes. The Remapper tests use the ID map alone, and the lifetime test
 * stands outside the fixture because it must see the globals before a manager exists.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace
{
std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = ToUpperChar(c);
    return text;
}

// A reference as a file stores it: (file index local to the file, local ID).
struct StoredReference
{
    // 0 means the file that holds the reference; n > 0 means the nth path in its list of
    // externals, counted from 1.
    SInt32 fileIndex;
    SInt32 localID;
};

// One SerializeTestObject to write into a test file.
struct StoredObject
{
    SInt32 localID;
    SInt32 value;
    // Becomes m_References in the same order, so tests can address a reference by its position
    // here.
    std::vector<StoredReference> references;
};

// Turns the descriptions into the bytes of one serialized file without touching the disk. PPtr
// holds an instance ID, not a file position, so each stored reference gets a throwaway ID that the
// writer is told to translate. For example, {1, 3} with externals {"b"} is written as local ID 3
// in file "b".
std::vector<UInt8> BuildFile(const std::vector<StoredObject>& objects, const std::vector<std::string>& externals = {})
{
    SerializedFileWriter writer;
    // Throwaway IDs count down in twos, the first being -900002. Run-time objects have negative
    // IDs as well, so the start lies far below zero to keep the two apart.
    InstanceID nextKey = -900000;
    for (const StoredObject& stored : objects)
    {
        SerializeTestObject* object = static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0));
        object->m_Value = stored.value;
        object->m_Text = "object " + std::to_string(stored.localID);
        for (const StoredReference& reference : stored.references)
        {
            PPtr<Object> pptr;
            // Only {0, 0} stays a null PPtr. A pair such as {4, 0} is still mapped, so that a test
            // can store a file index together with local ID 0.
            if (reference.localID != 0 || reference.fileIndex != 0)
            {
                nextKey -= 2;
                writer.MapInstanceID(nextKey, reference.fileIndex, reference.localID);
                pptr.SetInstanceID(nextKey);
            }
            // Null references are added too, which keeps the positions equal to those in the
            // description.
            object->m_References.push_back(pptr);
        }
        writer.AddObject(stored.localID, *object);
        // The object is needed only as a source for AddObject, so it does not stay behind in the
        // global ID table while the test runs.
        DestroySingleObject(object);
    }
    // The order matters: the first path is the one that file index 1 refers to, the second belongs
    // to index 2.
    for (const std::string& path : externals)
    {
        ExternalFileReference reference;
        reference.pathName = path;
        writer.AddExternal(reference);
    }
    return writer.WriteToMemory();
}

// Gives each test an empty folder and a fresh manager, so IDs start at 2 again and no path is
// known yet. The manager's constructor also installs it as the global one, which is how a plain
// PPtr in Load finds it.
class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("persistent");
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown. m_Manager
        // is then null, and deleting null does nothing.
        ASSERT_FALSE(m_Folder.empty());
        m_Manager = new PathNamePersistentManager(0, 2);
    }

    void TearDown() override
    {
        // Objects read by the manager live in the global ID table: destroy
        // them while their manager still exists.
        for (InstanceID instanceID : m_ToDestroy)
            DestroySingleObject(Object::LookupInstanceID(instanceID));
        delete m_Manager;
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    void WriteFile(const std::string& name, const std::vector<UInt8>& bytes)
    {
        // A failed ASSERT leaves only this helper: the test is marked as failed but continues
        // after the call.
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), Path(name)));
    }

    // Dereferences the ID like a PPtr; remembers the object for clean-up.
    SerializeTestObject* Load(InstanceID instanceID)
    {
        PPtr<SerializeTestObject> pptr;
        pptr.SetInstanceID(instanceID);
        // The conversion to a pointer does the work: an object that is not in memory is read
        // through the manager, and null means that it could not be loaded.
        SerializeTestObject* object = pptr;
        if (object != nullptr)
            m_ToDestroy.push_back(instanceID);
        return object;
    }

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    // Holds IDs rather than pointers, so an entry does not dangle when a test destroys the object
    // early.
    std::vector<InstanceID> m_ToDestroy;
};

TEST_F(PersistentManagerTest, PathsMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    const int index = m_Manager->InsertPathName("Data/SharedAssets0.assets", true);
    EXPECT_EQ(m_Manager->InsertPathName("data/sharedassets0.ASSETS", true), index);
    // The create flag matters only for unknown paths; a known one is found with false as well.
    EXPECT_EQ(m_Manager->InsertPathName("DATA/SHAREDASSETS0.ASSETS", false), index);
    EXPECT_EQ(m_Manager->GetPathName(index), "Data/SharedAssets0.assets");
    EXPECT_EQ(m_Manager->GetFileIdentifier(index).pathName, "Data/SharedAssets0.assets");

    // A miss without create adds nothing.
    EXPECT_EQ(m_Manager->InsertPathName("unknown", false), -1);
    EXPECT_EQ(m_Manager->InsertPathName("other", true), index + 1);
    // Neither asking about an unknown path nor unloading it may register the path, which the
    // lookup with create set to false confirms afterwards.
    EXPECT_FALSE(m_Manager->IsFileOpen("never inserted"));
    m_Manager->UnloadStream("never inserted");
    EXPECT_EQ(m_Manager->InsertPathName("never inserted", false), -1);
    EXPECT_EQ(GetPersistentManager(), m_Manager);
}

TEST_F(PersistentManagerTest, IDsAreEvenStableAndStartAbove10000AfterTheReservation)
{
    const InstanceID first = m_Manager->GetInstanceIDFromPathAndLocalID("mainData", 1);
    const InstanceID second = m_Manager->GetInstanceIDFromPathAndLocalID("mainData", 2);
    // IDs go up in steps of two in the order of the requests, and asking for a known pair again
    // uses up none.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("MAINDATA", 1), first);
    EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(second), "mainData");
    EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(12345), "");

    m_Manager->ReserveLowInstanceIDs();
    // The first even ID above the reserved range, 10000 + 2, although only 2 and 4 were in use
    // before.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1), 10002);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 7), 10004);
    // Reserving again changes nothing once past the reserved range.
    m_Manager->ReserveLowInstanceIDs();
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 8), 10006);
    // Run-time IDs are now below -10000.
    Object* runTime = ProduceTestObject(kTestClassSerializable, 0);
    // Only a bound is checked, since the exact run-time ID is of no interest here.
    EXPECT_LE(runTime->GetInstanceID(), -10002);
    DestroySingleObject(runTime);
}

TEST(Remapper, MapsBothWaysAndHonoursThePreallocatedRange)
{
    Remapper remapper;
    // A file index of -1 stands for no file. It gives the null ID and uses up nothing, as the next
    // pair still gets 2.
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{-1, 5}), 0);
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{3, 5}), 2);
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{3, 6}), 4);
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{3, 5}), 2);
    ASSERT_NE(remapper.GetNodePool().GetPool(), nullptr);

    FileLocalID found;
    ASSERT_TRUE(remapper.InstanceIDToFileLocalID(4, found));
    EXPECT_EQ(found, (FileLocalID{3, 6}));
    // A miss also resets the output, so the caller does not keep {3, 6} from the lookup before.
    EXPECT_FALSE(remapper.InstanceIDToFileLocalID(6, found));
    EXPECT_EQ(found, (FileLocalID{-1, 0}));

    // Objects of the preallocated file get computed IDs and no entries.
    remapper.SetPreallocatedRange(20004, 20012, 7);
    // The ID is the start of the range plus twice the local ID: 20004 + 2 * 4 = 20012.
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{7, 4}), 20012);
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
    // The reverse is computed as well: (20006 - 20004) / 2 = 1, in the file the range was set for.
    ASSERT_TRUE(remapper.InstanceIDToFileLocalID(20006, found));
    EXPECT_EQ(found, (FileLocalID{7, 1}));
    remapper.ClearPreallocatedRange();
    // Computed IDs left no entry behind, so they stop resolving as soon as the range is cleared.
    EXPECT_FALSE(remapper.InstanceIDToFileLocalID(20006, found));

    remapper.Remove(2);
    // 999 was never handed out; removing an ID without an entry changes nothing.
    remapper.Remove(999);
    EXPECT_FALSE(remapper.InstanceIDToFileLocalID(2, found));
    // The pair gets a new ID after removal.
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{3, 5}), 6);
}

// Only local IDs 1 .. largest of the preallocated file are computed; any
// other ID of that file (as a damaged file may hold) gets a mapped ID above
// the range instead of one that overflows or aliases another object's.
TEST(Remapper, LocalIDsOutsideThePreallocatedRangeTakeTheMap)
{
    Remapper remapper;
    const InstanceID first = 20002;
    // Room for four objects: local IDs 1 to 4 give 20004 to 20010, and last is 20010.
    const InstanceID last = first + 2 * 4;
    remapper.SetPreallocatedRange(first, last, 7);
    // Setting the range does not move the counter for new IDs. Without this call mapped IDs would
    // start at 2, below the range, instead of above last.
    remapper.SetHighestInstanceID(last);

    // What the formula would do with some of these: 0 gives 20002, the start itself; 5 gives
    // 20012, one step past last; -10001 gives 20002 - 20002 = 0, the null ID. INT32_MAX / 2 + 1 is
    // 1073741824, whose double no longer fits in 32 bits.
    const SInt32 outside[] = {0, -1, 5, -10001, INT32_MAX, INT32_MIN, INT32_MAX / 2 + 1};
    std::set<InstanceID> given;
    for (SInt32 localID : outside)
    {
        const InstanceID instanceID = remapper.FileLocalIDToInstanceID(FileLocalID{7, localID});
        EXPECT_GT(instanceID, last) << localID;
        EXPECT_EQ(instanceID % 2, 0) << localID;
        // insert reports false for a duplicate, so this fails if two local IDs share an instance
        // ID.
        EXPECT_TRUE(given.insert(instanceID).second) << localID;
        // Asking again must find the entry made above instead of handing out another ID.
        EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{7, localID}), instanceID) << localID;
    }
    // One entry for each local ID in the list, although each was looked up twice.
    EXPECT_EQ(remapper.GetMappedCount(), std::size(outside));
    // Inside, the formula as before, with no entry.
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{7, 1}), first + 2);
    EXPECT_EQ(remapper.FileLocalIDToInstanceID(FileLocalID{7, 4}), last);
    EXPECT_EQ(remapper.GetMappedCount(), std::size(outside));
}

TEST_F(PersistentManagerTest, PPtrLoadsObjectsOnDemandAcrossFiles)
{
    // a.assets: 1 -> (itself, 2), (external 1, 3), path ID 0, file ID 9.
    WriteFile("a.assets", BuildFile({{1, 10, {{0, 2}, {1, 3}, {4, 0}, {9, 1}}}, {2, 20, {}}}, {Path("b.assets")}));
    WriteFile("b.assets", BuildFile({{3, 30, {{0, 0}}}}));

    const InstanceID rootID = m_Manager->GetInstanceIDFromPathAndLocalID(Path("a.assets"), 1);
    // Handing out an ID reads no object: nothing is live under it yet, but it counts as available
    // because the manager is able to load it.
    EXPECT_EQ(Object::LookupInstanceID(rootID), nullptr);
    EXPECT_TRUE(Object::IsInstanceIDAvailable(rootID));

    SerializeTestObject* root = Load(rootID);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetInstanceID(), rootID);
    EXPECT_TRUE(root->IsPersistent());
    EXPECT_EQ(root->m_Value, 10);
    // AfterLoad has run exactly once, for the read that Load triggered.
    EXPECT_EQ(root->m_AfterLoadCalls, 1);
    ASSERT_EQ(root->m_References.size(), 4u);
    // A path ID of 0 and a file ID beyond the externals both give 0.
    EXPECT_EQ(root->m_References[2].GetInstanceID(), 0);
    EXPECT_EQ(root->m_References[3].GetInstanceID(), 0);
    // The referenced objects got their final IDs without being loaded.
    EXPECT_EQ(Object::LookupInstanceID(root->m_References[0].GetInstanceID()), nullptr);

    SerializeTestObject* sibling = Load(root->m_References[0].GetInstanceID());
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->m_Value, 20);
    // File index 1 is the only external of a.assets, so this load opens b.assets and reads local
    // ID 3 there.
    SerializeTestObject* other = Load(root->m_References[1].GetInstanceID());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_Value, 30);
    EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(other->GetInstanceID()), Path("b.assets"));
    // Another spelling of the path names the same file.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID(ToUpper(Path("b.assets")), 3), other->GetInstanceID());
    EXPECT_EQ(m_Manager->GetClassIDOfLocalID(Path("a.assets"), 2), kTestClassSerializable);
    // Local ID 99 is not in the file, and -1 is the answer for an object that does not exist.
    EXPECT_EQ(m_Manager->GetClassIDOfLocalID(Path("a.assets"), 99), -1);
}

TEST_F(PersistentManagerTest, AMissingFileLeavesItsSlotEmptyUntilItAppears)
{
    LogRecorder log;
    // An ID can be made for a file that does not exist yet; the path is only registered.
    const InstanceID instanceID = m_Manager->GetInstanceIDFromPathAndLocalID(Path("late.assets"), 1);
    EXPECT_EQ(Load(instanceID), nullptr);
    EXPECT_FALSE(Object::IsInstanceIDAvailable(instanceID));
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("late.assets")));
    EXPECT_EQ(m_Manager->GetClassIDOfLocalID(Path("late.assets"), 1), -1);
    // The recorder was set up before the first request, so this shows that looking for an absent
    // file stays silent.
    EXPECT_TRUE(log.GetMessages().empty());

    WriteFile("late.assets", BuildFile({{1, 5, {}}}));
    // The earlier failure is not remembered: the same ID leads to a new attempt to open the file,
    // which now succeeds.
    SerializeTestObject* object = Load(instanceID);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 5);
    EXPECT_TRUE(m_Manager->IsFileOpen(Path("LATE.assets")));
    // An ID without mapping and an absent object both read as null.
    EXPECT_EQ(m_Manager->ReadObject(424242), nullptr);
    EXPECT_EQ(Load(m_Manager->GetInstanceIDFromPathAndLocalID(Path("late.assets"), 2)), nullptr);
}

TEST_F(PersistentManagerTest, ResourceImagesAreAttachedOnlyWhenTheirFilesExist)
{
    WriteFile("images.assets", BuildFile({{1, 1, {}}}));
    const std::string payload = "sound bytes";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the manager looks for the file.
    std::ofstream(Path("images.assets.res"), std::ios::binary) << payload;
    std::ofstream(Path("images.assets.resS"), std::ios::binary) << "streamed";

    // The lock is held for as long as the returned file is in use.
    m_Manager->Lock();
    SerializedFile* file = m_Manager->GetSerializedFileOfPath(Path("images.assets"));
    ASSERT_NE(file, nullptr);
    // Nothing is attached at index 0; index 1 belongs to the .res file and index 2 to the .resS
    // file.
    EXPECT_EQ(file->GetResourceImage(0), nullptr);
    ASSERT_NE(file->GetResourceImage(1), nullptr);
    EXPECT_EQ(file->GetResourceImage(1)->GetSize(), payload.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->GetResourceImage(1)->GetData()), payload.size()),
              payload);
    ASSERT_NE(file->GetResourceImage(2), nullptr);
    // Unlike the .res image, whose bytes are in memory, this one offers only the path of its file.
    EXPECT_EQ(file->GetResourceImage(2)->GetData(), nullptr);
    EXPECT_EQ(file->GetResourceImage(2)->GetPath(), Path("images.assets.resS"));
    EXPECT_EQ(file->GetOptions(), 0x100);
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, PathRemapsDecideWhereAFileIsOpened)
{
    WriteFile("builtin.bin", BuildFile({{10, 77, {}}}));
    const std::string remapped = PathToAbsolutePath("library/orvex default resources");
    // Without an entry the result is the plain absolute path. It is kept to show later that
    // removing the remap restores it.
    EXPECT_EQ(m_Manager->RemapToAbsolutePath("library/orvex default resources"), remapped);

    m_Manager->SetPathRemap("library/orvex default resources", Path("builtin.bin"));
    // A second remap for the same path (any case) keeps the first target.
    m_Manager->SetPathRemap("Library/Orvex Default Resources", Path("elsewhere"));
    EXPECT_EQ(m_Manager->RemapToAbsolutePath("LIBRARY/orvex default resources"), Path("builtin.bin"));

    // The built-in resources file opens with its option, in any letter case,
    // and every object read from it gets all hide flags.
    SerializeTestObject* object =
        Load(m_Manager->GetInstanceIDFromPathAndLocalID("Library/orvex default resources", 10));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 77);
    // 15 has all four low bits set.
    EXPECT_EQ(object->GetHideFlags(), 15);
    m_Manager->Lock();
    // 0x1000000 is the extra option of the built-in file, on top of the 0x100 that images.assets
    // is opened with.
    EXPECT_EQ(m_Manager->GetSerializedFileOfPath("library/ORVEX default resources")->GetOptions(), 0x1000100);
    m_Manager->Unlock();

    // An empty target removes the entry.
    m_Manager->SetPathRemap("library/orvex default resources", "");
    EXPECT_EQ(m_Manager->RemapToAbsolutePath("library/orvex default resources"), remapped);
    // Removing an entry that was never made is accepted.
    m_Manager->SetPathRemap("never remapped", "");
}

TEST_F(PersistentManagerTest, UnloadingStreamsKeepsMemoryFilesAndReopensDiskFiles)
{
    WriteFile("disk.assets", BuildFile({{1, 11, {}}}));
    std::vector<UInt8> memory = BuildFile({{1, 22, {}}});
    unsigned char* blocks[1] = {memory.data()};
    // Registered with a path that no file exists at.
    ASSERT_TRUE(m_Manager->LoadMemoryBlockStream("Memory/Stream.assets", blocks, 0, memory.size()));
    EXPECT_TRUE(m_Manager->IsStreamLoaded("Memory/Stream.assets"));
    // IsStreamLoaded compares the spelling exactly, whereas IsFileOpen ignores letter case.
    EXPECT_FALSE(m_Manager->IsStreamLoaded("memory/stream.assets"));
    EXPECT_TRUE(m_Manager->IsFileOpen("memory/stream.assets"));

    const InstanceID diskID = m_Manager->GetInstanceIDFromPathAndLocalID(Path("disk.assets"), 1);
    const InstanceID memoryID = m_Manager->GetInstanceIDFromPathAndLocalID("Memory/Stream.assets", 1);
    ASSERT_NE(Load(diskID), nullptr);
    ASSERT_NE(Load(memoryID), nullptr);
    EXPECT_EQ(static_cast<SerializeTestObject*>(Object::LookupInstanceID(memoryID))->m_Value, 22);

    // The report goes to standard output, so the capture is placed closely around this one call.
    testing::internal::CaptureStdout();
    m_Manager->UnloadNonDirtyStreams();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Two files are open before the call. The disk file is closed and the memory file stays, which
    // gives 1 unloaded and 1 still loaded.
    EXPECT_EQ(printed,
              "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n");
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("disk.assets")));
    EXPECT_TRUE(m_Manager->IsFileOpen("Memory/Stream.assets"));

    // Closing does not touch the IDs; the file is reopened on the next request.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID(Path("disk.assets"), 1), diskID);
    SerializeTestObject* diskObject = static_cast<SerializeTestObject*>(Object::LookupInstanceID(diskID));
    // Overwrites the live value, so the 11 expected below can only have come from the file.
    diskObject->m_Value = 0;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(diskObject));
    EXPECT_EQ(diskObject->m_Value, 11);
    EXPECT_TRUE(m_Manager->IsFileOpen(Path("disk.assets")));

    // A memory file closed by UnloadStream is gone for good.
    m_Manager->UnloadStream("Memory/Stream.assets");
    EXPECT_FALSE(m_Manager->IsStreamLoaded("Memory/Stream.assets"));
    EXPECT_FALSE(m_Manager->IsFileOpen("Memory/Stream.assets"));
    // The live object has to go as well. After that neither an object, an open stream nor a file
    // at that path is left to read from.
    DestroySingleObject(Object::LookupInstanceID(memoryID));
    EXPECT_EQ(m_Manager->ReadObject(memoryID), nullptr);
}

TEST_F(PersistentManagerTest, DamagedMemoryBlocksAreRefused)
{
    std::vector<UInt8> bytes(64, 0xEE);
    unsigned char* blocks[1] = {bytes.data()};
    EXPECT_FALSE(m_Manager->LoadMemoryBlockStream("broken", blocks, 0, bytes.size()));
    // A refused block must not leave a half-opened file behind under its path.
    EXPECT_FALSE(m_Manager->IsFileOpen("broken"));
    EXPECT_FALSE(m_Manager->IsStreamLoaded("broken"));
}

TEST_F(PersistentManagerTest, UnpersistModeDecidesWhetherTheObjectCanBeReadAgain)
{
    WriteFile("objects.assets", BuildFile({{1, 1, {}}, {2, 2, {}}}));
    const std::string path = Path("objects.assets");

    struct Case
    {
        SInt32 localID;
        int mode;
        bool readableAgain;
    };
    // In both modes the instance ID loses its link to the file. After mode 0 the object can be
    // read again under a new ID; after mode 1 its data in the file can no longer be loaded.
    // Separate local IDs keep the two cases from affecting each other.
    for (const Case& test : {Case{1, 0, true}, Case{2, 1, false}})
    {
        SCOPED_TRACE(test.mode);
        const InstanceID instanceID = m_Manager->GetInstanceIDFromPathAndLocalID(path, test.localID);
        SerializeTestObject* object = Load(instanceID);
        ASSERT_NE(object, nullptr);
        m_Manager->MakeObjectUnpersistent(instanceID, test.mode);
        EXPECT_FALSE(object->IsPersistent());
        EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(instanceID), "");
        // Unpersisting a live non-persistent object does nothing more.
        m_Manager->MakeObjectUnpersistent(instanceID, 1);

        const InstanceID newID = m_Manager->GetInstanceIDFromPathAndLocalID(path, test.localID);
        // The live object keeps the old ID, so the same pair of file and local ID must get a new
        // one.
        EXPECT_NE(newID, instanceID);
        EXPECT_EQ(m_Manager->IsInstanceIDLoadable(newID), test.readableAgain);
        // Load also records the second copy, so TearDown destroys both it and the first object.
        EXPECT_EQ(Load(newID) != nullptr, test.readableAgain);
    }
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheDataOrReportsWhyNot)
{
    WriteFile("reload.assets", BuildFile({{1, 9, {}}}));
    SerializeTestObject* object = Load(m_Manager->GetInstanceIDFromPathAndLocalID(Path("reload.assets"), 1));
    ASSERT_NE(object, nullptr);
    object->m_Value = -1;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(object));
    EXPECT_EQ(object->m_Value, 9);
    // One call from the first load and one from the reload, counted on the same object because it
    // is refilled in place.
    EXPECT_EQ(object->m_AfterLoadCalls, 2);

    LogRecorder log;
    Object* runTime = ProduceTestObject(kTestClassSerializable, 0);
    // A run-time object has no place in a file, so the reload fails with a message instead of
    // looking for one.
    EXPECT_FALSE(m_Manager->ReloadFromDisk(runTime));
    EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1);
    DestroySingleObject(runTime);

    std::filesystem::remove(Path("reload.assets"));
    // Deleting the file is not enough while the manager has it open; closing the stream forces the
    // reload to open it again, which fails.
    m_Manager->UnloadStream(Path("reload.assets"));
    EXPECT_FALSE(m_Manager->ReloadFromDisk(object));
    EXPECT_EQ(log.Count("Trying to reload asset but can't find object on disk"), 1);
}

TEST_F(PersistentManagerTest, WritingAReferenceToAnotherFileAddsOneExternal)
{
    WriteFile("active.assets", BuildFile({{1, 1, {}}}, {Path("known.assets")}));
    const int active = m_Manager->InsertPathName(Path("active.assets"), true);
    // Neither known.assets nor third.assets is ever written. Mapping references needs only their
    // paths, not their contents.
    const InstanceID inKnown = m_Manager->GetInstanceIDFromPathAndLocalID(Path("known.assets"), 4);
    const InstanceID inThird = m_Manager->GetInstanceIDFromPathAndLocalID(Path("third.assets"), 5);
    const InstanceID alsoThird = m_Manager->GetInstanceIDFromPathAndLocalID(Path("third.assets"), 6);
    const InstanceID inActive = m_Manager->GetInstanceIDFromPathAndLocalID(Path("active.assets"), 1);

    // Local identifiers are relative to one file. While the scope lives, that is active.assets,
    // and both conversions below depend on it.
    PersistentManager::ActiveFileScope scope(*m_Manager, active);
    SerializedFile* file = m_Manager->GetSerializedFile(active);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetExternalRefs().size(), 1u);

    struct Expected
    {
        InstanceID instanceID;
        SInt32 fileIndex;
        SInt32 localID;
    };
    // inActive gets index 0, the file itself, and known.assets is already external 1. The first
    // reference into third.assets adds it as external 2, and the second reuses that entry. The
    // null ID and -12, which has no mapping, both become {0, 0}.
    for (const Expected& expected : {Expected{inActive, 0, 1}, Expected{inKnown, 1, 4}, Expected{inThird, 2, 5},
                                     Expected{alsoThird, 2, 6}, Expected{0, 0, 0}, Expected{-12, 0, 0}})
    {
        const LocalObjectIdentifier identifier = SerializeInstanceIDToLocalIdentifier(expected.instanceID);
        EXPECT_EQ(identifier.localSerializedFileIndex, expected.fileIndex) << expected.instanceID;
        EXPECT_EQ(identifier.localIdentifierInFile, expected.localID) << expected.instanceID;
    }
    ASSERT_EQ(file->GetExternalRefs().size(), 2u);
    EXPECT_EQ(file->GetExternalRefs()[1].pathName, Path("third.assets"));

    // Reading converts back through the extended maps.
    LocalObjectIdentifier stored;
    stored.localSerializedFileIndex = 2;
    stored.localIdentifierInFile = 6;
    EXPECT_EQ(SerializeLocalIdentifierToInstanceID(stored), alsoThird);
}

TEST(PersistentManagerLifetime, InstallsAndRemovesTheSeams)
{
    // Holds only if the managers of earlier tests have been deleted, since the pointer is global.
    EXPECT_EQ(GetPersistentManager(), nullptr);
    {
        PathNamePersistentManager manager(0, 2);
        EXPECT_EQ(GetPersistentManager(), &manager);
        EXPECT_EQ(GetPersistentManagerInterface(), &manager);
        EXPECT_NE(GetLocalIdentifierMapper(), nullptr);
        // The second constructor argument comes back here.
        EXPECT_EQ(manager.GetCachedBlocksPerFile(), 2);
        // Outside a read there is no active file: nothing converts.
        LocalObjectIdentifier identifier;
        identifier.localIdentifierInFile = 3;
        EXPECT_EQ(SerializeLocalIdentifierToInstanceID(identifier), 0);
    }
    // The closing brace destroyed the manager, which has to clear all three global pointers, or
    // they would point at a dead object.
    EXPECT_EQ(GetPersistentManager(), nullptr);
    EXPECT_EQ(GetPersistentManagerInterface(), nullptr);
    EXPECT_EQ(GetLocalIdentifierMapper(), nullptr);
}
} // namespace
