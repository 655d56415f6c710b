// What render textures give the shader library through the slots the
// graphics classes fill: textures bound to global shader properties, and the
// render-texture slots grab passes take their textures through.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Graphics/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class RenderTextureShaderSlotsTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // As the graphics classes' registration fills them.
        RenderTexture::InstallShaderSeams();
        Glimmer::InitializeGlimmer();
        InitializeRenderBufferManager();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        CleanupRenderBufferManager();
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        Shader::Cleanup();
        Glimmer::CleanupGlimmer();
        RenderTexture::InstallShaderSeams();
        RenderTextureTest::TearDown();
    }

    static Glimmer::TexEnv* GlobalEnv(const char* name)
    {
        return Glimmer::GetGlobalProperties()->FindTexEnv(FastPropertyName(name));
    }

    // A tiled, offset, rotated environment reading its matrix from a
    // property.
    static void TransformGlobal(const char* name, Texture& texture)
    {
        Glimmer::TexEnv* env = Glimmer::GetGlobalProperties()->SetTexture(FastPropertyName(name), &texture);
        ASSERT_NE(env, nullptr);
        env->SetScale(2.0F, 3.0F);
        env->SetOffset(0.5F, 0.25F);
        env->SetPivot(0.5F, 0.5F);
        env->SetRotation(30.0F);
        env->SetMatrixName(FastPropertyName("_SomeMatrix").index);
        env->SetUVScaleFromTexture(0.5F, 0.25F);
        ASSERT_FALSE(env->IsIdentity());
    }
};

TEST_F(RenderTextureShaderSlotsTest, AGlobalPropertyBindsTheTextureWithItsTransformReset)
{
    ObjectHandle<RenderTexture> first = Make(64, 32);
    ObjectHandle<RenderTexture> second = Make(16, 16);
    struct Row
    {
        const char* name;
        RenderTexture* texture;
        TextureID expected;
    };
    for (const Row row : {Row{"_CameraDepthTexture", &*second, second->GetTextureID()},
                          Row{"_Shared", &*first, first->GetTextureID()}, Row{"_Cleared", nullptr, 0}})
    {
        SCOPED_TRACE(row.name);
        TransformGlobal(row.name, *first);
        RenderTexture::SetGlobalProperty(row.texture, row.name);
        const Glimmer::TexEnv* env = GlobalEnv(row.name);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->GetTextureID(), row.expected);
        EXPECT_EQ(env->GetAssignedTextureID(), row.expected);
        EXPECT_EQ(env->GetMatrixName(), -1);
        EXPECT_TRUE(env->IsIdentity());
        for (int element = 0; element < 16; ++element)
            EXPECT_EQ(env->GetOwnMatrix()[element], Matrix4x4f::identity[element]) << element;
        EXPECT_EQ(env->GetUVScale(), Vector2f(1.0F, 1.0F));
        EXPECT_EQ(env->GetScale(), Vector2f(1.0F, 1.0F));
        EXPECT_EQ(env->GetOffset(), Vector2f(0.0F, 0.0F));
        EXPECT_EQ(env->GetPivot(), Vector2f(0.0F, 0.0F));
        EXPECT_EQ(env->GetRotation(), 0.0F);
    }
    // A bound texture's dimension follows it; none leaves none.
    EXPECT_EQ(GlobalEnv("_Shared")->GetTexDim(), kTexDim2D);
    EXPECT_EQ(GlobalEnv("_Cleared")->GetTexDim(), kTexDimNone);

    // The slot emptied again: nothing is bound.
    GetRenderTextureSeams().setGlobalTexture = nullptr;
    RenderTexture::SetGlobalProperty(&*second, "_Unbound");
    EXPECT_EQ(GlobalEnv("_Unbound"), nullptr);
}

TEST_F(RenderTextureShaderSlotsTest, GrabSlotsLendPoolTexturesAndReportTheDevice)
{
    const Glimmer::GlimmerSeams& seams = Glimmer::GetGlimmerSeams();
    ASSERT_NE(seams.getTempBuffer, nullptr);
    RenderTexture* grab = seams.getTempBuffer(48, 32, 7);
    ASSERT_NE(grab, nullptr);
    // With a depth buffer, in the device's default colour format.
    EXPECT_EQ(grab->GetDepthFormat(), 1);
    EXPECT_EQ(grab->GetColorFormat(), m_Device.defaultFormat);
    int width = 0;
    int height = 0;
    seams.getRenderTextureSize(grab, width, height);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 32);
    seams.setFilterMode(grab, 0);
    EXPECT_EQ(grab->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(seams.asBindableTexture(grab), static_cast<Glimmer::BindableTexture*>(grab));
    seams.grabPixels(grab, 1, 2, 8, 4);
    ASSERT_EQ(m_Device.grabs.size(), 1u);
    EXPECT_EQ(m_Device.grabs[0], (std::array<int, 4>{1, 2, 8, 4}));
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1);
    seams.releaseTempBuffer(grab);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
    // Given back, the same texture serves the next grab of that size.
    EXPECT_EQ(seams.getTempBuffer(48, 32, 7), grab);
}

// A grab pass needs render textures and at least one of them at once; a
// subshader with a grab pass the device cannot apply is dropped, and the
// shader falls to the next one.
TEST_F(RenderTextureShaderSlotsTest, ADeviceWithoutRenderTexturesPrunesTheGrabPass)
{
    const char* text = "Shader \"Grab\" { SubShader { GrabPass { } Pass { } } SubShader { Pass { } } }";
    struct Row
    {
        const char* name;
        bool renderToTexture;
        int renderTextureCount;
        int subShaders;
    };
    for (const Row row : {Row{"render textures", true, 1, 2}, Row{"none", false, 1, 1}, Row{"count 0", true, 0, 1}})
    {
        SCOPED_TRACE(row.name);
        GetGraphicsCaps().hasRenderToTexture = row.renderToTexture;
        GetGraphicsCaps().renderTextureCount = row.renderTextureCount;
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(shader->SetScript(text));
        ASSERT_NE(shader->GetShader(), nullptr);
        EXPECT_EQ(shader->GetShader()->GetSubShaderCount(), row.subShaders);
        EXPECT_EQ(shader->GetShader()->GetSubShader(0).GetPassCount(), row.subShaders == 2 ? 2 : 1);
        DestroySingleObject(shader);
    }
}
} // namespace
