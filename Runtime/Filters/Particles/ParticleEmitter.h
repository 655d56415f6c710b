#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/Particle.h"
#include "Runtime/Filters/Particles/ParticleEmitterInfo.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <limits>
#include <vector>

class ParticleEmitter;
typedef ListNode<ParticleEmitter> ParticleEmitterNode;

// The base of the legacy particle emitters: owns the particles and creates
// new ones each frame (as many per second as the emission range gives); the
// concrete emitter places them. An animator on the same game object ages and
// moves them, a particle renderer draws them. Every active emitter is in one
// global list that UpdateAllEmitters walks once per frame. Main thread only.
class ParticleEmitter : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Orvex::Component, kClassIDParticleEmitter, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The particle array never holds more than this: 4 vertices each stay
    // under the 65 000 vertices of one draw.
    static constexpr size_t kMaxParticles = 16250;

    ParticleEmitter(MemLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    // Object
    // The base's; the emitter position reset when active; a one-shot's
    // particles removed; then the list membership.
    void AfterLoad(AfterLoadMode mode) override;
    // Component: clears the emitted-before flag and leaves the list.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // Once per frame with the time manager's delta time: nothing below
    // 0.0001 s; otherwise each listed emitter in list order (the next one is
    // taken first, so an emitter may leave the list in its own update).
    static void UpdateAllEmitters();
    // One frame of an active, enabled emitter: the info, the timed emission,
    // the animator's step and the renderer queued for the update pass.
    void Update(float deltaTime);
    // Adds up to count particles at once (the array stays within
    // kMaxParticles); count 0 or below adds none. inverseDeltaTime scales the
    // emitter's own movement into the new particles' velocity.
    void Emit(int count, float inverseDeltaTime);
    // Nothing when unchanged; else stored, the list membership looked at
    // again, and the position reset when switched on.
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    // Current and previous position: the transform's world position in
    // world-space simulation, else zero.
    void ResetEmitterPos();

    // Particles per second; a negative value is stored as 0.
    float GetMinEmission() const { return m_MinEmission; }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetMinEmission(float value) { m_MinEmission = value < 0.0F ? 0.0F : value; }
    void SetMaxEmission(float value) { m_MaxEmission = value < 0.0F ? 0.0F : value; }

    std::vector<Particle>& GetParticles() { return m_Particles; }
    const std::vector<Particle>& GetParticles() const { return m_Particles; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    bool IsInEmitterList() const { return m_EmittersNode.IsInList(); }
    bool IsResetPending() const { return m_ResetPending; }
    const Vector3f& GetCurrentPosition() const { return m_EmitterPos; }
    const Vector3f& GetPreviousPosition() const { return m_PreviousEmitterPos; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }

    // The base unit's generator (emission counts), seeded with 5 at
    // start-up and by every replacing level load.
    static Rand& GetRandom();
    // Truncates to an unsigned count: NaN and values below 0 give 0, values
    // beyond the range the largest count.
    static UInt32 SaturatingCount(float value) { return SaturatingCast<UInt32>(value); }
    // The same for any unsigned integer type.
    template <class Unsigned> static Unsigned SaturatingCast(float value)
    {
        if (!(value > 0.0F))
            return 0;
        // The largest value rounds up to the next power of two as a float.
        if (value >= float(std::numeric_limits<Unsigned>::max()))
            return std::numeric_limits<Unsigned>::max();
        return Unsigned(value);
    }

    static void RegisterClass();

    bool m_Enabled = true;
    float m_MinSize = 0.1F;
    float m_MaxSize = 0.1F;
    float m_MinEnergy = 3.0F;
    float m_MaxEnergy = 3.0F;
    Vector3f m_WorldVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_LocalVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_RndVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    float m_EmitterVelocityScale = 0.05F;
    Vector3f m_TangentVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    // Degrees per second.
    float m_AngularVelocity = 0.0F;
    float m_RndAngularVelocity = 0.0F;
    bool m_RndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

protected:
    // Initialises particles[first..] for a frame of velocity and rotation.
    virtual void SetupParticles(std::vector<Particle>& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                size_t first) = 0;
    // The set-up every emitter shares, for one new particle, with every draw
    // from generator: energy, position (offset is the emitter's own, before
    // rotation), velocity, rotation, angular velocity, colour, size, bounds.
    // extraVelocity, called between the base velocity and the random one,
    // adds the emitter's own velocities.
    template <class ExtraVelocity>
    void SetupParticle(Rand& generator, Particle& particle, const Vector3f& velocity, const Matrix3x3f& rotation,
                       float deltaTime, ExtraVelocity extraVelocity);
    // The energy and the path point of SetupParticle: the draws that come
    // before the emitter's offset.
    void SetupEnergyAndPath(Rand& generator, Particle& particle, const Vector3f& velocity, float deltaTime);
    // Velocity's random part, rotation, angular velocity, colour, size and
    // bounds: the draws after the emitter's own velocities.
    void SetupRest(Rand& generator, Particle& particle, const Matrix3x3f& rotation);

private:
    void TimedEmit(float deltaTime);
    void UpdateListMembership();

    bool m_Emit = true;
    float m_MinEmission = 50.0F;
    float m_MaxEmission = 50.0F;

    std::vector<Particle> m_Particles;
    Vector3f m_EmitterPos = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_PreviousEmitterPos = Vector3f(0.0F, 0.0F, 0.0F);
    float m_EmissionRemainder = 0.0F;
    bool m_ResetPending = true;
    ParticleEmitterInfo m_Info;
    ParticleEmitterNode m_EmittersNode;

    template <class TransferFunction> friend void TransferEmitterFields(ParticleEmitter&, TransferFunction&);
};

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_Emit, "m_Emit", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kDebugPropertyMask);
    transfer.Transfer(m_MaxSize, "maxSize", kDebugPropertyMask);
    transfer.Transfer(m_MinEnergy, "minEnergy", kDebugPropertyMask);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kDebugPropertyMask);
    transfer.Transfer(m_MinEmission, "minEmission", kDebugPropertyMask);
    transfer.Transfer(m_MaxEmission, "maxEmission", kDebugPropertyMask);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kDebugPropertyMask);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kDebugPropertyMask);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kDebugPropertyMask);
    transfer.Transfer(m_RndRotation, "rndRotation", kDebugPropertyMask);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

template <class ExtraVelocity>
void ParticleEmitter::SetupParticle(Rand& generator, Particle& particle, const Vector3f& velocity,
                                    const Matrix3x3f& rotation, float deltaTime, ExtraVelocity extraVelocity)
{
    SetupEnergyAndPath(generator, particle, velocity, deltaTime);
    extraVelocity(particle);
    SetupRest(generator, particle, rotation);
}
