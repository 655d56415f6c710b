#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Orvex::Material;
using Orvex::ProceduralMaterial;

class MaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        m_Previous = SetGfxDevice(&m_Device);
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->SetScript("Shader \"Lit\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _MainTex (\"T\", 2D) = "
                            "\"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    }
    void TearDown() override
    {
        SetActiveColorSpace(kGammaColorSpace);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        DestroySingleObject(m_Shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Shader::Cleanup();
        SetGfxDevice(m_Previous);
    }
    Material* Make()
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST(ColorSpaceTest, GammaToLinearCurve)
{
    const struct
    {
        float in, out;
    } cases[] = {{0.0F, 0.0F}, {0.04045F, 0.04045F / 12.92F}, {0.5F, 0.21404F}, {1.0F, 1.0F}, {2.0F, 5.27803F}};
    for (const auto& c : cases)
        EXPECT_NEAR(GammaToLinearSpace(c.in), c.out, 1e-4F) << c.in;
    SetActiveColorSpace(kLinearColorSpace);
    const ColorRGBAf linear = ConvertColorToActiveSpace(ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F));
    SetActiveColorSpace(kGammaColorSpace);
    EXPECT_NEAR(linear.r, 0.214F, 1e-3F);
    EXPECT_EQ(linear.a, 0.5F);
}

TEST_F(MaterialTest, CreateMaterialTakesTheShaderDefaults)
{
    Material* material = Make();
    EXPECT_STREQ(material->GetName(), "Lit");
    const auto& saved = material->GetSavedProperties();
    ASSERT_EQ(saved.m_Colors.count(FastPropertyName("_Color")), 1u);
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")).a, 1.0F);
    ASSERT_EQ(saved.m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    const auto& texEnv = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(texEnv.m_Scale, Vector2f(1.0F, 1.0F));
    EXPECT_EQ(texEnv.m_Offset, Vector2f(0.0F, 0.0F));
    EXPECT_EQ(texEnv.m_Texture.GetInstanceID(), 0);
    // The companions of the texture are not saved as colours.
    EXPECT_EQ(saved.m_Colors.count(FastPropertyName("_MainTex_ST")), 0u);
    EXPECT_EQ(material->GetProperties().GetOwner(), material);
}

TEST_F(MaterialTest, SettersKeepSavedEntriesOnly)
{
    Material* material = Make();
    const FastPropertyName undeclared("_Undeclared");
    material->SetFloat(undeclared, 3.0F);
    EXPECT_EQ(material->GetProperties().GetFloatValue(undeclared), 3.0F);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(undeclared), 0u);
    material->Reset();
    EXPECT_FALSE(material->GetProperties().HasProperty(undeclared));

    SetActiveColorSpace(kLinearColorSpace);
    const FastPropertyName color("_Color");
    material->SetColor(color, ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F));
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color).r, 0.5F);
    EXPECT_NEAR(material->GetProperties().GetVectorValue(color).x, 0.214F, 1e-3F);
    EXPECT_EQ(material->GetProperties().GetVectorValue(color).w, 0.5F);
    material->SetColorIndexed(color, 3, 0.25F);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color).a, 0.25F);
    EXPECT_EQ(material->GetProperties().GetVectorValue(color).w, 0.25F);
}

TEST_F(MaterialTest, CustomQueueSurvivesRebuild)
{
    Material* material = Make();
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetCustomRenderQueue(3100);
    material->BuildProperties();
    EXPECT_EQ(material->GetActualRenderQueue(), 3100);
    EXPECT_EQ(material->GetRenderQueueWord(), 3100u | Material::kCustomQueueBit);
}

TEST_F(MaterialTest, InstantiationIsOncePerRenderer)
{
    Material* material = Make();
    Material* renderer = Make();
    Material* first = Material::GetInstantiatedMaterial(material, renderer, true);
    m_Objects.push_back(first);
    EXPECT_NE(first, material);
    EXPECT_EQ(Material::GetInstantiatedMaterial(first, renderer, true), first);
    EXPECT_STREQ(first->GetName(), "Lit (Instance)");
    EXPECT_EQ(first->GetProperties().GetOwner(), first);
}

TEST_F(MaterialTest, ProceduralCloneRewritesFlagsAndCopiesInputs)
{
    ProceduralMaterial source(kMemBaseObject, kCreateObjectDefault);
    const struct
    {
        UInt32 flags, expected;
    } cases[] = {{0xFF, 0xDD}, {0, 0x88}};
    for (const auto& c : cases)
    {
        source.m_Flags = c.flags;
        source.m_AnimationUpdateRate = 10;
        source.m_Inputs.resize(1);
        source.m_Inputs[0].alteredTexturesUID = {3, 5};
        ProceduralMaterial* clone = ProceduralMaterial::Clone(source);
        EXPECT_EQ(clone->m_Flags, c.expected);
        EXPECT_EQ(clone->m_AnimationUpdateRate, 42);
        EXPECT_EQ(clone->m_Inputs, source.m_Inputs);
        EXPECT_NE(clone->GetInstanceID(), 0);
        DestroySingleObject(clone);
    }
}

TEST_F(MaterialTest, ReleaseMaterialsDropsEverySheet)
{
    Material* material = Make();
    EXPECT_TRUE(material->HasRuntimeProperties());
    Material::ReleaseAllMaterials();
    EXPECT_FALSE(material->HasRuntimeProperties());
}

namespace
{
dynamic_array<UInt8> WriteMaterial(Material& material)
{
    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    MemoryCacheWriter writer(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, 0);
    material.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return buffer;
}
} // namespace

TEST_F(MaterialTest, StoredFormRoundTripsAndKeepsUndeclaredEntries)
{
    Material* material = Make();
    auto& saved = material->GetSavedProperties();
    saved.m_Floats[FastPropertyName("_Shininess")] = 0.5F;
    saved.m_Floats[FastPropertyName("_NotDeclared")] = 7.0F;
    dynamic_array<UInt8> bytes = WriteMaterial(*material);
    Material* copy = Make();
    ReadObjectFromBuffer(*copy, bytes, 0);
    copy->AfterLoad(kAfterLoadDefault);
    const dynamic_array<UInt8> again = WriteMaterial(*copy);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
    EXPECT_EQ(copy->GetSavedProperties().m_Floats.at(FastPropertyName("_NotDeclared")), 7.0F);
    EXPECT_FALSE(copy->GetProperties().HasProperty(FastPropertyName("_NotDeclared")));
}
