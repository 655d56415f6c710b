/*
 * Advances a particle array in place, after the emitter has added the frame's new particles to it.
 * Update first settles the destroy state, then rebuilds the shared bounds from the survivors, and
 * last derives the size margin the renderer adds to them. The emitter also asks WillAutoDestruct
 * before a one-shot burst, so a change to the states affects both callers.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// Due at the next pass of delayed calls.
constexpr float kAnimatorDestroyDelay = -100.0F;
} // namespace

ParticleAnimator::ParticleAnimator(MemLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

void ParticleAnimator::RegisterClass()
{
    RegisterDerivedClass<ParticleAnimator>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleAnimator>(label, mode, __FILE__, __LINE__); });
}

Rand& ParticleAnimator::GetRandom()
{
    static Rand generator(2);
    return generator;
}

bool ParticleAnimator::WillAutoDestruct(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldRunning())
        return false;
    if (m_Autodestruct == kAutodestructArmed)
        return true;
    return info.hasEmitted && !info.emitting;
}

void ParticleAnimator::Update(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (WillAutoDestruct(info))
            DestroyObjectDelayed(GetGameObjectPtr(), kAnimatorDestroyDelay);
        return;
    }
    // Arming comes before the stop check, so living particles arm a stopped animator too.
    if (m_Autodestruct == kAutodestructOn)
        m_Autodestruct = kAutodestructArmed;
    if (m_StopSimulation)
        return;
    info.aabb.Init();
    AnimateParticles(particles, info, deltaTime);
    // Size is multiplied by m_SizeGrow + 1 per second: 0.1 with growth 1 and 3 s of life ends at
    // 0.1 × 2 × 2 × 2 = 0.8. Shrinking particles are largest at birth.
    if (m_SizeGrow >= 0.0F)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(m_SizeGrow + 1.0F, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

void ParticleAnimator::AnimateParticles(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    Transform& transform = *GetGameObject().QueryTransform();
    Vector3f axis;
    if (info.useWorldSpace)
        axis = (m_WorldRotationAxis + transform.TransformDirection(m_LocalRotationAxis)) * deltaTime;
    else
        axis = (m_LocalRotationAxis + transform.InverseTransformDirection(m_WorldRotationAxis)) * deltaTime;

    // A power of the step keeps damping independent of the frame rate: 0.5 leaves half the speed
    // after one second, however many steps that takes.
    const float damp = std::pow(m_Damping, deltaTime);
    const Vector3f forceStep = m_Force * deltaTime;
    const Vector3f randomExtent = m_RndForce * deltaTime;
    const float growth = std::pow(m_SizeGrow + 1.0F, deltaTime);
    ColorRGBA32 table[5];
    // Reversed, because the index below comes from the energy left: entry 0 is the death colour.
    for (int i = 0; i < 5; ++i)
        table[i] = m_ColorAnimation[4 - i];
    Rand& generator = GetRandom();

    size_t count = particles.size();
    size_t i = 0;
    while (i < count)
    {
        Particle& particle = particles[i];
        particle.energy -= deltaTime;
        if (particle.energy <= 0.0F)
        {
            // The last particle fills the gap and i stays, so the moved one is aged in this step
            // too. Array order is not kept.
            particle = particles[count - 1];
            --count;
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // Energy 0.75 of 2 gives u = 1.5, so entries 1 and 2 are blended with f = 128. The cap
            // keeps k + 1 inside the table, as a newborn has slightly more than its start energy.
            const float u = std::min(particle.energy * 4.0F / particle.startEnergy, 4.0F - 0.00001F);
            // u is at least 0 here; a zero start energy gives NaN, read as 0.
            const int k = u > 0.0F ? int(u) : 0;
            const float fraction = (u - float(k)) * 255.0F + 0.5F;
            const int f = fraction > 0.0F ? int(fraction) : 0;
            particle.color = LerpColorRGBA32(table[k], table[k + 1], f);
        }
        particle.velocity = particle.velocity * damp + forceStep;
        particle.velocity = particle.velocity + RandomPointInsideCube(generator, randomExtent);
        particle.velocity = particle.velocity + Cross(axis, particle.velocity);
        particle.position = particle.position + particle.velocity * deltaTime;
        particle.size *= growth;
        info.aabb.Encapsulate(particle.position);
        particle.rotation += deltaTime * particle.angularVelocity;
        ++i;
    }
    particles.resize(count);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)
