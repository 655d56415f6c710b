// The lit test scene through real cameras and the forward render loop on the
// OpenGL ES 2.0 device on Mesa, compared with its golden image, and the same
// scene through an inverting image effect.

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"

#include <cstdlib>
#include <memory>

namespace
{
class ForwardLitSceneMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Scene = std::make_unique<LitTestScene>();
    }
    void TearDown() override
    {
        m_Scene.reset();
        MesaDeviceTest::TearDown();
    }

    std::vector<uint8_t> RenderFrame()
    {
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        return Read();
    }

    std::unique_ptr<LitTestScene> m_Scene;
};

TEST_F(ForwardLitSceneMesaTest, LitSceneMatchesItsGolden)
{
    const std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "ForwardLitScene", 64, 64, pixels));
    // The same frame again draws the same picture.
    EXPECT_EQ(RenderFrame(), pixels);
}

TEST_F(ForwardLitSceneMesaTest, TestShadersKeepTheirForwardSubShaderOnTheDevice)
{
    for (Shader* shader : {&m_Scene->GetLitShader(), &m_Scene->GetTransparentShader()})
    {
        const Glimmer::IntShader* runtime = shader->GetShader();
        ASSERT_NE(runtime, nullptr);
        const int forward = runtime->GetActiveSubShaderIndex(Glimmer::kRenderPathForward);
        ASSERT_EQ(forward, 0) << shader->GetName();
        EXPECT_EQ(runtime->GetSubShader(forward).GetValidPassCount(), 2);
        EXPECT_TRUE(runtime->GetSubShader(forward).HasForwardAdd());
    }
    EXPECT_EQ(m_Scene->GetTransparentShader().GetShader()->GetRenderQueue(), 3000);
}

// A one-pass inverting image effect over the same scene, through the
// camera's effect chain and Blit.
// The colour of the source turned over; alpha kept.
const char kInvertShader[] = "Shader \"Hidden/Invert\" {\n"
                             "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
                             "  SubShader { Pass {\n"
                             "    ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
                             "    SetTexture [_MainTex] { combine one - texture, texture }\n"
                             "  } }\n"
                             "}\n";

Orvex::Material* gInvert = nullptr;

void Invert(Orvex::Component*, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, gInvert, -1, true);
}

// The lit scene with the temporary render-texture pool that image effects
// take their textures from.
class ImageEffectMesaTest : public ForwardLitSceneMesaTest
{
protected:
    void SetUp() override
    {
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            InitializeRenderBufferManager();
            m_OwnsPool = true;
        }
        ForwardLitSceneMesaTest::SetUp();
    }
    void TearDown() override
    {
        if (gInvert != nullptr)
        {
            Shader* shader = gInvert->GetShader();
            DestroySingleObject(gInvert);
            DestroySingleObject(shader);
            gInvert = nullptr;
        }
        m_Scene.reset();
        if (m_OwnsPool)
        {
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            CleanupRenderBufferManager();
        }
        ForwardLitSceneMesaTest::TearDown();
    }

    bool m_OwnsPool = false;
};

TEST_F(ImageEffectMesaTest, InvertingEffectOverTheLitSceneMatchesItsGolden)
{
    ASSERT_TRUE(RenderTexture::IsEnabled());
    const std::vector<uint8_t> plain = RenderFrame();

    Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript(kInvertShader);
    ASSERT_TRUE(shader->IsSupported());
    gInvert = Orvex::Material::CreateMaterial(shader, 0);
    Camera& camera = m_Scene->GetCamera();
    camera.AddImageFilter(ImageFilter{&camera, &Invert, false, false});

    const std::vector<uint8_t> inverted = RenderFrame();
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "InvertedLitScene", 64, 64, inverted));
    // Independently of the golden: every pixel is the plain frame's turned
    // over.
    int differing = 0;
    for (size_t index = 0; index < plain.size(); ++index)
    {
        const int expected = index % 4 == 3 ? plain[index] : 255 - plain[index];
        differing += std::abs(int(inverted[index]) - expected) > 1 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    // The same frame again draws the same picture.
    EXPECT_EQ(RenderFrame(), inverted);
    camera.RemoveImageFilter(&camera, &Invert);
}
} // namespace
