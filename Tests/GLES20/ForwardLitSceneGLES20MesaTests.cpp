// The lit test scene through real cameras and the forward render loop on the
// OpenGL ES 2.0 device on Mesa, compared with its golden image.

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"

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
    // Reverses SetUp: the scene was made after the device, so it is destroyed while the device
    // still exists.
    void TearDown() override
    {
        m_Scene.reset();
        MesaDeviceTest::TearDown();
    }

    std::vector<uint8_t> RenderFrame()
    {
        // A GL clear is limited to the scissor rectangle, so the scissor goes off first. Each
        // frame then starts from the same black 64 × 64 picture, which the comparison of two
        // frames in a row depends on.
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
    // The opaque and the transparent shader have to meet the same conditions; the name in the
    // message below tells which of them failed.
    for (Shader* shader : {&m_Scene->GetLitShader(), &m_Scene->GetTransparentShader()})
    {
        const Glimmer::IntShader* runtime = shader->GetShader();
        ASSERT_NE(runtime, nullptr);
        const int forward = runtime->GetActiveSubShaderIndex(Glimmer::kRenderPathForward);
        // Stops the test on failure, because the index is used to fetch the subshader in the next
        // checks.
        ASSERT_EQ(forward, 0) << shader->GetName();
        EXPECT_EQ(runtime->GetSubShader(forward).GetValidPassCount(), 2);
        EXPECT_TRUE(runtime->GetSubShader(forward).HasForwardAdd());
    }
    EXPECT_EQ(m_Scene->GetTransparentShader().GetShader()->GetRenderQueue(), 3000);
}
} // namespace
