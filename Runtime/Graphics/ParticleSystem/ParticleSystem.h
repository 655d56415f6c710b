#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/ParticleSystem/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Graphics/ParticleSystem/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <memory>

class ClampVelocityModule;
class ColorBySpeedModule;
class ColorModule;
class CollisionModule;
class ForceModule;
class RotationBySpeedModule;
class RotationModule;
class SizeBySpeedModule;
class SizeModule;
class UVModule;
class VelocityModule;

// What one update reads from other subsystems, once, on the main thread
// before any job starts: every gravity term and every fixed step of that
// update use these values, so no job reads another subsystem.
struct ParticleSystemFrameValues
{
    // The physics gravity in world space.
    Vector3f gravity{0.0F, -9.81F, 0.0F};
    // The time manager's fixed step in seconds.
    float fixedDeltaTime = 0.02F;
};

// What a draw needs per particle besides the particles: caller-provided
// arrays of one element per particle (frames only with the UV module).
struct ParticleSystemRenderValues
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr;
};

// The modular particle system: emits particles from a shape and simulates
// them through its modules (three that every system has, twelve optional ones
// whose "enabled" flag decides), for the ParticleSystemRenderer on the same
// game object to draw. Systems that are loaded active join one process-wide
// update list, which the frame update visits in the order of joining.
//
// Main thread: every operation here. The frame update runs each system's
// simulation as one worker job, writing only that system's particles, state
// and modules (their generators and curve caches) while the main thread
// waits.
class ParticleSystem : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Orvex::Component, kClassIDParticleSystem, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    ParticleSystem(MemLabel label, ObjectCreationMode mode);
    // Frees the state, the settings and the optional modules, leaves the
    // update list, then the embedded modules and the particles go.
    ~ParticleSystem() override;

    // Object
    // Seeds the system's generator ("randomSeed", or the next value of the
    // system's seed counter) and lets the shape resolve its mesh; an active
    // system then records its position, plays when the world runs and
    // playOnAwake is set, and joins the update list either way.
    void AfterLoad(AfterLoadMode mode) override;
    // Without a ParticleSystemRenderer on the game object, adds one (a
    // refusal is logged as a plain log entry) and gives it the built-in
    // "Default-Particle.mat" as its first material (none when the resource
    // is missing).
    void ResetFull() override;
    // Component
    // Leaves the update list; state and particles stay.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // Refused for a sub-emitter. Clears stopEmission and plays; while
    // needsRestart is set, restarts the cycle at time 0 with a clean emission
    // state and the start delay (none with prewarm) and joins the update
    // list. Live particles stay. A looping prewarmed system is first
    // simulated as if it had been running (Simulate at time 0) when
    // allowPrewarm is set.
    void Play(bool allowPrewarm);
    // Prewarming: plays the system (without prewarm) when it is not playing,
    // takes the start delay off t, then runs the frame update once on this
    // system alone for ComputePrewarm's duration with the fixed step, and
    // leaves the system neither playing nor needing a restart.
    void Simulate(float t);
    // Emission stops and the next Play restarts; live particles go on.
    void Stop();
    // No particles; a system whose emission was stopped stops playing. The
    // system leaves the update list (a system still emitting stays marked
    // playing until the next Play) and the renderer gets the empty bounds.
    void Clear();
    // The constant start colour (maxColor of the initial module's
    // startColor), stored as bytes.
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& color);

    // Colours and sizes of the given particles, then, each when enabled and
    // in this order, the colour, colour-by-speed, size and size-by-speed
    // modules change them; the UV module writes the frames.
    void CalculateRenderValues(const ParticleSystemParticles& particles, ParticleSystemRenderValues& out);
    // The state's bounds around every position, grown by maxSize x 0.71 on
    // each side; both corners zero without particles.
    void CalculateBounds();
    // A system without particles whose emission was stopped stops playing
    // and leaves the update list; the game object's renderer gets the bounds
    // (moved into world space by position and rotation when the particles
    // are local).
    void UpdateRendererBounds();

    // The player-loop step: UpdateSystems over the update list with the
    // time manager's delta time; nothing below 1e-4 s.
    static void UpdateAll();
    // The batch update of count systems by dt seconds (fixed: sub-steps of
    // the fixed step). A system takes at most 1000 sub-steps in one update
    // and drops the time beyond them, with one warning per system. Prepares
    // every system on the calling thread, runs the simulation of each
    // accepted system as one job of one group on the job scheduler (the last
    // one on the calling thread, as every one without scheduler or group or
    // that cannot be queued), waits, then spawns the sub-emitters' particles
    // and hands the renderers their bounds. The systems may leave the update
    // list meanwhile. Main thread.
    static void UpdateSystems(ParticleSystem* const* systems, std::size_t count, float dt, bool fixed);
    // The sub-step for a frame of x seconds: the fixed step when fixed, else
    // x cut into equal parts of at most 0.03 s.
    static float GetStepTime(float x, bool fixed, float fixedDeltaTime);
    // The longest chain of start lifetimes through the sub-emitter slots
    // (a system in two slots counts twice), each added to base; 0 without
    // sub-emitters. A system already on the current chain is not entered
    // again, which cuts cycles.
    static float CalculateMaxLifetime(ParticleSystem& system, float base);
    // The prewarm duration for cycle time t; false when there is nothing to
    // prewarm (a non-looping system past its end, or a duration that is not
    // finite). A lifetime longer than the sub-steps one update takes is cut
    // to them (the most recent part is simulated; logged once by the
    // update). Sets the cycle time and the emission fraction the prewarm
    // starts from.
    bool ComputePrewarm(float t, float& duration);

    // The update's particle operations, used by the modules inside the job.
    // Particle count - 1 into slot i and count - 1; a death request first
    // when the system has a death sub-emitter.
    void KillParticle(std::size_t i, std::size_t& count);
    // A request of the given kind for particle i (world position and
    // velocity), counted by the copied emission settings of that kind over
    // t ... t + dt of a cycle of length cycleLength from the emission state
    // e (updated); appended when the count is above 0 and the slice has room.
    void EmitSubParticles(std::size_t i, int kind, ParticleSystemEmissionState& e, float t, float dt,
                          float cycleLength);
    // A death or collision request for particle i while the slice has room:
    // the bursts at time 0 of the sub-emitter.
    void EmitDeathOrCollisionRequest(std::size_t i, int kind);
    // Grows the particles by n, to at most maxNumParticles (negative counts
    // as 0), trimming when the count is above it; returns the old count.
    // When the allocator refuses the growth no particle is added.
    std::size_t AddNewParticles(int n);

    // Visits root, then each distinct sub-emitter (SubModule order, whether
    // or not the module is enabled) with its own sub-emitters, depth first.
    // A sub-emitter whose game object has a ParticleSystemRenderer of its own
    // is skipped with its sub-emitters; the root never is. Each system is
    // visited at most once per walk. Main thread; walks do not nest.
    template <class Visit> static void WalkDrawnSubEmitters(ParticleSystem& root, Visit&& visit)
    {
        WalkDrawnSubEmittersFrom(root, ++s_WalkStamp, visit);
    }
    // The game object has a ParticleSystemRenderer.
    bool HasOwnRenderer() const;

    ParticleSystemParticles& GetParticles() { return m_Particles; }
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }
    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    // Particle space and emitter matrix, as the modules take them.
    ParticleSystemSpace GetSpace() const;
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }

    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }

    // The update list, in the order the frame update visits it.
    typedef List<ListNode<ParticleSystem>> UpdateList;
    static UpdateList& GetUpdateList();
    // The last value the system seed counter gave (first value 4919).
    static UInt32 GetSeedCounter();

    static void RegisterClass();
    // The mesh message handlers.
    static void InitializeClass();
    // Empties the update list.
    static void CleanupClass();

