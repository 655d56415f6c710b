// Texture properties that no material fills, drawn on Mesa by both OpenGL ES
// devices: a shader's fixed-function stage samples the engine's built-in
// default texture of the property's dimension (the shader library's
// default-texture slot as the graphics classes fill it), read back from an
// RGBA target of the test's own.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "External/glimmer/Library/TexEnvData.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES11/MesaGLESDeviceFixture.h"
#include "Tests/GLES20/MesaDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The binding queries (ES 2.0 and the ES 1.1 extension agree).
constexpr uint32_t kTextureBinding2D = 0x8069;
constexpr uint32_t kTextureBindingCube = 0x8514;
constexpr int kSide = 16;

// What one row drew or prepared and left: the centre pixel, the prepared
// environment's texture and dimension, the textures bound to unit 0 and the
// GL error.
struct Result
{
    std::vector<int> rgb;
    TextureID texture = 0;
    int dimension = -1;
    int bound2D = -1;
    int boundCube = -1;
    uint32_t glError = 0;
};

template <class Traits> class DefaultTextureUnitMesaTest : public MesaSurfaceDeviceTest<Traits>
{
protected:
    void SetUp() override
    {
        MesaSurfaceDeviceTest<Traits>::SetUp();
        ASSERT_NE(this->m_Device, nullptr);
        // The class registration fills the slot; it runs once per process,
        // so the slot is filled again here as it does.
        InitializeObjectModelForTests();
        InstallBuiltinTextureSeams();
        m_SavedSeams = GetGfxDeviceSeams();
        Glimmer::InitializeGlimmer();
        InitializeBuiltinTextures();

        GfxDevice& device = *this->m_Device;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        m_Color = device.CreateRenderColorSurface(device.CreateTextureID(), kSide, kSide, 0, 0);
        m_Depth = device.CreateRenderDepthSurface(0, kSide, kSide, 0, 0);
        ASSERT_TRUE(m_Color.IsValid());
        device.SetRenderTargets(1, &m_Color, m_Depth, 0, 0);
        device.SetViewport(0, 0, kSide, kSide);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(identity, true);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }

    void TearDown() override
    {
        if (GfxDevice* device = this->m_Device.get())
        {
            device->SetRenderTargets(0, nullptr, RenderSurfaceHandle(), 0, 0);
            device->DestroyRenderSurface(m_Color);
            device->DestroyRenderSurface(m_Depth);
            device->SetShaders(nullptr, nullptr, nullptr);
            // Deletes the shaders' combiners through the device.
            if (Shader* fallback = Shader::GetDefault())
                DestroySingleObject(fallback);
            Shader::Cleanup();
            ResetBuiltinTexturesForTests();
            for (Glimmer::TexEnv*& env : device->GetBuiltinParamValues().texEnvs)
            {
                GetGfxDeviceSeams().destroyTexEnv(env);
                env = nullptr;
            }
            Glimmer::CleanupGlimmer();
            GetGfxDeviceSeams() = m_SavedSeams;
        }
        InstallBuiltinTextureSeams();
        MesaSurfaceDeviceTest<Traits>::TearDown();
    }

    // A shader with one texture property "_Tex" of the declared dimension
    // and no texture.
    Shader* MakeShader(const char* dimension)
    {
        const std::string text = std::string("Shader \"Default Texture\" { Properties { _Tex (\"Texture\", ") +
                                 dimension +
                                 ") = \"\" {} } SubShader { Pass { ZTest Always ZWrite Off Cull Off "
                                 "SetTexture [_Tex] { combine texture } } } }";
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetScript(text));
        return shader;
    }

    // The pass's fixed-function stage over the whole target: the device
    // looks the property up for any dimension and prepares the unit from it.
    Result DrawStage(const char* dimension)
    {
        Shader* shader = MakeShader(dimension);
        Glimmer::PropertySheet* sheet = shader->MakeProperties();
        GfxDevice& device = *this->m_Device;
        device.Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
        EXPECT_NE(shader->ApplyPass(0, 0, sheet), nullptr);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(1.0F, 1.0F, 1.0F, 1.0F);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            device.ImmediateTexCoordAll(corner[0] * 0.5F + 0.5F, corner[1] * 0.5F + 0.5F, 0.0F);
            device.ImmediateVertex(corner[0], corner[1], 0.0F);
        }
        device.ImmediateEnd();
        Result result = Read(sheet, kTexDimAny);
        uint8_t pixel[4] = {};
        GetGlesApi().ReadPixels(kSide / 2, kSide / 2, 1, 1, 0x1908 /* RGBA */, 0x1401 /* UNSIGNED_BYTE */, pixel);
        result.rgb = {pixel[0], pixel[1], pixel[2]};
        sheet->Release();
        DestroySingleObject(shader);
        return result;
    }

    // Unit 0 prepared as a device prepares it for a program's sampler of the
    // dimension: the property's environment looked up for it, its unit data
    // prepared and applied.
    Result PrepareUnit(const char* declared, int lookup)
    {
        Shader* shader = MakeShader(declared);
        Glimmer::PropertySheet* sheet = shader->MakeProperties();
        const FastPropertyName name("_Tex");
        Glimmer::TexEnv* env = Glimmer::PropertySheet::GetTexEnv(sheet, name, lookup);
        EXPECT_NE(env, nullptr);
        if (env != nullptr)
        {
            Glimmer::TexEnvData data;
            env->PrepareData(name.index, sheet, data);
            ApplyTexEnvData(0, data);
        }
        Result result = Read(sheet, lookup);
        sheet->Release();
        DestroySingleObject(shader);
        return result;
    }

    Result Read(const Glimmer::PropertySheet* sheet, int lookup)
    {
        Result result;
        // The environment the lookup gives: with no texture in the sheet or
        // the global sheet, the default environment of the dimension.
        if (const Glimmer::TexEnv* env = Glimmer::PropertySheet::GetTexEnv(sheet, FastPropertyName("_Tex"), lookup))
        {
            result.texture = env->GetTextureID();
            result.dimension = env->GetTexDim();
        }
        const GlesApi& gl = GetGlesApi();
        gl.GetIntegerv(kTextureBinding2D, &result.bound2D);
        if (GetGraphicsCaps().hasCubeMaps)
            gl.GetIntegerv(kTextureBindingCube, &result.boundCube);
        result.glError = gl.GetError();
        return result;
    }

    static bool IsDefaultGrey(const std::vector<int>& rgb)
    {
        for (int channel : rgb)
            if (std::abs(channel - 128) > 1)
                return false;
        return true;
    }

    GfxDeviceSeams m_SavedSeams;
    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
};

