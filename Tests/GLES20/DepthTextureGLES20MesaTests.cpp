// A camera's depth texture on the OpenGL ES 2.0 device on Mesa: the
// camera's objects drawn into it through the replacement-shader loop, read
// back by sampling the texture onto the surface.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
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
#include <utility>
#include <vector>

namespace
{
// Draws a 2D texture's red channel over the whole viewport.
class SampleProgram
{
public:
    // Corners pass straight to clip space, and uv maps -1 to 0 and 1 to 1, so the texture exactly
    // fills the viewport whatever matrices the device holds.
    SampleProgram()
    {
        const char* vertex = "attribute vec2 position; varying mediump vec2 uv;"
                             "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }";
        const char* fragment = "uniform sampler2D depth; varying mediump vec2 uv;"
                               "void main() { gl_FragColor = vec4(texture2D(depth, uv).r, 0.0, 0.0, 1.0); }";
        m_Program = LinkTestProgram(vertex, fragment, {"position"});
    }
    // glDeleteProgram merely marks a program that is still current, so the current program is
    // reset first. After a failed link the name is 0, which glDeleteProgram ignores.
    ~SampleProgram()
    {
        GLES2UseProgram(0);
        glDeleteProgram(m_Program);
    }
    // Sets by hand the state that earlier draws may have left behind: a depth test, blending,
    // culling, a scissor or a colour mask could alter or drop the sampled values. Nothing is
    // restored afterwards.
    void Draw(GLuint texture) const
    {
        static const float kQuad[] = {-1.0F, -1.0F, 1.0F, -1.0F, -1.0F, 1.0F, 1.0F, 1.0F};
        GLES2UseProgram(m_Program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Nearest filtering reads single texels, so the two halves do not blend at their border,
        // and it lets a texture without mipmaps be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(m_Program, "depth"), 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // kQuad lives in client memory. With a buffer bound, GL would take its address as an
        // offset into that buffer.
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
        // A fatal failure here makes GoogleTest skip the test body, so the tests use m_Device
        // without checking it.
        ASSERT_NE(m_Device, nullptr);
        m_Scope = std::make_unique<RenderManagerScope>();
        m_Manager = &m_Scope->Get();
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        InitializeRenderBufferManager();

        // The RenderType tag has the same value as in the "Solid" shader of the material below; a
        // replacement draw pairs subshaders by that tag.
        Shader* depthShader = MakeShader("Shader \"Hidden/Camera-DepthTexture\" {"
                                         " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
        // Puts the depth shader into the script mapper under its name. The mapper is already
        // installed as a manager at this point.
        ShaderTable table;
        table.m_ObjectToName[PPtr<Shader>(depthShader)] = "Hidden/Camera-DepthTexture";
        StoreShaderTable(*m_Mapper, table);
        m_Material = Orvex::Material::CreateMaterial(
            MakeShader("Shader \"Solid\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }"), 0);

        // A 10 x 10 quad facing the camera, over the left half of its view.
        m_Quad = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        // The edge at x = 0 lies on the camera's axis, so the quad's border falls on the middle
        // column of the view.
        const Vector3f positions[] = {Vector3f(-10.0F, -5.0F, 0.0F), Vector3f(0.0F, -5.0F, 0.0F),
                                      Vector3f(0.0F, 5.0F, 0.0F), Vector3f(-10.0F, 5.0F, 0.0F)};
        // Both triangles run clockwise as the camera sees them: lower left, upper right, lower
        // right, then lower left, upper left, upper right.
        const UInt16 indices[] = {0, 2, 1, 0, 3, 2};
        m_Quad->SetVertices(positions, 4);
        m_Quad->SetSubMeshIndices16(indices, 6, 0, false);
    }

    // Takes things down users first: scene objects, then the pooled render textures, then the
    // mesh, material and shaders they used, then the mapper and managers, and the device last.
    void TearDown() override
    {
        // Ids are kept rather than pointers, so an object that is already gone is looked up as
        // null and skipped.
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
        // The manager slot is emptied before the mapper is destroyed, so it does not keep a
        // pointer to a dead object.
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        m_Scope.reset();
        MesaDeviceTest::TearDown();
    }

    // Parses the text into a new shader and records it in m_Shaders, from which TearDown destroys
    // it; callers must not. A parse failure is reported without stopping, because ASSERT macros
    // need a function that returns void.
    Shader* MakeShader(const char* text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetScript(text));
        m_Shaders.push_back(shader);
        return shader;
    }

    std::unique_ptr<RenderManagerScope> m_Scope;
    // Borrowed from m_Scope, so it is valid until TearDown resets the scope.
    RenderManager* m_Manager = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    Orvex::Material* m_Material = nullptr;
    Mesh* m_Quad = nullptr;
    std::vector<InstanceID> m_Objects;
};

// Draws one quad into the camera's depth texture, then compares the sampled values with the depth
// worked out from the camera's own projection matrix.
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

