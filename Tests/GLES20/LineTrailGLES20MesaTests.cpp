/*
 * Draws line and trail renderers on the real device and compares the 64 by 64 images with stored
 * goldens. The fixture supplies a scene, a manual clock with its own time manager, and a material
 * whose shader shows the vertex colours directly. Tests add a renderer to a new object, set its
 * points or move its transform, and then render one frame. Rendering does not move the clock, so
 * just the trail test, which needs motion over time, steps it.
 */
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"

#include <cmath>
#include <memory>

namespace
{
// Vertex colours, unlit, both faces, blended by their alpha.
const char kVertexColorShader[] = "Shader \"Test/VertexColor\" {\n"
                                  "  SubShader { Pass {\n"
                                  "    Cull Off ZWrite Off Lighting Off\n"
                                  "    Blend SrcAlpha OneMinusSrcAlpha\n"
                                  "    BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }\n"
                                  "  } }\n"
                                  "}\n";

// Lines and trails through a camera 7 units in front of the origin and the
// forward loop, on the OpenGL ES 2.0 device; game time runs on a manual
// clock.
class LineTrailMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Clock.SetTime(1.0);
        m_Scene = std::make_unique<LitTestScene>(std::string(), false);
        m_PreviousTime = GetGameManagerIfExists(ManagerContext::kTimeManager);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time);
        m_Shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        // A script that fails to parse ends the setup here, before a material is made from the
        // shader.
        ASSERT_TRUE(m_Shader->SetScript(kVertexColorShader));
        m_Material = Orvex::Material::CreateMaterial(m_Shader, 0);
    }

    // Objects go in reverse order of creation, so a line is destroyed before its parent. The
    // material goes after the renderers that use it and before the shader it was made from, and
    // the previous time manager is registered again before m_Time is destroyed.
    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::LookupInstanceID(*it))
                DestroyObjectImmediate(object, true);
        m_Scene.reset();
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        SetGameManager(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        MesaDeviceTest::TearDown();
    }

    // The parent and the material are set while the object is still being built, and activation
    // comes last.
    template <class T> T* Add(const char* name, Transform* parent = nullptr)
    {
        Orvex::GameObject* gameObject = MakeGameObject(name, false);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            GetTransform(*gameObject).SetParent(parent, kNoSetParentOption);
        T* renderer = static_cast<T*>(AddComponentUnchecked(*gameObject, T::GetClassIDStatic(), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvex::Material>(m_Material), 0);
        gameObject->Activate();
        return renderer;
    }

    static void SetPoints(LineRenderer& line, const std::vector<Vector3f>& points)
    {
        // The count is set first so that the indices written in the loop exist.
        line.SetVertexCount(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            line.SetPosition(int(i), points[i]);
    }

    std::vector<uint8_t> RenderFrame()
    {
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        return Read();
    }

    ManualPlatformClock m_Clock;
    // Relies on m_Clock being declared above it, since members are initialised in declaration
    // order and this one takes a reference to the clock.
    ScopedPlatformClock m_ClockScope{m_Clock};
    std::unique_ptr<LitTestScene> m_Scene;
    GameManager* m_PreviousTime = nullptr;
    TimeManager* m_Time = nullptr;
    Shader* m_Shader = nullptr;
    Orvex::Material* m_Material = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(LineTrailMesaTest, WorldSpaceLineMatchesItsGolden)
{
    LineRenderer* line = Add<LineRenderer>("Line");
    SetPoints(*line, {Vector3f(-2, -1, 0), Vector3f(-0.5F, 1, 0), Vector3f(0.5F, -1, 0), Vector3f(2, 1, 0)});
    line->SetWidth(0.4F, 0.1F);
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    const std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "LineRendererWorldSpace", 64, 64, pixels));
    // A second frame from unchanged input must give the same bytes, which shows that drawing the
    // line leaves its state as it was.
    EXPECT_EQ(RenderFrame(), pixels);
}

TEST_F(LineTrailMesaTest, LocalSpaceLineUnderARotatedScaledParentMatchesItsGolden)
{
    Orvex::GameObject* parent = MakeGameObject("Parent");
    m_GameObjects.push_back(parent->GetInstanceID());
    Transform& parentTransform = GetTransform(*parent);
    parentTransform.SetPosition(Vector3f(0.5F, 0, 0));
    parentTransform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 6.0F));
    parentTransform.SetLocalScale(Vector3f(1.5F, 0.75F, 1));
    LineRenderer* line = Add<LineRenderer>("Line", &parentTransform);
    // The points now pass through the parent's transform. For example, (1.5, 0, 0) is scaled to
    // (2.25, 0, 0), turned by 30 degrees to about (1.95, 1.13, 0) and moved to about (2.45, 1.13,
    // 0).
    line->SetUseWorldSpace(false);
    // The fifth point repeats the first, which closes the diamond.
    SetPoints(*line, {Vector3f(-1.5F, 0, 0), Vector3f(0, 1.5F, 0), Vector3f(1.5F, 0, 0), Vector3f(0, -1.5F, 0),
                      Vector3f(-1.5F, 0, 0)});
    line->SetWidth(0.3F, 0.3F);
    line->SetColors(ColorRGBAf(0, 1, 0, 1), ColorRGBAf(1, 1, 0, 1));
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "LineRendererLocalSpace", 64, 64, RenderFrame()));
}

TEST_F(LineTrailMesaTest, TrailAlongAnArcMatchesItsGolden)
{
    TrailRenderer* trail = Add<TrailRenderer>("Trail");
    trail->SetStartWidth(0.6F);
    trail->SetEndWidth(0.1F);
    Transform& transform = GetTransform(trail->GetGameObject());
    // Past the two special frames after a reset of the time manager.
    m_Time->Update();
    m_Time->Update();
    // The angle grows by 3 degrees a frame, from 0 to 117, on a circle of radius 1.5 around (0,
    // -0.5). The position is set before UpdateAllRenderers so that the trail samples this frame's
    // place and not the last one.
    for (int frame = 0; frame < 40; ++frame)
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Time->Update();
        const float angle = float(frame) * 3.0F * kDeg2Rad;
        transform.SetPosition(Vector3f(1.5F * std::cos(angle), 1.5F * std::sin(angle) - 0.5F, 0));
        Renderer::UpdateAllRenderers();
    }
    // Steps of 0.079 units against a minimum distance of 0.1: a point every
    // second frame.
    ASSERT_EQ(trail->GetPoints().size(), 20u);
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "TrailRendererArc", 64, 64, RenderFrame()));
}
} // namespace