using Devices = ::testing::Types<MesaDeviceTraitsGLES20, MesaDeviceTraitsGLES>;
TYPED_TEST_SUITE(DefaultTextureUnitMesaTest, Devices);

TYPED_TEST(DefaultTextureUnitMesaTest, AnEmptyPropertySamplesTheDefaultTextureOfItsDimension)
{
    const bool cubeMaps = GetGraphicsCaps().hasCubeMaps;
    // OpenGL ES 2.0 has cube maps; the ES 1.1 device reports none.
    EXPECT_EQ(cubeMaps, TypeParam::kApi == 2);
    const TextureID default2D = GetDefaultTextureID(kTexDim2D);
    ASSERT_NE(default2D, 0);
    EXPECT_EQ(GetDefaultTextureID(kTexDimCUBE) != 0, cubeMaps);

    // A 2D property and one declared Any, through a fixed-function stage:
    // the default 2D texture's grey, and the environment becomes 2D.
    for (const char* dimension : {"2D", "Any"})
    {
        SCOPED_TRACE(dimension);
        const Result result = this->DrawStage(dimension);
        EXPECT_EQ(result.glError, 0u);
        EXPECT_EQ(result.texture, default2D);
        EXPECT_EQ(result.dimension, kTexDim2D);
        EXPECT_EQ(result.bound2D, int(default2D));
        EXPECT_TRUE(this->IsDefaultGrey(result.rgb)) << ::testing::PrintToString(result.rgb);
    }

    // A cube property for a cube sampler: the default cube map where there
    // is one; without cube maps the unit gets texture 0.
    const Result cube = this->PrepareUnit("Cube", kTexDimCUBE);
    EXPECT_EQ(cube.glError, 0u);
    EXPECT_EQ(cube.dimension, kTexDimCUBE);
    if (cubeMaps)
    {
        EXPECT_EQ(cube.texture, GetDefaultTextureID(kTexDimCUBE));
        EXPECT_EQ(cube.boundCube, int(cube.texture));
    }
    else
    {
        EXPECT_EQ(cube.texture, 0);
        EXPECT_EQ(cube.bound2D, 0);
    }
}

// The graphics classes' slot emptied again: the stage gets texture 0 and
// draws none of the default's grey.
TYPED_TEST(DefaultTextureUnitMesaTest, WithoutTheSlotAnEmptyPropertyGetsTextureZero)
{
    Glimmer::GetGlimmerSeams().getBuiltinDefaultTextureID = nullptr;
    const Result result = this->DrawStage("2D");
    EXPECT_EQ(result.glError, 0u);
    EXPECT_EQ(result.texture, 0);
    EXPECT_FALSE(this->IsDefaultGrey(result.rgb)) << ::testing::PrintToString(result.rgb);
}
} // namespace
