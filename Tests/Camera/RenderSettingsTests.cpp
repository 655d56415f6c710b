/*
 * Checks the scene-wide render settings: the fog mode and factor, the fog and ambient values sent
 * to the device, clamping, defaults, the stored form, and the textures bound after loading. Each
 * test goes through the fixture's m_Settings and then reads the result back from a getter, from
 * the recording device's built-in vectors and ambient array, or from a camera or light that looks
 * the settings up. Fog mode, colour space, global properties and the registered settings manager
 * are shared beyond one object, so some tests put them back before they end.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/LightTestSupport.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"

#include <cmath>

namespace
{
// A name that is not a built-in vector leaves index at -1. The expectation then records a failure
// without stopping the test, and the default vector is returned so that the array is not read at
// -1.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParamName(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
}

void ExpectVector4(const Vector4f& actual, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
    EXPECT_FLOAT_EQ(actual.w, w);
}

typedef LightTest RenderSettingsTest;

TEST_F(RenderSettingsTest, FogModeAndFactor)
{
    const struct
    {
        bool fog;
        int mode;
        // The last two rows differ in the mode stored while fog is on, and the rows with fog off
        // show that a stored mode of 1 or 3 still gives a current mode of 0.
        int currentMode;
    } cases[] = {{false, 1, 0}, {true, 1, 1}, {true, 2, 2}, {false, 3, 0}};
    for (const auto& row : cases)
    {
        m_Settings->SetFog(row.fog);
        m_Settings->SetFogMode(row.mode);
        // Density 0.1 at distance 10 gives (0.1 * 10) squared, which is 1, so the factor is 1 -
        // exp(-1), about 0.632, with fog on and 0 with fog off.
        m_Settings->SetFogDensity(0.1F);
        m_Settings->ApplyFog();
        EXPECT_EQ(RenderSettings::GetCurrentFogMode(), row.currentMode) << row.fog << " " << row.mode;
        // Exponential squared whatever the mode.
        const float expected = row.fog ? 1.0F - std::exp(-(0.01F * 100.0F)) : 0.0F;
        EXPECT_FLOAT_EQ(m_Settings->CalculateFogFactor(10.0F), expected);
    }
    // A pass without a fog mode of its own reads the current one.
    ASSERT_NE(Glimmer::GetGlimmerSeams().getGlobalFogMode, nullptr);
    m_Settings->SetFog(true);
    m_Settings->SetFogMode(2);
    m_Settings->ApplyFog();
    EXPECT_EQ(Glimmer::GetGlimmerSeams().getGlobalFogMode(), 2);
    // The current mode is read without a settings object, so it would outlive this test. Applying
    // with fog off brings it back to 0.
    m_Settings->SetFog(false);
    m_Settings->ApplyFog();
}

TEST_F(RenderSettingsTest, FogVectorsAndAmbientInGammaAndLinearSpace)
{
    m_Settings->SetLinearFogStart(5.0F);
    m_Settings->SetLinearFogEnd(50.0F);
    m_Settings->SetFogDensity(0.25F);
    m_Settings->SetFogColor(ColorRGBAf(0.5F, 0.25F, 1.0F, 0.5F));
    // The fog setters ran once, before the loop. The converted fog colour expected in the linear
    // round must therefore come from an upload made by a call inside the loop.
    for (int space : {int(kGammaColorSpace), int(kLinearColorSpace)})
    {
        SetActiveColorSpace(space);
        const auto convert = [space](float value)
        { return space == kLinearColorSpace ? GammaToLinearSpace(value) : value; };
        m_Settings->SetAmbientLight(ColorRGBAf(0.5F, 0.25F, 1.0F, 1.0F));
        ExpectVector4(BuiltinVector(m_Device, "orvex_FogStart"), 5.0F, 5.0F, 5.0F, 5.0F);
        ExpectVector4(BuiltinVector(m_Device, "orvex_FogEnd"), 50.0F, 50.0F, 50.0F, 50.0F);
        ExpectVector4(BuiltinVector(m_Device, "orvex_FogDensity"), 0.25F, 0.25F, 0.25F, 0.25F);
        // Red and green follow the colour space. Blue is 1, which the conversion leaves alone, and
        // alpha stays 0.5 because it is not a colour channel.
        ExpectVector4(BuiltinVector(m_Device, "orvex_FogColor"), convert(0.5F), convert(0.25F), 1.0F, 0.5F);

        m_Settings->SetupAmbient();
        // The colour is converted first and halved afterwards; the other order would give a
        // different result in linear space. In gamma space red 0.5 arrives as 0.25, and alpha 1 is
        // halved to 0.5 in both spaces.
        EXPECT_FLOAT_EQ(m_Device.ambient[0], convert(0.5F) * 0.5F);
        EXPECT_FLOAT_EQ(m_Device.ambient[1], convert(0.25F) * 0.5F);
        EXPECT_FLOAT_EQ(m_Device.ambient[2], 0.5F);
        EXPECT_FLOAT_EQ(m_Device.ambient[3], 0.5F);
    }
}

TEST_F(RenderSettingsTest, ConsistencyClampsDensityAndHaloStrength)
{
    const struct
    {
        // The rows lie above, below and inside the range 0 to 1, so a density of 2 becomes 1, -0.5
        // becomes 0, and 0.3 must pass through unchanged.
        float density, halo, wantDensity, wantHalo;
    } cases[] = {{2.0F, -1.0F, 1.0F, 0.0F}, {-0.5F, 3.0F, 0.0F, 1.0F}, {0.3F, 0.4F, 0.3F, 0.4F}};
    for (const auto& row : cases)
    {
        m_Settings->SetFogDensity(row.density);
        m_Settings->SetHaloStrength(row.halo);
        // The values are read only after this call, so the test does not settle whether the
        // setters already clamp.
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetFogDensity(), row.wantDensity);
        EXPECT_EQ(m_Settings->GetHaloStrength(), row.wantHalo);
    }
}

TEST_F(RenderSettingsTest, ResetDefaults)
{
    // These three fields are moved away from their defaults first, so a Reset that skipped them
    // would be noticed.
    m_Settings->SetFog(true);
    m_Settings->SetFogMode(1);
    m_Settings->SetHaloStrength(0.1F);
    m_Settings->Reset();
    EXPECT_FALSE(m_Settings->GetFog());
    EXPECT_EQ(m_Settings->GetFogMode(), 3);
    EXPECT_EQ(m_Settings->GetAmbientLight().r, 0.2F);
    EXPECT_EQ(m_Settings->GetHaloStrength(), 0.5F);
    EXPECT_EQ(m_Settings->GetFlareStrength(), 1.0F);
    EXPECT_EQ(m_Settings->GetFogColor().g, 0.5F);
    EXPECT_EQ(m_Settings->GetLinearFogStart(), 0.0F);
    EXPECT_EQ(m_Settings->GetLinearFogEnd(), 300.0F);
    EXPECT_EQ(m_Settings->GetFogDensity(), 0.01F);
}

TEST_F(RenderSettingsTest, StoredFormRoundTripsWithItsTypeTreeAndTheAmbientRename)
{
    // Each field gets a value that differs from its default, so a field left out of the stored
    // form would come back with the wrong value.
    m_Settings->SetFog(true);
    m_Settings->SetFogColor(ColorRGBAf(0.1F, 0.2F, 0.3F, 0.4F));
    m_Settings->SetFogMode(2);
    m_Settings->SetFogDensity(0.5F);
    m_Settings->SetLinearFogStart(2.0F);
    m_Settings->SetLinearFogEnd(20.0F);
    m_Settings->SetAmbientLight(ColorRGBAf(0.7F, 0.6F, 0.5F, 1.0F));
    m_Settings->SetHaloStrength(0.25F);
    m_Settings->SetFlareStrength(0.75F);
    const std::vector<UInt8> bytes = WriteObjectBytes(*m_Settings);
    // m_Fog, then three bytes of alignment.
    EXPECT_EQ(bytes[0], 1);
    // OR-ing the three bytes gives 0 only if each of them is 0.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);

    RenderSettings* copy =
        static_cast<RenderSettings*>(Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*copy, bytes);
    EXPECT_TRUE(copy->GetFog());
    EXPECT_EQ(copy->GetFogColor().b, 0.3F);
    EXPECT_EQ(copy->GetFogMode(), 2);
    EXPECT_EQ(copy->GetFogDensity(), 0.5F);
    EXPECT_EQ(copy->GetLinearFogStart(), 2.0F);
    EXPECT_EQ(copy->GetLinearFogEnd(), 20.0F);
    EXPECT_EQ(copy->GetAmbientLight().g, 0.6F);
    EXPECT_EQ(copy->GetHaloStrength(), 0.25F);
    EXPECT_EQ(copy->GetFlareStrength(), 0.75F);
    // Writing the copy again compares the whole stored form, including the colour channels that
    // the getters above do not look at.
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
    DestroySingleObject(copy);

    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Type, "RenderSettings");
    const struct
    {
        const char* name;
        const char* type;
        int flags;
    } rows[] = {
        {"m_Fog", "bool", 2048 | kAlignBytesFlag},
        {"m_FogColor", "ColorRGBA", 2048},
        {"m_FogMode", "SInt32", 2048},
        {"m_FogDensity", "float", 2048},
        {"m_LinearFogStart", "float", 2048},
        {"m_LinearFogEnd", "float", 2048},
        {"m_AmbientLight", "ColorRGBA", 2048},
        {"m_SkyboxMaterial", "PPtr<Material>", 2048},
        {"m_HaloStrength", "float", 0},
        {"m_FlareStrength", "float", 0},
        {"m_HaloTexture", "PPtr<Texture2D>", 0},
        {"m_SpotCookie", "PPtr<Texture2D>", 0},
    };
    // This has to be an ASSERT: the loop below advances through rows once per child, and a longer
    // child list would read past the end of the array.
    ASSERT_EQ(tree.m_Children.size(), std::size(rows));
    size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const auto& row = rows[index++];
        EXPECT_EQ(child.m_Name, row.name);
        EXPECT_EQ(child.m_Type, row.type) << row.name;
        // The vector-value bit is masked out, so it may be set or clear; the remaining flags must
        // match exactly.
        EXPECT_EQ(child.m_MetaFlag & ~int(kTransferAsVectorValueMask), row.flags) << row.name;
    }

    // Older files named the ambient colour "m_Ambient"; it lies in the same
    // place, so its value lands in m_AmbientLight.
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    // The key pairs the class name with the field's present name, and the entry holds the older
    // names accepted for it.
    auto renamed = fields.find({"RenderSettings", "m_AmbientLight"});
    ASSERT_NE(renamed, fields.end());
    EXPECT_EQ(renamed->second.count("m_Ambient"), 1u);
}

TEST_F(RenderSettingsTest, AfterLoadBindsTexturesAndTurnsTheDeviceLightsOff)
{
    // The built-in textures must exist before AfterLoad, which binds the attenuation and circle
    // falloff textures to the global properties.
    InitializeBuiltinTextures();
    m_Settings->AfterLoad(kAfterLoadFromDisk);
    // A single entry of 0 means that the lights were disabled once, starting from the first one.
    EXPECT_EQ(m_Device.disabledFrom, std::vector<int>{0});
    Glimmer::PropertySheet* sheet = Glimmer::GetGlobalProperties();
    ASSERT_NE(sheet, nullptr);
    const Glimmer::TexEnv* attenuation = sheet->FindTexEnv(FastPropertyName("_LightTextureB0"));
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureID(), GetAttenuationTexture()->GetTextureID());
    const Glimmer::TexEnv* halo = sheet->FindTexEnv(FastPropertyName("_HaloFalloff"));
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureID(), GetCircleFalloffTexture()->GetTextureID());
}

TEST_F(RenderSettingsTest, CamerasFindTheSkyboxMaterialThroughTheRenderSettings)
{
    Camera* camera = MakeCamera(Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_EQ(camera->GetSkyboxMaterial(), nullptr);
    Orvex::Material* material =
        static_cast<Orvex::Material*>(Object::Produce(kClassIDMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    m_Settings->SetSkyboxMaterial(PPtr<Orvex::Material>(material));
    EXPECT_EQ(camera->GetSkyboxMaterial(), material);
    // With no settings registered the camera has to report no skybox material, even though
    // m_Settings still refers to one. The manager is put back straight afterwards.
    SetGameManager(ManagerContext::kRenderSettings, nullptr);
    EXPECT_EQ(camera->GetSkyboxMaterial(), nullptr);
    SetGameManager(ManagerContext::kRenderSettings, m_Settings);
    DestroySingleObject(material);
}

// Neither light is given a cookie, so both must resolve to the one held by the settings. Instance
// IDs are compared because GetLightTexture returns a reference to an object and not a raw pointer.
TEST_F(RenderSettingsTest, CookielessSpotLightsShareTheDefaultCookie)
{
    Texture2D* cookie =
        static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    m_Settings->SetSpotCookie(PPtr<Texture2D>(cookie));
    Light* a = MakeLight(kLightSpot);
    Light* b = MakeLight(kLightSpot);
    EXPECT_EQ(a->GetLightTexture().GetInstanceID(), cookie->GetInstanceID());
    EXPECT_EQ(b->GetLightTexture().GetInstanceID(), cookie->GetInstanceID());
    DestroySingleObject(cookie);
}
} // namespace
