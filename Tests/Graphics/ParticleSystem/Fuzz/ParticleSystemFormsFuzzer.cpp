// Reads arbitrary bytes as the stored form of a particle system (its settings
// and fifteen modules) or of a particle system renderer. A system is then
// loaded, a few particles are started through the initial and shape modules,
// the simulation hooks of the enabled modules run once, the emission count
// runs over one step, and the render values and bounds are computed. A second
// copy of the system, on an active game object, is then played (prewarming
// when the record asks for it) and run through a few frames of the frame
// update, then drawn once through a particle system renderer on a null
// device whose dynamic buffer lends exactly the memory asked for. A crash,
// hang, out-of-bounds access or undefined behaviour is a fault, and so is a
// record that does not write back what it read again.
//
// The player lets stored data ask for up to 2^31 - 1 particles per system;
// the harness caps them at kMaxFuzzSystemParticles, reported once on
// standard error when an input hits it. Sub-steps per update (through
// "speed" or a prewarm) are the engine's own bound; the engine's warnings and
// errors reach standard error too, each text once.
//
// Layout of an input: byte 0 holds option bits (bit 0: the renderer's form,
// else the system's; bit 1: the rest, after two bytes giving a position, is
// laid over a sample record of the form there, so that the damage lands
// inside a well-formed record; bit 2: the system's shape uses a sample mesh
// of a triangle strip with normals and colours; bit 3: the particles carry
// rotation axes and emission fractions; bits 4-6: the drawing renderer's
// mode, modulo five; bit 7: distance sorting), the rest is the record.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
// Particles a run starts at most.
constexpr int kMaxFuzzParticles = 48;
// The harness's ceiling on the particles of one system.
constexpr int kMaxFuzzSystemParticles = 10000;
// Distinct engine log texts shown at most.
constexpr std::size_t kMaxShownLogTexts = 64;
// The frame update's frames.
constexpr int kFuzzFrames = 4;
constexpr float kFuzzFrameTime = 1.0F / 30.0F;

std::vector<UInt8> gSamples[2];
Mesh* gMesh = nullptr;
// The drawing's device (its buffer lends exactly the capacity asked for) and
// the render manager's current camera.
ChunkRecordingDevice* gDevice = nullptr;
Camera* gCamera = nullptr;

Object* Make(bool renderer)
{
    Object* object = Object::Produce(renderer ? kClassIDParticleSystemRenderer : kClassIDParticleSystem, 0,
                                     kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

std::vector<UInt8> MakeSample(bool renderer)
{
    Object* object = Make(renderer);
    if (!renderer)
    {
        ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        system.GetShapeModule().type = ShapeModule::kMesh;
        system.GetShapeModule().placementMode = ShapeModule::kTriangle;
        system.GetEmissionModule().GetEmissionData().burstCount = 2;
        system.GetInitialModule().startColor.SetMinMaxState(kMinMaxGradientRandomBetweenTwoColors);
        system.GetInitialModule().startSize.SetMinMaxState(kMinMaxRandomBetweenTwoCurves);
        system.GetUVModule().SetEnabled(true);
        system.GetUVModule().animationType = 1;
        system.GetUVModule().tilesY = 4;
        system.GetForceModule().SetEnabled(true);
        system.GetForceModule().randomizePerFrame = true;
        system.GetClampVelocityModule().SetEnabled(true);
        system.GetColorBySpeedModule().SetEnabled(true);
        system.GetRotationModule().SetEnabled(true);
        system.GetVelocityModule().SetEnabled(true);
        system.GetVelocityModule().inWorldSpace = true;
    }
    else
        static_cast<ParticleSystemRenderer*>(object)->SetRenderMode(ParticleSystemRenderer::kMesh);
    std::vector<UInt8> bytes = WriteStoredForm(*object);
    DestroySingleObject(object);
    return bytes;
}

Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                   Vector3f(2, 2, 1)};
    const Vector3f normals[5] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0),
                                 Vector3f(0, 0, -1)};
    const ColorRGBA32 colors[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                   ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 9), ColorRGBA32(255, 255, 255, 0)};
    mesh->SetVertices(positions, 5);
    mesh->SetNormals(normals, 5);
    mesh->SetColors32(colors, 5);
    const UInt16 strip[7] = {0, 1, 2, 3, 3, 4, 4};
    mesh->SetSubMeshIndices16(strip, 7, 0, true);
    return mesh;
}

