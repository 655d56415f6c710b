// Legacy particles through a camera and the forward loop on the OpenGL ES
// 2.0 device, drawn with the built-in "Default-Particle.mat": each scene
// seeds the four particle generators as a level load does, runs a fixed
// number of 1/60 s frames of the emitter pass on a manual clock, and is
// compared with its golden image pixel for pixel.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/TestPaths.h"

#include <functional>
#include <memory>
#include <ostream>

namespace
{
// 45 frames of 1/60 s make 0.75 s of game time. The golden images depend on this count, so
// changing it means new images for the tests in this file.
constexpr int kFrames = 45;

// Holds one emitter scene per test: SetUp prepares clock, scene, material and camera, AddParticles
// builds the object, the test adjusts its fields, and RunAndRender simulates and reads the pixels.
// The adjustments have to come before RunAndRender, since it runs the whole simulation in one go.
class LegacyParticlesMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        // A failed ASSERT here leaves SetUp early, but GoogleTest still calls TearDown, so the
        // pointer members start as null.
        ASSERT_NE(m_Device, nullptr);
        // The clock stands still at 1.0 s through the rest of SetUp; RunAndRender is what moves
        // it, so the machine's speed has no effect on the images.
        m_Clock.SetTime(1.0);
        m_Scene = std::make_unique<LitTestScene>(std::string(), false);
        m_Resources = std::make_unique<PathNamePersistentManager>(0, 2);
        // The remap has to be in place before the built-in resources are set up and the material
        // is requested, because it leads the library path to the file in the test data folder.
        m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
        Object* material = GetBuiltinResourceManager().GetResource(kClassIDMaterial, "Default-Particle.mat");
        // Stops before the cast and the later use of a material that was not found.
        ASSERT_NE(material, nullptr);
        m_Material = static_cast<Orvex::Material*>(material);
        // Kept so that TearDown can put back whatever manager was registered, including none.
        m_PreviousTime = GetGameManagerIfExists(ManagerContext::kTimeManager);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time);
        // Past the two special frames after a reset.
        m_Time->Update();
        m_Time->Update();
        // Above the scene, looking down at the origin: the horizontal
        // particles show their faces.
        Transform& camera = GetTransform(m_Scene->GetCamera().GetGameObject());
        camera.SetPosition(Vector3f(0.0F, 4.0F, -6.0F));
        // The pitch is atan2(4, 6), about 33.7 degrees, which matches a camera 4 units up and 6
        // units back, so the view axis passes through the origin.
        camera.SetRotation(AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), std::atan2(4.0F, 6.0F)));
        // What a replacing level load does.
        for (int slot = 1; slot <= 4; ++slot)
            GetEngineSeams().seedRandomGenerator[slot](UInt32(slot + 1));
    }

    // Takes things down from user to used: the particle objects go before the mesh and the
    // built-in material they refer to, and the resource manager outlives the resources. Objects
    // are looked up by instance ID, so one that is already gone is skipped.
    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::LookupInstanceID(*it))
                DestroyObjectImmediate(object, true);
        // Just the mesh emitter test creates a mesh, so the pointer is null in the others.
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
        if (m_Scene != nullptr)
            for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
                DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
        m_Resources.reset();
        m_Scene.reset();
        // The old manager is registered again before m_Time is destroyed, so the context does not
        // keep a pointer to a dead object.
        SetGameManager(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        MesaDeviceTest::TearDown();
    }

    // An emitter of classID with an animator of five colours and a renderer
    // of the built-in particle material, made active.
    template <class Emitter> Emitter& AddParticles(ParticleRenderer*& renderer)
    {
        // The object is activated at the end, once its three components, the material and the
        // shared defaults are in place. Tests then change single values through the returned
        // emitter and the renderer argument.
        Orvex::GameObject* gameObject = MakeGameObject("Particles", false);
        // Recorded at once so that TearDown finds the object even if the test stops early.
        m_GameObjects.push_back(gameObject->GetInstanceID());
        auto* emitter =
            static_cast<Emitter*>(AddComponentUnchecked(*gameObject, Emitter::GetClassIDStatic(), nullptr, nullptr));
        auto* animator = static_cast<ParticleAnimator*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleAnimator, nullptr, nullptr));
        // The count must stay at five to match the copy into m_ColorAnimation below. The last
        // colour has an alpha of 60 instead of 255, so particles become fainter towards the end.
        const ColorRGBA32 colors[5] = {ColorRGBA32(255, 255, 80, 255), ColorRGBA32(255, 160, 40, 255),
                                       ColorRGBA32(230, 60, 40, 255), ColorRGBA32(120, 60, 230, 255),
                                       ColorRGBA32(40, 80, 255, 60)};
        std::copy(colors, colors + 5, animator->m_ColorAnimation);
        renderer = static_cast<ParticleRenderer*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleRenderer, nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvex::Material>(m_Material), 0);
        emitter->m_MinSize = 0.5F;
        emitter->m_MaxSize = 0.8F;
        emitter->m_MinEnergy = 0.5F;
        emitter->m_MaxEnergy = 1.0F;
        emitter->SetMinEmission(40.0F);
        emitter->SetMaxEmission(60.0F);
        emitter->m_RndVelocity = Vector3f(1.0F, 1.0F, 1.0F);
        gameObject->Activate();
        return *emitter;
    }

    // Each frame moves the clock first, so that the time manager sees a step of 1/60 s, then
    // updates the emitters with that step, and the renderers after them. Drawing happens once,
    // after the last frame.
    std::vector<uint8_t> RunAndRender()
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            m_Clock.Advance(1.0 / 60.0);
            m_Time->Update();
            GetPlayerLoopSeams().updateAllParticleEmitters();
            Renderer::UpdateAllRenderers();
        }
        // In OpenGL ES a clear is limited by the scissor rectangle, so scissoring is turned off
        // before Clear to cover the whole image.
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        return Read();
    }

    ManualPlatformClock m_Clock;
    // Must be declared after m_Clock: members are built in declaration order and destroyed in
    // reverse, so the scope's clock exists for as long as the scope does.
    ScopedPlatformClock m_ClockScope{m_Clock};
    std::unique_ptr<LitTestScene> m_Scene;
    std::unique_ptr<PathNamePersistentManager> m_Resources;
    Orvex::Material* m_Material = nullptr;
    GameManager* m_PreviousTime = nullptr;
    TimeManager* m_Time = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

