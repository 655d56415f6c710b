/*
 * Checks how an asset bundle is stored, loaded and remapped. The fixture builds a bundle in
 * memory, turns it into file bytes through a fixed ID mapping and writes them to the test's
 * temporary folder. The persistent manager then loads the bundle back by path and local ID. One
 * test compares the loaded fields and another writes the loaded bundle out again and compares
 * bytes. The remaining tests need no file: they make a bundle directly and look at ID remapping,
 * class registration and the type tree. WriteBundleFile must run before LoadBundle, which finds
 * the file by its path.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

namespace
{
const SInt32 kBundleLocalID = 1;

// Sets a bare instance ID without needing an object behind it, so tests can use IDs such as -7 or
// 10 for which nothing was made.
PPtr<Object> Key(InstanceID key)
{
    PPtr<Object> reference;
    reference.SetInstanceID(key);
    return reference;
}

AssetInfo Info(int preloadIndex, int preloadSize, InstanceID key)
{
    AssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    info.asset = Key(key);
    return info;
}

class AssetBundleTest : public PersistentFilesTest
{
protected:
    // A bundle with references into its own file (local IDs 2 and 3) and into
    // "other.assets" (local ID 7); the name "a" appears twice.
    void WriteBundleFile()
    {
        // Make hands the source object to the fixture, so it stays alive beside the loaded copy
        // until TearDown destroys both.
        AssetBundle* source = static_cast<AssetBundle*>(Make(kClassIDAssetBundle));
        source->SetName("level bundle");
        // These IDs are just keys into the mapping below: -2 stands for local ID 2 and -3 for
        // local ID 3. This is not the -2n scheme that LocalReference uses.
        source->m_PreloadTable = {Key(-2), Key(-7), Key(-3)};
        // "b" goes in before the two "a" entries, so the name order seen after loading comes from
        // the container. The two "a" entries differ in asset and preload range, which lets the
        // reading test tell which came first.
        source->m_Container.emplace("b", Info(0, 2, -3));
        source->m_Container.emplace("a", Info(2, 0, -2));
        source->m_Container.emplace("a", Info(1, 1, -7));
        source->m_MainAsset = Info(0, 3, -2);
        AssetBundleScriptInfo script;
        script.className = "Player";
        script.nameSpace = "Game";
        script.assemblyName = "Assembly-CSharp.dll";
        script.hash = 0xDEADBEEF;
        source->m_ScriptCompatibility = {script};
        source->m_ClassCompatibility = {{1, 0x11u}, {114, 0x22u}};

        // Each value is a file index and a local ID. Index 0 is the bundle's own file and index 1
        // is the first external, so -7 becomes {1, 7}, object 7 of "other.assets".
        const std::map<InstanceID, LocalObjectIdentifier> mapping = {{-2, {0, 2}}, {-3, {0, 3}}, {-7, {1, 7}}};
        SerializedFileWriter writer;
        const std::vector<UInt8> bundle = ObjectFileData(*source, mapping);
        writer.AddObjectData(kBundleLocalID, kClassIDAssetBundle, bundle.data(), bundle.size());
        ExternalFileReference external;
        // Uses the same full path that IDOf builds, so a reference read from the bundle and a
        // later IDOf("other.assets", 7) give the same instance ID. No "other.assets" is written,
        // as the tests compare IDs and don't load that object.
        external.pathName = Path("other.assets");
        writer.AddExternal(external);
        m_FileBytes = writer.WriteToMemory();
        WriteFile("bundle.assets", m_FileBytes);
    }

    // Asks the manager for the instance ID that belongs to the path and local ID 1, then loads the
    // object by turning the reference into a pointer for Keep. A failed load comes back as null,
    // which callers check with ASSERT_NE.
    AssetBundle* LoadBundle()
    {
        PPtr<AssetBundle> bundle;
        bundle.SetInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID(Path("bundle.assets"), kBundleLocalID));
        return static_cast<AssetBundle*>(Keep(bundle));
    }

    InstanceID IDOf(const std::string& file, SInt32 localID)
    {
        return m_Manager->GetInstanceIDFromPathAndLocalID(Path(file), localID);
    }

    // The complete file as WriteBundleFile produced it, and empty before that call. The byte
    // comparison cuts the stored object out of it.
    std::vector<UInt8> m_FileBytes;
};

TEST_F(AssetBundleTest, ReadsEveryFieldWithDuplicateNamesInFileOrder)
{
    WriteBundleFile();
    AssetBundle* bundle = LoadBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->GetName(), "level bundle");
    EXPECT_EQ(bundle->GetHideFlags(), kDontSave);

    // The manager hands out these IDs at run time, so the expected values are asked for here. The
    // -2, -3 and -7 used for writing mean nothing after loading.
    const InstanceID two = IDOf("bundle.assets", 2);
    const InstanceID three = IDOf("bundle.assets", 3);
    const InstanceID seven = IDOf("other.assets", 7);
    ASSERT_EQ(bundle->m_PreloadTable.size(), 3u);
    EXPECT_EQ(bundle->m_PreloadTable[0].GetInstanceID(), two);
    EXPECT_EQ(bundle->m_PreloadTable[1].GetInstanceID(), seven);
    EXPECT_EQ(bundle->m_PreloadTable[2].GetInstanceID(), three);

    ASSERT_EQ(bundle->m_Container.size(), 3u);
    // Expected order is "a" (local ID 2), "a" (local ID 7), "b". The equal names keep the order in
    // which they were written, so a container that reorders or merges duplicates fails here.
    auto entry = bundle->m_Container.begin();
    EXPECT_EQ(entry->first, "a");
    EXPECT_EQ(entry->second.asset.GetInstanceID(), two);
    EXPECT_EQ(entry->second.preloadSize, 0);
    ++entry;
    EXPECT_EQ(entry->first, "a");
    EXPECT_EQ(entry->second.asset.GetInstanceID(), seven);
    EXPECT_EQ(entry->second.preloadIndex, 1);
    ++entry;
    EXPECT_EQ(entry->first, "b");
    EXPECT_EQ(entry->second.preloadSize, 2);

    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), two);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 3);
    ASSERT_EQ(bundle->m_ScriptCompatibility.size(), 1u);
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].assemblyName, "Assembly-CSharp.dll");
    EXPECT_EQ(bundle->m_ScriptCompatibility[0].hash, 0xDEADBEEFu);
    const AssetBundle::ClassCompatibility expected = {{1, 0x11u}, {114, 0x22u}};
    EXPECT_EQ(bundle->m_ClassCompatibility, expected);
}

TEST_F(AssetBundleTest, WritingAReadBundleBackGivesTheSameBytes)
{
    WriteBundleFile();
    AssetBundle* bundle = LoadBundle();
    ASSERT_NE(bundle, nullptr);

    // The path is already known from loading, so this gives the index under which the manager
    // holds the open bundle file.
    const int fileIndex = m_Manager->InsertPathName(Path("bundle.assets"), false);
    std::vector<UInt8> written;
    std::vector<UInt8> stored;
    {
        // Makes the bundle's file the active one while references are converted back to file index
        // and local ID. WriteWithTransfer is called directly because ObjectFileData would install
        // a fixed mapping in place of the manager's conversion.
        PersistentManager::ActiveFileScope active(*m_Manager, fileIndex);
        SerializedFile* file = m_Manager->GetSerializedFile(fileIndex);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->GetObjectTable().size(), 1u);
        const ObjectTableEntry& entry = file->GetObjectTable()[0];
        // byteStart counts from the start of the whole file, so the object's data is the range
        // from byteStart up to, but not including, byteStart + byteSize.
        stored.assign(m_FileBytes.begin() + entry.byteStart, m_FileBytes.begin() + entry.byteStart + entry.byteSize);
        written =
            WriteWithTransfer([bundle](BinaryWriteTransfer& transfer) { bundle->VirtualRedirectTransfer(transfer); },
                              kReadWriteFromSerializedFile);
        // Every reference was already known to the file: no external added.
        EXPECT_EQ(file->GetExternalRefs().size(), 1u);
    }
    EXPECT_EQ(written, stored);
}

TEST_F(AssetBundleTest, RemappingLeavesTheContainerAsItWas)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Make(kClassIDAssetBundle));
    bundle->m_PreloadTable = {Key(10)};
    bundle->m_Container.emplace("x", Info(0, 1, 12));
    bundle->m_MainAsset = Info(0, 1, 12);

    std::vector<InstanceID> visited;
    struct Recorder : GenerateIDFunctor
    {
        std::vector<InstanceID>* visited;
        InstanceID GenerateInstanceID(InstanceID id, int) override
        {
            visited->push_back(id);
            // The large offset makes a replaced ID easy to tell from an untouched one: 10 becomes
            // 1010 and 12 becomes 1012.
            return id + 1000;
        }
    } recorder;
    recorder.visited = &visited;
    PPtrRemapTransfer transfer(&recorder, 0, true);
    bundle->VirtualRedirectTransfer(transfer);

    // IDs arrive in field order: 10 from the preload table, 12 from the container, 12 from the
    // main asset. The container's reference is therefore visited, but the new ID is not stored in
    // it, which the last check confirms by still finding 12.
    EXPECT_EQ(visited, (std::vector<InstanceID>{10, 12, 12}));
    EXPECT_EQ(bundle->m_PreloadTable[0].GetInstanceID(), 1010);
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 1012);
    EXPECT_EQ(bundle->m_Container.begin()->second.asset.GetInstanceID(), 12);
}

TEST_F(AssetBundleTest, ANewBundleIsDontSaveAndRefusedForDestruction)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Make(kClassIDAssetBundle));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetHideFlags(), kDontSave);
    EXPECT_TRUE(bundle->SkipReferencesInAssetGC());
    EXPECT_TRUE(bundle->m_Container.empty());
    EXPECT_TRUE(IsAssetBundle(*bundle));
    EXPECT_FALSE(IsAssetBundle(*Make(kClassIDTexture2D)));

    const Object::ClassRecord* record = Object::ClassIDToRecord(kClassIDAssetBundle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "AssetBundle");
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDAssetBundle), kClassIDNamedObject);
    EXPECT_FALSE(record->isAbstract);
}

TEST_F(AssetBundleTest, TypeTreeIsTheVersionTwoLayout)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Make(kClassIDAssetBundle));
    TypeTree tree;
    // The bundle is empty, yet the tree must still describe the elements of its containers,
    // because the layout depends on the types and not on the contents.
    GenerateTypeTree(*bundle, tree);
    EXPECT_EQ(tree.m_Type, "AssetBundle");
    EXPECT_EQ(tree.m_Version, 2);

    std::vector<std::string> fields;
    // Collects the direct children in tree order, so the comparison pins the stored order of the
    // fields as well as their names.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name", "m_PreloadTable", "m_Container", "m_MainAsset",
                                                "m_ScriptCompatibility", "m_ClassCompatibility"}));
    struct Node
    {
        const char* path;
        const char* type;
    };
    for (const Node& node :
         {Node{"m_PreloadTable", "vector"}, Node{"m_PreloadTable.Array.data", "PPtr<Object>"},
          Node{"m_Container", "map"}, Node{"m_Container.Array.data", "pair"},
          Node{"m_Container.Array.data.first", "string"}, Node{"m_Container.Array.data.second", "AssetInfo"},
          Node{"m_Container.Array.data.second.asset", "PPtr<Object>"}, Node{"m_MainAsset", "AssetInfo"},
          Node{"m_ScriptCompatibility.Array.data", "AssetBundleScriptInfo"},
          Node{"m_ScriptCompatibility.Array.data.hash", "UInt32"},
          Node{"m_ScriptCompatibility.Array.data.assemblyName", "string"},
          Node{"m_ClassCompatibility.Array.data", "pair"}, Node{"m_ClassCompatibility.Array.data.second", "UInt32"}})
    {
        // Paths are dotted and start below the root. "Array.data" steps into a container's
        // element, so "m_Container.Array.data.second" is the AssetInfo half of a name and info
        // pair.
        const TypeTree* found = FindTypeTreeChild(tree, node.path);
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
}
} // namespace
