#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/ParticleSystem/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Graphics/ParticleSystem/ShapeModule.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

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
class SubModule;
class UVModule;
class VelocityModule;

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
    // list. Live particles stay.
    void Play(bool allowPrewarm);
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
    ListNode<ParticleSystem> m_UpdateListNode;
};