    // The camera object is created inactive and activated once its clear flags and depth mode are
    // set.
    Orvex::GameObject* eye = MakeGameObject("Eye", false);
    m_Objects.push_back(eye->GetInstanceID());
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetDepthTextureMode(Camera::kDepthTexture);
    eye->Activate();

    // No player loop runs here, so the test performs the steps itself: renderers take up their
    // transforms, the camera becomes current and culls, and then its depth texture is drawn.
    Renderer::UpdateAllRenderers();
    m_Manager->SetCurrentCamera(camera);
    camera->Cull();
    camera->RenderDepthTextures();
    RenderTexture* depth = camera->GetDepthTexture();
    ASSERT_NE(depth, nullptr);

    // The window depth of a point 5 in front of the camera.
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    // View space looks down negative z, so the quad at world z = 5 is at -5 here, the camera being
    // at the origin.
    Vector3f ndc;
    ASSERT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(0.0F, 0.0F, -5.0F), ndc));
    // Maps depth from [-1, 1] to [0, 1] and then to a byte: an ndc.z of 0.6 becomes 0.8 and then
    // 204.
    const int expected = int(std::lround((ndc.z * 0.5F + 0.5F) * 255.0F));
    // Keeps the quad's value well away from the cleared 255. Otherwise the tolerance of 2 below
    // could let a missing quad pass.
    ASSERT_LT(expected, 250);

    RenderTexture::SetActive(nullptr);
    m_Device->SetViewport(0, 0, 64, 64);
    // The blue clear marks undrawn pixels: the sampling program writes 0 to blue, which the loop
    // below checks.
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
        // The tolerance of 2 leaves room for rounding in the depth texture and in the 8-bit
        // surface.
        EXPECT_NEAR(int(pixel[0]), value, 2);
        EXPECT_EQ(int(pixel[2]), 0);
    }
}
} // namespace

