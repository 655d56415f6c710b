/*
 * Checks how PlayerSettings is stored, loaded and looked up. StoredBytes turns a StoredValues into
 * the expected binary image through ByteBuilder, and the fixture's Load feeds such an image into a
 * newly produced settings object. A test can therefore change a field or two, load, and then ask
 * the getters or write the object back and compare bytes. Further tests go through the field
 * rename registry, the type tree and the manager context.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Little-endian bytes in the stored layout.
class ByteBuilder
{
public:
    // The conversion to UInt32 comes before the shift, so negative values give their two's
    // complement bytes: -1 becomes four 0xFF bytes, and 960 (0x3C0) becomes C0 03 00 00.
    ByteBuilder& Int(SInt32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_Data.push_back((unsigned char)(UInt32(value) >> shift));
        return *this;
    }
    ByteBuilder& Float(float value)
    {
        SInt32 bits = 0;
        // Copies the bit pattern, because a cast would convert the number instead. 1.0F is emitted
        // as 00 00 80 3F.
        std::memcpy(&bits, &value, sizeof(bits));
        return Int(bits);
    }
    ByteBuilder& Bool(bool value)
    {
        m_Data.push_back(value ? 1 : 0);
        return *this;
    }
    // Pads with zeros to the next multiple of four, counted from the start of the buffer. At a
    // multiple of four it adds nothing.
    ByteBuilder& Align()
    {
        while (m_Data.size() % 4 != 0)
            m_Data.push_back(0);
        return *this;
    }
    // The length comes first, then the characters without a terminator, then padding. "Game" takes
    // 8 bytes, "Company" 4 + 7 + 1 = 12, and an empty string just the 4 bytes of its length.
    ByteBuilder& Text(const std::string& text)
    {
        Int(SInt32(text.size()));
        m_Data.insert(m_Data.end(), text.begin(), text.end());
        return Align();
    }
    const std::vector<unsigned char>& Get() const { return m_Data; }

private:
    std::vector<unsigned char> m_Data;
};

// The values a test changes; the rest are the defaults.
struct StoredValues
{
    int defaultScreenOrientation = 0;
    std::string companyName;
    std::string productName;
    int widthWeb = 960;
    int heightWeb = 600;
    int renderingPath = 1;
    int colorSpace = 0;
    bool allowPortraitUpsideDown = true;
    bool allowLandscapeLeft = true;
    bool runInBackground = false;
    int debugUnloadMode = 0;
};

// The bytes carry no names, so the order of these statements and the place of each Align have to
// match the order in which PlayerSettings transfers its fields. A field added to the stored layout
// needs its counterpart at the same position here.
std::vector<unsigned char> StoredBytes(const StoredValues& values)
{
    ByteBuilder bytes;
    bytes.Bool(false).Align();                                // AndroidProfiler
    bytes.Int(values.defaultScreenOrientation).Int(2).Int(1); // orientation, targetDevice, targetPlatform
    bytes.Int(0).Int(60).Align();                             // targetResolution, accelerometerFrequency
    bytes.Text(values.companyName).Text(values.productName).Text("");
    bytes.Int(1024).Int(768).Int(values.widthWeb).Int(values.heightWeb);
    bytes.Int(values.renderingPath).Int(values.colorSpace).Bool(true).Align(); // ..., m_MTRendering
    bytes.Int(-1).Int(-1).Int(1);                                              // activity indicators, dialog
    // Four bools fill exactly four bytes, so the next group starts aligned without an Align.
    bytes.Bool(true).Bool(values.allowPortraitUpsideDown).Bool(true).Bool(values.allowLandscapeLeft);
    bytes.Bool(true).Bool(false).Bool(false).Align(); // useOSAutorotation, 32-bit buffer, 24-bit depth
    // These six bools and the five of the next statement form one run of 11 bytes, padded once to
    // 12. An Align between them would make it 16 and shift every later field.
    bytes.Bool(false).Bool(values.runInBackground).Bool(false).Bool(false).Bool(true).Bool(false);
    bytes.Bool(true).Bool(false).Bool(false).Bool(false).Bool(false).Align(); // xbox options
    bytes.Int(-1).Int(0);                                                     // wii usage, placement
    bytes.Float(1.0F).Float(1.0F).Float(1.0F).Float(1.0F);                    // loading screen background
    bytes.Int(1000).Text("");                                                 // period, file name
    bytes.Float(0.0F).Float(0.0F).Float(0.0F).Float(0.0F);                    // loading screen rect
    bytes.Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align();     // aspect ratios
    bytes.Int(values.debugUnloadMode);
    return bytes.Get();
}

class PlayerSettingsTest : public testing::Test
{
protected:
    // Runs once, before the SetUp of the first test, which already produces an object.
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override { m_Settings = ProduceForTest<PlayerSettings>(); }

    // The consistency check follows the read, so the getters are asked about values that went
    // through both steps.
    void Load(const StoredValues& values)
    {
        ReadObjectFromBytes(*m_Settings, StoredBytes(values));
        m_Settings->CheckConsistency();
    }

    ObjectHandle<PlayerSettings> m_Settings;
};

TEST_F(PlayerSettingsTest, NewSettingsAllowEveryOrientationAtSixtySamples)
{
    EXPECT_EQ(m_Settings->GetAccelerometerFrequency(), 60);
    // Covers the valid indices, 0 to 3; the neighbours -1 and 4 are tested for refusal further
    // down.
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_TRUE(m_Settings->GetAutorotationAllowed(orientation)) << orientation;
    EXPECT_EQ(m_Settings->GetRenderingPath(), 1);
    EXPECT_EQ(m_Settings->GetIOSShowActivityIndicatorOnLoading(), -1);
    EXPECT_TRUE(m_Settings->GetUseOSAutorotation());
    EXPECT_FALSE(m_Settings->GetRunInBackground());
    EXPECT_EQ(m_Settings->GetClassID(), 129);
}

TEST_F(PlayerSettingsTest, StoredLayoutWithItsAlignmentsAndReservedFields)
{
    const std::vector<unsigned char> expected = StoredBytes(StoredValues());
    // Spelled out as a number so that a change to the builder itself is noticed too. The last
    // groups, for example, are 16 bytes for the rect, 5 bools padded to 8, and 4 for the unload
    // mode, which go from 128 to 156.
    EXPECT_EQ(expected.size(), 156u);
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), expected);

    StoredValues values;
    // 4 is accepted as the default orientation, although GetAutorotationAllowed refuses it as an
    // index.
    values.defaultScreenOrientation = 4;
    values.companyName = "Company";
    values.productName = "Game";
    values.allowLandscapeLeft = false;
    values.runInBackground = true;
    values.debugUnloadMode = 2;
    Load(values);
    EXPECT_EQ(m_Settings->GetDefaultScreenOrientation(), 4);
    EXPECT_EQ(m_Settings->GetCompanyName(), "Company");
    EXPECT_EQ(m_Settings->GetProductName(), "Game");
    // One flag stays true while the other is false, so flags read from each other's position would
    // show up.
    EXPECT_TRUE(m_Settings->GetAutorotationAllowed(PlayerSettings::kPortraitUpsideDown));
    EXPECT_FALSE(m_Settings->GetAutorotationAllowed(PlayerSettings::kLandscapeLeft));
    EXPECT_TRUE(m_Settings->GetRunInBackground());
    EXPECT_EQ(m_Settings->GetDebugUnloadMode(), 2);
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), StoredBytes(values));
}

TEST_F(PlayerSettingsTest, RenderingPathAndColorSpaceAreClampedOnLoad)
{
    // The first two rows lie outside the ranges on either side: path 5 becomes 2 and -1 becomes 0,
    // while color space 3 becomes 1 and -2 becomes 0. The last two rows hold the limits
    // themselves, which must pass unchanged.
    const struct
    {
        int renderingPath;
        int colorSpace;
        int expectedPath;
        int expectedSpace;
    } cases[] = {{5, 3, 2, 1}, {-1, -2, 0, 0}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    for (const auto& entry : cases)
    {
        StoredValues values;
        values.renderingPath = entry.renderingPath;
        values.colorSpace = entry.colorSpace;
        Load(values);
        EXPECT_EQ(m_Settings->GetRenderingPath(), entry.expectedPath) << entry.renderingPath;
        EXPECT_EQ(m_Settings->GetActiveColorSpace(), entry.expectedSpace) << entry.colorSpace;
    }
}

TEST_F(PlayerSettingsTest, DesiredColorSpaceNeedsTheDevice)
{
    StoredValues values;
    values.colorSpace = 1;
    Load(values);
    // The argument decides whether the stored color space 1 can be used; without that support the
    // result falls back to 0.
    EXPECT_EQ(m_Settings->GetDesiredColorSpace(true), 1);
    EXPECT_EQ(m_Settings->GetDesiredColorSpace(false), 0);
}

TEST_F(PlayerSettingsTest, AnOrientationOutOfRangeIsLoggedAndRefused)
{
    for (int orientation : {4, -1})
    {
        // Declared inside the loop so that the expected single entry belongs to this orientation
        // alone.
        LogCapture log;
        EXPECT_FALSE(m_Settings->GetAutorotationAllowed(orientation));
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "orientation out of range");
        EXPECT_EQ(entries[0].mode, 1);
    }
}

TEST_F(PlayerSettingsTest, OldWebScreenSizeNamesAreRegisteredAsRenames)
{
    PlayerSettings::InitializeClass();
    const FieldRenameRegistry& renames = GetFieldRenameRegistry();
    const struct
    {
        const char* newName;
        const char* oldName;
    } cases[] = {{"defaultScreenWidthWeb", "defaultWebScreenWidth"},
                 {"defaultScreenHeightWeb", "defaultWebScreenHeight"}};
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    for (const auto& entry : cases)
    {
        // The registry is keyed by class name and new field name, and each key leads to the set of
        // old names.
        FieldRenameRegistry::const_iterator found = renames.find(std::make_pair("PlayerSettings", entry.newName));
        ASSERT_NE(found, renames.end()) << entry.newName;
        ASSERT_EQ(found->second.size(), 1u);
        EXPECT_STREQ(*found->second.begin(), entry.oldName);
        // A rename only helps if its target is a field that is really transferred, so the new name
        // must also occur in the generated tree.
        EXPECT_NE(FindTypeTreeChild(tree, entry.newName), nullptr);
    }

    // The binary layout matches by position: values stored under the old
    // names land in the new fields and are written back in place.
    StoredValues values;
    values.widthWeb = 800;
    values.heightWeb = 480;
    Load(values);
    EXPECT_EQ(WriteObjectToBytes(*m_Settings), StoredBytes(values));
}

TEST_F(PlayerSettingsTest, TypeTreeNamesTheAspectRatios)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Version, 2);
    const TypeTree* ratios = FindTypeTreeChild(tree, "m_SupportedAspectRatios");
    ASSERT_NE(ratios, nullptr);
    EXPECT_EQ(ratios->m_Type, "AspectRatios");
    const char* const names[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
    // Has to stop the test on a mismatch, because the loop below indexes names once per child.
    ASSERT_EQ(ratios->m_Children.size(), std::size(names));
    size_t index = 0;
    for (const TypeTree& child : ratios->m_Children)
        EXPECT_EQ(child.m_Name, names[index++]);
    EXPECT_NE(FindTypeTreeChild(tree, "Override IPod Music"), nullptr);

    // The context outlives this test, so the registration is taken back at the end. The checks in
    // between are EXPECTs, which do not return early and so cannot skip that step.
    SetGameManager(ManagerContext::kPlayerSettings, m_Settings.get());
    EXPECT_EQ(&GetPlayerSettings(), m_Settings.get());
    EXPECT_EQ(GetPlayerSettingsIfExists(), m_Settings.get());
    SetGameManager(ManagerContext::kPlayerSettings, nullptr);
}
} // namespace
