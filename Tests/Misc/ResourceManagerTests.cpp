/*
 * Writes a serialized file holding small named objects and one ResourceManager, loads the manager
 * back and checks what it holds, what it preloads and how its references are remapped. LoadManager
 * builds that file for the fixture tests, which then address assets through IDOf, because the IDs
 * used while writing are not the ones the persistent manager hands out. The final test needs no
 * file and inspects the type tree of a manager produced directly.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

namespace
{
// Both the asset and its dependencies must lie in 1 to 8, the local IDs that LoadManager puts in
// its mapping.
ResourceManager::Dependency Needs(SInt32 asset, std::vector<SInt32> dependencies)
{
    ResourceManager::Dependency dependency;
    dependency.m_Object = LocalReference(asset);
    for (SInt32 localID : dependencies)
        dependency.m_Dependencies.push_back(LocalReference(localID));
    return dependency;
}

const SInt32 kManagerLocalID = 100;

class ResourceManagerTest : public PersistentFilesTest
{
protected:
    // Assets 1-6 and 8 (texture stand-ins); 7 is referenced but absent.
    // Container: "b" -> 2, "a" -> 1, "a" -> 3. Dependencies, unsorted:
    // 5 -> 6, 1 -> 2, 2 -> 1 4 7, 7 -> 8.
    ResourceManager* LoadManager()
    {
        ResourceManagerData data;
        data.m_Container.emplace("b", LocalReference(2));
        // The key "a" goes in twice, 1 before 3, so that the order of equal keys can be checked
        // after reading.
        data.m_Container.emplace("a", LocalReference(1));
        data.m_Container.emplace("a", LocalReference(3));
        // The assets come as 5, 1, 2, 7, so the ascending order seen after loading cannot simply
        // be the order given here.
        data.m_DependentAssets = {Needs(5, {6}), Needs(1, {2}), Needs(2, {1, 4, 7}), Needs(7, {8})};

        std::map<InstanceID, LocalObjectIdentifier> mapping;
        // Local ID 3, for example, is keyed by -6. ID 7 is mapped although no object is written
        // for it, since the dependencies refer to it.
        for (SInt32 localID = 1; localID <= 8; ++localID)
            mapping[-2 * localID] = LocalObjectIdentifier{0, localID};
        SerializedFileWriter writer;
        for (SInt32 localID : {1, 2, 3, 4, 5, 6, 8})
        {
            NamedData named{"asset " + std::to_string(localID)};
            const std::vector<UInt8> bytes = RecordFileData(named, mapping);
            writer.AddObjectData(localID, kClassIDTexture2D, bytes.data(), bytes.size());
        }
        const std::vector<UInt8> bytes = RecordFileData(data, mapping);
        writer.AddObjectData(kManagerLocalID, kClassIDResourceManager, bytes.data(), bytes.size());
        WriteFile("resources.assets", writer.WriteToMemory());

        PPtr<ResourceManager> manager;
        manager.SetInstanceID(IDOf(kManagerLocalID));
        return static_cast<ResourceManager*>(Keep(manager));
    }

    // The result depends on the file path as well as the local ID, so it fits only objects of
    // resources.assets.
    InstanceID IDOf(SInt32 localID)
    {
        return m_Manager->GetInstanceIDFromPathAndLocalID(Path("resources.assets"), localID);
    }

    // Looks the ID up without loading the object; dereferencing a PPtr here would load the asset
    // and spoil the check.
    bool IsLoaded(SInt32 localID) { return Object::LookupInstanceID(IDOf(localID)) != nullptr; }

    void TearDown() override
    {
        // Preloading brings in assets that no test has passed to Keep, so each one is handed over
        // before the base class tears down. The lookup yields null for those that were not loaded.
        for (SInt32 localID = 1; localID <= 8; ++localID)
            Keep(Object::LookupInstanceID(IDOf(localID)));
        PersistentFilesTest::TearDown();
    }
};

TEST_F(ResourceManagerTest, ReadsTheContainerInFileOrderAndSortsTheDependencies)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->SkipReferencesInAssetGC());
    EXPECT_EQ(manager->GetClassName(), "ResourceManager");

    // Equal keys keep their order; the container enumerates in key order.
    std::vector<std::pair<std::string, InstanceID>> entries;
    for (const auto& entry : manager->GetContainer())
        entries.emplace_back(entry.first, entry.second.GetInstanceID());
    const std::vector<std::pair<std::string, InstanceID>> expected = {{"a", IDOf(1)}, {"a", IDOf(3)}, {"b", IDOf(2)}};
    EXPECT_EQ(entries, expected);

    const ResourceManager::DependencyArray& dependencies = manager->GetDependentAssets();
    ASSERT_EQ(dependencies.size(), 4u);
    // The comparison is strict, so two entries for the same object would fail as well as a wrong
    // order.
    for (std::size_t index = 1; index < dependencies.size(); ++index)
        EXPECT_LT(dependencies[index - 1].m_Object.GetInstanceID(), dependencies[index].m_Object.GetInstanceID());
    // Nothing is loaded by reading the manager.
    for (SInt32 localID = 1; localID <= 8; ++localID)
        EXPECT_FALSE(IsLoaded(localID)) << localID;
}

TEST_F(ResourceManagerTest, PreloadFollowsDependenciesOnceEachThroughCyclesAndGaps)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    manager->PreloadDependencies(IDOf(1));
    // 1 -> 2 -> (1, 4, 7 -> 8): 7 cannot be loaded but its entry is followed.
    for (SInt32 localID : {1, 2, 4, 8})
        EXPECT_TRUE(IsLoaded(localID)) << localID;
    // Nothing reachable from 1 names these: 3 appears only in the container, and 6 only under 5,
    // which no entry depends on.
    for (SInt32 localID : {3, 5, 6})
        EXPECT_FALSE(IsLoaded(localID)) << localID;

    // An asset without an entry preloads nothing.
    manager->PreloadDependencies(IDOf(3));
    // Asking for an asset's dependencies does not load the asset itself. Asset 1 counted as loaded
    // above because 2 names it in turn.
    EXPECT_FALSE(IsLoaded(3));
    EXPECT_FALSE(IsLoaded(6));
}

// Adds a fixed 1000, so a reference that was rewritten differs from its old value by a known
// amount.
struct ShiftIDs : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID id, int) override { return id + 1000; }
};

TEST_F(ResourceManagerTest, RemappingWritesBackIntoDependenciesButNeverIntoTheContainer)
{
    ResourceManager* manager = LoadManager();
    ASSERT_NE(manager, nullptr);
    // This is a copy, not a reference, so it still holds the old IDs after the transfer has run.
    const ResourceManager::Container before = manager->GetContainer();
    const InstanceID firstDependency = manager->GetDependentAssets()[0].m_Object.GetInstanceID();

    ShiftIDs shift;
    PPtrRemapTransfer transfer(&shift, 0, true);
    manager->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(manager->GetContainer(), before);
    EXPECT_EQ(manager->GetDependentAssets()[0].m_Object.GetInstanceID(), firstDependency + 1000);
}

TEST(ResourceManagerTypeTree, DescribesTheContainerAndTheDependencies)
{
    InitializeAssetTestClasses();
    ResourceManager* manager = static_cast<ResourceManager*>(
        Object::Produce(kClassIDResourceManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(manager, nullptr);
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(tree.m_Type, "ResourceManager");

    // The path is dot-separated and starts below the root of the tree.
    struct Node
    {
        const char* path;
        const char* type;
    };
    // A map or vector holds an Array node, whose data child describes one element; for the map
    // that element is a pair of first and second.
    for (const Node& node :
         {Node{"m_Container", "map"}, Node{"m_Container.Array", "Array"}, Node{"m_Container.Array.data", "pair"},
          Node{"m_Container.Array.data.first", "string"}, Node{"m_Container.Array.data.second", "PPtr<Object>"},
          Node{"m_DependentAssets", "vector"}, Node{"m_DependentAssets.Array.data", "ResourceManager_Dependency"},
          Node{"m_DependentAssets.Array.data.m_Object", "PPtr<Object>"},
          Node{"m_DependentAssets.Array.data.m_Dependencies", "vector"}})
    {
        const TypeTree* found = FindTypeTreeChild(tree, node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
    EXPECT_EQ(tree.m_Version, 1);
    // No fixture looks after this manager, so the test destroys it itself.
    DestroySingleObject(manager);
}
} // namespace
