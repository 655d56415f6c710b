/*
 * Runs the shared asset collector on small made-up worlds and checks what it frees, keeps and
 * prints. The fixture writes objects to a serialized file, loads them by local id, and links some
 * to scene objects, flags, managers or managed handles. Collect then performs one run under a
 * manual clock and returns the console text, while the host member plays the managed runtime and
 * records what the run asks of it. Assets have to be loaded before the run, since one that was
 * never live would pass as freed. Afterwards they are looked up by id without loading, so the
 * check itself doesn't bring them back.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"
#include "Tests/BaseClasses/Support/InMemoryScriptingHost.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>

using Orvex::GameObject;

namespace
{
// A script behaviour (class 114) as the collector sees it: a component that
// counts its AfterLoad calls.
class ScriptBehaviourStandIn : public Orvex::Component
{
public:
    using Orvex::Component::Component;
    ClassID GetClassID() const override { return kClassIDMonoBehaviour; }
    void AfterLoad(AfterLoadMode mode) override
    {
        Orvex::Component::AfterLoad(mode);
        ++m_AfterLoads;
    }
    // Loading an object already raises this, so a test takes the value before the run and compares
    // the difference.
    int m_AfterLoads = 0;
};

// A behaviour linked into a behaviour manager through its own list node.
class ListedBehaviour : public Behaviour
{
public:
    using Behaviour::Behaviour;
    ClassID GetClassID() const override { return kClassIDLight; }
    BehaviourListNode m_Node{this};

protected:
    // Both overrides are empty, so the one link to a manager is the node a test adds by hand. When
    // the entry is gone after a sweep, RemoveFromManager can't be what took it out.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// The asset classes are initialized on each call, while the two factories are replaced once per
// process and stay replaced for later tests. ScopedRealFactory is the way to get a real class back
// for a while.
void InstallCollectorTestClasses()
{
    InitializeAssetTestClasses();
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       GameObjectTests::InstallStandInFactory<ScriptBehaviourStandIn>(kClassIDMonoBehaviour);
                       GameObjectTests::InstallStandInFactory<ListedBehaviour>(kClassIDLight);
                   });
}

// Produces the real class for its scope: in a binary whose other tests put a
// stand-in in the class's place, the collector must meet the real one.
template <class T> class ScopedRealFactory
{
public:
    // Swaps the factory in the shared class record, so objects of that class made anywhere during
    // the scope are real ones. With no record for the class id, neither the constructor nor the
    // destructor does anything.
    explicit ScopedRealFactory(ClassID classID)
        : m_Record(const_cast<Object::ClassRecord*>(Object::ClassIDToRecord(classID))),
          m_Previous(m_Record != nullptr ? m_Record->factory : nullptr)
    {
        if (m_Record != nullptr)
            m_Record->factory = [](MemLabel label, ObjectCreationMode mode) -> Object*
            { return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__); };
    }
    ~ScopedRealFactory()
    {
        if (m_Record != nullptr)
            m_Record->factory = m_Previous;
    }
    // A copy would put the old factory back when it died, ending the replacement while the first
    // object still relied on it.
    ScopedRealFactory(const ScopedRealFactory&) = delete;
    ScopedRealFactory& operator=(const ScopedRealFactory&) = delete;

private:
    // Has to be declared before m_Previous: members are initialized in declaration order, and the
    // initializer of m_Previous reads this pointer.
    Object::ClassRecord* m_Record;
    ObjectFactory m_Previous;
};

// The managed side: wrappers are collected when no strong handle holds
// them; a test holds one of its own where a managed field would.
class CollectorHost : public InMemoryScriptingHost
{
public:
    // The hook runs before garbage is collected, which lets a test change the world in the middle
    // of a run. It is tested first because calling an empty std::function throws.
    void FullManagedCollection() override
    {
        ++m_Collections;
        if (m_DuringCollection)
            m_DuringCollection();
        CollectGarbage();
    }
    void ClearCachedGUILayouts() override { ++m_LayoutClears; }
    void RebuildMonoInstance(Object* behaviour) override { m_Rebuilt.push_back(behaviour->GetInstanceID()); }
    // Each question is recorded, whatever the answer. Ids in m_Refused get false, which tells the
    // collector to leave that behaviour alive.
    bool WillUnloadBehaviour(Object* behaviour) override
    {
        m_AskedToUnload.push_back(behaviour->GetInstanceID());
        return m_Refused.count(behaviour->GetInstanceID()) == 0;
    }

    int m_Collections = 0;
    int m_LayoutClears = 0;
    std::function<void()> m_DuringCollection;
    // These lists hold ids and not pointers, because a behaviour named here may be freed before
    // the test looks at the list.
    std::vector<InstanceID> m_Rebuilt;
    std::vector<InstanceID> m_AskedToUnload;
    std::set<InstanceID> m_Refused;
};

// Stored forms, written without touching the classes' own fields.
struct HolderData
{
    // Stays null when the holder is stored as an asset, which is how AddHolderAsset uses it.
    PPtr<Object> m_GameObject;
    SInt32 m_Value = 0;
    std::vector<PPtr<Object>> m_Targets;
    // The order of these calls is the order of the stored bytes, so it has to match what the
    // holder class reads: game object, value, targets.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Targets, "m_Targets");
    }
};

// Just the link to the game object, which is enough to store a script behaviour that points at its
// owner.
struct ComponentData
{
    PPtr<Object> m_GameObject;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
    }
};

// Upper bound of the local ids a test may use. Both the reference mapping and the list of kept ids
// stop here, so a stored object with id 33 would be in neither.
const SInt32 kHighestLocalID = 32;

// The leading newline is part of the text: it leaves a blank line after whatever was printed
// before, and the level 0 diagnostics check relies on its position.
const char kSummaryStart[] = "\nUnloading ";

class CollectorTest : public PersistentFilesTest
{
protected:
    void SetUp() override
    {
        InstallCollectorTestClasses();
        PersistentFilesTest::SetUp();
        // Placeholder ids for references inside a file: -2 becomes local id 1, -4 becomes 2, and
        // so on to -64 for 32. File index 0 means the same file. Stored data can thus refer to an
        // object that has never been live.
        for (SInt32 localID = 1; localID <= kHighestLocalID; ++localID)
            m_Mapping[-2 * localID] = LocalObjectIdentifier{0, localID};
        // Whatever lives already belongs to nobody here: it is kept out of
        // the runs as DontSave, and given its flags back afterwards.
        std::vector<Object*> existing;
        Object::FindAllDerivedObjectPointers(kClassIDObject, &existing, false);
        for (Object* object : existing)
        {
            // The flags are saved before DontSave is added, so an object that had it already keeps
            // it after the test.
            m_Protected.emplace_back(object->GetInstanceID(), object->GetHideFlags());
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
        }
    }

    void TearDown() override
    {
        // SetGameManager isn't tied to the fixture, so a manager left in its slot would still be
        // found there by the next test.
        for (int slot : m_SlotsSet)
            SetGameManager(slot, nullptr);
        for (const std::pair<InstanceID, int>& entry : m_Protected)
        {
            // Looked up by id because the object may have been destroyed during the test; in that
            // case there are no flags to restore.
            if (Object* object = Object::LookupInstanceID(entry.first))
                object->SetHideFlags(entry.second);
        }
        PersistentFilesTest::TearDown();
    }

    // Uses EXPECT and not ASSERT because GoogleTest's ASSERT macros return without a value, which
    // a function returning a pointer can't do. AddHolder does the same.
    GameObject* MakeSceneObject(const char* name)
    {
        GameObject* gameObject = static_cast<GameObject*>(Make(kClassIDGameObject));
        gameObject->SetName(name);
        std::string error;
        EXPECT_NE(Keep(AddComponent(*gameObject, kClassIDTransform, nullptr, &error)), nullptr) << error;
        return gameObject;
    }

    // The targets become references held by a component, so they are reached as long as the game
    // object is. Passing an asset here is how the tests make it used.
    ReferenceHolder* AddHolder(GameObject& gameObject, const std::vector<Object*>& targets)
    {
        std::string error;
        ReferenceHolder* holder =
            static_cast<ReferenceHolder*>(Keep(AddComponent(gameObject, kClassIDReferenceHolder, nullptr, &error)));
        EXPECT_NE(holder, nullptr) << error;
        for (Object* target : targets)
            holder->m_Targets.push_back(PPtr<Object>(target));
        return holder;
    }

    // Stores an object by its name alone, under the class id given. The name is what later shows
    // up in the diagnostics output.
    void AddNamed(SerializedFileWriter& writer, SInt32 localID, ClassID classID, const std::string& name)
    {
        NamedData data{name};
        const std::vector<UInt8> bytes = RecordFileData(data, m_Mapping);
        writer.AddObjectData(localID, classID, bytes.data(), bytes.size());
    }
    // A reference holder stored as an asset (no game object), standing in for
    // a material and its textures.
    void AddHolderAsset(SerializedFileWriter& writer, SInt32 localID, std::vector<SInt32> targets)
    {
        HolderData data;
        for (SInt32 target : targets)
            data.m_Targets.push_back(LocalReference(target));
        const std::vector<UInt8> bytes = RecordFileData(data, m_Mapping);
        writer.AddObjectData(localID, kClassIDReferenceHolder, bytes.data(), bytes.size());
    }
    // For records with a Transfer of their own. Any local references inside are translated through
    // m_Mapping, so entries for live objects have to be added before this is called.
    template <class T> void AddRecord(SerializedFileWriter& writer, SInt32 localID, ClassID classID, T& record)
    {
        const std::vector<UInt8> bytes = RecordFileData(record, m_Mapping);
        writer.AddObjectData(localID, classID, bytes.data(), bytes.size());
    }

    void Write(const std::string& name, const SerializedFileWriter& writer)
    {
        // Set before the loop, since AssetID builds its path from it. From here on AssetID, Asset
        // and IsLive refer to this file, and assets of an earlier one can no longer be reached
        // through them.
        m_File = name;
        WriteFile(name, writer.WriteToMemory());
        // All 32 ids are listed, whether or not the file stores an object under them.
        for (SInt32 localID = 1; localID <= kHighestLocalID; ++localID)
            m_Kept.push_back(AssetID(localID));
    }
    InstanceID AssetID(SInt32 localID) { return m_Manager->GetInstanceIDFromPathAndLocalID(Path(m_File), localID); }
    // Loads the asset when it is not live.
    Object* Asset(SInt32 localID) { return Object::IDToPointer(AssetID(localID)); }
    // Unlike Asset, this never loads, so it is the one to use after a run. Calling Asset first
    // would bring a freed object back and hide that it was gone.
    bool IsLive(SInt32 localID) { return Object::LookupInstanceID(AssetID(localID)) != nullptr; }

    void SetManager(int slot, GameManager* manager)
    {
        SetGameManager(slot, manager);
        m_SlotsSet.push_back(slot);
    }

    // Player settings in their slot with the given diagnostics level (the
    // last stored field).
    void SetDebugUnloadMode(SInt32 mode)
    {
        PlayerSettings* settings = static_cast<PlayerSettings*>(Make(kClassIDPlayerSettings));
        std::vector<unsigned char> bytes = WriteObjectToBytes(*settings);
        ASSERT_GE(bytes.size(), 4U);
        // Overwrites the last four bytes with the level, lowest byte first: level 2 becomes 2, 0,
        // 0, 0. The assertion after reading back fails if the field is no longer the last one
        // stored.
        for (int index = 0; index < 4; ++index)
            bytes[bytes.size() - 4 + std::size_t(index)] = (unsigned char)(UInt32(mode) >> (8 * index));
        ReadObjectFromBytes(*settings, bytes);
        ASSERT_EQ(settings->GetDebugUnloadMode(), mode);
        SetManager(ManagerContext::kPlayerSettings, settings);
    }

    // One run with its console output; the clock moves 1.25 ms over it.
    std::string Collect(bool includeManagedReferences)
    {
        ManualPlatformClock clock;
        // The unit is seconds, so one step is the 1.25 ms that Summary expects. A further clock
        // read between start and end would change the printed duration.
        clock.SetTickPerRead(0.00125);
        ScopedPlatformClock installed(clock);
        testing::internal::CaptureStdout();
        GarbageCollectSharedAssets(includeManagedReferences);
        return testing::internal::GetCapturedStdout();
    }

    // The loaded count is the one after the run, so callers pass the count taken before it minus
    // the number they expect to go.
    static std::string Summary(int unloaded, int loaded)
    {
        return std::string(kSummaryStart) + std::to_string(unloaded) +
               " unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(loaded) +
               ". Operation took 1.250000 ms.\n";
    }
    // With a null list the call just returns the count.
    static int CountLiveObjects() { return Object::FindAllDerivedObjectPointers(kClassIDObject, nullptr, false); }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    CollectorHost m_Host;
    std::map<InstanceID, LocalObjectIdentifier> m_Mapping;
    std::string m_File;
    // Ids of the objects that were live before the test, with their original hide flags.
    std::vector<std::pair<InstanceID, int>> m_Protected;
    std::vector<int> m_SlotsSet;
};

TEST_F(CollectorTest, KeepsWhatTheSceneReachesFreesTheRestAndClosesDiskFiles)
{
    // A prefab: a persistent game object with its Transform.
    GameObject* prefab = MakeSceneObject("Prefab");
    // Both live ids are mapped before either object is written, because the game object and its
    // Transform refer to each other. In the file these links become local ids 4 and 5.
    m_Mapping[prefab->GetInstanceID()] = LocalObjectIdentifier{0, 4};
    m_Mapping[prefab->QueryTransform()->GetInstanceID()] = LocalObjectIdentifier{0, 5};
    const std::vector<UInt8> prefabBytes = ObjectFileData(*prefab, m_Mapping);
    const std::vector<UInt8> transformBytes = ObjectFileData(*prefab->QueryTransform(), m_Mapping);
    // The bytes are all that is needed from here on. The live original would otherwise survive as
    // a scene object and blur the check on the stored prefab.
    DestroyObjectImmediate(prefab, false);

    SerializedFileWriter writer;
    AddNamed(writer, 1, kClassIDTexture2D, "Used");
    AddHolderAsset(writer, 2, {1});
    AddNamed(writer, 3, kClassIDTexture2D, "Unused");
    writer.AddObjectData(4, kClassIDGameObject, prefabBytes.data(), prefabBytes.size());
    writer.AddObjectData(5, kClassIDTransform, transformBytes.data(), transformBytes.size());
    Write("assets", writer);

    // A file registered from memory stays open.
    SerializedFileWriter memoryWriter;
    // This texture is registered but never loaded, so it doesn't count among the live objects. Its
    // file is the one still reported as loaded after the run.
    AddNamed(memoryWriter, 1, kClassIDTexture2D, "In memory");
    std::vector<UInt8> memory = memoryWriter.WriteToMemory();
    unsigned char* blocks[1] = {memory.data()};
    ASSERT_TRUE(m_Manager->LoadMemoryBlockStream("Memory/stream.assets", blocks, 0, memory.size()));

    for (SInt32 localID = 1; localID <= 5; ++localID)
        ASSERT_NE(Asset(localID), nullptr) << localID;
    ASSERT_TRUE(Asset(4)->IsPersistent());
    GameObject* scene = MakeSceneObject("Scene");
    // Makes the chain scene, holder, asset 2, texture 1. The texture has no direct link from the
    // scene, so its survival shows that references are followed through assets.
    ReferenceHolder* renderer = AddHolder(*scene, {Asset(2)});

    const int before = CountLiveObjects();
    const std::string printed = Collect(false);
    // The three freed objects are the unused texture, the prefab and the prefab's Transform. Being
    // a game object doesn't save the prefab, since it is persistent and nothing refers to it.
    EXPECT_EQ(printed,
              "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n" +
                  Summary(3, before - 3));
    EXPECT_TRUE(IsLive(1));
    EXPECT_TRUE(IsLive(2));
    EXPECT_FALSE(IsLive(3));
    EXPECT_FALSE(IsLive(4));
    EXPECT_FALSE(IsLive(5));
    EXPECT_EQ(Object::LookupInstanceID(renderer->GetInstanceID()), renderer);
    EXPECT_EQ(Object::LookupInstanceID(scene->QueryTransform()->GetInstanceID()), scene->QueryTransform());
    // Survivors are left reached and traced.
    EXPECT_EQ(Asset(1)->GetMarkFlags() & (kGCMarkReached | kGCMarkTraced), kGCMarkReached | kGCMarkTraced);
    EXPECT_FALSE(m_Manager->IsFileOpen(Path("assets")));
    EXPECT_TRUE(m_Manager->IsFileOpen("Memory/stream.assets"));

    // Without the renderer the material and its texture go too.
    DestroyObjectImmediate(scene, false);
    // Counted after the scene object is destroyed, so the difference is just assets 1 and 2.
    const int remaining = CountLiveObjects();
    EXPECT_TRUE(Has(Collect(false), Summary(2, remaining - 2)));
    EXPECT_FALSE(IsLive(1));
    EXPECT_FALSE(IsLive(2));
    // An unloaded asset comes back from its file on demand.
    EXPECT_NE(Asset(1), nullptr);
}

TEST_F(CollectorTest, DontSaveObjectsSurviveWithWhatTheyReference)
{
    SerializedFileWriter writer;
    AddNamed(writer, 1, kClassIDTexture2D, "Held");
    AddNamed(writer, 2, kClassIDTexture2D, "Itself DontSave");
    AddNamed(writer, 3, kClassIDTexture2D, "Unused");
    Write("assets", writer);
    // Sits on no game object and nothing refers to it, so its flag is the one reason for it to
    // stay.
    ReferenceHolder* holder = static_cast<ReferenceHolder*>(Make(kClassIDReferenceHolder));
    holder->m_Targets.push_back(PPtr<Object>(Asset(1)));
    holder->SetHideFlags(kDontSave);
    Asset(2)->SetHideFlags(kDontSave);
    // Loads the third texture, so that there is something to free.
    ASSERT_NE(Asset(3), nullptr);

    Collect(false);
    EXPECT_EQ(Object::LookupInstanceID(holder->GetInstanceID()), holder);
    EXPECT_TRUE(IsLive(1));
    EXPECT_TRUE(IsLive(2));
    EXPECT_FALSE(IsLive(3));
}

TEST_F(CollectorTest, BundlesResourceManagerAndScriptMapperSurviveWithoutKeepingTheirAssets)
{
    SerializedFileWriter writer;
    AddNamed(writer, 1, kClassIDTexture2D, "In the bundle");
    AddNamed(writer, 2, kClassIDTexture2D, "A resource");
    AddNamed(writer, 3, kClassIDMaterial, "Named in the shader table");
    ResourceManagerData resources;
    // The resource manager and the shader table each name one asset. These entries must not count
    // as references, or assets 2 and 3 would never be unloaded.
    resources.m_Container.emplace("textures/a", LocalReference(2));
    AddRecord(writer, 10, kClassIDResourceManager, resources);
    ShaderTableData shaders;
    shaders.m_ObjectToName.emplace_back(LocalReference(3), "Diffuse");
    AddRecord(writer, 11, kClassIDScriptMapper, shaders);
    Write("assets", writer);

    ScopedRealFactory<AssetBundle> realBundles(kClassIDAssetBundle);
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(Make(kClassIDAssetBundle));
    ASSERT_NE(bundle, nullptr);
    bundle->m_PreloadTable.push_back(PPtr<Object>(Asset(1)));
    bundle->m_MainAsset.asset = PPtr<Object>(Asset(1));
    // A bundle is a root by its class, not only by its DontSave flag.
    bundle->SetHideFlags(0);
    SetManager(ManagerContext::kResourceManager, static_cast<GameManager*>(Asset(10)));
    SetManager(ManagerContext::kScriptMapper, static_cast<GameManager*>(Asset(11)));
    ASSERT_NE(Asset(2), nullptr);
    ASSERT_NE(Asset(3), nullptr);
    // Proves that the table was read with its entry; an empty one would let the material go
    // without testing anything.
    ASSERT_EQ(static_cast<ScriptMapper*>(Asset(11))->GetShaders().GetObjectToName().size(), 1U);

    Collect(true);
    EXPECT_EQ(Object::LookupInstanceID(bundle->GetInstanceID()), bundle);
    EXPECT_TRUE(IsLive(10));
    EXPECT_TRUE(IsLive(11));
    EXPECT_FALSE(IsLive(1));
    EXPECT_FALSE(IsLive(2));
    EXPECT_FALSE(IsLive(3));
}

TEST_F(CollectorTest, ObjectsOnlyManagedCodeHoldsSurviveOnlyWhenManagedReferencesCount)
{
    // The same setup runs twice with opposite expectations for asset 1, while asset 2 goes both
    // times because no handle holds its wrapper.
    for (bool includeManaged : {true, false})
    {
        SerializedFileWriter writer;
        AddNamed(writer, 1, kClassIDTexture2D, "Held by a managed field");
        AddNamed(writer, 2, kClassIDTexture2D, "Only wrapped");
        // A different name in each pass gives the assets new ids, so the second pass doesn't meet
        // objects of the first.
        Write(includeManaged ? "with" : "without", writer);
        Object* held = Asset(1);
        Object* wrapped = Asset(2);
        const ScriptingObjectPtr heldWrapper = m_Host.MakeWrapper(held);
        held->SetCachedScriptingObject(heldWrapper);
        wrapped->SetCachedScriptingObject(m_Host.MakeWrapper(wrapped));
        // Plays the managed field: it keeps the wrapper alive through the managed collection, yet
        // no native object refers to the asset.
        const ScriptingGCHandle managedField = m_Host.NewPinnedStrongHandle(heldWrapper);
        m_Host.m_Collections = 0;
        m_Host.m_LayoutClears = 0;

        Collect(includeManaged);
        // The managed collection happens in both modes; clearing the cached layouts goes with
        // counting managed references.
        EXPECT_EQ(m_Host.m_Collections, 1);
        EXPECT_EQ(m_Host.m_LayoutClears, includeManaged ? 1 : 0);
        EXPECT_FALSE(IsLive(2)) << includeManaged;
        EXPECT_EQ(IsLive(1), includeManaged);
        // The pointer may be used in this pass alone, as the object behind it is freed in the
        // other.
        if (includeManaged)
        {
            // Bound again through a strong handle of its own.
            EXPECT_EQ(held->GetCachedScriptingObject(), heldWrapper);
            EXPECT_TRUE(m_Host.IsStrongHandle(held->GetScriptHandle()));
        }
        // Released in each pass, or the wrapper would stay held after the test is done with it.
        m_Host.FreeHandle(managedField);
    }
}

TEST_F(CollectorTest, ScriptBehavioursAreUnloadedWithTheHostsConsentOrRebuiltFromTheirFile)
{
    // A persistent game object and a script behaviour that points at it but
    // is not in its component list.
    GameObject* stored = static_cast<GameObject*>(Make(kClassIDGameObject));
    m_Mapping[stored->GetInstanceID()] = LocalObjectIdentifier{0, 1};
    const std::vector<UInt8> gameObjectBytes = ObjectFileData(*stored, m_Mapping);
    SerializedFileWriter writer;
    writer.AddObjectData(1, kClassIDGameObject, gameObjectBytes.data(), gameObjectBytes.size());
    ComponentData behaviourData{LocalReference(1)};
    AddRecord(writer, 2, kClassIDMonoBehaviour, behaviourData);
    Write("scripts", writer);

    GameObject* scene = MakeSceneObject("Scene");
    // Keeps the stored game object reached. The behaviour gets nothing from this, as the game
    // object's component list won't name it.
    AddHolder(*scene, {Asset(1)});
    ScriptBehaviourStandIn* rebuilt = static_cast<ScriptBehaviourStandIn*>(Asset(2));
    ASSERT_NE(rebuilt, nullptr);
    // Loading repairs the link (the game object lists it again): the shape is
    // made here, after the load.
    GameObject* storedGameObject = static_cast<GameObject*>(Asset(1));
    ASSERT_EQ(rebuilt->GetGameObjectPtr(), storedGameObject);
    const int index = storedGameObject->GetComponentIndex(rebuilt);
    ASSERT_NE(index, -1);
    // Taking the behaviour off the list and then setting its game object again leaves a link in
    // one direction: the behaviour knows its owner, but a walk from the owner doesn't find it.
    storedGameObject->RemoveComponentAtIndex(index);
    rebuilt->SetGameObjectInternal(storedGameObject);
    // No strong handle holds this wrapper, so the managed collection takes it and the behaviour is
    // left without its instance.
    rebuilt->SetCachedScriptingObject(m_Host.MakeWrapper(rebuilt));
    const int afterLoadsBefore = rebuilt->m_AfterLoads;

    // Two script behaviours without a game object; the host refuses one.
    Object* accepted = Make(kClassIDMonoBehaviour);
    Object* refused = Make(kClassIDMonoBehaviour);
    m_Host.m_Refused.insert(refused->GetInstanceID());
    // Read before the collection frees it.
    const InstanceID acceptedID = accepted->GetInstanceID();

    Collect(true);
    // Two questions for three script behaviours: the one whose game object survives is rebuilt
    // without the host being asked.
    EXPECT_EQ(m_Host.m_AskedToUnload.size(), 2U);
    EXPECT_EQ(Object::LookupInstanceID(acceptedID), nullptr);
    EXPECT_EQ(Object::LookupInstanceID(refused->GetInstanceID()), refused);

    // Its managed instance was collected: a new one, and its fields read
    // again from the file.
    EXPECT_EQ(m_Host.m_Rebuilt, std::vector<InstanceID>{rebuilt->GetInstanceID()});
    EXPECT_EQ(Object::LookupInstanceID(rebuilt->GetInstanceID()), rebuilt);
    // Exactly one more call, so the fields were read again once and not on top of a second load.
    EXPECT_EQ(rebuilt->m_AfterLoads, afterLoadsBefore + 1);
    EXPECT_NE(rebuilt->GetMarkFlags() & kGCMarkLostManagedInstance, 0U);
}

TEST_F(CollectorTest, GameObjectUnseenByTheRunIsReportedAndKept)
{
    GameObject* madeDuringCollection = nullptr;
    // The hook creates the object while the managed collection is under way, too late for the run
    // to have marked it. It must be reported once and left alive, not swept as unused.
    m_Host.m_DuringCollection = [&] { madeDuringCollection = static_cast<GameObject*>(Make(kClassIDGameObject)); };

    LogCapture log;
    Collect(true);
    ASSERT_NE(madeDuringCollection, nullptr);
    EXPECT_EQ(log.Count("Marking game object for unloading BUG"), 1);
    EXPECT_EQ(Object::LookupInstanceID(madeDuringCollection->GetInstanceID()), madeDuringCollection);
}

// The parameter is the diagnostics level, which each test case passes to SetDebugUnloadMode.
class CollectorDiagnosticsTest : public CollectorTest, public testing::WithParamInterface<SInt32>
{
};

TEST_P(CollectorDiagnosticsTest, LevelsAddTheOverviewAndThenEveryStep)
{
    const SInt32 level = GetParam();
    SerializedFileWriter writer;
    AddNamed(writer, 1, kClassIDTexture2D, "Used");
    AddNamed(writer, 2, kClassIDTexture2D, "Unused");
    AddNamed(writer, 3, kClassIDTexture2D, "Managed");
    Write("assets", writer);
    // Has to precede the run, which finds the level through the player settings slot.
    SetDebugUnloadMode(level);
    GameObject* scene = MakeSceneObject("Scene");
    AddHolder(*scene, {Asset(1)});
    ASSERT_NE(Asset(2), nullptr);
    Object* managed = Asset(3);
    const ScriptingObjectPtr wrapper = m_Host.MakeWrapper(managed);
    managed->SetCachedScriptingObject(wrapper);
    // With this handle each texture has its own fate: the first is held by the scene, the second
    // by nothing, the third by managed code.
    const ScriptingGCHandle managedField = m_Host.NewPinnedStrongHandle(wrapper);

    const std::string printed = Collect(true);
    EXPECT_TRUE(Has(printed, "\nUnloading 1 unused Assets"));
    // Comparing with the level checks both ways: the text has to be there from its level upwards
    // and missing below it.
    EXPECT_EQ(Has(printed, "\n\nDumping class types:\n"), level >= 1);
    // Two of the three textures, so the dump leaves out the one that was unloaded.
    EXPECT_EQ(Has(printed, "\tClass: Texture2D Count: 2\n"), level >= 1);
    // The two assets split evenly: the managed one has no native reference and the scene's one has
    // no managed reference, which leaves 0 for both.
    EXPECT_EQ(Has(printed, "\n\n --- Resources.UnloadUnusedAssets overview\n"
                           "Assets: 2 (In memory because a script or component references it)\n"
                           "\tReferenced by Managed: 1 C++: 1 Both: 0\n"),
              level >= 1);
    EXPECT_EQ(Has(printed, "Builtin resources: 0 (Referenced by scene objects, they are never unloaded by design. "
                           "Maximum 2-3 mb)\n"),
              level >= 1);
    EXPECT_EQ(Has(printed, "Root GameObject Scene\n"), level >= 2);
    EXPECT_EQ(Has(printed, "Dependency ReferenceHolder Scene\n"), level >= 2);
    EXPECT_EQ(Has(printed, "Mono references Managed (Texture2D)"), level >= 2);
    EXPECT_EQ(Has(printed, "Unloading Unused (Texture2D)\n"), level >= 2);
    if (level == 0)
    {
        // Only the line of the closed files comes before the summary.
        EXPECT_EQ(printed.find(kSummaryStart), printed.find('\n') + 1);
    }
    EXPECT_TRUE(IsLive(3));
    // The managed-only mark is kept only while diagnostics are on.
    EXPECT_EQ((managed->GetMarkFlags() & kGCMarkManagedOnly) != 0, level >= 1);
    m_Host.FreeHandle(managedField);
}

// Level 0 prints the summary alone, 1 adds the overview and 2 adds the single steps.
INSTANTIATE_TEST_SUITE_P(DebugUnloadModes, CollectorDiagnosticsTest, testing::Values(0, 1, 2));

TEST_F(CollectorTest, SweptBehaviourLeavesNoEntryInItsManager)
{
    BehaviourManager manager;
    ListedBehaviour* behaviour = static_cast<ListedBehaviour*>(Make(kClassIDLight));
    ASSERT_NE(behaviour, nullptr);
    manager.AddBehaviour(behaviour->m_Node, 0);
    // Settles the new entry in the manager's list, so the sweep meets a behaviour that is really
    // registered.
    manager.IntegrateLists();
    ASSERT_EQ(manager.GetBehaviourCount(), 1);
    // Read before the collection frees it.
    const InstanceID behaviourID = behaviour->GetInstanceID();

    // The behaviour has no game object and no references, so it is swept. Its list node is part of
    // it and goes at the same moment.
    Collect(false);
    EXPECT_EQ(Object::LookupInstanceID(behaviourID), nullptr);
    EXPECT_EQ(manager.GetBehaviourCount(), 0);
    // Walks the lists once more; an entry left behind would lead to the freed behaviour here.
    manager.Update();
}

TEST_F(CollectorTest, ObjectsAwaitingIntegrationAreLeftAlone)
{
    SerializedFileWriter writer;
    AddNamed(writer, 1, kClassIDTexture2D, "Read by the loading thread");
    Write("assets", writer);
    std::vector<SInt32> localIDs;
    std::vector<InstanceID> instanceIDs;
    // Called on the test's own thread, but through the threaded path, so the object is read and
    // then waits to be integrated.
    ASSERT_EQ(m_Manager->LoadFileCompletelyThreaded(Path("assets"), localIDs, instanceIDs, -1, false, nullptr), 0);
    ASSERT_EQ(instanceIDs.size(), 1U);

    // Run between reading and integration, when nothing refers to the texture yet. Freeing it now
    // would leave the integration below with nothing to hand over.
    Collect(false);
    m_Manager->IntegrateAllThreadedObjects();
    // Looked up without loading: going through Asset would read the texture from the file again
    // and hide its loss.
    Object* texture = Object::LookupInstanceID(instanceIDs[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Read by the loading thread");
}
} // namespace