// One ellipsoid emitter per render mode, and one with a 2 × 2 sheet.
struct ModeCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. It runs
    // after AddParticles, so a case lists just its differences from the values set there.
    void (*setUp)(EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer);
};

// The two stretched cases add an upward velocity of 2, which gives the particles a common
// direction to stretch along. The horizontal and vertical cases use a flat ellipsoid, 2 by 0.1 by
// 2, with no random velocity, so the particles stay spread out near one plane.
const ModeCase kModeCases[] = {
    {"Billboard",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer&)
     {
         emitter.m_RndRotation = true;
         emitter.m_AngularVelocity = 90.0F;
     }},
    {"ScreenSpaceStretched",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer)
     {
         emitter.m_WorldVelocity = Vector3f(0.0F, 2.0F, 0.0F);
         renderer.m_StretchParticles = ParticleRenderer::kScreenSpaceStretched;
         renderer.m_LengthScale = 0.5F;
         renderer.m_VelocityScale = 0.2F;
     }},
    {"Stretched",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer)
     {
         emitter.m_WorldVelocity = Vector3f(0.0F, 2.0F, 0.0F);
         renderer.m_StretchParticles = ParticleRenderer::kStretched;
         renderer.m_LengthScale = 0.5F;
         renderer.m_VelocityScale = 0.2F;
     }},
    {"Horizontal",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer)
     {
         emitter.m_Ellipsoid = Vector3f(2.0F, 0.1F, 2.0F);
         emitter.m_RndVelocity = Vector3f(0.0F, 0.0F, 0.0F);
         renderer.m_StretchParticles = ParticleRenderer::kHorizontalBillboard;
     }},
    {"Vertical",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer)
     {
         emitter.m_Ellipsoid = Vector3f(2.0F, 0.1F, 2.0F);
         emitter.m_RndVelocity = Vector3f(0.0F, 0.0F, 0.0F);
         renderer.m_StretchParticles = ParticleRenderer::kVerticalBillboard;
     }},
    {"Sheet",
     [](EllipsoidParticleEmitter& emitter, ParticleRenderer& renderer)
     {
         emitter.m_MinSize = 1.0F;
         emitter.m_MaxSize = 1.2F;
         renderer.m_UVAnimation = UVAnimation{2, 2, 1.0F};
     }},
};

