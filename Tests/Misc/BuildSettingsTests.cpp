/*
 * Checks the defaults, the stored layout and the level lookups of the build settings.
 * StoredBuildSettings mirrors the stored form field by field, which lets a test create file
 * contents with values of its choice. WriteStored turns it into bytes, and Load reads those into
 * the real object and then calls AfterLoad, as the level tests need. Other tests write the real
 * object back and compare bytes, or inspect its type tree and its manager slot.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/Version.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// The stored form written field by field, to make files a build would hold.
struct StoredBuildSettings
{
    std::vector<std::string> levels;
    bool reserved[8] = {};
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    std::string version = "1.6.0";
    std::string reservedText;
    std::map<SInt32, UInt32> runtimeClassHashes;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order and types of these calls define the bytes, so they must match what
        // BuildSettings reads. A field moved here would shift the ones after it.
        transfer.Transfer(levels, "levels");
        for (bool& flag : reserved)
            transfer.Transfer(flag, "reserved");
        transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(isDebugBuild, "isDebugBuild");
        // Ten one-byte flags come before this point, so two bytes of padding bring the position
        // back to a multiple of four for the version string.
        transfer.Align();
        transfer.Transfer(version, "m_Version");
        transfer.Transfer(reservedText, "reservedText");
        transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    }
};

std::vector<unsigned char> WriteStored(StoredBuildSettings& stored)
{
    TestBytesWriter sink;
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, kNoTransferInstructionFlags);
    stored.Transfer(transfer);
    transfer.CompleteWriting();
    return sink.GetBytes();
}

class BuildSettingsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override { m_Settings = ProduceForTest<BuildSettings>(); }

    // Reads the stored form and wakes the settings up as loading does.
    void Load(StoredBuildSettings stored)
    {
        // The record is taken by value, which lets a test pass a temporary and still gives
        // WriteStored the modifiable object it asks for.
        ReadObjectFromBytes(*m_Settings, WriteStored(stored));
        m_Settings->AfterLoad(kAfterLoadFromDisk);
    }

    ObjectHandle<BuildSettings> m_Settings;
};

TEST_F(BuildSettingsTest, NewSettingsHaveVersionOneSixAndBothSwitchesOn)
{
    EXPECT_EQ(m_Settings->GetVersion(), "1.6.0");
    // Compared with the free function's result, so the test does not depend on how a version is
    // encoded as a number. The next check rules out both being zero.
    EXPECT_EQ(m_Settings->GetNumericVersion(), SInt32(GetNumericVersion("1.6.0")));
    EXPECT_NE(m_Settings->GetNumericVersion(), 0);
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching());
    EXPECT_TRUE(m_Settings->GetIsDebugBuild());
    EXPECT_EQ(m_Settings->GetClassID(), 141);
}

TEST_F(BuildSettingsTest, StoredLayoutOfNewSettings)
{
    // The sizes are 4 + 8 + 2 + 2 + 12 + 4 + 4 = 36 bytes. The version takes 12: a four-byte
    // length of 5, five characters and three bytes of padding.
    const std::vector<unsigned char> expected = {
        0, 0, 0, 0,                                   // "levels": no entries
        0, 0, 0, 0, 0,   0,   0,   0,                 // eight reserved flags
        1, 1,                                         // "enableDynamicBatching", "isDebugBuild"
        0, 0,                                         // alignment
        5, 0, 0, 0, '1', '.', '6', '.', '0', 0, 0, 0, // "m_Version", padded
        0, 0, 0, 0,                                   // reserved text
        0, 0, 0, 0,                                   // "runtimeClassHashes": no entries
    };
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), expected);
}

TEST_F(BuildSettingsTest, LevelPathsNamesAndIndices)
{
    StoredBuildSettings stored;
    stored.levels = {"Scenes/Menu.scene", "Scenes/Game.scene", "Other/Boss.level.scene"};
    stored.version = "2.1.3";
    Load(stored);

    EXPECT_EQ(m_Settings->GetLevelCount(), 3);
    // The first level lives in "mainData" and the numbering starts after it, so index 1 is
    // "level0" and index 2 is "level1".
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelPathName(1), "level0");
    EXPECT_EQ(m_Settings->GetLevelPathName(2), "level1");
    // These are the indices just outside the valid range 0 to 2. Both give an empty string.
    for (int index : {-1, 3})
    {
        EXPECT_EQ(m_Settings->GetLevelPathName(index), "") << index;
        EXPECT_EQ(m_Settings->GetLevelName(index), "") << index;
    }
    EXPECT_EQ(m_Settings->GetLevelName(1), "Game");
    // The folder and the last extension are removed, so "Other/Boss.level.scene" keeps its inner
    // ".level".
    EXPECT_EQ(m_Settings->GetLevelName(2), "Boss.level");
    // The lookup ignores case but wants the bare level name. A name that still has its extension
    // or folder is not found and gives -1.
    EXPECT_EQ(m_Settings->GetLevelIndex("game"), 1);
    EXPECT_EQ(m_Settings->GetLevelIndex("GAME"), 1);
    EXPECT_EQ(m_Settings->GetLevelIndex("Menu"), 0);
    EXPECT_EQ(m_Settings->GetLevelIndex("Menu.scene"), -1);
    EXPECT_EQ(m_Settings->GetLevelIndex("Scenes/Game"), -1);
    EXPECT_EQ(m_Settings->GetLevelIndex("missing"), -1);
    EXPECT_EQ(m_Settings->GetNumericVersion(), SInt32(GetNumericVersion("2.1.3")));
}

TEST_F(BuildSettingsTest, AnEmptyLevelListIsOneUnnamedLevelInMainData)
{
    // The default record has no levels. After loading, the settings still report one level, with
    // an empty name and the path "mainData".
    Load(StoredBuildSettings());
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelName(0), "");
    EXPECT_EQ(m_Settings->GetLevelPathName(1), "");
    // Waking up again changes nothing.
    m_Settings->AfterLoad(kAfterLoadDefault);
    // The count must stay at 1: a second AfterLoad must not add another unnamed level to the one
    // already there.
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
}

TEST_F(BuildSettingsTest, StoredFieldsRoundTripByteForByte)
{
    StoredBuildSettings stored;
    stored.levels = {"A.scene", "B.scene"};
    // One flag out of eight and the reserved text get unusual values, so the byte comparison shows
    // that fields without a meaning here are still kept in place.
    stored.reserved[2] = true;
    stored.enableDynamicBatching = false;
    stored.reservedText = "kept";
    stored.runtimeClassHashes = {{1, 0xDEADBEEFu}, {141, 7u}};
    const std::vector<unsigned char> bytes = WriteStored(stored);
    // Reads directly instead of using Load, so AfterLoad does not run and the bytes written back
    // reflect just what was read.
    ReadObjectFromBytes(*m_Settings, bytes);
    EXPECT_FALSE(m_Settings->GetEnableDynamicBatching());
    EXPECT_TRUE(m_Settings->GetIsDebugBuild());
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), bytes);
}

TEST_F(BuildSettingsTest, TypeTreeVersionAndManagerSlot)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Type, "BuildSettings");
    EXPECT_EQ(tree.m_Version, 2);
    // Finds the map's element node first; the two lookups below are relative to it and give the
    // key and value types.
    const TypeTree* hashes = FindTypeTreeChild(tree, "runtimeClassHashes.Array.data");
    ASSERT_NE(hashes, nullptr);
    EXPECT_EQ(FindTypeTreeChild(*hashes, "first")->m_Type, "SInt32");
    EXPECT_EQ(FindTypeTreeChild(*hashes, "second")->m_Type, "UInt32");

    SetGameManager(ManagerContext::kBuildSettings, m_Settings.get());
    EXPECT_EQ(&GetBuildSettings(), m_Settings.get());
    // Empties the slot before the fixture destroys the settings, so no later test finds a pointer
    // to a dead object there. The lookup used next can report an empty slot as null, which
    // GetBuildSettings, returning a reference, cannot.
    SetGameManager(ManagerContext::kBuildSettings, nullptr);
    EXPECT_EQ(GetBuildSettingsIfExists(), nullptr);
}
} // namespace