void RunSystem(ParticleSystem& system, bool withMesh, bool optionalArrays)
{
    if (withMesh)
        system.GetShapeModule().mesh = gMesh;
    system.AfterLoad(kAfterLoadFromDisk);

    ParticleSystemState& state = system.GetState();
    state.emitterMatrix.SetTR(Vector3f(1.0F, 2.0F, 3.0F), AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 0.5F));
    const ParticleSystemSpace space = system.GetSpace();
    ParticleSystemParticles& particles = system.GetParticles();
    if (optionalArrays)
    {
        particles.EnableAxisOfRotation();
        particles.EnableEmissionFraction();
    }

    // The emission count over one step, and a step that wraps the cycle.
    const float length = system.GetSettings().lengthInSec;
    int rateCount = 0;
    ParticleSystemEmissionData emission = system.GetEmissionModule().GetEmissionData();
    EmissionModule::Emit(emission, state.emission, Vector3f(0.0F, 1.0F, 0.0F), 0.0F, 0.03F, 0.03F, length, rateCount);
    EmissionModule::Emit(emission, state.emission, Vector3f(0.0F, 1.0F, 0.0F), length - 0.01F, 0.02F, 0.03F, length,
                         rateCount);

    const int count = std::clamp(system.GetInitialModule().maxNumParticles, 0, kMaxFuzzParticles);
    particles.Resize(std::size_t(count));
    system.GetInitialModule().Start(particles, state.emitterMatrix, 0, length * 0.5F, length);
    if (system.GetShapeModule().GetEnabled())
        system.GetShapeModule().Start(particles, state.emitterMatrix, 0);

    const float dt = 0.02F;
    const std::size_t n = particles.Count();
    system.GetInitialModule().ApplyGravity(space, particles, 0, n, dt, Vector3f(0.0F, -9.81F, 0.0F));
    if (system.GetRotationModule().GetEnabled())
        system.GetRotationModule().Update(particles, 0, n);
    if (system.GetVelocityModule().GetEnabled())
        system.GetVelocityModule().Update(space, particles, 0, n);
    if (system.GetForceModule().GetEnabled())
        system.GetForceModule().Update(space, particles, 0, n, dt);
    if (system.GetClampVelocityModule().GetEnabled())
        system.GetClampVelocityModule().Update(particles, 0, n);
    if (system.GetRotationBySpeedModule().GetEnabled())
        system.GetRotationBySpeedModule().Update(particles, 0, n);
    for (std::size_t i = 0; i < n; ++i)
    {
        particles.lifetime[i] -= dt;
        particles.position[i] = particles.position[i] + (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
    }

    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n);
    std::vector<float> frames(n);
    ParticleSystemRenderValues values;
    values.colors = colors.data();
    values.sizes = sizes.data();
    values.frames = frames.data();
    system.CalculateRenderValues(particles, values);
    system.CalculateBounds();
    system.UpdateRendererBounds();
    system.Clear();
}
// Reports a ceiling the first time an input reaches it.
void ReportCeiling(bool& reported, const char* what)
{
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr, "fuzz harness ceiling reached: %s\n", what);
}

// The record read into a system on an active game object, played and run
// through a few frames of the update.
void ApplyCeilings(ParticleSystem& system);

void Draw(Orvex::GameObject& gameObject, std::uint8_t options);

void RunFrames(const std::vector<UInt8>& record, std::uint8_t options)
{
    // The system and, read from the same record, its sub-emitter for all
    // three kinds. References to other objects are not the harness's: the
    // record's sub-emitters and planes would name whatever the object table
    // holds, so they are replaced by these two and a plane through the
    // sub-emitter's game object.
    Orvex::GameObject* gameObjects[2] = {MakeGameObject("Fuzz", true), MakeGameObject("FuzzSub", true)};
    ParticleSystem* systems[2];
    for (int k = 0; k < 2; ++k)
    {
        systems[k] = static_cast<ParticleSystem*>(
            AddComponentUnchecked(*gameObjects[k], kClassIDParticleSystem, nullptr, nullptr));
        ReadStoredForm(*systems[k], record);
        systems[k]->SetGameObjectInternal(gameObjects[k]);
    }
    for (int k = 0; k < 2; ++k)
    {
        for (PPtr<ParticleSystem>& sub : systems[k]->GetSubModule().subEmitters)
            sub = k == 0 ? systems[1] : nullptr;
        for (PPtr<Transform>& plane : systems[k]->GetCollisionModule().planes)
            plane = gameObjects[1]->QueryTransform();
    }
    GetTransform(*gameObjects[1]).SetPosition(Vector3f(0.0F, -1.0F, 0.0F));
    for (ParticleSystem* system : systems)
        ApplyCeilings(*system);

    ParticleSystem::GetUpdateList().clear();
    for (ParticleSystem* system : systems)
    {
        system->AfterLoad(kAfterLoadFromDisk);
        system->Stop();
        system->Play(true);
    }
    for (int frame = 0; frame < kFuzzFrames; ++frame)
    {
        std::vector<ParticleSystem*> listed;
        for (ListNode<ParticleSystem>& node : ParticleSystem::GetUpdateList())
            listed.push_back(node.GetData());
        ParticleSystem::UpdateSystems(listed.data(), listed.size(), kFuzzFrameTime, false);
    }
    Draw(*gameObjects[0], options);
    ParticleSystem::GetUpdateList().clear();
    for (Orvex::GameObject* gameObject : gameObjects)
        DestroyObjectImmediate(gameObject, true);
}

