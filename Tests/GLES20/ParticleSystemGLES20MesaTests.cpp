// Particle systems through a camera and the forward loop on the OpenGL ES 2.0
// device, drawn with the built-in "Default-Particle.mat": each scene makes
// its systems with fixed random seeds, runs a fixed number of 1/60 s frames
// of the particle update and is compared with its golden image pixel for
// pixel, once without job workers and once with four.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Camera/Support/LitTestScene.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/TestPaths.h"

#include <functional>
#include <memory>
#include <ostream>

namespace
{
// 40 frames of 1/60 s are about 0.667 s. That is less than the 1 s life AddSystem gives by
// default, so particles die only in scenes that shorten it, and no system reaches the end of its 2
// s length.
constexpr int kSimulatedFrames = 40;

// The state and the scalar are set first because BuildCurves works from them; a later change would
// need another build.
void SetConstantCurve(MinMaxCurve& curve, float value)
{
    curve.SetMinMaxState(kMinMaxConstant);
    curve.SetScalar(value);
    curve.BuildCurves();
}

// From a at the start of a life to b at its end.
void SetLinearCurve(MinMaxCurve& curve, float a, float b)
{
    curve.SetMinMaxState(kMinMaxCurve);
    curve.SetScalar(1.0F);
    Keyframe keys[2] = {Keyframe(0.0F, a), Keyframe(1.0F, b)};
    // Time runs from 0 to 1, so b - a is the slope of the straight line between the keys. With
    // both tangents equal to it the cubic between them is that line: 0.4 to 1.2 gives 0.8 at both
    // ends and a value of 0.8 halfway.
    keys[0].outSlope = keys[1].inSlope = b - a;
    curve.GetMaxCurve().Assign(keys, keys + 2);
    curve.BuildCurves();
}

// Runs particle scenes on a clock the test moves by hand, with a time manager of its own. A test
// passes a function that builds its scene from AddSystem calls to ExpectGolden, which simulates
// and draws that scene twice. Nothing may depend on real time or on a random seed picked at run
// time, or the exact comparisons would fail.
class ParticleSystemMesaTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        ASSERT_NE(m_Device, nullptr);
        m_Clock.SetTime(1.0);
        m_Scene = std::make_unique<LitTestScene>(std::string(), false);
        m_Resources = std::make_unique<PathNamePersistentManager>(0, 2);
        m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
        // Checked here so that missing built-in resources show up as such, not as a wrong picture
        // in every scene.
        ASSERT_NE(GetBuiltinResourceManager().GetResource(kClassIDMaterial, "Default-Particle.mat"), nullptr);
        // The manager in place before the test is remembered; TearDown puts it back before
        // destroying the test's own, so the slot doesn't keep a dead pointer.
        m_PreviousTime = GetGameManagerIfExists(ManagerContext::kTimeManager);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->AfterLoad(kAfterLoadDefault);
        SetGameManager(ManagerContext::kTimeManager, m_Time);
        // Past the two special frames after a reset.
        m_Time->Update();
        m_Time->Update();
        // Above the scene, looking down at the origin.
        Transform& camera = GetTransform(m_Scene->GetCamera().GetGameObject());
        camera.SetPosition(Vector3f(0.0F, 4.0F, -6.0F));
        // The camera is 4 up and 6 back, so the origin lies atan2(4, 6), about 33.7 degrees, below
        // the horizontal; a positive turn about x tips the view down by that much.
        camera.SetRotation(AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), std::atan2(4.0F, 6.0F)));
        // The list is shared by the whole process. Systems left in it by other tests would be
        // updated here and counted as live particles.
        ParticleSystem::GetUpdateList().clear();
    }

    void TearDown() override
    {
        // The systems go first, while the mesh and the built-in material their renderers use still
        // exist.
        DestroySystems();
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
        // The scene is null when SetUp stopped at the device check, before any built-in resources
        // were set up.
        if (m_Scene != nullptr)
            for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
                DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
        m_Resources.reset();
        m_Scene.reset();
        SetGameManager(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        // ExpectGolden normally destroys its scheduler; this covers a test that ended before it
        // got there.
        if (GetJobScheduler() != nullptr)
            DestroyJobScheduler();
        MesaDeviceTest::TearDown();
    }

    void DestroySystems()
    {
        // The list is emptied before its systems are destroyed, so it holds no nodes of dying
        // objects. Objects then go newest first, which removes a system before the sub emitter it
        // refers to. Looking them up by ID skips any that are already gone, and clearing the IDs
        // makes a second call harmless, as happens when TearDown follows ExpectGolden.
        ParticleSystem::GetUpdateList().clear();
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = Object::LookupInstanceID(*it))
                DestroyObjectImmediate(object, true);
        m_GameObjects.clear();
    }

    // A system at position with its renderer and the built-in particle
    // material (added the player's way), a fixed seed, a cone shape and a
    // steady rate; configure runs before it is activated and loaded. It
    // plays unless configure turned playOnAwake off.
    ParticleSystem& AddSystem(const Vector3f& position, UInt32 seed,
                              const std::function<void(ParticleSystem&, ParticleSystemRenderer&)>& configure)
    {
        // The object starts inactive, so nothing runs on it until configure has finished. The
        // returned reference is good until DestroySystems.
        Orvex::GameObject* gameObject = MakeGameObject("Particles", false);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        GetTransform(*gameObject).SetPosition(position);
        auto* system =
            static_cast<ParticleSystem*>(AddComponent(*gameObject, kClassIDParticleSystem, nullptr, nullptr));
        // The renderer is looked up, not added: it arrives together with the particle system.
        auto* renderer =
            static_cast<ParticleSystemRenderer*>(gameObject->FindComponent(kClassIDParticleSystemRenderer));
        // The seed makes both builds of a scene emit the same particles.
        system->GetSettings().randomSeed = seed;
        system->GetSettings().lengthInSec = 2.0F;
        InitialModule& initial = system->GetInitialModule();
        SetConstantCurve(initial.startLifetime, 1.0F);
        SetConstantCurve(initial.startSpeed, 2.0F);
        SetConstantCurve(initial.startSize, 0.5F);
        // At 40 a second, the 0.667 s simulated give about 26 particles for a system that keeps
        // this rate.
        SetConstantCurve(system->GetEmissionModule().GetEmissionData().rate, 40.0F);
        // This comes after the defaults above, so a scene only states what it wants different, and
        // before AfterLoad, so loading sees the final settings.
        configure(*system, *renderer);
        gameObject->Activate();
        system->AfterLoad(kAfterLoadDefault);
        renderer->AfterLoad(kAfterLoadDefault);
        if (system->GetSettings().playOnAwake)
            system->Play(false);
        return *system;
    }

    std::vector<uint8_t> RunAndRender()
    {
        for (int frame = 0; frame < kSimulatedFrames; ++frame)
        {
            // The order matters: the clock moves, the time manager takes the new time, the systems
            // advance by it, and the renderers are updated from the moved particles. Swapping
            // steps would leave the picture a frame behind.
            m_Clock.Advance(1.0 / 60.0);
            m_Time->Update();
            ParticleSystem::UpdateAll();
            Renderer::UpdateAllRenderers();
        }
        // A clear obeys the scissor, so a rectangle left on would keep old pixels around it.
        m_Device->DisableScissor();
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        m_Scene->RenderFrame();
        return Read();
    }

    // The scene made by build, simulated and drawn without workers, checked
    // against its golden; then made again and drawn with four workers, which
    // must give the same pixels.
    void ExpectGolden(const char* name, const std::function<void()>& build)
    {
        // The function is called twice and must give the same scene each time; anything it shares
        // between the runs has to be made outside it.
        build();
        const std::vector<uint8_t> alone = RunAndRender();
        // Guards against a golden image of an empty scene, which would match without proving
        // anything. The count has to be taken before DestroySystems empties the list.
        std::size_t live = 0;
        for (ListNode<ParticleSystem>& node : ParticleSystem::GetUpdateList())
            live += node.GetData()->GetParticles().Count();
        EXPECT_GT(live, 0u);
        EXPECT_TRUE(GoldenImage::MatchesGolden("GLES20", std::string("ParticleSystem-") + name, 64, 64, alone));
        // The second run starts with new systems, but the clock isn't set back: it goes on from
        // about 1.667 s with the same 1/60 s steps. The picture therefore must not depend on
        // absolute time.
        DestroySystems();
        CreateJobScheduler(4);
        build();
        // Compared with the first run and not with the golden again, so a mismatch here means the
        // workers changed the result, whatever the golden check said.
        EXPECT_EQ(RunAndRender(), alone);
        DestroyJobScheduler();
    }

    ManualPlatformClock m_Clock;
    // Declared after the clock it refers to, so it is destroyed before it.
    ScopedPlatformClock m_ClockScope{m_Clock};
    std::unique_ptr<LitTestScene> m_Scene;
    std::unique_ptr<PathNamePersistentManager> m_Resources;
    GameManager* m_PreviousTime = nullptr;
    TimeManager* m_Time = nullptr;
    Mesh* m_Mesh = nullptr;
    // IDs and not pointers, because an object may be destroyed before DestroySystems gets to it.
    std::vector<InstanceID> m_GameObjects;
};

