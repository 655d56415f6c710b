/*
 * Plays, simulates and prewarms particle systems and passes their bounds to the renderers. A frame
 * takes a snapshot of the update list, shares out one buffer of spawn requests, prepares the
 * systems on the calling thread, and simulates them as jobs when there are several. Each
 * simulation is cut into sub-steps that first update the living particles and then emit new ones.
 * A job only queues requests for its sub-emitters; the particles themselves are added after all
 * jobs have ended, because that changes other systems.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/PreSimulationPass.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubEmitterSpawnRequest.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace
{
// The system seed counter; the first system loaded without a seed gets 4920.
UInt32 gSystemSeedCounter = 4919;

// Each side of the bounds grows by this share of the largest particle size.
constexpr float kBoundsSizeFactor = 1.42F * 0.5F;

// The built-in material a new system's renderer starts with.
constexpr const char* kDefaultParticleMaterial = "Default-Particle.mat";

// A module's nested structure, then its clamps (with every visitor).
template <class Module, class TransferFunction> void TransferModule(Module& module, TransferFunction& transfer)
{
    transfer.Transfer(module, Module::GetTypeString());
    // The check has to follow the transfer. MinMaxCurve builds its polynomials while it is read,
    // from the scalar as stored, so a check that then raises the scalar, as InitialModule's does,
    // must build them again.
    module.CheckConsistency();
}

// Gives null both without a game object and without a renderer on it, so callers must test the
// result before they use it.
ParticleSystemRenderer* FindRenderer(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(gameObject->FindComponent(kClassIDParticleSystemRenderer));
}
} // namespace

ParticleSystem::ParticleSystem(MemLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), m_Settings(std::make_unique<ParticleSystemSettings>()),
      m_State(std::make_unique<ParticleSystemState>()), m_ShapeModule(this),
      m_SizeModule(std::make_unique<SizeModule>()), m_RotationModule(std::make_unique<RotationModule>()),
      m_ColorModule(std::make_unique<ColorModule>()), m_UVModule(std::make_unique<UVModule>()),
      m_VelocityModule(std::make_unique<VelocityModule>()), m_ForceModule(std::make_unique<ForceModule>()),
      m_ClampVelocityModule(std::make_unique<ClampVelocityModule>()),
      m_SizeBySpeedModule(std::make_unique<SizeBySpeedModule>()),
      m_RotationBySpeedModule(std::make_unique<RotationBySpeedModule>()),
      m_ColorBySpeedModule(std::make_unique<ColorBySpeedModule>()),
      m_CollisionModule(std::make_unique<CollisionModule>()), m_SubModule(std::make_unique<SubModule>()),
      m_UpdateListNode(this)
{
}

ParticleSystem::~ParticleSystem()
{
    m_State.reset();
    m_Settings.reset();
    m_SizeModule.reset();
    m_RotationModule.reset();
    m_ColorModule.reset();
    m_UVModule.reset();
    m_VelocityModule.reset();
    m_ForceModule.reset();
    m_ClampVelocityModule.reset();
    m_SizeBySpeedModule.reset();
    m_RotationBySpeedModule.reset();
    m_ColorBySpeedModule.reset();
    m_CollisionModule.reset();
    m_SubModule.reset();
    // A node left on the list would have the next UpdateAll collect a system that no longer
    // exists.
    m_UpdateListNode.RemoveFromList();
}

void ParticleSystem::RegisterClass()
{
    RegisterDerivedClass<ParticleSystem>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleSystem>(label, mode, __FILE__, __LINE__); });
}

void ParticleSystem::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDParticleSystem, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.OnMeshDeleted(); },
        kOnDidModifyMeshDelete.parameterType);
    // The triangle table is derived from the mesh, so a changed mesh needs it built anew.
    RegisterMessageCallback(
        kClassIDParticleSystem, kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.BuildTriangleTable(); },
        kOnDidModifyMesh.parameterType);
    GetPlayerLoopSeams().updateAllParticleSystems = &ParticleSystem::UpdateAll;
}

void ParticleSystem::CleanupClass()
{
    GetUpdateList().clear();
    GetPlayerLoopSeams().updateAllParticleSystems = nullptr;
}

UInt32 ParticleSystem::s_WalkStamp = 0;

ParticleSystem::UpdateList& ParticleSystem::GetUpdateList()
{
    static UpdateList list;
    return list;
}

UInt32 ParticleSystem::GetSeedCounter()
{
    return gSystemSeedCounter;
}

// Object -------------------------------------------------------------------------

void ParticleSystem::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const UInt32 seed = m_Settings->randomSeed;
    // A stored seed of 0 takes the next counter value, so that systems without a seed differ from
    // one another. The shape module is handed the stored seed itself and therefore still sees the
    // 0.
    m_InitialModule.GetRandom().SetSeed(seed != 0 ? seed : ++gSystemSeedCounter);
    m_ShapeModule.AfterLoad(seed);
    if (!IsActive())
        return;
    // The first emitter velocity is measured from this position. Without it, the way from a stale
    // position to the present one would count as movement and, with emission over distance, give
    // birth to particles along it.
    if (Transform* transform = GetGameObject().QueryTransform())
        m_State->previousPosition = transform->GetPosition();
    if (IsWorldRunning() && m_Settings->playOnAwake)
        Play(true);
    // The system is listed also when it does not play, since its emitter matrix and bounds are
    // still refreshed each frame.
    GetUpdateList().push_back(m_UpdateListNode);
}

void ParticleSystem::ResetFull()
{
    Super::ResetFull();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || FindRenderer(*this) != nullptr)
        return;
    std::string error;
    Orvex::Component* added = AddComponent(*gameObject, kClassIDParticleSystemRenderer, nullptr, &error);
    if (added == nullptr)
    {
        LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogEngineLog, GetInstanceID(), 0);
        return;
    }
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(*added);
    Object* resource = GetBuiltinResourceManager().GetResource(kClassIDMaterial, kDefaultParticleMaterial);
    // A missing resource or one of another class ends up as a null material, which is still stored
    // in slot 0 below.
    Orvex::Material* material = resource != nullptr && IsDerivedFrom(resource, kClassIDMaterial)
                                    ? static_cast<Orvex::Material*>(resource)
                                    : nullptr;
    // Slot 0 must exist before SetMaterial writes to it.
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
}

void ParticleSystem::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_UpdateListNode.RemoveFromList();
}

// Playing -----------------------------------------------------------------------

void ParticleSystem::Play(bool allowPrewarm)
{
    ParticleSystemState& state = *m_State;
    // EstimateSubEmitterRequests sets this flag in the systems a parent spawns into; they are
    // started by StartForSubEmission instead.
    if (state.isSubEmitter)
        return;
    state.stopEmission = false;
    state.playing = true;
    // With needsRestart off, as Simulate leaves it, playing goes on from the current cycle time.
    // Only a restart gets past this point.
    if (!state.needsRestart)
        return;
    // A prewarm takes the place of the start delay. Simulate passes allowPrewarm as false when it
    // calls Play itself, which keeps one prewarm from starting inside another.
    if (!m_Settings->prewarm)
        state.delayRemaining = m_Settings->startDelay;
    else if (allowPrewarm && m_Settings->looping)
        Simulate(0.0F);
    // Simulate has set playing to false, so it is set once more. The cycle time, the left-over
    // time and the emission state start afresh, while particles made by a prewarm stay.
    state.playing = true;
    state.time = 0.0F;
    state.accumulatedTime = 0.0F;
    state.emission = ParticleSystemEmissionState();
    GetUpdateList().push_back(m_UpdateListNode);
}

void ParticleSystem::Stop()
{
    // Only the emission ends here. The living particles go on until UpdateRendererBounds finds
    // none left and ends the playing, and needsRestart makes the next Play begin a new cycle.
    m_State->needsRestart = true;
    m_State->stopEmission = true;
}

void ParticleSystem::Clear()
{
    m_Particles.Resize(0);
    // With the emission stopped and no particles left there is nothing to wait for, so playing
    // ends at once.
    if (m_State->stopEmission)
        m_State->playing = false;
    m_UpdateListNode.RemoveFromList();
    CalculateBounds();
    UpdateRendererBounds();
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    return ColorRGBAf(m_InitialModule.startColor.maxColor);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& color)
{
    m_InitialModule.startColor.maxColor = ColorRGBA32::FromColorRGBAf(color);
}

ParticleSystemSpace ParticleSystem::GetSpace() const
{
    ParticleSystemSpace space;
    // With moveWithTransform the particle arrays are in the emitter's space, and emitterMatrix is
    // what turns them into world space.
    space.particlesInWorldSpace = !m_Settings->moveWithTransform;
    space.emitterMatrix = m_State->emitterMatrix;
    return space;
}

// For the renderer ----------------------------------------------------------------

void ParticleSystem::CalculateRenderValues(const ParticleSystemParticles& particles, ParticleSystemRenderValues& out)
{
    // The modules work on copies, so the particles keep their start colour and size. Written back
    // instead, a size factor of 0.5 would halve the particle again at every call. The colour and
    // size buffers must hold Count() entries, while frames may be null.
    const std::size_t count = particles.Count();
    std::copy(particles.color.begin(), particles.color.begin() + count, out.colors);
    std::copy(particles.size.begin(), particles.size.begin() + count, out.sizes);
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(particles, out.colors);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(particles, out.colors);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(particles, out.sizes);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(particles, out.sizes);
    if (m_UVModule->GetEnabled() && out.frames != nullptr)
        m_UVModule->Update(particles, out.frames);
}

void ParticleSystem::CalculateBounds()
{
    MinMaxAABB& bounds = m_State->bounds;
    const std::size_t count = m_Particles.Count();
    // Without a particle the box has nothing to grow around, so an empty system gets a box of no
    // extent at the origin.
    if (count == 0)
    {
        bounds = MinMaxAABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
        return;
    }
    // Grown in locals, which the stores of the loop cannot touch.
    MinMaxAABB box;
    const Vector3f* position = m_Particles.position.data();
    for (std::size_t i = 0; i < count; ++i)
        box.Encapsulate(position[i]);
    // A maxSize of 2 widens the box by 2 x 0.71 = 1.42 on each side. CacheRenderSettings sets
    // maxSize, so it has to run before this in an update.
    const float grow = m_State->maxSize * kBoundsSizeFactor;
    const Vector3f margin(grow, grow, grow);
    bounds.m_Min = box.m_Min - margin;
    bounds.m_Max = box.m_Max + margin;
}

void ParticleSystem::UpdateRendererBounds()
{
    ParticleSystemState& state = *m_State;
    // This is where a stopped system ends, once its last particle is gone. Leaving the update list
    // here does not disturb UpdateSystems, which works on an array of pointers and not on the
    // list.
    if (m_Particles.Count() == 0 && state.playing && state.stopEmission)
    {
        state.playing = false;
        m_UpdateListNode.RemoveFromList();
    }
    ParticleSystemRenderer* renderer = FindRenderer(*this);
    if (renderer == nullptr)
        return;
    AABB box(state.bounds);
    // Such particles are bounded in the emitter's space, so the box is turned into world space.
    // Scale is left out, in keeping with the emitter matrix, which has none either.
    if (m_Settings->moveWithTransform)
    {
        if (Transform* transform = GetGameObject().QueryTransform())
            TransformAABBPositionRotation(box, transform->GetPosition(), transform->GetRotation(), box);
    }
    renderer->SetBounds(box);
}

// The frame update ------------------------------------------------------------------

namespace
{
// Frame times below this do nothing; the spawn catch-up step must exceed it.
constexpr float kMinimumFrameTime = 1e-4F;
// A sub-step below this skips the whole simulation of a system for the frame.
constexpr float kMinimumStepTime = 1e-5F;
// The longest sub-step in seconds.
constexpr float kMaximumStepTime = 0.03F;
// The most sub-steps one update of a system takes, as the time manager bounds
// the fixed steps of a frame by its maximum step: a speed or a prewarm that
// asks for more simulates this many and drops the rest of its time, so that
// no stored value makes a frame as long as it likes.
constexpr int kMaxSubStepsPerUpdate = 1000;
// The most spawn requests one system may queue in one frame.
constexpr std::uint64_t kMaxSpawnRequests = 1024;
// Death and collision requests: the sub-emitter's bursts at time 0 (and a
// negligible part of its rate) over this interval of a cycle of length 1.
constexpr float kDeathEmissionInterval = 1e-4F;
// The priority of the update's job group.
constexpr int16_t kUpdateJobPriority = 1;
// Added to a prewarmed system's emission fraction.
constexpr float kPrewarmFractionBias = 1e-4F;

// The physics gravity through the physics manager's hook (its default
// without one), and the fixed step.
ParticleSystemFrameValues ReadFrameValues()
{
    // UpdateSystems reads these values once and copies them into each system, so the jobs do not
    // have to ask the managers.
    ParticleSystemFrameValues values;
    if (GameManager* physics = GetGameManagerForHooks(ManagerContext::kPhysicsManager))
        values.gravity = physics->GetGravity();
    if (TimeManager* time = GetTimeManagerIfExists())
        values.fixedDeltaTime = time->GetFixedDeltaTime();
    return values;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // The room left is tested before adding, because the sum itself would wrap round to a small
    // number.
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    // The test of a against 0 comes first since the division would otherwise be by zero.
    if (a != 0 && b > UINT64_MAX / a)
        return UINT64_MAX;
    return a * b;
}

int SaturatingIntAdd(int a, int b)
{
    // Two ints cannot overflow a 64-bit sum, so the clamp sees the true result.
    return int(std::clamp<std::int64_t>(std::int64_t(a) + std::int64_t(b), INT_MIN, INT_MAX));
}

// Particle i ages by dt; false when it died (its lifetime fell below 0).
[[gnu::always_inline]] inline bool AgeParticle(const ParticleArrays& p, std::size_t i, float dt)
{
    p.lifetime[i] -= dt;
    // A particle at exactly 0 still lives: a lifetime of 0.5 aged twice by 0.25 gets to 0 and dies
    // only at the third step.
    return !(p.lifetime[i] < 0.0F);
}

// Particle i moves and turns for dt seconds.
[[gnu::always_inline]] inline void MoveParticle(const ParticleArrays& p, std::size_t i, float dt)
{
    p.position[i] = p.position[i] + (p.velocity[i] + p.animatedVelocity[i]) * dt;
    p.rotation[i] = p.rotation[i] + p.angularVelocity[i] * dt;
}

// Particles [from, count) for dt seconds: apply(i) (the modules), then the
// particle ages and moves, or, when it died, kill(i, count) removes it by
// moving the last particle into its slot, which is taken next. A particle's
// modules read and write that particle alone, so applying them as it is
// reached gives what a pass over all of them first gives. The inner loop
// makes no call up to the next particle that dies; killing leaves the
// arrays where they are.
template <class Apply, class Kill>
[[gnu::always_inline]] inline void StepParticles(const ParticleArrays& p, std::size_t from, std::size_t& count,
                                                 float dt, Apply&& apply, Kill&& kill)
{
    // The loop header does not advance i, so the particle moved into a freed slot gets its own
    // step. With three particles of which 1 dies, particle 2 is copied to slot 1, count drops to
    // 2, and slot 1 is stepped again with its new content.
    for (std::size_t i = from; i < count; kill(i, count))
    {
        const std::size_t n = count;
        for (; i < n; ++i)
        {
            apply(i);
            if (!AgeParticle(p, i, dt))
                break;
            MoveParticle(p, i, dt);
        }
        // Getting to n means that nobody died. Without this exit the loop header would call kill
        // for the slot past the last particle.
        if (i == n)
            break;
    }
}

// x -= step, false (x kept) when that no longer changes x.
bool TakeStep(float& x, float step)
{
    // This guards loops that count time down. A float of 16777216 less 0.25 rounds back to
    // 16777216, so a loop waiting for it to shrink would never end.
    const float next = x - step;
    if (next == x)
        return false;
    x = next;
    return true;
}

// The systems of the update list in their order, kept from frame to frame so
// that a steady frame does not allocate.
dynamic_array<ParticleSystem*>& GetUpdateSnapshot()
{
    static dynamic_array<ParticleSystem*> snapshot(kMemDefault);
    return snapshot;
}

// One link of the chain CalculateMaxLifetime is on.
struct LifetimeChain
{
    const ParticleSystem* system;
    const LifetimeChain* parent;
};

// Walks from the innermost link outwards; a null chain contains nothing.
bool IsOnChain(const LifetimeChain* chain, const ParticleSystem* system)
{
    for (; chain != nullptr; chain = chain->parent)
        if (chain->system == system)
            return true;
    return false;
}

// Gives the longest sum of start lifetimes along a path of sub-emitters, or 0 without any. With
// base 2, a sub-emitter of 3 and one of 1 below it, x is 5 and then 6, and the result is 6. Each
// call puts its link on its own stack frame, and systems already on the chain are skipped, because
// sub-emitters that refer to each other would recurse without end.
float MaxLifetimeOnChain(ParticleSystem& system, float base, const LifetimeChain* chain)
{
    const LifetimeChain link = {&system, chain};
    float result = 0.0F;
    ParticleSystem* subEmitters[SubModule::kKindCount];
    system.GetSubModule().GetSubEmitters(subEmitters);
    for (ParticleSystem* sub : subEmitters)
    {
        if (sub == nullptr || IsOnChain(&link, sub))
            continue;
        const float x = base + sub->GetInitialModule().startLifetime.GetScalar();
        result = std::max({result, x, MaxLifetimeOnChain(*sub, x, &link)});
    }
    return result;
}
} // namespace

void ParticleSystem::UpdateAll()
{
    TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    const float dt = time->GetDeltaTime();
    // The negated comparison also turns away a NaN time.
    if (!(dt >= kMinimumFrameTime))
        return;
    // The list cannot be walked directly during the update: UpdateRendererBounds takes finished
    // systems off it, and StartForSubEmission adds others.
    dynamic_array<ParticleSystem*>& snapshot = GetUpdateSnapshot();
    snapshot.resize_uninitialized(0);
    for (ListNode<ParticleSystem>& node : GetUpdateList())
        snapshot.push_back(node.GetData());
    UpdateSystems(snapshot.data(), snapshot.size(), dt, false);
}

void ParticleSystem::UpdateSystems(ParticleSystem* const* systems, std::size_t count, float dt, bool fixed)
{
    // Simulate can ask for such a short time as well. Nothing is simulated then, but the emitter
    // state and the renderers' bounds are still brought up to date.
    if (!(dt >= kMinimumFrameTime))
    {
        for (std::size_t i = 0; i < count; ++i)
            if (systems[i]->PrepareUpdate(dt))
                systems[i]->UpdateRendererBounds();
        return;
    }
    const ParticleSystemFrameValues values = ReadFrameValues();

    // The request capacities, then one buffer for all of them.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        ParticleSystemState& state = *systems[i]->m_State;
        // The estimate also marks the sub-emitters and copies their emission settings into this
        // system's state, so it is needed even where the capacity turns out to be 0.
        const std::uint64_t capacity =
            std::min(systems[i]->EstimateSubEmitterRequests(dt, fixed, values), kMaxSpawnRequests);
        state.spawnRequests = nullptr;
        state.spawnRequestCount = 0;
        state.spawnRequestCapacity = std::size_t(capacity);
        total += capacity;
    }
    // The allocation may return null when memory is short. The capacities then become 0 below, and
    // the update goes on without spawning into sub-emitters.
    SubEmitterSpawnRequest* buffer = nullptr;
    if (total != 0)
        buffer = static_cast<SubEmitterSpawnRequest*>(
            AllocateWithLabel(std::size_t(total) * sizeof(SubEmitterSpawnRequest), alignof(SubEmitterSpawnRequest),
                              kMemGeometryTemp, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));

    // Every system is prepared and gets its slice before the first job is
    // queued: preparing may touch other systems (the rotation axes of
    // sub-emitters), which a running job must not see change. A system
    // that takes no part gets no slice and capacity 0, so its requests are
    // dropped.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *systems[i];
        ParticleSystemState& state = *system.m_State;
        system.m_JobPrepared = system.PrepareUpdate(dt);
        if (!system.m_JobPrepared || buffer == nullptr)
            state.spawnRequestCapacity = 0;
        else
        {
            state.spawnRequests = buffer + offset;
            offset += state.spawnRequestCapacity;
        }
        // A job receives nothing but the system's pointer, so its arguments travel in the system.
        system.m_JobTimeStep = dt;
        system.m_JobFixedStep = fixed ? 1 : 0;
        system.m_JobValues = values;
    }

    // Every system's job goes to the scheduler, so that the work it counts
    // to wake workers is the whole update's; this thread runs the jobs no
    // worker has taken when it waits. One system is run here, without a
    // group.
    std::size_t jobs = 0;
    for (std::size_t i = 0; i < count; ++i)
        jobs += systems[i]->m_JobPrepared ? 1 : 0;
    JobScheduler* scheduler = GetJobScheduler();
    const JobGroupID group = scheduler != nullptr && jobs > 1 ? scheduler->BeginGroup(kUpdateJobPriority) : -1;
    for (std::size_t i = 0; i < count; ++i)
    {
        ParticleSystem* system = systems[i];
        if (!system->m_JobPrepared)
            continue;
        // Without a group, or when the scheduler does not take the job, the system is updated here
        // at once, so each prepared system is simulated either way.
        if (group < 0 || !scheduler->SubmitJob(group, &ParticleSystem::UpdateJob, system, nullptr))
            UpdateJob(system);
    }
    // The spawning below must not begin before this returns: it grows the arrays of other systems,
    // which their jobs could still be using.
    if (group >= 0)
        scheduler->WaitForGroup(group);

    // Spawning into sub-emitters, in list order; every slice is emptied.
    for (std::size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *systems[i];
        ParticleSystemState& state = *system.m_State;
        // Spawning can make the sub-emitter queue requests of its own. If it stands later in the
        // array they are handled on its turn; if it came earlier its capacity is already 0, and
        // they are dropped.
        if (state.spawnRequestCount > 0)
            system.ProcessSpawnRequests(fixed, values);
        state.spawnRequests = nullptr;
        state.spawnRequestCount = 0;
        state.spawnRequestCapacity = 0;
        state.birthSubStartDelay = 0.0F;
        state.birthSubDuration = 0.0F;
        state.birthSubLifetime = 0.0F;
        for (bool& has : state.hasSubEmitter)
            has = false;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *systems[i];
        // The bounds go out after the spawning, so that a stopped sub-emitter which has just
        // received particles is not taken for finished.
        system.UpdateRendererBounds();
        // The simulation only raises the flag. The message is written here, on the calling thread,
        // and the second flag keeps it from being repeated every frame.
        if (system.m_GrowthRefused && !system.m_GrowthRefusalLogged)
        {
            system.m_GrowthRefusalLogged = true;
            ErrorStringObject("Particle system: the particles could not grow; the new particles are dropped.",
                              system.GetInstanceID());
        }
        if (system.m_SubStepsBounded && !system.m_SubStepBoundLogged)
        {
            system.m_SubStepBoundLogged = true;
            WarningStringObject("Particle system: an update asked for more than " +
                                    std::to_string(kMaxSubStepsPerUpdate) +
                                    " sub-steps; the time beyond them is dropped, so the system runs slower than "
                                    "its speed asks.",
                                system.GetInstanceID());
        }
    }
    // The slices were reset to null above, so no system of this update keeps a pointer into the
    // buffer.
    FreeWithLabel(buffer, kMemGeometryTemp);
}

void* ParticleSystem::UpdateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    system.UpdateSimulation(system.m_JobTimeStep, system.m_JobFixedStep != 0, system.m_JobValues);
    return nullptr;
}

bool ParticleSystem::PrepareUpdate(float dt)
{
    if (!IsActive())
        return false;
    ParticleSystemState& state = *m_State;
    state.emitByDistance = m_EmissionModule.GetEmissionData().type == 1;
    Transform* transform = GetGameObject().QueryTransform();
    if (transform != nullptr)
        state.emitterMatrix = transform->GetLocalToWorldMatrixNoScale();
    else
        state.emitterMatrix.SetIdentity();
    // The velocity is the distance moved over the frame time: 0.5 units in 0.02 s give 25 units
    // per second. Particles that move with the transform get 0, as they are carried along anyway.
    // When dt is too short to divide by, previousPosition also stays, so the movement is counted
    // in a later frame.
    if (state.playing && dt > kMinimumFrameTime)
    {
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
        if (m_Settings->moveWithTransform)
            state.emitterVelocity = Vector3f(0.0F, 0.0F, 0.0F);
        else
            state.emitterVelocity = (position - state.previousPosition) / dt;
        state.previousPosition = position;
    }
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->PrepareFrame(*this);
    if (ParticleSystemRenderer* renderer = FindRenderer(*this))
    {
        state.sortMode = renderer->GetSortMode();
        // Mesh particles need the array of rotation axes, and the recursion reaches the
        // sub-emitters too, which is why this may not run beside their jobs.
        if (renderer->GetRenderMode() == ParticleSystemRenderer::kMesh)
            ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(*this, true);
    }
    // InitialModule::Start fills this array only while it is in use, so it has to be enabled
    // before the simulation gives birth to particles.
    if (m_SubModule->GetEnabled() && m_SubModule->GetSubEmitter(SubModule::kBirth) != nullptr)
        m_Particles.EnableEmissionFraction();
    return true;
}

// Gives an upper estimate of the requests a frame can queue: one per particle, sub-step and kind,
// with no particle assumed to die. With 10 particles, no births, two steps and one kind, s is 20
// and c is 10, which with the fixed 5 makes 35. Systems without sub-emitters get 0.
std::uint64_t ParticleSystem::EstimateSubEmitterRequests(float dt, bool fixed, const ParticleSystemFrameValues& values)
{
    if (!m_SubModule->GetEnabled())
        return 0;
    ParticleSystemState& state = *m_State;
    std::uint64_t kinds = 0;
    ParticleSystem* subEmitters[SubModule::kKindCount];
    m_SubModule->GetSubEmitters(subEmitters);
    for (int kind = 0; kind < SubModule::kKindCount; ++kind)
    {
        ParticleSystem* sub = subEmitters[kind];
        if (sub == nullptr)
            continue;
        // EmitSubParticles counts with the copy made here. Using the sub-emitter's own curves from
        // this job could collide with that system's job, as evaluating them may write their
        // caches.
        state.hasSubEmitter[kind] = true;
        // Assigned into the existing copy, whose storage is reused.
        state.subEmission[kind] = sub->m_EmissionModule.GetEmissionData();
        // A sub-emitter gives birth only on behalf of its parent, so its own emission is switched
        // off again each frame.
        sub->m_State->stopEmission = true;
        sub->m_State->isSubEmitter = true;
        ++kinds;
    }
    if (kinds == 0)
        return 0;
    if (ParticleSystem* birth = subEmitters[SubModule::kBirth])
    {
        state.birthSubStartDelay = birth->m_Settings->startDelay;
        // FLT_MAX stands for a looping sub-emitter, whose duration has no end.
        state.birthSubDuration = birth->m_Settings->looping ? FLT_MAX : birth->m_Settings->lengthInSec;
        state.birthSubLifetime = birth->m_InitialModule.startLifetime.GetScalar();
    }

    // The parent's emission over the frame, counted but not emitted.
    const float step = GetStepTime(dt, fixed, values.fixedDeltaTime);
    const float length = m_Settings->lengthInSec;
    const bool looping = m_Settings->looping;
    ParticleSystemEmissionData& emission = m_EmissionModule.GetEmissionData();
    // Counting with a scratch state leaves state.emission alone; otherwise the simulation would
    // start from a fraction already used up.
    ParticleSystemEmissionState scratch;
    float t = state.time;
    float remaining = dt;
    std::uint64_t c = m_Particles.Count();
    std::uint64_t s = 0;
    // The count only grows: once it reaches the most one system may queue,
    // further steps cannot change the capped result. The simulation takes
    // at most kMaxSubStepsPerUpdate sub-steps, and so does this walk.
    for (int taken = 0; taken < kMaxSubStepsPerUpdate && step > 0.0F && remaining >= step &&
                        SaturatingMultiply(kinds, SaturatingAdd(SaturatingAdd(s, c), 5)) < kMaxSpawnRequests &&
                        TakeStep(remaining, step);
         ++taken)
    {
        const float t1 = WrapCycleTime((dt - remaining) + t);
        const float duration = looping ? step : t1 - t;
        int rateCount = 0;
        c = SaturatingAdd(c, std::uint64_t(EmissionModule::Emit(emission, scratch, state.emitterVelocity, t, t1,
                                                                duration, length, rateCount)));
        s = SaturatingAdd(s, c);
        t = t1;
    }
    return SaturatingMultiply(kinds, SaturatingAdd(SaturatingAdd(s, c), 5));
}

// Cuts a time into equal steps of at most 0.03 s: 0.1 / 0.03 rounds up to 4, so the step is 0.025.
// Times up to 0.03 are one step, and a fixed update ignores x altogether.
float ParticleSystem::GetStepTime(float x, bool fixed, float fixedDeltaTime)
{
    if (fixed)
        return fixedDeltaTime;
    if (x <= kMaximumStepTime)
        return x;
    return x / std::ceil(x / kMaximumStepTime);
}

float ParticleSystem::WrapCycleTime(float t) const
{
    const float length = m_Settings->lengthInSec;
    // In a cycle of 5 s a time of 5.5 becomes 0.5 when looping and stays at 5 when not.
    return m_Settings->looping ? std::fmod(t, length) : std::min(t, length);
}

void ParticleSystem::UpdateSimulation(float dt, bool fixed, const ParticleSystemFrameValues& values)
{
    ParticleSystemState& state = *m_State;
    // A negative speed counts as 0, since the simulation cannot run backwards.
    const float scaled = dt * std::max(m_Settings->speed, 0.0F);
    const float step = GetStepTime(scaled, fixed, values.fixedDeltaTime);
    // The negated test also catches NaN. The bounds and the particle order of the previous update
    // then stay as they are.
    if (!(step >= kMinimumStepTime))
        return;
    if (state.playing)
    {
        state.accumulatedTime += scaled;
        // Emission over distance is counted once for the whole frame, because emitterVelocity is
        // an average over that frame. SimulateSteps passes emit as false in this mode, so nothing
        // is counted twice.
        if (state.emitByDistance)
        {
            const float t0 = state.time;
            const float t1 = WrapCycleTime(state.accumulatedTime + state.time);
            Emit(t0, t1, scaled, true, values);
        }
        SimulateSteps(step, values);
        // The largest size has to be known before CalculateBounds uses it for the margin.
        CacheRenderSettings();
    }
    CalculateBounds();
    // Sorting comes after the steps because a kill moves the last particle into the freed slot and
    // so upsets the order.
    if (state.sortMode > 1)
        ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, m_Particles, state.sortMode);
}

void ParticleSystem::SimulateSteps(float step, const ParticleSystemFrameValues& values)
{
    ParticleSystemState& state = *m_State;
    // The delay uses up the time first. With 0.05 s of delay left and 0.08 s gathered,
    // delayRemaining falls to -0.03, so 0.03 s remain to be simulated and the delay becomes 0.
    // With only 0.02 s gathered, 0.03 s of delay are left and no step is taken.
    if (state.delayRemaining > 0.0F)
    {
        state.delayRemaining -= state.accumulatedTime;
        state.accumulatedTime = std::max(-state.delayRemaining, 0.0F);
        state.delayRemaining = std::max(state.delayRemaining, 0.0F);
    }
    int steps = SaturatingFloatToInt(state.accumulatedTime / step);
    const bool bounded = steps > kMaxSubStepsPerUpdate;
    if (bounded)
    {
        // Half a step more than the bound, so that rounding in the sum
        // cannot cost the last step; nothing is carried to the next update.
        steps = kMaxSubStepsPerUpdate;
        state.accumulatedTime = (float(kMaxSubStepsPerUpdate) + 0.5F) * step;
        m_SubStepsBounded = true;
    }
    const float length = m_Settings->lengthInSec;
    const bool looping = m_Settings->looping;
    // An unbounded run goes by time alone: what is left below one step stays in accumulatedTime
    // and is used by the next update.
    for (int taken = 0; (!bounded || taken < steps) && step <= state.accumulatedTime; ++taken)
    {
        const float t0 = state.time;
        state.time += step;
        // Requests queued in earlier sub-steps grow older with the parent, so ProcessSpawnRequests
        // knows how far their particles have to catch up.
        for (std::size_t r = 0; r < state.spawnRequestCount; ++r)
            state.spawnRequests[r].elapsed += step;
        // With a length of 5, a step of 0.02 from 4.99 ends at 0.01. The emission below then gets
        // an end time smaller than its start, which is how it recognises a wrapped cycle.
        if (looping && state.time > length)
            state.time -= length;
        if (!looping)
            state.time = std::min(state.time, length);
        state.remainingSubSteps = steps - 1;
        // The flags are set ahead of the Emit call, so the step that gets to the end of the cycle
        // counts no new particles. The living ones carry on.
        if (!looping && state.time >= length)
        {
            state.needsRestart = true;
            state.stopEmission = true;
        }
        // The living particles are updated before new ones are added. In the other order a newborn
        // would age by a full step, although StartParticles has already advanced it by its own
        // share.
        UpdateParticles(0, step, values);
        Emit(t0, state.time, step, !state.emitByDistance && !state.stopEmission, values);
        if (!TakeStep(state.accumulatedTime, step))
            break;
    }
    if (bounded)
        state.accumulatedTime = 0.0F;
    state.remainingSubSteps = 0;
}

void ParticleSystem::RunPostSimulationModules(std::size_t from, std::size_t to, std::size_t& count, float dt)
{
    // Birth requests are queued before the collisions run, so they see the range while its
    // particles are all still in place. A collision may kill, which is why count is passed by
    // reference.
    if (m_SubModule->GetEnabled())
        SubModule::QueueBirthRequests(*this, from, to, dt);
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->Update(*this, from, to, count, dt);
}

void ParticleSystem::UpdateParticles(std::size_t from, float dt, const ParticleSystemFrameValues& values)
{
    std::size_t count = m_Particles.Count();
    if (from >= count)
        return;
    const ParticleArrays p(m_Particles);
    const ParticleSystemSpace space = GetSpace();
    const PreSimulationPass modules(*this, space, values.gravity);
    // The gravity gained in one step is the same for each particle, so it is multiplied out once
    // before the loops.
    const Vector3f gravityStep = modules.GetGravity() * dt;
    auto kill = [this](std::size_t i, std::size_t& n) { KillParticle(i, n); };
    auto none = [](std::size_t) {};
    auto constants = [&](std::size_t i) { modules.Apply<true>(p, i, dt, gravityStep); };
    auto all = [&](std::size_t i) { modules.Apply(p, i, dt, gravityStep); };
    if (modules.DrawsPerParticle())
    {
        // The draws follow the particles' order, before the integration
        // moves particles into freed slots.
        for (std::size_t i = from; i < count; ++i)
            all(i);
        StepParticles(p, from, count, dt, none, kill);
    }
    else if (modules.IsConstant())
        StepParticles(p, from, count, dt, constants, kill);
    else
        StepParticles(p, from, count, dt, all, kill);
    // Kills only lowered the local count, so the freed slots at the end are cut off before the
    // modules below look at the arrays.
    m_Particles.Resize(count);
    RunPostSimulationModules(from, count, count, dt);
}

// The request has to be made first, as it reads the dying particle from slot i, which the copy
// overwrites. The arrays are not shortened here: the caller resizes them to count when it is done.
void ParticleSystem::KillParticle(std::size_t i, std::size_t& count)
{
    if (m_State->hasSubEmitter[SubModule::kDeath])
        EmitDeathOrCollisionRequest(i, SubModule::kDeath);
    m_Particles.CopyParticle(count - 1, i);
    --count;
}

void ParticleSystem::EmitDeathOrCollisionRequest(std::size_t i, int kind)
{
    const ParticleSystemState& state = *m_State;
    if (state.spawnRequestCount >= state.spawnRequestCapacity)
        return;
    // The event starts from an empty emission state, so no fraction is carried over from one death
    // or collision to the next.
    ParticleSystemEmissionState emission;
    EmitSubParticles(i, kind, emission, 0.0F, kDeathEmissionInterval, 1.0F);
}

void ParticleSystem::EmitSubParticles(std::size_t i, int kind, ParticleSystemEmissionState& e, float t, float dt,
                                      float cycleLength)
{
    ParticleSystemState& state = *m_State;
    Vector3f position = m_Particles.position[i];
    Vector3f velocity = m_Particles.velocity[i] + m_Particles.animatedVelocity[i];
    // Requests hold world-space values, because the sub-emitter may use another space than its
    // parent. ProcessSpawnRequests turns them into the sub-emitter's space where needed.
    if (m_Settings->moveWithTransform)
    {
        position = state.emitterMatrix.MultiplyPoint3(position);
        velocity = state.emitterMatrix.MultiplyVector3(velocity);
    }
    int rateCount = 0;
    const int count = EmissionModule::Emit(state.subEmission[kind], e, velocity, t, t + dt, dt, cycleLength, rateCount);
    // The emission state has already moved on at this point, so particles of a request that finds
    // no room are dropped and not made up for later.
    if (count <= 0 || state.spawnRequestCount >= state.spawnRequestCapacity)
        return;
    SubEmitterSpawnRequest& request = state.spawnRequests[state.spawnRequestCount++];
    request.interval = e.interval;
    request.fraction = e.fraction;
    request.position = position;
    request.velocity = velocity;
    request.kind = kind;
    request.count = count;
    request.rateCount = rateCount;
    request.dt = dt;
    request.time = t;
    request.elapsed = 0.0F;
}

void ParticleSystem::Emit(float t0, float t1, float dt, bool emit, const ParticleSystemFrameValues& values)
{
    ParticleSystemState& state = *m_State;
    int rateCount = 0;
    // The count is added to whatever is already pending, and pending particles are born even when
    // emit is false.
    if (emit && m_EmissionModule.GetEnabled())
        state.pendingEmitCount =
            SaturatingIntAdd(state.pendingEmitCount, EmissionModule::Emit(m_EmissionModule.GetEmissionData(),
                                                                          state.emission, state.emitterVelocity, t0, t1,
                                                                          dt, m_Settings->lengthInSec, rateCount));
    if (state.pendingEmitCount > 0)
    {
        const std::size_t first = AddNewParticles(state.pendingEmitCount);
        // Particles that move with the transform are stored in its space, where the emitter sits
        // at the origin without rotation, hence the identity matrix.
        const Matrix4x4f& matrix = m_Settings->moveWithTransform ? Matrix4x4f::identity : state.emitterMatrix;
        StartParticles(state.emission, state.emitterVelocity, matrix, first, dt, t1, rateCount, values);
    }
    // The count is cleared even if the particle limit let in fewer, so the rest does not appear
    // once room is free.
    state.pendingEmitCount = 0;
}

// Returns the index of the first new particle. With 990 particles, n = 50 and a limit of 1000, ten
// are added. When memory is refused the count stays the same, and StartParticles returns early
// because first is not below it. A limit under the current count makes the target smaller than
// first, and the final Resize then cuts particles off.
std::size_t ParticleSystem::AddNewParticles(int n)
{
    const std::size_t first = m_Particles.Count();
    const std::int64_t limit = std::max(m_InitialModule.maxNumParticles, 0);
    const std::int64_t target = std::min<std::int64_t>(std::int64_t(first) + std::max(n, 0), limit);
    if (std::size_t(target) > first)
    {
        // Grows geometrically within the limit, so that a filling system
        // does not reallocate on every emission.
        const std::int64_t doubled = std::min<std::int64_t>(std::int64_t(m_Particles.position.capacity()) * 2, limit);
        // With room for 64 and a target of 65, space for 128 is tried first; if that is refused,
        // exactly the target is tried before giving up.
        const bool grown = (doubled > target && m_Particles.TryReserve(std::size_t(doubled))) ||
                           m_Particles.TryReserve(std::size_t(target));
        if (!grown)
        {
            m_GrowthRefused = true;
            return first;
        }
    }
    m_Particles.Resize(std::size_t(target));
    return first;
}

void ParticleSystem::StartParticles(const ParticleSystemEmissionState& e, const Vector3f& emitterVelocity,
                                    const Matrix4x4f& matrix, std::size_t first, float dt, float t, int rateCount,
                                    const ParticleSystemFrameValues& values)
{
    std::size_t count = m_Particles.Count();
    if (first >= count)
        return;
    const float length = m_Settings->lengthInSec;
    const float normalizedTime = t / length;
    // The order matters: Start sets a plain forward direction, the shape may replace it, and only
    // then does the loop below multiply by the start speed.
    m_InitialModule.Start(m_Particles, matrix, first, t, length);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.Start(m_Particles, matrix, first);
    // Killing moves particles within the arrays, which stay where they are.
    const ParticleArrays p(m_Particles);
    const float inherit = m_InitialModule.inheritVelocity;
    const float k = float(m_State->remainingSubSteps);
    const ParticleSystemSpace space = GetSpace();
    const PreSimulationPass modules(*this, space, values.gravity);
    for (std::size_t i = first; i < count;)
    {
        const std::size_t j = i - first;
        // This is the share of the step the particle has already lived, which spreads the births
        // over the step. With fraction 0.5, interval 0.25 and dt 0.02, the first two get 0.125 and
        // 0.375, or 0.0025 s and 0.0075 s. Burst particles, which follow the rate particles, get
        // 0.
        const float o = j < std::size_t(std::max(rateCount, 0)) ? (float(j) + e.fraction) * e.interval : 0.0F;
        const float offsetTime = o * dt;
        p.velocity[i] = p.velocity[i] * m_InitialModule.startSpeed.Evaluate(normalizedTime, p.randomSeed[i]);
        modules.Apply(p, i, offsetTime, modules.GetGravity() * offsetTime);
        // The inherited velocity is added after Apply, so for this first stretch of time the
        // modules work on the particle's own velocity alone.
        p.velocity[i] = p.velocity[i] + emitterVelocity * inherit;
        // Sets the particle back along the emitter's path to where the emitter was at its birth;
        // otherwise all of a step's particles would start from one point. With k = 0, o = 0.5, dt
        // 0.02 and a velocity of 10 it is moved back by 0.1.
        p.position[i] = p.position[i] - emitterVelocity * (dt * (o + k));
        if (!AgeParticle(p, i, offsetTime))
        {
            KillParticle(i, count);
            // The slot now holds the former last particle, which has not been started yet, so i
            // stays.
            continue;
        }
        MoveParticle(p, i, offsetTime);
        const std::size_t before = count;
        RunPostSimulationModules(i, i + 1, count, offsetTime);
        // A smaller count means that a collision killed this particle, and again the slot has a
        // new occupant to be started.
        if (count < before)
            continue;
        ++i;
    }
    m_Particles.Resize(count);
}

void ParticleSystem::CacheRenderSettings()
{
    ParticleSystemState& state = *m_State;
    state.sheetTilesX = 1;
    state.sheetTilesY = 1;
    state.maxSize = 1.0F;
    // The largest size is the product of the scalars in use: a start size of 2 and a size module
    // of 1.5 give 3.
    state.maxSize = m_InitialModule.startSize.GetScalar();
    if (m_SizeModule->GetEnabled())
        state.maxSize *= m_SizeModule->curve.GetScalar();
    if (m_UVModule->GetEnabled())
    {
        state.sheetTilesX = m_UVModule->tilesX;
        state.sheetTilesY = m_UVModule->tilesY;
    }
    if (m_SizeBySpeedModule->GetEnabled())
        state.maxSize *= m_SizeBySpeedModule->curve.GetScalar();
}

void ParticleSystem::ProcessSpawnRequests(bool fixed, const ParticleSystemFrameValues& values)
{
    ParticleSystem* subEmitters[SubModule::kKindCount];
    m_SubModule->GetSubEmitters(subEmitters);
    ParticleSystemState& state = *m_State;
    // The count may grow meanwhile when the system is its own sub-emitter;
    // it never passes the capacity.
    for (std::size_t r = 0; r < state.spawnRequestCount; ++r)
    {
        const SubEmitterSpawnRequest request = state.spawnRequests[r];
        if (request.kind < 0 || request.kind >= SubModule::kKindCount)
            continue;
        ParticleSystem* sub = subEmitters[request.kind];
        if (sub == nullptr || request.count <= 0)
            continue;

        const float speed = Magnitude(request.velocity);
        // A particle at rest has no direction. The zero vector avoids a division by 0, and the
        // identity is used below if no rotation comes of it.
        const Vector3f direction = speed > 0.0F ? request.velocity / speed : Vector3f(0.0F, 0.0F, 0.0F);
        const float w = std::fabs(Dot(direction, Vector3f(0.0F, 0.0F, 1.0F)));
        // The up vector leans from z to y the more the direction follows z. Along z, w is 1 and up
        // is y, as z would not fix a rotation there; along x, w is 0 and up is z.
        const Vector3f up = Vector3f(0.0F, 0.0F, 1.0F) * (1.0F - w) + Vector3f(0.0F, 1.0F, 0.0F) * w;
        Quaternionf rotation;
        if (!LookRotationToQuaternion(direction, up, &rotation))
            rotation = Quaternionf::identity;
        Matrix4x4f matrix;
        matrix.SetTR(request.position, rotation);
        Vector3f velocity = request.velocity;
        // Such a sub-emitter stores its particles in its own space, so the world-space matrix and
        // velocity are converted. The velocity is only rotated, since a translation has no meaning
        // for it.
        if (sub->m_Settings->moveWithTransform)
        {
            Matrix4x4f worldToSub;
            InvertAffineMatrix(sub->m_State->emitterMatrix, worldToSub);
            Matrix4x4f local;
            MultiplyMatrices4x4(&worldToSub, &matrix, &local);
            matrix = local;
            velocity = InverseRotateVector(sub->m_State->emitterMatrix, velocity);
        }
        float t = request.time;
        // The start curves are read at t divided by the cycle length, so a looping sub-emitter
        // needs t inside its cycle.
        if (sub->m_Settings->looping)
            t = std::fmod(t, sub->m_Settings->lengthInSec);

        const std::size_t first = sub->AddNewParticles(request.count);
        ParticleSystemEmissionState emission;
        emission.interval = request.interval;
        emission.fraction = request.fraction;
        sub->StartParticles(emission, velocity, matrix, first, request.dt, t, request.rateCount, values);
        // A sub-emitter that was empty may have ended and left the update list, so it has to be
        // put back for its new particles to be simulated.
        if (first == 0)
            sub->StartForSubEmission();

        // The new particles catch up on the time the parent simulated after the request. An
        // elapsed time of 0.05 without fixed steps becomes two steps of 0.025. Starting at first
        // leaves the older particles alone, and the minimum keeps a step of 0 out of the loop.
        float elapsed = request.elapsed;
        const float step = GetStepTime(elapsed, fixed, values.fixedDeltaTime);
        if (step > kMinimumFrameTime)
        {
            while (elapsed >= step)
            {
                sub->UpdateParticles(first, step, values);
                if (!TakeStep(elapsed, step))
                    break;
            }
        }
    }
}

void ParticleSystem::StartForSubEmission()
{
    ParticleSystemState& state = *m_State;
    // A system that is already playing is not listed a second time.
    if (state.playing || !state.needsRestart)
        return;
    state.playing = true;
    // With stopEmission set it emits nothing by itself, and UpdateRendererBounds ends it when the
    // last of its particles has died.
    state.stopEmission = true;
    GetUpdateList().push_back(m_UpdateListNode);
}

bool ParticleSystem::HasOwnRenderer() const
{
    return FindRenderer(*this) != nullptr;
}

// Prewarming -----------------------------------------------------------------------

void ParticleSystem::Simulate(float t)
{
    ParticleSystemState& state = *m_State;
    if (!state.playing)
        Play(false);
    // The delay is taken off the requested time just as SimulateSteps does with the gathered time.
    if (state.delayRemaining > 0.0F)
    {
        state.delayRemaining -= t;
        t = std::max(-state.delayRemaining, 0.0F);
        state.delayRemaining = std::max(state.delayRemaining, 0.0F);
    }
    float duration = 0.0F;
    if (!ComputePrewarm(t, duration))
        return;
    ParticleSystem* self = this;
    UpdateSystems(&self, 1, duration, true);
    // The system is left standing at the simulated moment. As needsRestart is off, a later Play
    // goes on from there instead of starting over.
    state.playing = false;
    state.needsRestart = false;
}

// Works out which stretch of time has to be simulated to show the system at time t, giving its
// length in duration and leaving the cycle time and emission fraction in the state. False means
// there is nothing to simulate.
bool ParticleSystem::ComputePrewarm(float t, float& duration)
{
    ParticleSystemState& state = *m_State;
    const float lifetime = m_InitialModule.startLifetime.GetScalar();
    const float length = m_Settings->lengthInSec;
    const float fixedStep = ReadFrameValues().fixedDeltaTime;
    // A system that does not loop is over by then: with a cycle of 5 s and a lifetime of 2 s,
    // nothing is left to show at 8 s.
    if (!m_Settings->looping && lifetime + length < t)
        return false;
    // Particles born earlier than m before the wanted time are dead by then, so the simulation
    // need not begin before that. Sub-emitters lengthen it, as their particles outlive the
    // parent's.
    float m = m_SubModule->GetEnabled() ? std::max(lifetime, CalculateMaxLifetime(*this, lifetime)) : lifetime;
    // A prewarm is one update: it covers at most the sub-steps one update
    // takes, the most recent part of the lifetime.
    const float longest = float(kMaxSubStepsPerUpdate - 1) * fixedStep;
    if (std::isfinite(m) && m > longest)
    {
        m = longest;
        m_SubStepsBounded = true;
    }
    float start = t - m - std::fmod(t, fixedStep);
    float d = m + std::fmod(t, fixedStep);
    // Without prewarm there is no time before 0: at t = 1 with m = 2 the start moves from -1 to 0,
    // and one second is simulated instead of two.
    if (!m_Settings->prewarm)
    {
        start = std::max(start, 0.0F);
        d = std::min(d, t);
    }
    // An endless or NaN lifetime stops here, as the loops below could not count through it.
    if (!std::isfinite(d) || !std::isfinite(start))
        return false;
    const bool positive = start >= 0.0F;
    const float a = std::fabs(start);
    // Moves a start before 0 into a cycle. With t = 0, m = 2 and a length of 5 it goes from -2 to
    // 3, so the simulated two seconds finish exactly at the end of the cycle. The equality test
    // ends the loop if adding the length changes nothing.
    while (start < 0.0F)
    {
        const float next = start + length;
        if (next == start)
            break;
        start = next;
    }
    const float end = a + start;
    state.time = std::fmod(start, length);

    ParticleSystemEmissionState scratch;
    const Vector3f still(0.0F, 0.0F, 0.0F);
    ParticleSystemEmissionData& emission = m_EmissionModule.GetEmissionData();
    for (float u = start; u + kPrewarmFractionBias < end;)
    {
        int rateCount = 0;
        // The counts are thrown away; only the fraction that scratch has gathered at the end is
        // used.
        EmissionModule::Emit(emission, scratch, still, std::fmod(u, length), std::fmod(u + fixedStep, length),
                             fixedStep, length, rateCount);
        const float next = u + fixedStep;
        if (!(fixedStep > 0.0F) || next == u)
            break;
        u = next;
    }
    // A start before 0 needs the complement. If the stretch up to time 0 gathers a fraction of
    // 0.3, starting at 0.7 brings the sum to a whole particle just at time 0. The bias puts that
    // sum slightly above the whole, where rounding could leave it below.
    state.emission.fraction = (positive ? scratch.fraction : 1.0F - scratch.fraction) + kPrewarmFractionBias;
    duration = d;
    return true;
}

float ParticleSystem::CalculateMaxLifetime(ParticleSystem& system, float base)
{
    // The null chain makes this system the outermost link.
    return MaxLifetimeOnChain(system, base, nullptr);
}

// The stored form -----------------------------------------------------------------

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    // The names and the order of these calls make up the stored form of the component, so a change
    // to either affects data already saved.
    Super::Transfer(transfer);
    ParticleSystemSettings& settings = *m_Settings;
    transfer.Transfer(settings.lengthInSec, "lengthInSec");
    transfer.Transfer(settings.startDelay, "startDelay");
    transfer.Transfer(settings.speed, "speed");
    transfer.Transfer(settings.randomSeed, "randomSeed");
    transfer.Transfer(settings.looping, "looping");
    transfer.Transfer(settings.prewarm, "prewarm");
    transfer.Transfer(settings.playOnAwake, "playOnAwake");
    transfer.Transfer(settings.moveWithTransform, "moveWithTransform");
    settings.Clamp();

    // Always present and always evaluated: written as enabled.
    m_InitialModule.SetEnabled(true);
    TransferModule(m_InitialModule, transfer);
    TransferModule(m_ShapeModule, transfer);
    TransferModule(m_EmissionModule, transfer);
    TransferModule(*m_SizeModule, transfer);
    TransferModule(*m_RotationModule, transfer);
    TransferModule(*m_ColorModule, transfer);
    TransferModule(*m_UVModule, transfer);
    TransferModule(*m_VelocityModule, transfer);
    TransferModule(*m_ForceModule, transfer);
    TransferModule(*m_ClampVelocityModule, transfer);
    TransferModule(*m_SizeBySpeedModule, transfer);
    TransferModule(*m_RotationBySpeedModule, transfer);
    TransferModule(*m_ColorBySpeedModule, transfer);
    TransferModule(*m_CollisionModule, transfer);
    TransferModule(*m_SubModule, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
