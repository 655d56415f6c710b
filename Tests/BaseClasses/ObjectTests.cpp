/*
 * Checks the life of an object from its instance ID to the references and script wrappers that
 * lead to it. Produce makes an object and, depending on the creation mode, enters it into a
 * process-wide ID table; PPtr and LazyPPtr hold an ID, look it up there and otherwise turn to the
 * persistent manager to load it. Tests that depend on the ID counter or the table size run in
 * child processes, while the others share one table and therefore use explicit IDs of their own.
 * Two-thread tests cover the table lock and the loading thread, and the last group covers the
 * handles that bind a managed wrapper.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/BaseClasses/Support/InMemoryScriptingHost.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class ObjectTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }
};

// Run-time IDs depend on everything allocated before in the process: these
// checks run in a fresh process of their own.
TEST(ObjectRunTimeIDTest, CountsDownFromMinusTwelveAndMovesBelowMinusTenThousandOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // IDs go down in steps of 2 and both allocation calls draw on one counter: -12, then -14. The
    // move makes -10002 the next one. The second move finds the counter already below -10000 and
    // leaves it, so the fourth object gets -10004 and no further jump.
    EXPECT_EXIT(
        {
            EditorExtension first(kMemBaseObject, kCreateObjectDefault);
            EditorExtension second(kMemBaseObject, kCreateObjectDefault);
            EditorExtension third(kMemBaseObject, kCreateObjectDefault);
            EditorExtension fourth(kMemBaseObject, kCreateObjectDefault);
            Object::AllocateInstanceIDLocked(&first);
            Object::AllocateInstanceID(&second);
            Object::MoveRunTimeIDCounterBelow();
            Object::AllocateInstanceIDLocked(&third);
            Object::MoveRunTimeIDCounterBelow();
            Object::AllocateInstanceIDLocked(&fourth);
            const bool ok = first.GetInstanceID() == -12 && second.GetInstanceID() == -14 &&
                            third.GetInstanceID() == -10002 && fourth.GetInstanceID() == -10004 &&
                            Object::LookupInstanceID(-12) == &first && Object::LookupInstanceID(-10004) == &fourth;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A fresh table has 131072 buckets and holds 65536 live objects in them; the
// next one makes it grow, and when they die it shrinks back to 131072
// buckets, not below. Run in a fresh process: the table is process-wide.
TEST(ObjectIDTableTest, StartsWith131072BucketsAndGrowsPastHalfOfThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each check that fails leaves with a number of its own, so the exit code reported by the test
    // tells which step went wrong. 0 means that the whole sequence passed.
    EXPECT_EXIT(
        {
            Object::InitializeClassRegistry();
            if (Object::GetIDTableBucketCount() != 131072)
                std::exit(1);
            std::vector<std::unique_ptr<EditorExtension>> objects;
            for (int index = 0; index < 65536; ++index)
            {
                objects.push_back(std::make_unique<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
                // Constructing an object does not enter it into the table; this call gives it an
                // ID and makes the entry that the bucket count depends on.
                Object::AllocateInstanceID(objects.back().get());
            }
            if (Object::GetIDTableBucketCount() != 131072)
                std::exit(2);
            objects.push_back(std::make_unique<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
            Object::AllocateInstanceID(objects.back().get());
            if (Object::GetIDTableBucketCount() <= 131072)
                std::exit(3);
            // Every object is found in the grown table.
            for (const std::unique_ptr<EditorExtension>& object : objects)
            {
                // Growing places each entry anew by its hash, so an entry lost on the way would
                // show up here.
                if (Object::LookupInstanceID(object->GetInstanceID()) != object.get())
                    std::exit(6);
            }
            // When most objects die the table shrinks; the rest are found in
            // the shrunk table, the dead ones not.
            std::vector<InstanceID> deadIDs;
            for (size_t index = 0; index < objects.size(); ++index)
            {
                // Keeps the indices 0, 8, 16 and so on up to 65536. Of the 65537 objects 8193 stay
                // and 57344 die.
                if (index % 8 != 0)
                {
                    // The ID has to be read before the reset, which destroys the object.
                    deadIDs.push_back(objects[index]->GetInstanceID());
                    objects[index].reset();
                }
            }
            if (Object::GetIDTableBucketCount() != 131072)
                std::exit(7);
            for (const std::unique_ptr<EditorExtension>& object : objects)
            {
                // The null pointers are the objects that were reset above.
                if (object != nullptr && Object::LookupInstanceID(object->GetInstanceID()) != object.get())
                    std::exit(8);
            }
            for (InstanceID deadID : deadIDs)
            {
                // Shrinking must not carry over entries of dead objects, or a lookup would return
                // a dangling pointer.
                if (Object::LookupInstanceID(deadID) != nullptr)
                    std::exit(9);
            }
            // When all are gone it stays at its initial size, and no smaller:
            // others made then do not grow it from less.
            objects.clear();
            if (Object::GetIDTableBucketCount() != 131072)
                std::exit(4);
            objects.push_back(std::make_unique<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
            Object::AllocateInstanceID(objects.back().get());
            std::exit(Object::GetIDTableBucketCount() == 131072 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ObjectTest, ProducedObjectsGetDecreasingEvenRunTimeIDsAndLeaveTheTableWhenDestroyed)
{
    ObjectHandle<EditorExtension> first = ProduceForTest<EditorExtension>();
    ObjectHandle<EditorExtension> second = ProduceForTest<EditorExtension>();
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->GetInstanceID(), 0);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    // The exact distance of 2 holds because nothing else allocates an ID between the two calls.
    // The absolute value is left open, since it depends on the tests that ran before.
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    EXPECT_EQ(first->GetClassID(), kClassIDEditorExtension);
    EXPECT_EQ(first->GetMemoryLabel(), kMemBaseObject);

    // Saved first, because the object can no longer be asked once it is destroyed.
    const InstanceID secondID = second->GetInstanceID();
    EXPECT_EQ(Object::LookupInstanceID(secondID), second.get());
    EXPECT_EQ(Object::LookupInstanceIDLocked(secondID), second.get());
    second.reset();
    EXPECT_EQ(Object::LookupInstanceID(secondID), nullptr);
    // Taking one object out must leave the entry of the other reachable.
    EXPECT_EQ(Object::LookupInstanceID(first->GetInstanceID()), first.get());
}

TEST_F(ObjectTest, ProduceHonoursTheCreationModeForAGivenID)
{
    // An ID other than 0 is used as it is, while 0 asks for a fresh run-time ID.
    ObjectHandle<Object> normal(Object::Produce(kClassIDEditorExtension, 4000, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->GetInstanceID(), 4000);
    EXPECT_EQ(Object::LookupInstanceID(4000), normal.get());

    // Made by the loading thread: stored, but found only once integrated.
    ObjectHandle<Object> threaded(
        Object::Produce(kClassIDEditorExtension, 4002, kMemBaseObject, kCreateObjectFromNonMainThread));
    ASSERT_TRUE(threaded);
    EXPECT_EQ(threaded->GetInstanceID(), 4002);
    EXPECT_EQ(Object::LookupInstanceID(4002), nullptr);
    // The integration step that the main thread does for a loaded object; from here on lookups
    // find it.
    Object::InsertIntoIDTableLocked(threaded.get());
    EXPECT_EQ(Object::LookupInstanceID(4002), threaded.get());

    // In this mode the caller holds the table lock around the call, for instance to make several
    // objects under one lock. Calling it without the lock would change the table unprotected.
    Object::LockIDTable();
    Object* unlocked = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    Object::UnlockIDTable();
    // The handle takes the object over so that it is destroyed when the test ends.
    ObjectHandle<Object> unlockedHandle(unlocked);
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(Object::LookupInstanceID(unlocked->GetInstanceID()), unlocked);
}

TEST_F(ObjectTest, ProduceGivesNullWithoutALogForAbstractAndUnknownClasses)
{
    LogCapture log;
    EXPECT_EQ(Object::Produce(kClassIDTexture, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    // NamedObject can be constructed directly, as a later test does, yet Produce refuses it. What
    // Produce may make is settled by the class registry and not by whether the C++ type can be
    // instantiated.
    EXPECT_EQ(Object::Produce(kClassIDNamedObject, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(7, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(5000, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_TRUE(log.Empty());
}

TEST_F(ObjectTest, FindAllDerivedObjectsCountsListsAndSorts)
{
    // Other objects may be alive in the process, so the counts are taken first and only the
    // differences are checked. A null list means that the objects are just counted.
    const int objectsBefore = Object::FindAllDerivedObjects(kClassIDObject, nullptr, false);
    const int managersBefore = Object::FindAllDerivedObjects(kClassIDGameManager, nullptr, false);

    ObjectHandle<EditorExtension> a = ProduceForTest<EditorExtension>();
    ObjectHandle<TagManager> manager = ProduceForTest<TagManager>();
    ObjectHandle<EditorExtension> b = ProduceForTest<EditorExtension>(6000);

    // Three more: two extensions and the manager, which is counted because derived classes are
    // included.
    EXPECT_EQ(Object::FindAllDerivedObjects(kClassIDObject, nullptr, false), objectsBefore + 3);
    EXPECT_EQ(Object::FindAllDerivedObjects(kClassIDGameManager, nullptr, false), managersBefore + 1);

    std::vector<InstanceID> ids;
    const int count = Object::FindAllDerivedObjects(kClassIDEditorExtension, &ids, true);
    EXPECT_EQ(count, int(ids.size()));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 6000), ids.end());
    // TagManager does not derive from EditorExtension, so it must be missing here.
    EXPECT_EQ(std::find(ids.begin(), ids.end(), manager->GetInstanceID()), ids.end());

    std::vector<Object*> pointers;
    Object::FindAllDerivedObjectPointers(kClassIDGlobalGameManager, &pointers, true);
    EXPECT_NE(std::find(pointers.begin(), pointers.end(), manager.get()), pointers.end());
    // The pointers are sorted by instance ID and not by address, so the check needs its own
    // comparison.
    EXPECT_TRUE(std::is_sorted(pointers.begin(), pointers.end(),
                               [](const Object* x, const Object* y)
                               { return x->GetInstanceID() < y->GetInstanceID(); }));
}

TEST_F(ObjectTest, ClearLoadedInstanceIDsZeroesOnlyLiveIDs)
{
    ObjectHandle<EditorExtension> live = ProduceForTest<EditorExtension>();
    // One live ID followed by three that no object has: a positive one, 0 and a negative one.
    InstanceID ids[] = {live->GetInstanceID(), 123456, 0, -99998};
    // The function works on the table without locking it, so the caller has to hold the lock.
    Object::LockIDTable();
    Object::ClearLoadedInstanceIDs(ids, 4);
    Object::UnlockIDTable();
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 123456);
    EXPECT_EQ(ids[3], -99998);
}

TEST_F(ObjectTest, TheTableRefusesNoneAndItsReservedKeys)
{
    LogCapture log;
    // An erased bucket carries the deleted key beside its old object: a lookup
    // of that key must not answer the dead object. The object's ID is one
    // that hashes to the bucket where a lookup of the deleted key starts.
    const size_t mask = Object::GetIDTableBucketCount() - 1;
    InstanceID sharedBucketID = 2;
    // The XOR of two hashes is 0 under the mask just when both start in the same bucket. The
    // search tries 2, 4, 6 and so on until that happens.
    while (((InstanceIDHash()(sharedBucketID) ^ InstanceIDHash()(-2)) & mask) != 0)
        sharedBucketID += 2;
    {
        // The inner scope destroys the object, which leaves the erased bucket that the lookup of
        // -2 then starts from.
        ObjectHandle<Object> erased(
            Object::Produce(kClassIDEditorExtension, sharedBucketID, kMemBaseObject, kCreateObjectDefault));
        ASSERT_EQ(Object::LookupInstanceID(sharedBucketID), erased.get());
    }
    for (InstanceID reserved : {0, -1, -2})
    {
        EditorExtension object(kMemBaseObject, kCreateObjectDefault);
        // Sets the ID field only. The insertion that follows must refuse the object and log it.
        object.SetInstanceID(reserved);
        Object::InsertIntoIDTableLocked(&object);
        EXPECT_EQ(Object::LookupInstanceID(reserved), nullptr);
    }
    EXPECT_EQ(log.Count("An object cannot be entered into the instance-ID table under the ID -2."), 1);
    // One entry for each of the three reserved IDs.
    EXPECT_EQ(log.Entries().size(), 3u);
}

TEST_F(ObjectTest, HideFlagsKeepFourBitsAndLeaveTheMarkBitsAlone)
{
    EditorExtension object(kMemBaseObject, kCreateObjectDefault);
    object.SetMarkFlags(0xA5);
    // 0x1F has five bits set and only the lower four are kept, which gives 0xF. The mark pattern
    // 0xA5 mixes ones and zeros, so a bit that spills over or gets cleared would show.
    object.SetHideFlags(0x1F);
    EXPECT_EQ(object.GetHideFlags(), 0xF);
    EXPECT_EQ(object.GetMarkFlags(), 0xA5u);
    // Also resets the hide flags, but must not touch the mark bits that share the storage.
    object.ClearCopiedLinks();
    EXPECT_EQ(object.GetHideFlags(), 0);
    EXPECT_EQ(object.GetMarkFlags(), 0xA5u);
}

TEST_F(ObjectTest, DestroySingleObjectDetachesPersistentObjectsFirst)
{
    // While this object lives it takes the place of the persistent manager and writes down the
    // requests it gets.
    RecordingPersistentManager persistentManager;
    // Null is accepted and does nothing.
    DestroySingleObject(nullptr);

    Object* transient = Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    DestroySingleObject(transient);
    EXPECT_TRUE(persistentManager.GetUnpersistRequests().empty());

    Object* persistent = Object::Produce(kClassIDEditorExtension, 8000, kMemBaseObject, kCreateObjectDefault);
    // The flag makes the object persistent, not its positive ID. Without it no request to detach
    // would be made, as for the transient object above.
    persistent->SetIsPersistent(true);
    DestroySingleObject(persistent);
    ASSERT_EQ(persistentManager.GetUnpersistRequests().size(), 1u);
    EXPECT_EQ(persistentManager.GetUnpersistRequests()[0], std::make_pair(InstanceID(8000), 1));
    EXPECT_EQ(Object::LookupInstanceID(8000), nullptr);
}

TEST_F(ObjectTest, NamedObjectKeepsItsName)
{
    NamedObject named(kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ(named.GetName(), "");
    named.SetName("Rock");
    EXPECT_STREQ(named.GetName(), "Rock");
    // A null name is stored as empty text, so GetName still returns a string that can be read.
    named.SetName(nullptr);
    EXPECT_STREQ(named.GetName(), "");
}

TEST_F(ObjectTest, ImmediateDestructionGuardIsAPlainFlag)
{
    EXPECT_FALSE(IsInsidePhysicsCallbacks());
    SetInsidePhysicsCallbacks(true);
    EXPECT_TRUE(IsInsidePhysicsCallbacks());
    // The flag is global, so it has to be false again before other tests run.
    SetInsidePhysicsCallbacks(false);
    EXPECT_FALSE(IsInsidePhysicsCallbacks());
}

// Two threads ----------------------------------------------------------------

TEST_F(ObjectTest, LockedLookupsFromAnotherThreadSeeLiveObjectsWhileTheMainThreadCreatesAndDestroys)
{
    // On a miss, the reader's FindOrLoadObjectLocked would turn to this manager, so its request
    // lists reveal even a lookup that failed for a moment.
    RecordingPersistentManager persistentManager;
    ObjectHandle<EditorExtension> stable = ProduceForTest<EditorExtension>();
    const InstanceID stableID = stable->GetInstanceID();

    // Both threads use these counters at the same time, hence the atomics. The reader only counts,
    // and the expectations are checked after it has ended.
    std::atomic<bool> stop{false};
    std::atomic<int> missed{0};
    std::atomic<int> lookups{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                if (Object::LookupInstanceIDLocked(stableID) != stable.get())
                    ++missed;
                if (Object::FindOrLoadObjectLocked(stableID) != stable.get())
                    ++missed;
                ++lookups;
            }
        });

    // 2000 rounds of 16 objects enter and leave the table 32000 times while the reader looks up
    // the one object that stays.
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<Object*> made;
        for (int i = 0; i < 16; ++i)
            made.push_back(Object::Produce(kClassIDEditorExtension, 0, kMemBaseObject, kCreateObjectDefault));
        for (Object* object : made)
            DestroySingleObject(object);
    }
    // The main thread could finish before the reader has started, and zero misses would then prove
    // nothing. It waits for at least one completed lookup.
    while (lookups.load() == 0)
        std::this_thread::yield();
    stop = true;
    // The join must come before the test ends, since the reader uses local variables and the
    // stable object.
    reader.join();

    EXPECT_EQ(missed.load(), 0);
    // Present objects are never loaded.
    EXPECT_TRUE(persistentManager.GetThreadedReadRequests().empty());
    EXPECT_TRUE(persistentManager.GetReadRequests().empty());
}

TEST_F(ObjectTest, FindOrLoadObjectLockedLoadsThroughTheThreadedReadOffTheMainThread)
{
    RecordingPersistentManager persistentManager;
    persistentManager.MakeLoadable(9000);
    persistentManager.MakeLoadable(9002);

    Object* fromWorker = nullptr;
    // 9000 is not in memory, so the call has to load it, and away from the main thread that must
    // go through the threaded read.
    std::thread worker([&] { fromWorker = Object::FindOrLoadObjectLocked(9000); });
    // After the join the result can be read without further locking.
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_EQ(fromWorker->GetInstanceID(), 9000);
    EXPECT_EQ(persistentManager.GetThreadedReadRequests(), std::vector<InstanceID>{9000});
    EXPECT_TRUE(persistentManager.GetReadRequests().empty());

    Object* fromMain = Object::FindOrLoadObjectLocked(9002);
    ASSERT_NE(fromMain, nullptr);
    // The same function called on the main thread takes the ordinary read instead.
    EXPECT_EQ(persistentManager.GetReadRequests(), std::vector<InstanceID>{9002});
    EXPECT_TRUE(Object::IsInstanceIDAvailable(9000));
    // 9004 is neither in memory nor known to the manager as loadable.
    EXPECT_FALSE(Object::IsInstanceIDAvailable(9004));
}

// Persistent references --------------------------------------------------------

TEST_F(ObjectTest, PPtrResolvesLiveDeadAndNotYetLoadedObjects)
{
    RecordingPersistentManager persistentManager;

    PPtr<EditorExtension> none;
    EXPECT_EQ(static_cast<EditorExtension*>(none), nullptr);

    ObjectHandle<EditorExtension> live = ProduceForTest<EditorExtension>();
    PPtr<EditorExtension> toLive(live.get());
    EXPECT_EQ(toLive.GetInstanceID(), live->GetInstanceID());
    EXPECT_EQ(static_cast<EditorExtension*>(toLive), live.get());
    EXPECT_EQ(toLive->GetClassID(), kClassIDEditorExtension);

    // A destroyed run-time object is never loaded.
    const InstanceID deadID = live->GetInstanceID();
    live.reset();
    // The reference holds an ID and not a pointer, so a destroyed object gives null instead of a
    // dangling address.
    EXPECT_EQ(static_cast<EditorExtension*>(toLive), nullptr);

    // A file object not in memory yet is loaded on first use, then found.
    persistentManager.MakeLoadable(10002);
    PPtr<EditorExtension> toFile;
    toFile.SetInstanceID(10002);
    EditorExtension* loaded = toFile;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 10002);
    // The second use finds the object in the table; the request list below holds 10002 only once.
    EXPECT_EQ(static_cast<EditorExtension*>(toFile), loaded);

    PPtr<EditorExtension> missing;
    // This ID could belong to a file object, so the manager is asked and cannot deliver it.
    missing.SetInstanceID(10004);
    EXPECT_EQ(static_cast<EditorExtension*>(missing), nullptr);

    // ID 0 and the negative ID never reached the persistent manager.
    EXPECT_EQ(persistentManager.GetReadRequests(), (std::vector<InstanceID>{10002, 10004}));
    (void)deadID;
}

TEST_F(ObjectTest, PPtrWithoutAPersistentManagerNeverLoads)
{
    // A precondition: the recording managers of other tests must have removed themselves when they
    // were destroyed.
    ASSERT_EQ(GetPersistentManagerInterface(), nullptr);
    PPtr<Object> reference;
    reference.SetInstanceID(12000);
    EXPECT_EQ(static_cast<Object*>(reference), nullptr);
    EXPECT_FALSE(Object::IsInstanceIDAvailable(12000));
}

TEST_F(ObjectTest, LazyPPtrResolvesOnceAndAFailedResolutionStaysNull)
{
    RecordingPersistentManager persistentManager;
    ObjectHandle<EditorExtension> live = ProduceForTest<EditorExtension>();

    LazyPPtr<EditorExtension> toLive;
    toLive.SetInstanceID(live->GetInstanceID());
    // Setting the ID does not look anything up; the first conversion does.
    EXPECT_FALSE(toLive.IsResolved());
    EXPECT_EQ(toLive.GetInstanceID(), live->GetInstanceID());
    EXPECT_EQ(static_cast<EditorExtension*>(toLive), live.get());
    EXPECT_TRUE(toLive.IsResolved());
    // Resolving replaces the stored ID with the object, and the ID has to read the same as before.
    EXPECT_EQ(toLive.GetInstanceID(), live->GetInstanceID());

    LazyPPtr<EditorExtension> toMissing;
    toMissing.SetInstanceID(14000);
    EXPECT_EQ(static_cast<EditorExtension*>(toMissing), nullptr);
    EXPECT_TRUE(toMissing.IsResolved());
    // Even once the object could be loaded, the reference stays null.
    persistentManager.MakeLoadable(14000);
    EXPECT_EQ(static_cast<EditorExtension*>(toMissing), nullptr);
    // One request in spite of two conversions: the failure is remembered and the manager is not
    // asked again.
    EXPECT_EQ(persistentManager.GetReadRequests(), std::vector<InstanceID>{14000});

    // The failure belongs to the reference and not to the ID, so a new reference to 14000 can
    // still load the object.
    LazyPPtr<EditorExtension> toLoadable;
    toLoadable.SetInstanceID(14000);
    EditorExtension* loaded = toLoadable;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 14000);

    LazyPPtr<EditorExtension> empty;
    EXPECT_EQ(static_cast<EditorExtension*>(empty), nullptr);
    EXPECT_EQ(empty.GetInstanceID(), 0);
}

// A reference resolves only to an object of its class or a derived one: an
// object of another class gives null (for a lazy reference, for good), while
// a reference to any object takes every class.
TEST_F(ObjectTest, ReferencesToAnObjectOfAnotherClassResolveToNull)
{
    ObjectHandle<EditorExtension> extension = ProduceForTest<EditorExtension>();
    ObjectHandle<Orvex::GameObject> gameObject = ProduceForTest<Orvex::GameObject>();

    PPtr<Orvex::GameObject> gameObjectToExtension;
    // An ID carries no type, so the compiler cannot notice the wrong class here; it has to be
    // caught when the reference is resolved.
    gameObjectToExtension.SetInstanceID(extension->GetInstanceID());
    EXPECT_EQ(static_cast<Orvex::GameObject*>(gameObjectToExtension), nullptr);
    // The arrow operator makes the same class test as the conversion, so it gives null too.
    EXPECT_EQ(gameObjectToExtension.operator->(), nullptr);

    // Derived classes pass.
    PPtr<EditorExtension> extensionToGameObject;
    extensionToGameObject.SetInstanceID(gameObject->GetInstanceID());
    EXPECT_EQ(static_cast<EditorExtension*>(extensionToGameObject), gameObject.get());
    PPtr<Object> anyToExtension;
    anyToExtension.SetInstanceID(extension->GetInstanceID());
    EXPECT_EQ(static_cast<Object*>(anyToExtension), extension.get());

    LazyPPtr<Orvex::GameObject> lazyToExtension;
    lazyToExtension.SetInstanceID(extension->GetInstanceID());
    EXPECT_EQ(static_cast<Orvex::GameObject*>(lazyToExtension), nullptr);
    EXPECT_TRUE(lazyToExtension.IsResolved());
    // Resolving to null drops the stored ID, so the reference now reads 0 although the extension
    // is still alive.
    EXPECT_EQ(lazyToExtension.GetInstanceID(), 0);
    LazyPPtr<Orvex::GameObject> lazyToGameObject;
    lazyToGameObject.SetInstanceID(gameObject->GetInstanceID());
    EXPECT_EQ(static_cast<Orvex::GameObject*>(lazyToGameObject), gameObject.get());
}

// An extension that counts the calls of its virtual GetClassID and answers
// the class ID it was made with.
class CountingObject : public EditorExtension
{
public:
    // The C++ type stays EditorExtension while the reported class ID is free to choose. The class
    // tests therefore have to judge by the ID and not by the real type.
    explicit CountingObject(ClassID classID) : EditorExtension(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID)
    {
    }
    ClassID GetClassID() const override
    {
        ++calls;
        return m_ClassID;
    }
    // Mutable because the const GetClassID has to count its own calls.
    mutable int calls = 0;

private:
    ClassID m_ClassID;
};

// Typed references test the class ID the object stored when it entered the
// table (no virtual call); one that never entered it, or whose class ID does
// not fit the stored byte, is asked with the virtual call, and every answer is
// the same.
TEST_F(ObjectTest, TheClassTestReadsTheClassIDStoredAtEntryAndAsksTheObjectOtherwise)
{
    struct Case
    {
        ClassID classID;
        bool entered;
        // The number of virtual calls that the three class tests below make together: none when
        // the stored class ID serves, otherwise one for each test.
        int virtualCalls;
    };
    // The first object has its class ID stored, the second never entered the table, and the third
    // has ID 300, which is above the 255 that a byte can hold.
    const Case cases[] = {
        {kClassIDEditorExtension, true, 0},
        {kClassIDEditorExtension, false, 3},
        {300, true, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        CountingObject object(c.classID);
        if (c.entered)
            Object::AllocateInstanceIDLocked(&object);
        const bool isExtension = c.classID == kClassIDEditorExtension;
        // Entering the table may itself ask for the class ID, so the count starts from here.
        const int before = object.calls;
        EXPECT_EQ(ObjectAsClass<EditorExtension>(&object) != nullptr, isExtension);
        EXPECT_EQ(ObjectAsClass<Orvex::GameObject>(&object), nullptr);
        EXPECT_EQ(IsDerivedFrom(&object, kClassIDEditorExtension), isExtension);
        EXPECT_EQ(object.calls - before, c.virtualCalls);
        // An object that was not entered has no ID that a reference could find.
        if (!c.entered)
            continue;
        PPtr<EditorExtension> reference;
        reference.SetInstanceID(object.GetInstanceID());
        EXPECT_EQ(static_cast<EditorExtension*>(reference) != nullptr, isExtension);
    }
}

// The loading thread produces objects outside the table and types them
// through their stored class IDs while the main thread enters them and
// resolves references to them without the lock: the stored class ID is
// written before anyone else sees the object and never again (under the
// thread sanitizer a later write would show as a race).
TEST_F(ObjectTest, ObjectsProducedByTheLoadingThreadAreTypedOnBothThreads)
{
    constexpr int kObjects = 2000;
    // Guards the ready list, the only container that both threads touch.
    std::mutex handOver;
    std::condition_variable produced;
    std::vector<Object*> ready;
    // A plain int is enough, as it is read only after the loading thread has been joined.
    int wrongOnLoadingThread = 0;
    std::thread loading(
        [&]
        {
            for (int index = 0; index < kObjects; ++index)
            {
                const ClassID classID = index % 2 == 0 ? kClassIDEditorExtension : kClassIDGameObject;
                // The IDs run from 20000 to 23998 in steps of 2, which keeps them apart from the
                // other IDs in these tests. The creation mode leaves the object out of the table.
                Object* object =
                    Object::Produce(classID, 20000 + 2 * index, kMemBaseObject, kCreateObjectFromNonMainThread);
                // The object is tested before it is handed over, so the class test cannot rely on
                // a table entry.
                if ((ObjectAsClass<Orvex::GameObject>(object) != nullptr) != (classID == kClassIDGameObject))
                    ++wrongOnLoadingThread;
                // The lock also orders memory between the threads: what was written to the object
                // before the push is visible to the main thread after it takes the object out.
                std::lock_guard<std::mutex> lock(handOver);
                ready.push_back(object);
                produced.notify_one();
            }
        });

    std::vector<Object*> integrated;
    int wrongOnMainThread = 0;
    while (int(integrated.size()) < kObjects)
    {
        std::vector<Object*> batch;
        {
            std::unique_lock<std::mutex> lock(handOver);
            // The condition is checked before waiting and after each wake-up, so a notification
            // sent too early and a wake-up without cause are both harmless.
            produced.wait(lock, [&] { return !ready.empty(); });
            // Swapping empties the shared list in one short step, so the loading thread can go on
            // while this batch is entered.
            batch.swap(ready);
        }
        for (Object* object : batch)
        {
            // Resolving a reference needs the table entry, so the batch is entered before the loop
            // that resolves it.
            Object::InsertIntoIDTableLocked(object);
            integrated.push_back(object);
        }
        for (Object* object : batch)
        {
            PPtr<Orvex::GameObject> reference;
            reference.SetInstanceID(object->GetInstanceID());
            if ((static_cast<Orvex::GameObject*>(reference) != nullptr) !=
                (object->GetStoredClassID() == kClassIDGameObject))
                ++wrongOnMainThread;
        }
    }
    // The loading thread has to be done before its error count is read and before the objects are
    // destroyed.
    loading.join();
    EXPECT_EQ(wrongOnLoadingThread, 0);
    EXPECT_EQ(wrongOnMainThread, 0);
    for (Object* object : integrated)
        DestroySingleObject(object);
}

TEST_F(ObjectTest, PPtrTypeStringsNameTheClass)
{
    EXPECT_STREQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
    EXPECT_STREQ(PPtr<EditorExtension>::GetTypeString(), "PPtr<EditorExtension>");
    // A lazy reference reports the same type text as an ordinary one, so the text does not tell
    // the two apart.
    EXPECT_STREQ(LazyPPtr<TagManager>::GetTypeString(), "PPtr<TagManager>");
}

// Managed wrapper binding ---------------------------------------------------------

class ObjectScriptingTest : public ObjectTest
{
protected:
    // Each test gets a new host, so the handle counts start at 0. The objects made in a test body
    // die before this member, which lets them release their handles while it still exists.
    InMemoryScriptingHost host;
};

TEST_F(ObjectScriptingTest, BindingHoldsTheWrapperWithAStrongHandleAndUnbindingLetsGo)
{
    ObjectHandle<EditorExtension> object = ProduceForTest<EditorExtension>();
    ScriptingObjectPtr wrapper = host.MakeWrapper(object.get());

    object->SetCachedScriptingObject(wrapper);
    EXPECT_EQ(object->GetCachedScriptingObject(), wrapper);
    // A strong handle keeps the wrapper from being collected for as long as it is bound.
    EXPECT_TRUE(host.IsStrongHandle(object->GetScriptHandle()));

    object->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetScriptHandle(), 0u);
    // Unbinding also clears the pointer from the wrapper back to the object, so a script that
    // still holds the wrapper no longer reaches it.
    EXPECT_EQ(host.GetNativePointer(wrapper), nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0);

    // Unbinding with nothing bound does nothing.
    object->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0);
}

TEST_F(ObjectScriptingTest, WeakenThenPinWhileTheWrapperLivesRestoresAStrongBinding)
{
    ObjectHandle<EditorExtension> object = ProduceForTest<EditorExtension>();
    ScriptingObjectPtr wrapper = host.MakeWrapper(object.get());
    object->SetCachedScriptingObject(wrapper);

    object->WeakenScriptingObject();
    // A weakened binding reads as null although the wrapper is still alive, since nothing keeps
    // the collector from taking it at any moment.
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_TRUE(host.IsWeakHandle(object->GetScriptHandle()));
    EXPECT_EQ(host.GetNativePointer(wrapper), nullptr);
    // The weak handle replaced the strong one; keeping both would leak the strong one and hold the
    // wrapper.
    EXPECT_EQ(host.GetLiveHandleCount(), 1);

    // Pinning fetches the wrapper through the weak handle and exchanges that handle for a strong
    // one, so the count stays at 1.
    EXPECT_TRUE(object->PinScriptingObject());
    EXPECT_EQ(object->GetCachedScriptingObject(), wrapper);
    EXPECT_TRUE(host.IsStrongHandle(object->GetScriptHandle()));
    EXPECT_EQ(host.GetLiveHandleCount(), 1);
}

TEST_F(ObjectScriptingTest, PinAfterTheWrapperWasCollectedAnswersFalseAndLeavesNoHandle)
{
    ObjectHandle<EditorExtension> object = ProduceForTest<EditorExtension>();
    ScriptingObjectPtr wrapper = host.MakeWrapper(object.get());
    object->SetCachedScriptingObject(wrapper);
    object->WeakenScriptingObject();
    // Only the weak handle is left, so the collection takes the wrapper.
    host.CollectGarbage();
    EXPECT_TRUE(host.IsCollected(wrapper));

    // Finding the wrapper gone, the call also releases the weak handle that has become useless.
    EXPECT_FALSE(object->PinScriptingObject());
    EXPECT_EQ(object->GetScriptHandle(), 0u);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0);
    // With no handle left at all the answer is false again and nothing is released twice.
    EXPECT_FALSE(object->PinScriptingObject());
}

TEST_F(ObjectScriptingTest, DestructionReleasesStrongAndWeakHandles)
{
    ObjectHandle<EditorExtension> strong = ProduceForTest<EditorExtension>();
    ObjectHandle<EditorExtension> weak = ProduceForTest<EditorExtension>();
    ScriptingObjectPtr strongWrapper = host.MakeWrapper(strong.get());
    strong->SetCachedScriptingObject(strongWrapper);
    weak->SetCachedScriptingObject(host.MakeWrapper(weak.get()));
    weak->WeakenScriptingObject();
    // Weakening an already weak binding keeps the one weak handle.
    weak->WeakenScriptingObject();
    // One strong handle and one weak handle, despite the two calls to weaken.
    EXPECT_EQ(host.GetLiveHandleCount(), 2);

    strong.reset();
    weak.reset();
    // Destruction has to clear the pointer in the wrapper as well, because the wrapper can outlive
    // the object and would otherwise point to freed memory.
    EXPECT_EQ(host.GetNativePointer(strongWrapper), nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0);
}
} // namespace