TEST_F(ParticleSystemMesaTest, BillboardsOverLifetimeMatchTheirGolden)
{
    ExpectGolden("Billboards",
                 [this]
                 {
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 11,
                               [](ParticleSystem& system, ParticleSystemRenderer&)
                               {
                                   SetConstantCurve(system.GetInitialModule().startRotation, 0.6F);
                                   ColorModule& color = system.GetColorModule();
                                   color.SetEnabled(true);
                                   color.gradient.SetMinMaxState(kMinMaxGradientGradient);
                                   color.gradient.maxGradient.key[0] = ColorRGBA32(255, 230, 60, 255);
                                   color.gradient.maxGradient.key[1] = ColorRGBA32(60, 80, 255, 255);
                                   SizeModule& size = system.GetSizeModule();
                                   size.SetEnabled(true);
                                   // The picture catches the curve at many points: a new particle
                                   // reads 0.4, the oldest, about 0.667 s into its 1 s life, about
                                   // 0.93.
                                   SetLinearCurve(size.curve, 0.4F, 1.2F);
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, StretchedWithGravityMatchesItsGolden)
{
    ExpectGolden("Stretched",
                 [this]
                 {
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 12,
                               [](ParticleSystem& system, ParticleSystemRenderer& renderer)
                               {
                                   // Gravity bends the paths, so particles of different ages move
                                   // in different directions and the stretching shows at several
                                   // angles and lengths.
                                   system.GetInitialModule().gravityModifier = 1.0F;
                                   SetConstantCurve(system.GetInitialModule().startSpeed, 5.0F);
                                   SetConstantCurve(system.GetInitialModule().startSize, 0.2F);
                                   renderer.SetRenderMode(ParticleSystemRenderer::kStretched);
                                   renderer.SetVelocityScale(0.1F);
                                   renderer.SetLengthScale(1.0F);
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, HorizontalAndVerticalMatchTheirGolden)
{
    ExpectGolden("HorizontalVertical",
                 [this]
                 {
                     AddSystem(Vector3f(-1.2F, 0.0F, 0.0F), 13,
                               [](ParticleSystem& system, ParticleSystemRenderer& renderer)
                               {
                                   // At speed 0.5 particles travel only about 0.33 units in the
                                   // simulated time, which helps keep the two groups, 2.4 units
                                   // apart, from mixing.
                                   SetConstantCurve(system.GetInitialModule().startSpeed, 0.5F);
                                   renderer.SetRenderMode(ParticleSystemRenderer::kHorizontalBillboard);
                               });
                     AddSystem(Vector3f(1.2F, 0.0F, 0.0F), 14,
                               [](ParticleSystem& system, ParticleSystemRenderer& renderer)
                               {
                                   SetConstantCurve(system.GetInitialModule().startSpeed, 0.5F);
                                   renderer.SetRenderMode(ParticleSystemRenderer::kVerticalBillboard);
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, MeshParticlesMatchTheirGolden)
{
    // Made outside the build function because both runs share it. Making it inside would overwrite
    // m_Mesh and lose the first mesh, as TearDown destroys just one.
    m_Mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    LitTestScene::FillCube(*m_Mesh, 0.5F);
    // Every vertex samples the bright middle of the particle texture.
    const std::vector<Vector2f> uvs(m_Mesh->GetVertexCount(), Vector2f(0.5F, 0.5F));
    m_Mesh->SetUVChannel(0, uvs.data(), int(uvs.size()));
    ExpectGolden("MeshCube",
                 [this]
                 {
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 15,
                               [this](ParticleSystem& system, ParticleSystemRenderer& renderer)
                               {
                                   // The turn lets the lit cubes show more than one face straight
                                   // on to the axes.
                                   SetConstantCurve(system.GetInitialModule().startRotation, 0.8F);
                                   SetConstantCurve(system.GetInitialModule().startSize, 0.3F);
                                   renderer.SetRenderMode(ParticleSystemRenderer::kMesh);
                                   renderer.SetMesh(PPtr<Mesh>(m_Mesh));
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, SheetAnimationMatchesItsGolden)
{
    ExpectGolden("Sheet",
                 [this]
                 {
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 16,
                               [](ParticleSystem& system, ParticleSystemRenderer&)
                               {
                                   SetConstantCurve(system.GetInitialModule().startSize, 1.2F);
                                   UVModule& uv = system.GetUVModule();
                                   uv.SetEnabled(true);
                                   uv.tilesX = 2;
                                   uv.tilesY = 2;
                                   // The curve goes once from 0 to 1 over a life. The oldest
                                   // particles have reached about 0.67 when the picture is taken,
                                   // so several of the four tiles appear together.
                                   SetLinearCurve(uv.frameOverTime, 0.0F, 1.0F);
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, SortedSystemWithADeathSubEmitterMatchesItsGolden)
{
    ExpectGolden("SortedSubEmitter",
                 [this]
                 {
                     // The sub emitter is made first because the root's settings below refer to
                     // it. It can be captured by reference, since AddSystem calls configure before
                     // it returns.
                     ParticleSystem& burst = AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 17,
                                                       [](ParticleSystem& system, ParticleSystemRenderer&)
                                                       {
                                                           system.GetSettings().moveWithTransform = false;
                                                           // It must not play by itself; its particles are to
                                                           // come from deaths in the root system.
                                                           system.GetSettings().playOnAwake = false;
                                                           SetConstantCurve(system.GetInitialModule().startSize, 0.3F);
                                                           SetConstantCurve(system.GetInitialModule().startLifetime, 0.4F);
                                                           ParticleSystemEmissionData& data =
                                                               system.GetEmissionModule().GetEmissionData();
                                                           // With the steady rate at 0, the one burst of five
                                                           // below is its only emission.
                                                           SetConstantCurve(data.rate, 0.0F);
                                                           data.burstCount = 1;
                                                           data.burstParticleCount[0] = 5;
                                                       });
                     // The burst draws through the root's renderer.
                     DestroyObjectImmediate(burst.GetGameObject().FindComponent(kClassIDParticleSystemRenderer), true);
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 18,
                               [&burst](ParticleSystem& system, ParticleSystemRenderer& renderer)
                               {
                                   system.GetSettings().moveWithTransform = false;
                                   // The first root particles die after 0.5 s, about 0.167 s
                                   // before the picture. The burst particles live 0.4 s, so those
                                   // already born are still there to be drawn.
                                   SetConstantCurve(system.GetInitialModule().startLifetime, 0.5F);
                                   SetConstantCurve(system.GetInitialModule().startSize, 0.8F);
                                   SubModule& sub = system.GetSubModule();
                                   sub.SetEnabled(true);
                                   sub.subEmitters[SubModule::kDeath] = PPtr<ParticleSystem>(&burst);
                                   renderer.SetSortMode(1);
                               });
                 });
}

TEST_F(ParticleSystemMesaTest, TwoThousandParticlesMatchTheirGolden)
{
    ExpectGolden("Many",
                 [this]
                 {
                     AddSystem(Vector3f(0.0F, 0.0F, 0.0F), 19,
                               [](ParticleSystem& system, ParticleSystemRenderer&)
                               {
                                   InitialModule& initial = system.GetInitialModule();
                                   // 3000 a second for 0.667 s gives about 2000 particles. The
                                   // limit of 3000 isn't reached, and with a life of 5 s none has
                                   // died by then.
                                   initial.maxNumParticles = 3000;
                                   SetConstantCurve(initial.startLifetime, 5.0F);
                                   SetConstantCurve(initial.startSize, 0.1F);
                                   SetConstantCurve(initial.startSpeed, 0.3F);
                                   SetConstantCurve(system.GetEmissionModule().GetEmissionData().rate, 3000.0F);
                               });
                 });
}
} // namespace
