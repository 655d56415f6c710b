#pragma once

#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <optional>

// The modules a sub-step runs before it moves the particles, made ready once
// for a pass over one system's particles: the initial module's gravity
// (always), then the enabled rotation, velocity, force, clamp-velocity and
// rotation-by-speed modules, in that order, applied particle by particle
// inline. What a module gives every particle alike (its constants, the
// gravity in the particles' space) is found here, once. The space outlives
// the pass; the modules do not change while it lives.
class PreSimulationPass
{
public:
    PreSimulationPass(ParticleSystem& system, const ParticleSystemSpace& space, const Vector3f& gravity)
        : m_Gravity(system.GetInitialModule().GetGravity(space, gravity))
    {
        if (system.GetRotationModule().GetEnabled())
            m_Rotation = &system.GetRotationModule();
        if (system.GetVelocityModule().GetEnabled())
        {
            m_Velocity.emplace(system.GetVelocityModule(), space);
            m_ClearedPlusVelocity = Vector3f(0.0F, 0.0F, 0.0F) + m_Velocity->GetConstant();
        }
        if (system.GetForceModule().GetEnabled())
            m_Force.emplace(system.GetForceModule(), space);
        if (system.GetClampVelocityModule().GetEnabled())
            m_Clamp.emplace(system.GetClampVelocityModule());
        if (system.GetRotationBySpeedModule().GetEnabled())
            m_RotationBySpeed = &system.GetRotationBySpeedModule();
    }

    // A module draws from its system's generator for every particle it is
    // applied to (the force module's randomizePerFrame), so the particles
    // must be visited in index order, each once, as the draws are made.
    bool DrawsPerParticle() const { return m_Force && m_Force->DrawsPerParticle(); }
    // Every particle gets the same additions: no module but gravity and
    // velocity and force modules of constants.
    bool IsConstant() const
    {
        return m_Rotation == nullptr && !m_Clamp && m_RotationBySpeed == nullptr &&
               (!m_Velocity || m_Velocity->IsConstant()) && (!m_Force || m_Force->IsConstant());
    }
    // The velocity gravity adds per second, in the particles' space.
    const Vector3f& GetGravity() const { return m_Gravity; }

    // Particle i for dt seconds; gravityStep is GetGravity() x dt.
    // kConstant: IsConstant() is known to be true, which leaves the loops
    // over particles only the additions.
    template <bool kConstant = false>
    [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i, float dt,
                                      const Vector3f& gravityStep) const
    {
        InitialModule::ApplyGravityStep(particles, i, gravityStep);
        if (!kConstant && m_Rotation != nullptr)
            m_Rotation->Apply(particles, i);
        // Gravity cleared the animated velocity, so with constants the
        // velocity module leaves every particle the same sum.
        if (kConstant && m_Velocity)
            particles.animatedVelocity[i] = m_ClearedPlusVelocity;
        else if (m_Velocity)
            m_Velocity->Apply(particles, i);
        if (m_Force)
            m_Force->Apply<kConstant>(particles, i, dt);
        if (!kConstant && m_Clamp)
            m_Clamp->Apply(particles, i);
        if (!kConstant && m_RotationBySpeed != nullptr)
            m_RotationBySpeed->Apply(particles, i);
    }

private:
    Vector3f m_Gravity;
    RotationModule* m_Rotation = nullptr;
    std::optional<VelocityModule::Pass> m_Velocity;
    // (0, 0, 0) + the velocity module's constant.
    Vector3f m_ClearedPlusVelocity{0.0F, 0.0F, 0.0F};
    std::optional<ForceModule::Pass> m_Force;
    std::optional<ClampVelocityModule::Pass> m_Clamp;
    RotationBySpeedModule* m_RotationBySpeed = nullptr;
};
