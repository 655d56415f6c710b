/*
 * Drives LightmapSettings against a recording graphics device. Tests fill its slots with small
 * textures, then look at what comes out: the keywords, textures and tiling values set for one
 * object, the table of texture IDs, the list after appending, and the serialized layout. The
 * fixture builds the global state this needs (shader library, built-in textures, keyword set) on
 * top of the base fixture and takes it down again before the base fixture goes. Keywords and
 * built-in shader values outlive a single call, so tests put them in a known state before checking
 * what a call changes.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Copies the serialized object out of the temporary buffer, so that a test can measure exactly how
// many bytes the stored form takes.
std::vector<UInt8> WriteObjectBytes(Object& object)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    WriteObjectToBuffer(object, buffer, 0);
    return std::vector<UInt8>(buffer.begin(), buffer.end());
}

// The recording device with the shader library's built-in texture
// environments, the built-in textures and lightmap settings.
class LightmapSettingsTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The base SetUp has to run first, as it provides the device and the texture helpers used
        // from here on.
        Glimmer::InitializeGlimmer();
        InitializeBuiltinTextures();
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(kClassIDLightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        for (int index = 0; index < 3; ++index)
            m_Textures.push_back(MakeFilledTexture(4, 4, kTexFormatRGBA32, false));
        // The keyword set is global, so keywords left on by an earlier test would otherwise carry
        // over.
        GetGlobalShaderKeywords().Reset();
    }

    void TearDown() override
    {
        // The settings go before the textures that their slots refer to.
        DestroySingleObject(m_Settings);
        m_Textures.clear();
        ResetBuiltinTexturesForTests();
        // Taken by reference so that the null lands in the device's own table; a copy would leave
        // a pointer to a destroyed environment behind. This happens while the shader library is
        // still up.
        for (Glimmer::TexEnv*& env : m_Device.GetBuiltinParamValues().texEnvs)
        {
            GetGfxDeviceSeams().destroyTexEnv(env);
            env = nullptr;
        }
        Glimmer::CleanupGlimmer();
        TextureTest::TearDown();
    }

    // A negative index leaves that reference null. The third lightmap isn't set here; a test that
    // needs it assigns it itself.
    LightmapData Slot(int lightmap, int indirect = -1)
    {
        LightmapData data;
        data.m_Lightmap = lightmap >= 0 ? m_Textures[size_t(lightmap)].get() : nullptr;
        data.m_IndirectLightmap = indirect >= 0 ? m_Textures[size_t(indirect)].get() : nullptr;
        return data;
    }

    // Looks up which texture the device has for a built-in name. The result is -1 when there is no
    // environment, which differs from the 0 that the tests write to mean no texture.
    TextureID Bound(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(IsBuiltinTexParamName(name, &index));
        Glimmer::TexEnv* env = m_Device.GetBuiltinParamValues().texEnvs[index];
        return env != nullptr ? env->GetTextureID() : TextureID(-1);
    }

    LightmapSettings* m_Settings = nullptr;
    std::vector<ObjectHandle<Texture2D>> m_Textures;
};

// Indices into the global keyword set, in two on/off pairs: lightmaps, then directional lightmaps.
enum Keyword
{
    kOff = 12,
    kOn = 13,
    kDirectionalOff = 14,
    kDirectionalOn = 15
};

TEST_F(LightmapSettingsTest, ObjectSetupByIndexAndMode)
{
    // Slot 0 has only the main texture, slot 1 the main and the indirect one. Neither has a third,
    // so lit rows expect black there.
    m_Settings->SetLightmaps({Slot(0), Slot(0, 1)});
    const TextureID first = m_Textures[0]->GetTextureID();
    const TextureID second = m_Textures[1]->GetTextureID();
    const TextureID black = GetBlackTextureID();
    // The bindings are reset to 0 before each row, so a black ID of 0 would look the same as
    // nothing bound.
    ASSERT_NE(black, 0);
    const struct
    {
        int index;
        int mode;
        bool lit;
        // The keywords that must be on afterwards; the remaining ones of the four must be off.
        std::vector<int> on;
        TextureID textures[3];
    } cases[] = {
        // At or past the count, or negative: nothing is bound.
        {2, 1, false, {kOff, kDirectionalOff}, {0, 0, 0}},
        {-1, 2, false, {kOff, kDirectionalOff}, {0, 0, 0}},
        // Only m_Lightmap: black for the other two.
        {0, 1, true, {kOn, kDirectionalOff}, {first, black, black}},
        {1, 2, true, {kOn, kDirectionalOn}, {first, second, black}},
        {1, 0, true, {kOn, kDirectionalOff}, {first, second, black}},
    };
    for (const auto& row : cases)
    {
        ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
        // Turning on both halves of each pair means the call must switch one half off, not just
        // switch the other on.
        for (int keyword : {kOff, kOn, kDirectionalOff, kDirectionalOn})
            keywords.Enable(keyword);
        for (const char* name : {"orvex_Lightmap", "orvex_LightmapInd", "orvex_LightmapThird"})
        {
            // Drops the previous row's textures, which could otherwise satisfy this row's checks.
            int index = -1;
            IsBuiltinTexParamName(name, &index);
            m_Device.GetBuiltinParamValues().texEnvs[index]->SetTextureInternal(0, kTexDim2D, nullptr, nullptr);
        }
        m_Settings->SetLightmapsMode(row.mode);
        // With two slots, index 2 is the first one past the end. For a valid index only mode 2
        // turns the directional keyword on; modes 0 and 1 leave it off.
        EXPECT_EQ(m_Settings->SetupObjectLightmap(row.index, Vector4f(0.5F, 0.25F, 0.1F, 0.2F), false), row.lit);
        for (int keyword : {kOff, kOn, kDirectionalOff, kDirectionalOn})
            EXPECT_EQ(keywords.IsEnabled(keyword), std::find(row.on.begin(), row.on.end(), keyword) != row.on.end())
                << "index " << row.index << " keyword " << keyword;
        // The texture column is only compared for lit rows.
        if (!row.lit)
            continue;
        EXPECT_EQ(Bound("orvex_Lightmap"), row.textures[0]);
        EXPECT_EQ(Bound("orvex_LightmapInd"), row.textures[1]);
        EXPECT_EQ(Bound("orvex_LightmapThird"), row.textures[2]);
    }

    // The tiling/offset always; the matrix only when asked.
    int st = -1;
    int matrix = -1;
    ASSERT_TRUE(IsBuiltinVectorParamName("orvex_LightmapST", &st));
    ASSERT_TRUE(IsBuiltinOtherMatrixParamName("orvex_LightmapMatrix", &matrix));
    BuiltinShaderParams& builtins = m_Device.GetBuiltinParamValues();
    // Zeroed so that a 0 at (0, 0) after the next call proves the matrix was left alone.
    builtins.matrices[matrix].SetZero();
    m_Settings->SetupObjectLightmap(0, Vector4f(2.0F, 3.0F, 4.0F, 5.0F), false);
    EXPECT_EQ(builtins.vectors[st].z, 4.0F);
    EXPECT_EQ(builtins.matrices[matrix].Get(0, 0), 0.0F);
    m_Settings->SetupObjectLightmap(0, Vector4f(2.0F, 3.0F, 4.0F, 5.0F), true);
    // For (2, 3, 4, 5) the tiling 2 and 3 goes on the diagonal and the offset 4 and 5 into the
    // last column; the rest of the diagonal stays 1.
    const Matrix4x4f& m = builtins.matrices[matrix];
    EXPECT_EQ(m.Get(0, 0), 2.0F);
    EXPECT_EQ(m.Get(1, 1), 3.0F);
    EXPECT_EQ(m.Get(2, 2), 1.0F);
    EXPECT_EQ(m.Get(0, 3), 4.0F);
    EXPECT_EQ(m.Get(1, 3), 5.0F);
    EXPECT_EQ(m.Get(3, 3), 1.0F);
}

TEST_F(LightmapSettingsTest, TextureTableHasThreeIDsPerSlotAndZerosPastTheCount)
{
    LightmapData unresolved;
    // An instance ID with no object behind it: the reference is set but resolves to nothing, and
    // the table must give 0 for it.
    unresolved.m_Lightmap.SetInstanceID(999999);
    m_Settings->SetLightmaps({Slot(2, 1), unresolved});
    ASSERT_EQ(m_Settings->GetTextureTableCount(), 2);
    TextureID ids[3];
    m_Settings->GetLightmapTextures(0, ids);
    EXPECT_EQ(ids[0], m_Textures[2]->GetTextureID());
    EXPECT_EQ(ids[1], m_Textures[1]->GetTextureID());
    // A missing third lightmap is 0 in the table, whereas SetupObjectLightmap binds black for it.
    EXPECT_EQ(ids[2], 0);
    m_Settings->GetLightmapTextures(1, ids);
    EXPECT_EQ(ids[0], 0);
    // A nonzero value put in beforehand shows that the call past the count writes zeros rather
    // than leaving the array as it was.
    ids[0] = 7;
    m_Settings->GetLightmapTextures(2, ids);
    EXPECT_EQ(ids[0], 0);
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimitButGrowsByTheWholeList)
{
    // 250 slots leave room for 254 - 250 = 4 of the 10 added. The list still grows to 260, with
    // slots 254 to 259 left empty.
    m_Settings->SetLightmaps(std::vector<LightmapData>(250));
    std::vector<LightmapData> added(10, Slot(0));
    LogCapture log;
    m_Settings->AppendLightmaps(added);
    EXPECT_TRUE(
        log.Contains("Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                     "only 4 lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."));
    ASSERT_EQ(m_Settings->GetLightmaps().size(), 260u);
    // The first 250 slots were empty, so each reference counted here was copied by the append.
    int filled = 0;
    for (const LightmapData& data : m_Settings->GetLightmaps())
        filled += data.m_Lightmap.GetInstanceID() != 0 ? 1 : 0;
    EXPECT_EQ(filled, 4);
    for (int slot = 250; slot < 254; ++slot)
        EXPECT_NE(m_Settings->GetLightmaps()[size_t(slot)].m_Lightmap.GetInstanceID(), 0);
    EXPECT_EQ(m_Settings->GetTextureTableCount(), 260);

    // Past the limit already: 254 - 260 is negative and nothing is copied;
    // the message and the growth stay.
    LogCapture again;
    m_Settings->AppendLightmaps(std::vector<LightmapData>(3, Slot(1)));
    EXPECT_TRUE(again.Contains("Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                               "only -6 lightmaps. Objects that use lightmaps past that limit won't get proper "
                               "lightmaps."));
    ASSERT_EQ(m_Settings->GetLightmaps().size(), 263u);
    // The three new slots exist but hold no reference.
    for (size_t slot = 260; slot < 263; ++slot)
        EXPECT_EQ(m_Settings->GetLightmaps()[slot].m_Lightmap.GetInstanceID(), 0);
}

TEST_F(LightmapSettingsTest, StoredFormLeavesTheThirdLightmapOutAndEndsAligned)
{
    std::vector<LightmapData> slots = {Slot(0, 1)};
    // Set in memory on purpose, to show that it doesn't reach the stored form.
    slots[0].m_ThirdLightmap = m_Textures[2].get();
    m_Settings->SetLightmaps(slots);
    m_Settings->SetLightmapsMode(2);
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    const char* names[] = {"m_LightProbes", "m_Lightmaps", "m_LightmapsMode", "m_BakedColorSpace",
                           "m_UseDualLightmapsInForward"};
    // Asserted before the loop, which would otherwise run past the end of names.
    ASSERT_EQ(tree.m_Children.size(), std::size(names));
    size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
        EXPECT_EQ(child.m_Name, names[index++]);
    EXPECT_EQ(tree.m_Children.front().m_Type, "PPtr<LightProbes>");
    // The last field is a one-byte flag; the align mark on it pads the object to a multiple of 4.
    EXPECT_NE(tree.m_Children.back().m_MetaFlag & kAlignBytesFlag, 0);
    const TypeTree* element = FindTypeTreeChild(tree, "m_Lightmaps.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "LightmapData");
    // Two references per slot, the third being left out. At 8 bytes each they make the 16 bytes
    // counted below; a stored third one would make the total 48 instead of 40.
    ASSERT_EQ(element->m_Children.size(), 2u);

    const std::vector<UInt8> bytes = WriteObjectBytes(*m_Settings);
    // probes (8), count (4), one slot (16), mode, colour space, the flag
    // padded to 4.
    EXPECT_EQ(bytes.size(), 8u + 4u + 16u + 4u + 4u + 4u);
    EXPECT_EQ(m_Settings->GetLightProbes(), nullptr);
}
} // namespace
