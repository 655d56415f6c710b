#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

struct ParticleSystemSpace;

// The start values of new particles (lifetime, speed, colour, size,
// rotation, evaluated at the normalised cycle time) and gravity. Every system
// has one, always enabled; it owns the system's random generator, seeded when
// the system loads.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // startLifetime's scalar at least 0.05 and startSize's at least 0, both
    // curves rebuilt. maxNumParticles is left as stored, also when negative
    // (the particle count then stays 0).
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    // startLifetime's state is below 2 (no random choice between curves).
    bool SupportsProcedural() const override;

    // Particles [first, count): one draw r each from the generator, then
    // colour, size (at least 0), lifetime and startLifetime (at least 0),
    // rotation and angularVelocity 0 at the normalised time t /
    // cycleLength; position the translation of emitterMatrix, velocity its
    // rotation of (0, 0, 1), animatedVelocity 0, randomSeed r; the optional
    // arrays (0, 0, 1) and 0. The start speed is applied later, after the
    // shape set the direction.
    void Start(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, std::size_t first, float t,
               float cycleLength);
    // Particles [from, to): animatedVelocity and angularVelocity 0, velocity
    // += dt x gravityModifier x gravity, the gravity being given in world
    // space and turned into the particles' space.
    void ApplyGravity(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                      std::size_t to, float dt, const Vector3f& gravity);
    // gravityModifier x gravity (given in world space) in the particles'
    // space: the velocity a particle gains per second.
    Vector3f GetGravity(const ParticleSystemSpace& space, const Vector3f& gravity) const;
    // ApplyGravity for particle i alone, step being GetGravity x dt.
    static void ApplyGravityStep(const ParticleArrays& particles, std::size_t i, const Vector3f& step)
    {
        particles.animatedVelocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.velocity[i] = particles.velocity[i] + step;
        particles.angularVelocity[i] = 0.0F;
    }

    Rand& GetRandom() { return m_Random; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    // Multiple of the physics gravity.
    float gravityModifier = 0.0F;
    // Share of the emitter's velocity given to new particles.
    float inheritVelocity = 0.0F;
    int maxNumParticles = 1000;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "InitialModule"; }

private:
    Rand m_Random;
};

template <class TransferFunction> void InitialModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}
