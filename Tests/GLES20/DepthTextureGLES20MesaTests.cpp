// A camera's depth texture on the OpenGL ES 2.0 device on Mesa: the
// camera's objects drawn into it through the replacement-shader loop, read
// back by sampling the texture onto the surface.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/GLES20/ColorProgram.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/GLES20/RenderManagerScope.h"
#include "Tests/Shaders/ShaderTableSupport.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>

namespace
{
// Draws a 2D texture's red channel over the whole viewport.
class SampleProgram
{
public:
    SampleProgram()
    {
        const char* vertex = "attribute vec2 position; varying mediump vec2 uv;"
                             "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }";
        const char* fragment = "uniform sampler2D depth; varying mediump vec2 uv;"
                               "void main() { gl_FragColor = vec4(texture2D(depth, uv).r, 0.0, 0.0, 1.0); }";
        m_Program = LinkTestProgram(vertex, fragment, {"position"});
    }
    ~SampleProgram()
    {
        GLES2UseProgram(0);
        glDeleteProgram(m_Program);
    }
    void Draw(GLuint texture) const
    {
        static const float kQuad[] = {-1.0F, -1.0F, 1.0F, -1.0F, -1.0F, 1.0F, 1.0F, 1.0F};
        GLES2UseProgram(m_Program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(m_Program, "depth"), 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    GLuint m_Program = 0;
};

// The scene of renderers is the level's for the fixture's lifetime; the
// camera classes' registration filled the driver's replacement slot.
class DepthTextureMesaTest : public MesaDeviceTest, public SceneTestBase
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Scope = std::make_unique<RenderManagerScope>();
        m_Manager = &m_Scope->Get();
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        InitializeRenderBufferManager();

        Shader* depthShader = MakeShader("Shader \"Hidden/Camera-DepthTexture\" {"
                                         " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
        ShaderTable table;
        table.m_ObjectToName[PPtr<Shader>(depthShader)] = "Hidden/Camera-DepthTexture";
        StoreShaderTable(*m_Mapper, table);
        m_Material = Orvex::Material::CreateMaterial(
            MakeShader("Shader \"Solid\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }"), 0);

        // A 10 x 10 quad facing the camera, over the left half of its view.
        m_Quad = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f positions[] = {Vector3f(-10.0F, -5.0F, 0.0F), Vector3f(0.0F, -5.0F, 0.0F),
                                      Vector3f(0.0F, 5.0F, 0.0F), Vector3f(-10.0F, 5.0F, 0.0F)};
        const UInt16 indices[] = {0, 2, 1, 0, 3, 2};
        m_Quad->SetVertices(positions, 4);
        m_Quad->SetSubMeshIndices16(indices, 6, 0, false);
    }

    void TearDown() override
    {
        for (InstanceID id : m_Objects)
            if (Object* object = Object::LookupInstanceID(id))
                DestroyObjectImmediate(object, true);
        RenderTexture::SetActive(nullptr);
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
        CleanupRenderBufferManager();
        DestroySingleObject(m_Quad);
        DestroySingleObject(m_Material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        Shader::Cleanup();
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        m_Scope.reset();
        MesaDeviceTest::TearDown();
    }

    Shader* MakeShader(const char* text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetScript(text));
        m_Shaders.push_back(shader);
        return shader;
    }

    std::unique_ptr<RenderManagerScope> m_Scope;
    RenderManager* m_Manager = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    Orvex::Material* m_Material = nullptr;
    Mesh* m_Quad = nullptr;
    std::vector<InstanceID> m_Objects;
};

TEST_F(DepthTextureMesaTest, ACamerasDepthTextureHoldsItsObjects)
{
    Orvex::GameObject* quad = MakeGameObject("Quad");
    m_Objects.push_back(quad->GetInstanceID());
    quad->QueryTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, 5.0F));
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponentUnchecked(*quad, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetSharedMesh(m_Quad);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Orvex::Material>(m_Material), 0);

    Orvex::GameObject* eye = MakeGameObject("Eye", false);
    m_Objects.push_back(eye->GetInstanceID());
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetDepthTextureMode(Camera::kDepthTexture);
    eye->Activate();

    Renderer::UpdateAllRenderers();
    m_Manager->SetCurrentCamera(camera);
    camera->Cull();
    camera->RenderDepthTextures();
    RenderTexture* depth = camera->GetDepthTexture();
    ASSERT_NE(depth, nullptr);

    // The window depth of a point 5 in front of the camera.
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    Vector3f ndc;
    ASSERT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(0.0F, 0.0F, -5.0F), ndc));
    const int expected = int(std::lround((ndc.z * 0.5F + 0.5F) * 255.0F));
    ASSERT_LT(expected, 250);

    RenderTexture::SetActive(nullptr);
    m_Device->SetViewport(0, 0, 64, 64);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    {
        SampleProgram sample;
        sample.Draw(GLuint(depth->GetTextureID()));
    }
    const std::vector<uint8_t> pixels = Read();
    // Left half: the quad's depth; right half: the cleared depth 1.
    for (const auto& [x, value] :
         {std::pair{8, expected}, std::pair{24, expected}, std::pair{40, 255}, std::pair{56, 255}})
    {
        SCOPED_TRACE(x);
        const std::vector<uint8_t> pixel = Pixel(pixels, x, 32);
        EXPECT_NEAR(int(pixel[0]), value, 2);
        EXPECT_EQ(int(pixel[2]), 0);
    }
}
} // namespace
