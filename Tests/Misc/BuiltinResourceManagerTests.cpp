/*
 * Checks the table of built-in resources against a small resources file that the fixture writes
 * for itself. SetUp writes the file, points the library path at it and fills the table. The tests
 * then look entries up by class and name, which loads them on first use, and read the log to tell
 * an unknown pair from an entry that fails to load. The last test runs without the fixture, to
 * show the manager before initialisation and without a persistent manager.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/BuiltinResourcesWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The message names the resource in front of this text, so the tests below compare the whole line
// and not just its end.
const char kMissingMessage[] = " could not be loaded from the resource file!";

class BuiltinResourceManagerTest : public PersistentFilesTest
{
protected:
    void SetUp() override
    {
        PersistentFilesTest::SetUp();
        // The built-in resources file holds a few of the table's entries; the
        // material of "Arial.ttf" (10100) is stored with the wrong class and
        // "Normal-VertexLit.shader" (6) is absent.
        ASSERT_TRUE(WriteBuiltinResourcesFile(Path("orvex default resources"),
                                              {{10001, kClassIDTexture2D, "Soft"},
                                               {10102, kClassIDFont, "Arial"},
                                               {10103, kClassIDTexture2D, "Arial texture"},
                                               {10100, kClassIDTexture2D, "not a material"},
                                               {10202, kClassIDMesh, "Cube"},
                                               {11012, kClassIDTexture2D, "slider thumb hover"}}));
        // Loads must read the file just written, so the table's library path is redirected to it.
        // The key is in lower case although the manager reports the path with a capital L.
        m_Manager->SetPathRemap("library/orvex default resources", Path("orvex default resources"));
        m_Resources.InitializeResources();
    }

    void TearDown() override
    {
        // Resources loaded by a lookup were not made by the fixture, so they are handed to it
        // before the base class cleans up. The walk covers the whole table, and an entry that was
        // never loaded gives null here.
        for (const BuiltinResourceManager::Resource& resource : m_Resources.GetResources())
            Keep(Object::LookupInstanceID(resource.instanceID));
        PersistentFilesTest::TearDown();
    }

    BuiltinResourceManager m_Resources;
};

TEST_F(BuiltinResourceManagerTest, TableHoldsEveryEntrySortedByNameThenClass)
{
    EXPECT_EQ(m_Resources.GetResourceFilePath(), "Library/orvex default resources");
    const std::vector<BuiltinResourceManager::Resource>& resources = m_Resources.GetResources();
    ASSERT_EQ(resources.size(), 113u);
    for (std::size_t index = 1; index < resources.size(); ++index)
    {
        // strcmp orders by byte value, so names with capitals come before names in lower case.
        const int order = std::strcmp(resources[index - 1].name, resources[index].name);
        // The order is strict: two entries may share a name only if their classes differ.
        // "Arial.ttf" is such a name, with a font, a texture and a material.
        EXPECT_TRUE(order < 0 || (order == 0 && resources[index - 1].classID < resources[index].classID))
            << resources[index].name;
    }
    int shaders = 0;
    for (const BuiltinResourceManager::Resource& resource : resources)
    {
        // An ID of 0 would mean that registering got no ID, as in the last test.
        EXPECT_GT(resource.instanceID, 0) << resource.name;
        shaders += resource.classID == kClassIDShader ? 1 : 0;
    }
    EXPECT_EQ(shaders, 64);
    // Nothing is loaded by registering.
    EXPECT_EQ(Object::LookupInstanceID(resources.front().instanceID), nullptr);
    // Every entry of the same file shares its ID space: the IDs are the file's.
    EXPECT_EQ(m_Manager->GetPathNameOfInstanceID(resources.front().instanceID), "Library/orvex default resources");
}

TEST_F(BuiltinResourceManagerTest, FindsResourcesByNameAndClass)
{
    LogCapture log;
    struct Case
    {
        ClassID classID;
        const char* name;
        const char* storedName;
    };
    // The name with "slidert humb" is spelled that way in the table, while the object in the file
    // is called "slider thumb hover". The lookup goes by the table's spelling.
    for (const Case& test :
         {Case{kClassIDTexture2D, "Soft.psd", "Soft"}, Case{kClassIDFont, "Arial.ttf", "Arial"},
          Case{kClassIDTexture2D, "Arial.ttf", "Arial texture"}, Case{kClassIDMesh, "Cube.fbx", "Cube"},
          Case{kClassIDTexture2D, "GameSkin/slidert humb hover.png", "slider thumb hover"}})
    {
        Object* object = m_Resources.GetResource(test.classID, test.name);
        ASSERT_NE(object, nullptr) << test.name;
        EXPECT_EQ(object->GetClassID(), test.classID);
        EXPECT_STREQ(object->GetName(), test.storedName);
        // Objects of the built-in resources file carry every hide flag.
        EXPECT_EQ(object->GetHideFlags(), 15);
        // A second lookup must return the object already loaded and not another copy.
        EXPECT_EQ(m_Resources.GetResource(test.classID, test.name), object);
    }
    EXPECT_TRUE(log.Empty());
}

TEST_F(BuiltinResourceManagerTest, UnknownPairsAreNullWithoutAMessage)
{
    LogCapture log;
    // These cases each spoil one part of a valid key: the class, the place of the space, the
    // folder, the letter case. The match is exact, and a pair outside the table is not an error,
    // so nothing is logged.
    EXPECT_EQ(m_Resources.GetResource(kClassIDMesh, "Arial.ttf"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(kClassIDTexture2D, "GameSkin/slider thumb hover.png"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(kClassIDTexture2D, "slidert humb hover.png"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(kClassIDTexture2D, "soft.psd"), nullptr);
    EXPECT_EQ(m_Resources.GetResource(kClassIDTexture2D, ""), nullptr);
    EXPECT_TRUE(log.Empty());
}

TEST_F(BuiltinResourceManagerTest, EntriesThatDoNotLoadAsTheirClassAreReported)
{
    LogCapture log;
    // Stored as a texture where the table expects a material.
    EXPECT_EQ(m_Resources.GetResource(kClassIDMaterial, "Arial.ttf"), nullptr);
    EXPECT_EQ(log.Count(std::string("The resource Arial.ttf") + kMissingMessage), 1);
    // Not in the file at all.
    EXPECT_EQ(m_Resources.GetResource(kClassIDShader, "Normal-VertexLit.shader"), nullptr);
    EXPECT_EQ(log.Count(std::string("The resource Normal-VertexLit.shader") + kMissingMessage), 1);
    // Two failed lookups give two entries in all, so the wrong class adds no message of its own.
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].mode, 1);
}

TEST_F(BuiltinResourceManagerTest, UnloadedResourcesAreLoadedAgainUnderTheirID)
{
    Object* first = m_Resources.GetResource(kClassIDTexture2D, "Soft.psd");
    ASSERT_NE(first, nullptr);
    // The ID is saved now because the pointer is dead after the delete below.
    const InstanceID instanceID = first->GetInstanceID();
    // Unloading (as the unused-asset collector does) keeps the ID's mapping.
    Object::LockIDTable();
    DeleteObjectWithLabel(first);
    Object::UnlockIDTable();
    Object* again = m_Resources.GetResource(kClassIDTexture2D, "Soft.psd");
    ASSERT_NE(again, nullptr);
    // The ID is compared and not the address, since an allocator may hand out the same address
    // again.
    EXPECT_EQ(again->GetInstanceID(), instanceID);
}

TEST(BuiltinResourceManagerRegistration, UnknownClassNamesGetClassMinusOne)
{
    InitializeAssetTestClasses();
    BuiltinResourceManager resources;
    // Before initialisation nothing is found.
    EXPECT_EQ(resources.GetResource(kClassIDTexture2D, "Soft.psd"), nullptr);
    // Without a persistent manager an entry gets no ID.
    EXPECT_EQ(resources.RegisterResource(5, "Thing", "NoSuchClass"), 0);
    // The entry is stored even though it got no ID and its class is unknown.
    ASSERT_EQ(resources.GetResources().size(), 1u);
    EXPECT_EQ(resources.GetResources()[0].classID, -1);
    EXPECT_EQ(resources.RegisterShader(6, "Shader.shader"), 0);
    // Registering appends. By name "Shader.shader" would sort before "Thing", yet it stands at
    // index 1, so the order of the full table does not come from registering alone.
    EXPECT_EQ(resources.GetResources()[1].classID, kClassIDShader);
    EXPECT_EQ(&GetBuiltinResourceManager(), &GetBuiltinResourceManager());
}
} // namespace