// Test names show the case's name, not its bytes.
void PrintTo(const ModeCase& modeCase, std::ostream* out)
{
    *out << modeCase.name;
}

// WithParamInterface adds the parameter to the existing fixture, so the tests with and without
// parameters share one setup.
class LegacyParticleModeGoldenTest : public LegacyParticlesMesaTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(LegacyParticleModeGoldenTest, EllipsoidEmitterMatchesItsGolden)
{
    ParticleRenderer* renderer = nullptr;
    EllipsoidParticleEmitter& emitter = AddParticles<EllipsoidParticleEmitter>(renderer);
    GetParam().setUp(emitter, *renderer);
    // Called after the case has written the renderer's fields directly, so that AfterLoad works on
    // the final values.
    renderer->AfterLoad(kAfterLoadDefault);
    const std::vector<uint8_t> pixels = RunAndRender();
    // Keeps an empty scene from passing unnoticed if the golden image were ever recorded without
    // particles.
    EXPECT_FALSE(emitter.GetParticles().empty());
    EXPECT_TRUE(
        GoldenImage::MatchesGolden("GLES20", std::string("LegacyParticles-") + GetParam().name, 64, 64, pixels));
}

INSTANTIATE_TEST_SUITE_P(Modes, LegacyParticleModeGoldenTest, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(LegacyParticlesMesaTest, MeshEmitterOnACubeMatchesItsGolden)
{
    // Stored in the fixture, not in a local, so that TearDown destroys the mesh after the emitter
    // that uses it.
    m_Mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    LitTestScene::FillCube(*m_Mesh, 1.0F);
    ParticleRenderer* renderer = nullptr;
    MeshParticleEmitter& emitter = AddParticles<MeshParticleEmitter>(renderer);
    emitter.SetMesh(PPtr<Mesh>(m_Mesh));
    emitter.m_InterpolateTriangles = true;
    emitter.m_MinNormalVelocity = 0.5F;
    emitter.m_MaxNormalVelocity = 1.0F;
    // Without random velocity the motion comes from the normal velocity of 0.5 to 1.0, which the
    // cube's faces direct.
    emitter.m_RndVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    emitter.m_MinSize = 0.3F;
    emitter.m_MaxSize = 0.4F;
    const std::vector<uint8_t> pixels = RunAndRender();
    EXPECT_FALSE(emitter.GetParticles().empty());
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "LegacyParticles-MeshCube", 64, 64, pixels));
}

// Large overlapping particles whose colours run from yellow to blue over
// their lives, sorted farthest first.
TEST_F(LegacyParticlesMesaTest, SortedOverlappingParticlesMatchTheirGolden)
{
    ParticleRenderer* renderer = nullptr;
    EllipsoidParticleEmitter& emitter = AddParticles<EllipsoidParticleEmitter>(renderer);
    emitter.m_MinSize = 1.5F;
    emitter.m_MaxSize = 2.0F;
    emitter.SetMinEmission(10.0F);
    emitter.SetMaxEmission(15.0F);
    emitter.m_Ellipsoid = Vector3f(1.0F, 0.5F, 2.0F);
    renderer->m_StretchParticles = ParticleRenderer::kSortedBillboard;
    renderer->m_MaxParticleSize = 1.0F;
    const std::vector<uint8_t> pixels = RunAndRender();
    // At least four particles give the order check below three or more neighbouring pairs; with
    // none or one it would pass without comparing anything.
    ASSERT_GT(emitter.GetParticles().size(), 3u);
    EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", "LegacyParticles-Sorted", 64, 64, pixels));
    // The draw left the emitter's array farthest first.
    const Matrix4x4f& view = m_Scene->GetCamera().GetWorldToCameraMatrix();
    const std::vector<Particle>& particles = emitter.GetParticles();
    // Points in front of the camera have negative z in camera space, so farther means smaller: a
    // particle at -8 has to come before one at -6. Equal depths are accepted in either order.
    for (size_t i = 1; i < particles.size(); ++i)
        EXPECT_LE(view.MultiplyPoint3(particles[i - 1].position).z, view.MultiplyPoint3(particles[i].position).z);
}
} // namespace
