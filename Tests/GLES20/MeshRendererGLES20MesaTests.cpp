/*
 * Draws the same eight cubes once as a batch and once one by one, and requires identical pixels
 * from both. The fixture makes the shader, material and shared mesh by hand and sets the matrices
 * on the device itself, without a camera. The test gathers each renderer's matrix into one list
 * that feeds both paths, and sets the material's pass before each of them, because the channels it
 * returns are an input to the draws. The device's counters prove which path was taken.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Eight cubes drawn by mesh renderers with a one-pass unlit material, on the
// OpenGL ES 2.0 device. The view is the identity and the projection scales
// by 1/8, so that a cube placed by a whole-unit translation lands on the same
// floats whether the processor (dynamic batching) or the GPU applies its
// matrix.
class MesaMeshRendererTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        InitializeRendererTests();
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        // The mapper is registered before the shader is parsed, and TearDown empties the slot
        // before destroying it, so the slot doesn't point at a dead object.
        SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Shader->SetScript("Shader \"Unlit\" { SubShader { Pass { Color (1, 0.5, 0, 1) } } }"));
        m_Material = Orvex::Material::CreateMaterial(m_Shader, 0);
        m_Cube = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
        // Half-size 3/8.
        LitTestScene::FillCube(*m_Cube, 0.375F);
        for (int i = 0; i < 8; ++i)
        {
            Orvex::GameObject* gameObject = MakeGameObject("Cube");
            m_GameObjects.push_back(gameObject);
            // Two rows of four: cube 0 sits at (-3, -1, 0) and cube 5 at (-1, 2, -5). Neighbours
            // are 2 units, or 8 pixels, apart. The farthest cube reaches z = -7.375, which the
            // projection scales to about -0.92, still inside the clip range.
            gameObject->QueryTransform()->SetLocalPosition(
                Vector3f(float(i % 4) * 2.0F - 3.0F, float(i / 4) * 3.0F - 1.0F, float(-i)));
            MeshRenderer* renderer =
                static_cast<MeshRenderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr));
            renderer->SetSharedMesh(m_Cube);
            m_Renderers.push_back(renderer);
        }
        Matrix4x4f projection;
        projection.SetScale(Vector3f(0.125F, 0.125F, 0.125F));
        const Matrix4x4f identity;
        m_Device->SetViewMatrix(identity.GetPtr());
        m_Device->SetProjectionMatrix(projection.GetPtr(), true);
        m_Device->SetViewport(0, 0, 64, 64);
    }

    void TearDown() override
    {
        // Users go before what they use: the renderers with their objects, then the mesh and
        // material, then the shader the material was made from.
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject, true);
        DestroySingleObject(m_Cube);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Shader::Cleanup();
        MesaDeviceTest::TearDown();
    }

    // The matrix and its transform type come from the same call and have to stay together, since
    // the single draws hand both to the device. The submesh index keeps its default.
    std::vector<BatchInstanceData> Instances()
    {
        std::vector<BatchInstanceData> instances;
        for (MeshRenderer* renderer : m_Renderers)
        {
            BatchInstanceData instance;
            instance.transformType = renderer->GetGameObject().QueryTransform()->GetLocalToWorldMatrix(instance.matrix);
            instance.renderer = renderer;
            instances.push_back(instance);
        }
        return instances;
    }

    void Clear() { m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0); }

    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    Orvex::Material* m_Material = nullptr;
    Mesh* m_Cube = nullptr;
    std::vector<Orvex::GameObject*> m_GameObjects;
    std::vector<MeshRenderer*> m_Renderers;
};
} // namespace

TEST_F(MesaMeshRendererTest, EightCubesAsOneDynamicBatchLookLikeEightDraws)
{
    const std::vector<BatchInstanceData> instances = Instances();

    Clear();
    // The pass is set before the counters are reset, so they cover only the draws that follow.
    const ChannelBinding* channels = m_Material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    m_Device->ResetFrameStats();
    MeshRenderer::RenderMultiple(instances.data(), int(instances.size()), *channels);
    const GfxDeviceStats stats = m_Device->GetFrameStats();
    const std::vector<uint8_t> batched = Read();
    // Without these counts the test would also pass if RenderMultiple drew the cubes singly, as
    // the pictures would still agree.
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 8);

    Clear();
    // Setting the pass again starts the second picture from the same material state as the first.
    channels = m_Material->SetPass(0);
    m_Device->ResetFrameStats();
    for (const BatchInstanceData& instance : instances)
    {
        m_Device->SetWorldMatrixAndType(instance.matrix.GetPtr(), instance.transformType);
        instance.renderer->Render(instance.subMeshIndex, channels);
    }
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 8);
    const std::vector<uint8_t> oneByOne = Read();

    // A cube is 3/4 of a unit across, and a unit 4 pixels: 3 × 3 pixels each.
    int lit = 0;
    // Looking at red is enough: the material's red is 1 and the clear color's is 0.
    for (size_t i = 0; i < oneByOne.size(); i += 4)
        lit += oneByOne[i] != 0 ? 1 : 0;
    // The cube at x = -3 is centred on pixel coordinate 20 and spans 18.5 to 21.5. Both edges lie
    // on pixel centres and the fill rule keeps one of them, which leaves 3. The total of 72 also
    // shows that no cube hides another or is cut off.
    EXPECT_EQ(lit, 8 * 3 * 3);
    EXPECT_EQ(batched, oneByOne);
}
