/*
 * Checks the tag and layer tables behind TagManager: lookups in both directions, duplicates, the
 * serialized form and the type tree. The tables are shared by the process rather than held by a
 * manager object, so the fixture restores the defaults before and after each test. A LogCapture
 * has to exist before the call whose message is expected. The serialization tests write a produced
 * manager to bytes, then check offsets directly or read the bytes back.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class TagManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }
    void SetUp() override { TagManager::RegisterDefaultTagsAndLayers(); }
    void TearDown() override { TagManager::RegisterDefaultTagsAndLayers(); }
};

// Copying avoids an unaligned access; the value is taken in host byte order, and the caller must
// make sure four bytes remain at the offset.
SInt32 ReadInt(const std::vector<unsigned char>& bytes, size_t offset)
{
    SInt32 value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

TEST_F(TagManagerTest, BuiltInTagsAndLayersExistFromTheStart)
{
    const std::pair<int, const char*> tags[] = {{0, "Untagged"},      {1, "Respawn"},    {2, "Finish"},
                                                {3, "EditorOnly"},    {5, "MainCamera"}, {6, "Player"},
                                                {7, "GameController"}};
    for (const auto& tag : tags)
    {
        EXPECT_EQ(StringToTag(tag.second), tag.first);
        EXPECT_EQ(TagToString(tag.first), tag.second);
    }
    // The built-in IDs skip 4. An ID without a tag gives an empty string, an unknown name gives
    // -1.
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(StringToTag("Enemy"), -1);

    const char* const layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "", "", ""};
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ(LayerToString(layer), layers[layer]);
    EXPECT_EQ(LayerToString(31), "");
    EXPECT_EQ(GetDefaultLayer(), 0);
}

TEST_F(TagManagerTest, DuplicateTagsAreLoggedAgainstTheTagManagerAndTheFirstStays)
{
    ObjectHandle<TagManager> manager = ProduceForTest<TagManager>();
    SetGameManager(ManagerContext::kTagManager, manager.get());

    LogCapture log;
    RegisterDefaultTag(20000, "Player");
    RegisterDefaultTag(5, "Boss");
    // An empty name that is already present is not logged.
    RegisterDefaultTag(20001, "");
    RegisterDefaultTag(20002, "");

    // Each direction keeps its own first entry. Registering 20000 as Player leaves the name mapped
    // to 6 but still names 20000, and registering 5 as Boss leaves 5 named MainCamera but lets
    // Boss resolve to 5.
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(5), "MainCamera");
    EXPECT_EQ(TagToString(20000), "Player");
    EXPECT_EQ(StringToTag("Boss"), 5);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(log.Entries()[1].message, "Default GameObject Tag for name: Boss already registered");
    for (const LoggedEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, 0x4);
        EXPECT_EQ(entry.instanceID, manager->GetInstanceID());
    }
}

TEST_F(TagManagerTest, DuplicateLayerNamesAreLoggedAndNamedLayersKeepTheirName)
{
    LogCapture log;
    RegisterDefaultLayer(8, "Default");
    RegisterDefaultLayer(0, "Renamed");
    // A name already in use still fills the unnamed layer 8, while layer 0 refuses a second name.
    EXPECT_EQ(LayerToString(8), "Default");
    EXPECT_EQ(LayerToString(0), "Default");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Default GameObject BitMask: Default already registered");
    EXPECT_EQ(log.Entries()[1].message, "Default GameObject BitMask for name: Renamed already registered");
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsIsLogged)
{
    LogCapture log;
    // Valid indices run from 0 to 31, so 32 is the first one rejected.
    EXPECT_EQ(LayerToString(32), "");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Layer index out of bounds");
    EXPECT_EQ(log.Entries()[0].mode, 0x1);
}

TEST_F(TagManagerTest, WritingWithoutProjectTagsGivesOneEmptyName)
{
    ObjectHandle<TagManager> manager = ProduceForTest<TagManager>();
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*manager);
    ASSERT_GE(bytes.size(), 8u);
    // Built-in tags are not written. The count of 1 at offset 0 covers a single name, whose length
    // of 0 sits at offset 4, so the first layer begins at offset 8.
    EXPECT_EQ(ReadInt(bytes, 0), 1);
    EXPECT_EQ(ReadInt(bytes, 4), 0);
    // "Default": count 7, seven bytes, one byte of padding.
    EXPECT_EQ(ReadInt(bytes, 8), 7);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 19), "Default");
}

TEST_F(TagManagerTest, ReadingReplacesProjectTagsAndLayersAndWritingBackGivesTheSameBytes)
{
    ObjectHandle<TagManager> manager = ProduceForTest<TagManager>();
    RegisterDefaultTag(20000, "Enemy");
    RegisterDefaultLayer(9, "Enemies");
    // Names of built-in layers are written but never read back.
    RegisterDefaultLayer(3, "Custom3");
    const std::vector<unsigned char> written = WriteObjectToBytes(*manager);

    // With the defaults back, Enemy and Enemies can only return through the read, and Stale shows
    // that the read drops project tags absent from the data.
    TagManager::RegisterDefaultTagsAndLayers();
    RegisterDefaultTag(20005, "Stale");
    ReadObjectFromBytes(*manager, written);

    EXPECT_EQ(StringToTag("Enemy"), 20000);
    // Tags read back are numbered by position from 20000, so the empty name written after Enemy
    // becomes 20001.
    EXPECT_EQ(StringToTag(""), 20001);
    EXPECT_EQ(StringToTag("Stale"), -1);
    EXPECT_EQ(StringToTag("MainCamera"), 5);
    EXPECT_EQ(LayerToString(9), "Enemies");
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(LayerToString(0), "Default");

    // Layer 3 has to be named again, or the second write would hold an empty name there and differ
    // from the first.
    RegisterDefaultLayer(3, "Custom3");
    EXPECT_EQ(WriteObjectToBytes(*manager), written);
    EXPECT_EQ(ReadInt(written, 0), 2);
}

TEST_F(TagManagerTest, TypeTreeNamesEveryFieldWithItsMetaflags)
{
    ObjectHandle<TagManager> manager = ProduceForTest<TagManager>();
    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(tree.m_Type, "TagManager");
    // One child for the tags plus one for each of the 32 layers, 0 to 7 built-in and 8 to 31 user.
    ASSERT_EQ(tree.m_Children.size(), 33u);

    const TypeTree* tags = FindTypeTreeChild(tree, "tags");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->m_MetaFlag & 0x800, 0x800);
    const TypeTree* builtin = FindTypeTreeChild(tree, "Builtin Layer 7");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->m_Type, "string");
    EXPECT_EQ(builtin->m_MetaFlag & 0x10, 0x10);
    const TypeTree* user = FindTypeTreeChild(tree, "User Layer 8");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->m_MetaFlag & 0x10, 0);
    EXPECT_NE(FindTypeTreeChild(tree, "User Layer 31"), nullptr);
}
} // namespace