private:
    template <class Visit> static void WalkDrawnSubEmittersFrom(ParticleSystem& system, UInt32 stamp, Visit& visit);
    static void* UpdateJob(void* system);

    // Main thread, before the jobs: whether the system takes part this frame
    // (its game object is active), with its emitter matrix, velocity,
    // collision planes, sort mode and optional arrays made ready.
    bool PrepareUpdate(float dt);
    // Main thread: copies the sub-emitters' settings into the state, marks
    // them sub-emitters, and bounds the requests this frame may queue.
    std::uint64_t EstimateSubEmitterRequests(float dt, bool fixed, const ParticleSystemFrameValues& values);
    // The job: sub-steps, render settings, bounds and the lifetime sort.
    void UpdateSimulation(float dt, bool fixed, const ParticleSystemFrameValues& values);
    void SimulateSteps(float step, const ParticleSystemFrameValues& values);
    void UpdateParticles(std::size_t from, float dt, const ParticleSystemFrameValues& values);
    void Emit(float t0, float t1, float dt, bool emit, const ParticleSystemFrameValues& values);
    void StartParticles(const ParticleSystemEmissionState& e, const Vector3f& emitterVelocity, const Matrix4x4f& matrix,
                        std::size_t first, float dt, float t, int rateCount, const ParticleSystemFrameValues& values);
    // Birth requests, then collisions (which may lower count), over [from,
    // to) for dt seconds.
    void RunPostSimulationModules(std::size_t from, std::size_t to, std::size_t& count, float dt);
    void CacheRenderSettings();
    // Main thread, after the join: this system's requests into its
    // sub-emitters, each caught up to the end of the frame.
    void ProcessSpawnRequests(bool fixed, const ParticleSystemFrameValues& values);
    // A sub-emitter handed its first particles starts playing, emission
    // stopped, and joins the update list.
    void StartForSubEmission();
    // The cycle time t wrapped: by fmod when looping, else at most the cycle
    // length.
    float WrapCycleTime(float t) const;

    static UInt32 s_WalkStamp;

    ParticleSystemParticles m_Particles;
    std::unique_ptr<ParticleSystemSettings> m_Settings;
    std::unique_ptr<ParticleSystemState> m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    // The frame time handed to this system's update job, and whether the job
    // steps with the fixed time step (prewarming).
    float m_JobTimeStep = 1.0F;
    UInt8 m_JobFixedStep = 0;
    ParticleSystemFrameValues m_JobValues;
    // PrepareUpdate accepted the system in the current update.
    bool m_JobPrepared = false;
    // The allocator refused to grow the particles; logged once per system.
    bool m_GrowthRefused = false;
    bool m_GrowthRefusalLogged = false;
    // An update asked for more sub-steps than one update takes; logged once
    // per system.
    bool m_SubStepsBounded = false;
    bool m_SubStepBoundLogged = false;
    // The last walk that visited this system.
    UInt32 m_WalkStamp = 0;
    ListNode<ParticleSystem> m_UpdateListNode;
};

template <class Visit> void ParticleSystem::WalkDrawnSubEmittersFrom(ParticleSystem& system, UInt32 stamp, Visit& visit)
{
    if (system.m_WalkStamp == stamp)
        return;
    system.m_WalkStamp = stamp;
    visit(system);
    ParticleSystem* subEmitters[SubModule::kKindCount];
    system.GetSubModule().GetSubEmittersDistinct(subEmitters);
    for (ParticleSystem* sub : subEmitters)
        if (sub != nullptr && !sub->HasOwnRenderer())
            WalkDrawnSubEmittersFrom(*sub, stamp, visit);
}