namespace
{
// Draws the red channel of the global "_CameraDepthTexture" over the
// viewport through a material pass of the engine: the property is in no
// material, so the pass finds what the camera bound to the global sheet.
const char* const kDepthReaderShader =
    "Shader \"Depth Reader\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off\n"
    "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "varying highp vec2 xlv_UV;\n"
    "void main ()\n"
    "{\n"
    "  gl_Position = _glesVertex;\n"
    "  xlv_UV = (_glesVertex.xy * 0.5) + 0.5;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _CameraDepthTexture;\n"
    "varying highp vec2 xlv_UV;\n"
    "void main ()\n"
    "{\n"
    "  gl_FragColor = vec4 (texture2D (_CameraDepthTexture, xlv_UV).x, 0.0, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "\" } }\n"
    "Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } } } } }";

// Reads the depth texture through an engine shader pass instead of raw GL, first with the
// global-texture slot installed and then with it empty. The difference between the two reads shows
// that the values arrive through that slot.
TEST_F(DepthTextureMesaTest, ALaterPassSamplesTheDepthTextureTheCameraBoundGlobally)
{
    // The slot as the graphics classes fill it; the shader library's global
    // sheet.
    RenderTexture::InstallShaderSeams();
    Glimmer::InitializeGlimmer();

    // A near quad over the left half of the view and a far one over the
    // right half.
    Mesh* right = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[] = {Vector3f(0.0F, -5.0F, 0.0F), Vector3f(10.0F, -5.0F, 0.0F),
                                  Vector3f(10.0F, 5.0F, 0.0F), Vector3f(0.0F, 5.0F, 0.0F)};
    const UInt16 indices[] = {0, 2, 1, 0, 3, 2};
    right->SetVertices(positions, 4);
    right->SetSubMeshIndices16(indices, 6, 0, false);
    struct Placed
    {
        const char* name;
        Mesh* mesh;
        float z;
        float scale;
    };
    // The far quad is scaled by 8 so that it still fills its half: it reaches 40 units up at
    // distance 40, a ratio of 1, while the near one reaches 5 at distance 3.
    for (const Placed placed : {Placed{"Near", m_Quad, 3.0F, 1.0F}, Placed{"Far", right, 40.0F, 8.0F}})
    {
        Orvex::GameObject* object = MakeGameObject(placed.name);
        m_Objects.push_back(object->GetInstanceID());
        object->QueryTransform()->SetLocalPosition(Vector3f(0.0F, 0.0F, placed.z));
        object->QueryTransform()->SetLocalScale(Vector3f(placed.scale, placed.scale, 1.0F));
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(AddComponentUnchecked(*object, kClassIDMeshRenderer, nullptr, nullptr));
        renderer->SetSharedMesh(placed.mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvex::Material>(m_Material), 0);
    }
    Orvex::GameObject* eye = MakeGameObject("Eye", false);
    m_Objects.push_back(eye->GetInstanceID());
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetDepthTextureMode(Camera::kDepthTexture);
    eye->Activate();
    Renderer::UpdateAllRenderers();
    m_Manager->SetCurrentCamera(camera);
    camera->Cull();
    Shader* reader = MakeShader(kDepthReaderShader);

    // The left and right red values of the reader's pass after the camera
    // drew its depth texture.
    const auto read = [&]
    {
        camera->RenderDepthTextures();
        EXPECT_NE(camera->GetDepthTexture(), nullptr);
        RenderTexture::SetActive(nullptr);
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
        // The sheet is released after ImmediateEnd, so it outlives the draw that uses it.
        Glimmer::PropertySheet* sheet = reader->MakeProperties();
        EXPECT_NE(reader->ApplyPass(0, 0, sheet), nullptr);
        m_Device->ImmediateBegin(kPrimitiveQuads);
        // The reader's vertex program applies no matrix, so these corners are clip coordinates
        // covering the viewport.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        m_Device->ImmediateEnd();
        sheet->Release();
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ(Pixel(pixels, 16, 32)[2], 0);
        // Columns 16 and 48 are the middles of the left and right halves.
        return std::pair<int, int>(Pixel(pixels, 16, 32)[0], Pixel(pixels, 48, 32)[0]);
    };
    const auto [nearDepth, farDepth] = read();
    // The margin of 5 keeps rounding from passing as a difference in depth. A far value below 255
    // shows that the far quad was drawn, not just the cleared depth.
    EXPECT_LT(nearDepth + 5, farDepth);
    EXPECT_LT(farDepth, 255);

    // The slot emptied again: the camera's texture never reaches the sheet,
    // and both halves read the same default texture.
    Glimmer::GetGlobalProperties()->SetTexture(FastPropertyName("_CameraDepthTexture"), nullptr);
    // The texture bound by the first read was removed from the sheet above; emptying the slot as
    // well keeps the next RenderDepthTextures from binding it again.
    GetRenderTextureSeams().setGlobalTexture = nullptr;
    const auto [nearUnbound, farUnbound] = read();
    EXPECT_EQ(nearUnbound, farUnbound);
    // The slot is global state, so it is filled again for whatever runs next.
    RenderTexture::InstallShaderSeams();
    // This mesh is not a fixture member, so TearDown would not destroy it.
    DestroySingleObject(right);
}
} // namespace
