/*
 * Checks what textures send to the device when their settings, the global quality knobs or their
 * pixels change. The evidence is the record lists of the fixture's device, which tests clear after
 * their preparations so that only the calls in question are counted. Filtering mode, anisotropy
 * limits and the master texture limit are static, so one change concerns all live textures, and
 * the fixture's TearDown puts them back. The last test follows bias and UV scale the other way,
 * from a texture to the TexEnv objects that use it.
 */
#include "Runtime/Graphics/Texture.h"

#include "External/glimmer/Library/TexEnv.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <algorithm>
#include <memory>

namespace
{
using TextureBaseTest = TextureTest;

// A texture that changes its UV scale, as padded render and video textures do.
class UVScaleTexture : public Texture2D
{
public:
    using Texture2D::SetUVScale;
    using Texture2D::Texture2D;
};

TEST_F(TextureBaseTest, CheckConsistencyClampsFilterAndWrapOnly)
{
    struct Case
    {
        int filter, wrap, aniso;
        float bias;
        int wantFilter, wantWrap;
    };
    // Filter is held to 0..2 and wrap to 0..1, so 5 becomes 2, -3 becomes 0 and a wrap of 7
    // becomes 1. An anisotropy of 33 and a negative bias come through unchanged.
    const Case cases[] = {{5, -1, 7, 2.5F, 2, 0}, {-3, 7, 0, -1.0F, 0, 1}, {1, 1, 33, 0.0F, 1, 1}};
    for (const Case& c : cases)
    {
        ObjectHandle<Texture2D> texture = MakeTexture();
        TextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = c.filter;
        settings.m_WrapMode = c.wrap;
        settings.m_Aniso = c.aniso;
        settings.m_MipBias = c.bias;
        texture->CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, c.wantFilter);
        EXPECT_EQ(settings.m_WrapMode, c.wantWrap);
        EXPECT_EQ(settings.m_Aniso, c.aniso);
        EXPECT_EQ(settings.m_MipBias, c.bias);
    }
}

TEST_F(TextureBaseTest, AnisotropySentFollowsModeWishAndFilter)
{
    struct Case
    {
        int mode, aniso, filter, sent;
    };
    // Mode 0 sends 1 whatever the wish. Mode 1 sends the wish held within 1 to 16, so 0 gives 1
    // and 32 gives 16. Mode 2 raises a wish of 2 to 9, but leaves 12 alone and keeps 0 and 1 at 1.
    // Filter 0 gets 1 in modes 1 and 2 alike.
    const Case cases[] = {
        {1, 0, 1, 1}, {1, 32, 1, 16}, {1, 4, 0, 1}, {1, 4, 2, 4}, {0, 8, 1, 1},   {0, 16, 2, 1},
        {2, 2, 1, 9}, {2, 0, 1, 1},   {2, 1, 1, 1}, {2, 4, 0, 1}, {2, 12, 2, 12},
    };
    ObjectHandle<Texture2D> texture = MakeTexture();
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        texture->GetSettings().m_Aniso = c.aniso;
        texture->GetSettings().m_FilterMode = c.filter;
        // Setting a new mode re-applies the texture by itself, so those records must go before the
        // single call below is counted.
        m_Device.params.clear();
        texture->ApplySettings();
        ASSERT_EQ(m_Device.params.size(), 1u);
        EXPECT_EQ(m_Device.params[0].aniso, c.sent) << c.mode << " " << c.aniso << " " << c.filter;
    }
}

TEST_F(TextureBaseTest, ModeAndSettersApplyOnlyOnChange)
{
    ObjectHandle<Texture2D> texture = MakeTexture();
    // Never changed directly: its record shows that a new mode reaches textures other than the one
    // in hand.
    ObjectHandle<Texture2D> other = MakeTexture();
    m_Device.params.clear();
    // These four values are the ones already in force, so none of the calls may reach the device.
    Texture::SetAnisotropicFilteringMode(1);
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    texture->SetStoredColorSpace(0);
    EXPECT_TRUE(m_Device.params.empty());

    // A new mode re-applies every live texture.
    Texture::SetAnisotropicFilteringMode(2);
    EXPECT_EQ(m_Device.params.size(), 2u);
    m_Device.params.clear();
    texture->SetFilterMode(2);
    texture->SetWrapMode(1);
    // Each setter sends its own record with the full settings, so the second one carries the new
    // filter as well as the new wrap.
    ASSERT_EQ(m_Device.params.size(), 2u);
    EXPECT_EQ(m_Device.params[1].filter, 2);
    EXPECT_EQ(m_Device.params[1].wrap, 1);
}

TEST_F(TextureBaseTest, AnisoLimitsOutOfRangeAreLoggedAndKept)
{
    LogCapture log;
    // Both bounds are out of range at once, and each is logged once. The values are stored as
    // given, not clamped.
    TextureSettings::SetAnisoLimits(0, 20);
    EXPECT_EQ(log.Count("gUserMinAniso < 1"), 1);
    EXPECT_EQ(log.Count("gUserMaxAniso > 16"), 1);
    int minimum = 0;
    int maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
}

