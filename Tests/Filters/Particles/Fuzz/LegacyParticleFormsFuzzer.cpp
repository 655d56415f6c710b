// Reads arbitrary bytes as the stored form of one of the legacy particle
// components on a game object that has all three (an ellipsoid or a mesh
// emitter, an animator and a renderer), then runs what follows a load:
// AfterLoad, a few frames of the emitter pass (emission, the animator's step,
// the renderer's update) and one draw of the renderer through a camera on
// the null device. A crash, hang or out-of-bounds access is a fault, and so
// is a record that does not write back what it read again.
//
// Layout of an input: byte 0 picks the form (bits 0-1: 0 ellipsoid emitter,
// 1 mesh emitter, 2 animator, 3 renderer), the emitter beside an animator or
// renderer (bit 3: a mesh emitter, else an ellipsoid one) and the feeding
// (bit 2 clear: the rest is the record; set: the rest, after two bytes giving
// a position, is laid over a sample record of the form there, so that the
// damage lands inside a well-formed record).

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/Support/CubeMeshes.h"
#include "Tests/Support/StoredForms.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
enum Form
{
    kEllipsoidForm = 0,
    kMeshForm = 1,
    kAnimatorForm = 2,
    kRendererForm = 3,
};

struct Environment
{
    ManualPlatformClock clock;
    ScopedPlatformClock* clockScope = nullptr;
    GfxDeviceNull device;
    SceneTestBase* scene = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
    Mesh* cube = nullptr;
    std::vector<UInt8> samples[4];
};
Environment* gEnvironment = nullptr;

template <class T> T* InstallManager(int slot)
{
    T* manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(slot, manager);
    return manager;
}

// A cube of two triangles per face, as the sample mesh emitter's mesh.
struct Components
{
    Orvex::GameObject* gameObject = nullptr;
    ParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleRenderer* renderer = nullptr;

    Object* Of(int form) const
    {
        if (form == kAnimatorForm)
            return animator;
        if (form == kRendererForm)
            return renderer;
        return emitter;
    }
};

// An inactive game object with the three components.
Components MakeComponents(bool meshEmitter)
{
    Components made;
    made.gameObject = MakeGameObject("Particles", false);
    made.emitter = static_cast<ParticleEmitter*>(AddComponentUnchecked(
        *made.gameObject, meshEmitter ? kClassIDMeshParticleEmitter : kClassIDEllipsoidParticleEmitter, nullptr,
        nullptr));
    made.animator = static_cast<ParticleAnimator*>(
        AddComponentUnchecked(*made.gameObject, kClassIDParticleAnimator, nullptr, nullptr));
    made.renderer = static_cast<ParticleRenderer*>(
        AddComponentUnchecked(*made.gameObject, kClassIDParticleRenderer, nullptr, nullptr));
    if (meshEmitter)
        static_cast<MeshParticleEmitter*>(made.emitter)->SetMesh(PPtr<Mesh>(gEnvironment->cube));
    return made;
}

// Samples that exercise the branches: a moving, turning emitter with random
// velocities; a mesh emitter interpolating triangles; an animator with every
// force, growth and autodestruct; a stretched renderer with a sheet.
std::vector<UInt8> MakeSample(int form)
{
    Components made = MakeComponents(form == kMeshForm);
    made.emitter->m_RndVelocity = Vector3f(1.0F, 2.0F, 3.0F);
    made.emitter->m_RndRotation = true;
    made.emitter->m_RndAngularVelocity = 45.0F;
    if (form == kMeshForm)
        static_cast<MeshParticleEmitter*>(made.emitter)->m_InterpolateTriangles = true;
    made.animator->m_RndForce = Vector3f(1.0F, 1.0F, 1.0F);
    made.animator->m_Force = Vector3f(0.0F, -1.0F, 0.0F);
    made.animator->m_SizeGrow = 0.5F;
    made.animator->m_Damping = 0.5F;
    made.animator->SetAutodestruct(true);
    made.renderer->m_StretchParticles = ParticleRenderer::kStretched;
    made.renderer->m_UVAnimation = UVAnimation{4, 2, 3.0F};
    const std::vector<UInt8> sample = WriteStoredForm(*made.Of(form));
    DestroyObjectImmediate(made.gameObject, true);
    return sample;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    InitializeRendererTests();
    gEnvironment = new Environment();
    gEnvironment->clockScope = new ScopedPlatformClock(gEnvironment->clock);
    gEnvironment->clock.SetTime(10.0);
    SetGfxDevice(&gEnvironment->device);
    gEnvironment->scene = new SceneTestBase();
    RenderManager* renderManager = InstallManager<RenderManager>(ManagerContext::kRenderManager);
    gEnvironment->time = InstallManager<TimeManager>(ManagerContext::kTimeManager);
    gEnvironment->time->AfterLoad(kAfterLoadDefault);
    gEnvironment->delayedCalls = InstallManager<DelayedCallManager>(ManagerContext::kDelayedCallManager);
    gEnvironment->time->Update();
    gEnvironment->time->Update();
    Orvex::GameObject* eye = MakeGameObject("Camera");
    GetTransform(*eye).SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
    renderManager->SetCurrentCamera(
        static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr)));
    gEnvironment->cube = MakeDrawableCubeMesh();
    for (int form = 0; form < 4; ++form)
        gEnvironment->samples[form] = MakeSample(form);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int form = data[0] & 3;
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 4) != 0, gEnvironment->samples[form], record))
        return 0;

    // Every input starts from the same generators.
    for (int slot = 1; slot <= 4; ++slot)
        GetEngineSeams().seedRandomGenerator[slot](UInt32(slot + 1));
    const bool meshEmitter = form == kMeshForm || (form != kEllipsoidForm && (data[0] & 8) != 0);
    Components made = MakeComponents(meshEmitter);
    Object& fuzzed = *made.Of(form);
    ReadStoredForm(fuzzed, record);
    static_cast<Orvex::Component&>(fuzzed).SetGameObjectInternal(made.gameObject);
    const std::vector<UInt8> first = WriteStoredForm(fuzzed);
    ReadStoredForm(fuzzed, first);
    static_cast<Orvex::Component&>(fuzzed).SetGameObjectInternal(made.gameObject);
    if (WriteStoredForm(fuzzed) != first)
        __builtin_trap();

    fuzzed.CheckConsistency();
    made.gameObject->Activate();
    made.emitter->AfterLoad(kAfterLoadFromDisk);
    made.animator->AfterLoad(kAfterLoadFromDisk);
    made.renderer->AfterLoad(kAfterLoadFromDisk);
    const InstanceID id = made.gameObject->GetInstanceID();
    for (int frame = 0; frame < 4; ++frame)
    {
        gEnvironment->clock.Advance(1.0 / 30.0);
        gEnvironment->time->Update();
        ParticleEmitter::UpdateAllEmitters();
        Renderer::UpdateAllRenderers();
        // Where an autodestruct's destruction happens.
        gEnvironment->delayedCalls->Update(-1);
    }
    if (Object::LookupInstanceID(id) != nullptr)
    {
        const ChannelBinding binding;
        made.renderer->GetWorldAABB();
        made.renderer->Render(0, &binding);
        DestroyObjectImmediate(made.gameObject, true);
    }
    return 0;
}
