// The lit test scene through real cameras on the OpenGL ES 1.1 device on
// Mesa: the camera falls back to the vertex-lit path and every cube draws
// its fixed-function subshader with device vertex lights.

#include "External/glimmer/Library/IntShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES11/MesaGLESDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"

#include <memory>

namespace
{
class VertexLitSceneMesaTest : public MesaGLESDeviceTest
{
protected:
    void SetUp() override
    {
        MesaGLESDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Scene = std::make_unique<LitTestScene>();
        InstallVertexLitRenderLoop();
    }
    void TearDown() override
    {
        m_Scene.reset();
        SetVertexLitLoopActive(false);
        GetGfxDeviceSeams().isVertexLitLoopActive = nullptr;
        GetRenderLoopHooks() = RenderLoopHooks();
        MesaGLESDeviceTest::TearDown();
    }

    std::vector<uint8_t> RenderFrame()
    {
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, LitTestScene::kSize, LitTestScene::kSize);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        return Read();
    }

    std::unique_ptr<LitTestScene> m_Scene;
};

// Only the vertex-lit subshader is left on this device, and the camera's
// forward setting resolves to the vertex-lit path.
TEST_F(VertexLitSceneMesaTest, OnlyTheVertexLitSubShaderServes)
{
    for (Shader* shader : {&m_Scene->GetLitShader(), &m_Scene->GetTransparentShader()})
    {
        const Glimmer::IntShader* runtime = shader->GetShader();
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->GetSubShaderCount(), 1) << shader->GetName();
        EXPECT_EQ(runtime->GetActiveSubShaderIndex(Glimmer::kRenderPathVertexLit), 0) << shader->GetName();
        EXPECT_EQ(runtime->GetActiveSubShaderIndex(Glimmer::kRenderPathForward), -1) << shader->GetName();
    }
    EXPECT_EQ(m_Scene->GetTransparentShader().GetShader()->GetRenderQueue(), 3000);
    EXPECT_EQ(m_Scene->GetCamera().GetRenderingPath(), Camera::kRenderingPathVertexLit);
}

TEST_F(VertexLitSceneMesaTest, LitSceneMatchesGolden)
{
    const std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_TRUE(
        GoldenImage::MatchesGolden("GLES11", "VertexLitScene", LitTestScene::kSize, LitTestScene::kSize, pixels));
    EXPECT_FALSE(IsVertexLitLoopActive());
}
} // namespace