TEST_F(TextureBaseTest, MasterTextureLimitReloadsOnlyWhenChangedAndAsked)
{
    ObjectHandle<Texture2D> texture = MakeFilledTexture(64, 64, kTexFormatRGBA32, true);
    texture->UploadTexture(false);
    m_Device.Clear();

    // The limit is already 0, so asking for a reload has no effect.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device.uploads.empty());
    // A changed limit without a reload is only stored. It shows in the next explicit upload, which
    // skips two levels.
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);

    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].skipMipLevels, 2);

    m_Device.Clear();
    // Going from 2 to 1 with a reload uploads the texture again without any call on the texture
    // itself.
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].skipMipLevels, 1);
    EXPECT_EQ(m_Device.uploads[0].flags, 1u);
}

TEST_F(TextureBaseTest, QualityLevelReachesBothKnobs)
{
    ObjectHandle<QualitySettings> quality = ProduceForTest<QualitySettings>();
    // "Fastest": half-size textures, anisotropic filtering off.
    PlayerPrefsSetInt(QualitySettings::kQualityPreferenceKey, 0);
    quality->AfterLoad(kAfterLoadDefault);
    // The preference is not part of the fixture's cleanup, so it is removed as soon as AfterLoad
    // has run, or later tests could pick it up.
    PlayerPrefsDeleteKey(QualitySettings::kQualityPreferenceKey);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), quality->GetCurrent().textureQuality);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 0);
    int minimum = 0;
    int maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(maximum, 1);
}

TEST_F(TextureBaseTest, ScreenshotWalkShiftsAndRestoresBiasAndLimits)
{
    ObjectHandle<Texture2D> mipMapped = MakeFilledTexture(16, 16, kTexFormatRGBA32, true);
    ObjectHandle<Texture2D> plain = MakeFilledTexture(16, 16, kTexFormatRGBA32, false);
    mipMapped->GetSettings().m_MipBias = 0.5F;

    // What a supersampled capture by 4 does, then undoes.
    std::vector<Texture*> textures;
    Texture::CollectLiveTextures(textures);
    // Textures from elsewhere may be alive too, so only a lower bound is certain.
    ASSERT_GE(textures.size(), 2u);
    // Runs parallel to textures: saved[i] belongs to textures[i], so neither list may be reordered
    // before the restoring walk.
    std::vector<float> saved;
    for (Texture* texture : textures)
    {
        saved.push_back(texture->GetMipBias());
        if (texture->HasMipMap())
            texture->GetSettings().m_MipBias += -1.0F - 2.0F;
        texture->ApplySettings();
    }
    int minimum = 0;
    int maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    TextureSettings::SetAnisoLimits(16, 16);
    // 0.5 + (-1 - 2) = -2.5. The plain texture has no mip chain, so the walk left its bias at 0.
    EXPECT_EQ(mipMapped->GetMipBias(), -2.5F);
    EXPECT_EQ(plain->GetMipBias(), 0.0F);

    // The limits go back first, so the textures are re-applied under the original range.
    TextureSettings::SetAnisoLimits(minimum, maximum);
    for (size_t i = 0; i < textures.size(); ++i)
    {
        textures[i]->GetSettings().m_MipBias = saved[i];
        textures[i]->ApplySettings();
    }
    EXPECT_EQ(mipMapped->GetMipBias(), 0.5F);
    int restoredMinimum = 0;
    int restoredMaximum = 0;
    TextureSettings::GetAnisoLimits(restoredMinimum, restoredMaximum);
    EXPECT_EQ(restoredMinimum, 1);
    EXPECT_EQ(restoredMaximum, 16);
}

TEST_F(TextureBaseTest, UsersHearBiasAndUVScaleAndAreUnlinkedByDestruction)
{
    // Both users are declared outside the inner block so that they outlive the texture. Two of
    // them show that a notification reaches more than the first or the latest user.
    auto first = std::make_unique<Glimmer::TexEnv>();
    auto second = std::make_unique<Glimmer::TexEnv>();
    {
        ObjectHandle<UVScaleTexture> texture(static_cast<UVScaleTexture*>(
            ConstructObjectWithLabel<UVScaleTexture>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__)));
        // The texture is constructed directly here, so its instance ID has to be assigned by hand.
        Object::AllocateInstanceID(texture.get());
        first->SetTexture(texture.get());
        second->SetTexture(texture.get());
        texture->GetSettings().m_MipBias = -1.5F;
        texture->ApplySettings();
        EXPECT_EQ(first->GetMipBias(), -1.5F);
        EXPECT_EQ(second->GetMipBias(), -1.5F);

        // The new scale must be stored before the users are notified. Both numbers are exact in
        // binary (25/32 and 15/16), so they can be compared with EXPECT_EQ.
        texture->SetUVScale(0.78125F, 0.9375F);
        texture->NotifyUVScaleChanged();
        EXPECT_EQ(first->GetUVScale().x, 0.78125F);
        EXPECT_EQ(second->GetUVScale().y, 0.9375F);
        EXPECT_TRUE(first->IsLinked());
    }
    // The texture died with the block. A user still linked would hold a dangling pointer.
    EXPECT_FALSE(first->IsLinked());
    EXPECT_FALSE(second->IsLinked());
}
} // namespace