// The system (with its sub-emitter, which has no renderer of its own) drawn
// once by a renderer on its game object, seen by the current camera.
void Draw(Orvex::GameObject& gameObject, std::uint8_t options)
{
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        AddComponentUnchecked(gameObject, kClassIDParticleSystemRenderer, nullptr, nullptr));
    renderer->SetRenderMode((options >> 4 & 7) % 5);
    renderer->SetSortMode(options >> 7 & 1);
    renderer->SetMesh(PPtr<Mesh>(gMesh));
    renderer->AfterLoad(kAfterLoadFromDisk);
    GetGfxDevice().SetViewMatrix(gCamera->GetWorldToCameraMatrix().GetPtr());
    const ChannelBinding channels;
    renderer->Render(0, &channels);
    gDevice->Chunks().chunks.clear();
    gDevice->viewMatrices.clear();
    gDevice->drawViewMatrices.clear();
    gDevice->propertyEntryCounts.clear();
}

// The harness's ceiling, reported the first time an input hits it.
void ApplyCeilings(ParticleSystem& system)
{
    static bool particlesCapped = false;
    InitialModule& initial = system.GetInitialModule();
    if (initial.maxNumParticles > kMaxFuzzSystemParticles)
    {
        ReportCeiling(particlesCapped, "particles per system");
        initial.maxNumParticles = kMaxFuzzSystemParticles;
    }
}

// The engine's warnings and errors on standard error, each text the first
// time it comes.
void ShowEngineLog(const char* message, const char*, LogType type)
{
    static std::set<std::string> shown;
    if (type == kLogTypeLog || shown.size() >= kMaxShownLogTexts || !shown.insert(message).second)
        return;
    std::fprintf(stderr, "engine: %s\n", message);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    SetLogCallback(&ShowEngineLog, true);
    InitializeRendererTests();
    ParticleSystem::InitializeClass();
    BuildMessageHandlerTables();
    gMesh = MakeMesh();
    gDevice = new ChunkRecordingDevice();
    SetGfxDevice(gDevice);
    auto* renderManager = static_cast<RenderManager*>(
        Object::Produce(RenderManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kRenderManager, renderManager);
    Orvex::GameObject* eye = MakeGameObject("FuzzCamera");
    GetTransform(*eye).SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
    gCamera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    renderManager->SetCurrentCamera(gCamera);
    gSamples[0] = MakeSample(false);
    gSamples[1] = MakeSample(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool renderer = (data[0] & 1) != 0;
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 2) != 0, gSamples[renderer ? 1 : 0], record))
        return 0;

    Object* object = Make(renderer);
    ReadStoredForm(*object, record);
    // The record's game object is not the harness's either: it would name
    // whatever the object table holds (the camera's game object, say), which
    // the component's consistency check would then give this component.
    static_cast<Orvex::Component*>(object)->SetGameObjectInternal(nullptr);
    if (renderer)
    {
        ParticleSystemRenderer& particleRenderer = *static_cast<ParticleSystemRenderer*>(object);
        particleRenderer.CheckConsistency();
        particleRenderer.AfterLoad(kAfterLoadFromDisk);
        particleRenderer.UpdateLocalAABB();
    }
    else
    {
        RunSystem(*static_cast<ParticleSystem*>(object), (data[0] & 4) != 0, (data[0] & 8) != 0);
        RunFrames(record, data[0]);
    }

    const std::vector<UInt8> first = WriteStoredForm(*object);
    Object* again = Make(renderer);
    ReadStoredForm(*again, first);
    const bool same = WriteStoredForm(*again) == first;
    DestroySingleObject(again);
    DestroySingleObject(object);
    if (!same)
        __builtin_trap();
    return 0;
}
