/*
 * Feeds stored quality levels to a QualitySettings object and checks which levels it ends up with,
 * which one is current and what it pushes to the rest of the engine. Most tests go through Load,
 * which writes a StoredQualitySettings to bytes, reads them into the object, then runs
 * CheckConsistency and AfterLoad in that order. What the object sends out is caught by recording
 * targets and by a PlayerPrefs that belongs to the fixture. Those are installed as global state in
 * SetUp and taken out in TearDown, so one test's pointers do not reach the next.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The stored form: "m_CurrentQuality", "m_QualitySettings",
// "m_StrippedMaximumLODLevel" after the (empty) manager base.
struct StoredQualitySettings
{
    SInt32 current = 0;
    std::vector<QualitySetting> levels;
    SInt32 stripped = 0;

    // The order of the three calls is the byte order of the stored form. It has to match what
    // QualitySettings reads, because the binary form carries no names to match by.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// Works for a single level as well as for the whole stored form. The sink is attached before the
// transfer, and writing is completed before the bytes are taken.
template <class T> std::vector<unsigned char> Write(T& value)
{
    TestBytesWriter sink;
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, kNoTransferInstructionFlags);
    value.Transfer(transfer);
    transfer.CompleteWriting();
    return sink.GetBytes();
}

// Keeps each pushed value in order, so a test can check both the last value and how many pushes
// there were.
class RecordingTextureSettings : public QualityTextureSettingsTarget
{
public:
    void SetGlobalAnisotropicMode(int mode) override { anisotropicModes.push_back(mode); }
    void SetGlobalTextureMipLimit(int limit, bool reload) override
    {
        // Both lists grow in the same call, so equal indices in mipLimits and reloads belong to
        // one push.
        mipLimits.push_back(limit);
        reloads.push_back(reload);
    }
    std::vector<int> anisotropicModes;
    std::vector<int> mipLimits;
    std::vector<bool> reloads;
};

class RecordingLODSettings : public QualityLODSettingsTarget
{
public:
    void SetLODBias(float bias) override { biases.push_back(bias); }
    void SetMaximumLODLevel(int level) override { maximumLevels.push_back(level); }
    std::vector<float> biases;
    std::vector<int> maximumLevels;
};

class QualitySettingsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        // The preferences and the texture target are in place before the object is produced, so
        // even a push made during production would be recorded.
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        QualitySettings::SetTextureSettingsTarget(&m_Textures);
        m_Settings = ProduceForTest<QualitySettings>();
    }
    void TearDown() override
    {
        // The targets are members of the fixture or locals of a test and die with it, so the
        // static pointers have to be cleared here.
        QualitySettings::SetTextureSettingsTarget(nullptr);
        QualitySettings::SetLODSettingsTarget(nullptr);
        SetPlayerPrefs(m_PreviousPrefs);
    }

    // Reads the stored form, then checks and wakes up as loading does.
    void Load(StoredQualitySettings stored)
    {
        // The order matters: the levels have to be read before they can be clamped, and AfterLoad
        // then applies values that are already in range.
        ReadObjectFromBytes(*m_Settings, Write(stored));
        m_Settings->CheckConsistency();
        m_Settings->AfterLoad(kAfterLoadFromDisk);
    }

    static StoredQualitySettings DefaultStored()
    {
        StoredQualitySettings stored;
        // Takes the levels from a freshly produced object, not from m_Settings, so earlier loads
        // in the same test do not change them. Index 3 is the level named "Good".
        stored.levels = ProduceForTest<QualitySettings>()->GetQualitySettings();
        stored.current = 3;
        return stored;
    }

    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
    RecordingTextureSettings m_Textures;
    ObjectHandle<QualitySettings> m_Settings;
};

TEST_F(QualitySettingsTest, SixDefaultLevelsWithGoodCurrent)
{
    // A reference into m_Settings, not a copy. It is used up to the class ID check and no further,
    // since the load below replaces the list.
    const std::vector<QualitySetting>& levels = m_Settings->GetQualitySettings();
    const char* const names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    const int pixelLights[] = {0, 0, 1, 2, 3, 4};
    const int cascades[] = {1, 1, 1, 2, 2, 4};
    const float distances[] = {15.0F, 20.0F, 20.0F, 40.0F, 70.0F, 150.0F};
    const int blendWeights[] = {1, 2, 2, 2, 4, 4};
    const int antiAliasing[] = {0, 0, 0, 0, 2, 2};
    const int vSync[] = {0, 0, 0, 1, 1, 1};
    const float lodBias[] = {0.3F, 0.4F, 0.7F, 1.0F, 1.5F, 2.0F};
    ASSERT_EQ(levels.size(), 6u);
    for (size_t index = 0; index < levels.size(); ++index)
    {
        SCOPED_TRACE(names[index]);
        EXPECT_EQ(levels[index].name, names[index]);
        EXPECT_EQ(levels[index].pixelLightCount, pixelLights[index]);
        EXPECT_EQ(levels[index].shadowCascades, cascades[index]);
        EXPECT_EQ(levels[index].shadowDistance, distances[index]);
        EXPECT_EQ(levels[index].blendWeights, blendWeights[index]);
        EXPECT_EQ(levels[index].antiAliasing, antiAliasing[index]);
        EXPECT_EQ(levels[index].vSyncCount, vSync[index]);
        EXPECT_EQ(levels[index].lodBias, lodBias[index]);
        EXPECT_EQ(levels[index].shadowProjection, 1);
        EXPECT_EQ(levels[index].maximumLODLevel, 0);
    }
    EXPECT_EQ(levels[0].textureQuality, 1);
    EXPECT_FALSE(levels[2].softVegetation);
    EXPECT_TRUE(levels[3].softVegetation);
    EXPECT_FALSE(levels[3].softParticles);
    EXPECT_TRUE(levels[4].softParticles);
    EXPECT_EQ(levels[4].anisotropicTextures, 2);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 3);
    EXPECT_EQ(m_Settings->GetShadowDistance(), 40.0F);
    EXPECT_EQ(m_Settings->GetClassID(), 47);

    // Loads an empty list first, which leaves one level and index 0. Reset then has to bring back
    // all six levels and index 3.
    Load(StoredQualitySettings());
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetQualitySettings().size(), 6u);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 3);
}

TEST_F(QualitySettingsTest, StoredLayoutPutsVSyncAfterTheTwoBools)
{
    QualitySetting level = m_Settings->GetQualitySettings()[3];
    const std::vector<unsigned char> bytes = Write(level);
    // Integers and floats are little-endian: 40.0F is 0x42200000 and appears as 0, 0, 0x20, 0x42.
    // The name is a length of 4 followed by its characters. The two bools take one byte each and
    // two bytes of padding follow, so vSyncCount starts on a multiple of four, at offset 52 of 64.
    const std::vector<unsigned char> expected = {
        4, 0, 0,    0,    'G', 'o', 'o', 'd', // name
        2, 0, 0,    0,                        // pixelLightCount
        2, 0, 0,    0,                        // shadows
        1, 0, 0,    0,                        // shadowResolution
        1, 0, 0,    0,                        // shadowProjection
        2, 0, 0,    0,                        // shadowCascades
        0, 0, 0x20, 0x42,                     // shadowDistance 40
        2, 0, 0,    0,                        // blendWeights
        0, 0, 0,    0,                        // textureQuality
        1, 0, 0,    0,                        // anisotropicTextures
        0, 0, 0,    0,                        // antiAliasing
        0, 1, 0,    0,                        // softParticles, softVegetation, alignment
        1, 0, 0,    0,                        // vSyncCount
        0, 0, 0x80, 0x3F,                     // lodBias 1
        0, 0, 0,    0,                        // maximumLODLevel
    };
    EXPECT_EQ(bytes, expected);

    // Round trip of the whole object. The bytes are read without CheckConsistency, so the
    // comparison covers the transfer alone, and the value 2 shows that the last field is read and
    // not left at zero.
    StoredQualitySettings stored = DefaultStored();
    stored.stripped = 2;
    const std::vector<unsigned char> whole = Write(stored);
    ReadObjectFromBytes(*m_Settings, whole);
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), whole);
}

TEST_F(QualitySettingsTest, LoadedLevelsAreClampedIntoRange)
{
    // One stored number is tried in three fields. Anti-aliasing rounds down to 0, 2, 4 or 8, and
    // cascades and blend weights round down to 1, 2 or 4. So 3 gives 2 and 2, 9 gives 8 and 4, and
    // 1 gives 0 and 1; -1 lands on the lowest value of each.
    const struct
    {
        int stored;
        int antiAliasing;
        int cascadesAndBlendWeights;
    } cases[] = {{3, 2, 2}, {5, 4, 4}, {16, 8, 4}, {1, 0, 1}, {0, 0, 1}, {2, 2, 2}, {9, 8, 4}, {-1, 0, 1}, {4, 4, 4}};
    StoredQualitySettings stored;
    for (const auto& entry : cases)
    {
        QualitySetting level;
        level.antiAliasing = entry.stored;
        level.shadowCascades = entry.stored;
        level.blendWeights = entry.stored;
        stored.levels.push_back(level);
    }
    // A level with all its checked numbers out of range, some below and some above. Each must land
    // on the nearer bound: textureQuality 7 becomes 3 and shadowDistance -5 becomes 0.
    QualitySetting wild;
    wild.pixelLightCount = -3;
    wild.shadows = 5;
    wild.shadowResolution = 4;
    wild.shadowProjection = -1;
    wild.shadowDistance = -5.0F;
    wild.textureQuality = 7;
    wild.anisotropicTextures = 9;
    wild.vSyncCount = 3;
    wild.lodBias = -1.0F;
    wild.maximumLODLevel = 9;
    stored.levels.push_back(wild);
    Load(stored);

    const std::vector<QualitySetting>& levels = m_Settings->GetQualitySettings();
    // Clamping repairs levels in place and drops none, so the indices still line up with the
    // cases. ASSERT stops the test before the loop could read past a shorter list.
    ASSERT_EQ(levels.size(), std::size(cases) + 1);
    for (size_t index = 0; index < std::size(cases); ++index)
    {
        SCOPED_TRACE(cases[index].stored);
        EXPECT_EQ(levels[index].antiAliasing, cases[index].antiAliasing);
        EXPECT_EQ(levels[index].shadowCascades, cases[index].cascadesAndBlendWeights);
        EXPECT_EQ(levels[index].blendWeights, cases[index].cascadesAndBlendWeights);
    }
    const QualitySetting& clamped = levels.back();
    EXPECT_EQ(clamped.pixelLightCount, 0);
    EXPECT_EQ(clamped.shadows, 2);
    EXPECT_EQ(clamped.shadowResolution, 3);
    EXPECT_EQ(clamped.shadowProjection, 0);
    EXPECT_EQ(clamped.shadowDistance, 0.0F);
    EXPECT_EQ(clamped.textureQuality, 3);
    EXPECT_EQ(clamped.anisotropicTextures, 3);
    EXPECT_EQ(clamped.vSyncCount, 2);
    EXPECT_EQ(clamped.lodBias, 0.0F);
    EXPECT_EQ(clamped.maximumLODLevel, 7);
}

TEST_F(QualitySettingsTest, AnEmptyLevelListLoadsAsOneGoodLevel)
{
    StoredQualitySettings stored;
    // An index that does not exist in the repaired list: with one level left, 4 must come down to
    // 0.
    stored.current = 4;
    Load(stored);
    ASSERT_EQ(m_Settings->GetQualitySettings().size(), 1u);
    EXPECT_EQ(m_Settings->GetCurrent().name, "Good");
    EXPECT_EQ(m_Settings->GetCurrent().shadowDistance, 40.0F);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheCurrentLevelWithinRange)
{
    // With six levels the valid indices are 0 to 5. A stored preference wins over the file and is
    // clamped: 9 gives 5, -2 gives 0, and 2 beats the file's 4. Without one the file's index is
    // used and clamped as well, so 40 gives 5.
    const struct
    {
        bool stored;
        int preference;
        int fileCurrent;
        int expected;
    } cases[] = {{true, 9, 3, 5}, {true, -2, 3, 0}, {true, 2, 4, 2}, {false, 0, 1, 1}, {false, 0, 40, 5}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << entry.preference << " " << entry.fileCurrent);
        // The same preferences serve all cases, so the key of the case before has to go first;
        // otherwise the cases without a preference would find an old one.
        m_Prefs.DeleteKey("OrvexGraphicsQuality");
        if (entry.stored)
            m_Prefs.SetInt("OrvexGraphicsQuality", entry.preference);
        StoredQualitySettings stored = DefaultStored();
        stored.current = entry.fileCurrent;
        Load(stored);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), entry.expected);
    }
    // A preference of another type does not count.
    m_Prefs.SetFloat("OrvexGraphicsQuality", 1.0F);
    StoredQualitySettings stored = DefaultStored();
    stored.current = 4;
    Load(stored);
    // The file's 4 is kept; had the float been accepted, the result would be 1.
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 4);
}

TEST_F(QualitySettingsTest, LoadingPushesTextureValuesAtOnceAndLODValuesOnlyWithAManager)
{
    StoredQualitySettings stored = DefaultStored();
    stored.current = 0;
    Load(stored);
    // Comparing whole vectors also proves that there was exactly one push, and so none while SetUp
    // produced the object.
    EXPECT_EQ(m_Textures.anisotropicModes, std::vector<int>{0});
    EXPECT_EQ(m_Textures.mipLimits, std::vector<int>{1});
    EXPECT_EQ(m_Textures.reloads, std::vector<bool>{true});

    RecordingLODSettings lod;
    QualitySettings::SetLODSettingsTarget(&lod);
    stored.current = 4;
    // The level allows 1 while the stripped value is 2, and the larger is pushed. Further down the
    // level's own 5 is larger than 2 and gets through unchanged.
    stored.levels[4].maximumLODLevel = 1;
    stored.stripped = 2;
    Load(stored);
    EXPECT_EQ(m_Textures.anisotropicModes.back(), 2);
    EXPECT_EQ(m_Textures.mipLimits.back(), 0);
    // One entry only: the load before the target was set left nothing behind to be delivered
    // later. 1.5 is the bias of default level 4.
    EXPECT_EQ(lod.biases, std::vector<float>{1.5F});
    EXPECT_EQ(lod.maximumLevels, std::vector<int>{2});

    stored.levels[4].maximumLODLevel = 5;
    Load(stored);
    EXPECT_EQ(lod.maximumLevels.back(), 5);
}

TEST_F(QualitySettingsTest, TheExpensivePartRequestsTheCurrentResolutionAgain)
{
    // The fixture does not set up a screen manager, so this test creates its own and releases it
    // at the end.
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    screen.SetCurrentSize(640, 960);

    StoredQualitySettings stored = DefaultStored();
    stored.current = 4;
    Load(stored);
    // Level 3 and level 4 differ in anti-aliasing; only an expensive apply
    // asks for the surface again.
    m_Settings->ApplySettings(3, false);
    // Requests wait until this call, and a handled request shows up as the width and height
    // preferences. The key must therefore be looked up after it; before it, an absent key would
    // prove nothing.
    screen.ApplyPendingRequests();
    EXPECT_FALSE(m_Prefs.HasKey(ScreenManagerIPhone::kWidthPreferenceKey));
    // Expensive changes are allowed here, yet no request is expected: level 5 has anti-aliasing 2,
    // like the loaded level 4. The cheap switch to level 3, which has 0, does not count as a
    // change of the surface.
    m_Settings->ApplySettings(5, true);
    screen.ApplyPendingRequests();
    EXPECT_FALSE(m_Prefs.HasKey(ScreenManagerIPhone::kWidthPreferenceKey));
    // Now anti-aliasing goes from 2 to 0 with expensive changes allowed, so the surface is
    // requested again at its current size of 640 by 960.
    m_Settings->ApplySettings(3, true);
    screen.ApplyPendingRequests();
    EXPECT_EQ(m_Prefs.GetInt(ScreenManagerIPhone::kWidthPreferenceKey, 0), 640);
    EXPECT_EQ(m_Prefs.GetInt(ScreenManagerIPhone::kHeightPreferenceKey, 0), 960);
    ReleaseScreenManager();
}

TEST_F(QualitySettingsTest, TypeTreeVersionAndMetaFlags)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Version, 5);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_CurrentQuality");
    const TypeTree* level = FindTypeTreeChild(tree, "m_QualitySettings.Array.data");
    // ASSERT, because the pointer is dereferenced in the lines that follow.
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_Type, "QualitySetting");
    // The mask 0x801 tests two bits at once. softVegetation must have both, while softParticles
    // must have 0x800 and lack 0x1, so a flag set on the wrong one of the two bools is noticed.
    EXPECT_EQ(FindTypeTreeChild(*level, "softVegetation")->m_MetaFlag & 0x801, 0x801);
    EXPECT_EQ(FindTypeTreeChild(*level, "softParticles")->m_MetaFlag & 0x801, 0x800);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_StrippedMaximumLODLevel")->m_MetaFlag & 0x800, 0);

    SetGameManager(ManagerContext::kQualitySettings, m_Settings.get());
    // Compares addresses: the global accessor has to return the registered object itself, not a
    // copy.
    EXPECT_EQ(&GetQualitySettings(), m_Settings.get());
    // Unregisters the object before the fixture's handle goes away, so the global slot does not
    // keep a pointer to it.
    SetGameManager(ManagerContext::kQualitySettings, nullptr);
    EXPECT_EQ(GetQualitySettingsIfExists(), nullptr);
}
} // namespace
