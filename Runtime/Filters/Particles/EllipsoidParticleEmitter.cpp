/*
 * Places new particles at random in an ellipsoid shell and adds velocity relative to its centre.
 * SetupParticles handles only the entries from first onwards. It passes SetupParticle a callback
 * that adds to the particle's position and velocity instead of overwriting them.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/RandomSampling.h"

#include <cmath>

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

void EllipsoidParticleEmitter::RegisterClass()
{
    RegisterDerivedClass<EllipsoidParticleEmitter>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<EllipsoidParticleEmitter>(label, mode, __FILE__, __LINE__); });
}

// One generator serves all ellipsoid emitters, so each one's draws shift the sequence the others
// get.
Rand& EllipsoidParticleEmitter::GetRandom()
{
    static Rand generator(3);
    return generator;
}

void EllipsoidParticleEmitter::SetupParticles(std::vector<Particle>& particles, const Vector3f& velocity,
                                              const Matrix3x3f& rotation, size_t first)
{
    Rand& generator = GetRandom();
    const float deltaTime = GetTimeManager().GetDeltaTime();
    for (size_t i = first; i < particles.size(); ++i)
    {
        SetupParticle(generator, particles[i], velocity, rotation, deltaTime,
                      [&](Particle& particle)
                      {
                          const Vector3f direction = RandomUnitVector(generator);
                          // The cube root spreads particles evenly through the volume instead of
                          // crowding the centre. It also applies to the lower limit: 0.125 starts
                          // the shell at half the radii.
                          const float range = RangedRandom(generator, m_MinEmitterRange, 1.0F);
                          const Vector3f offset = Scale(m_Ellipsoid, direction) * std::cbrt(range);
                          particle.position = particle.position + rotation.MultiplyVector3(offset);
                          // Horizontal and at right angles to the offset, so m_TangentVelocity.x
                          // makes particles circle the vertical axis; c points outwards from the
                          // centre.
                          const Vector3f a = NormalizeSafe(Vector3f(offset.z, 0.0F, -offset.x));
                          const Vector3f b = NormalizeSafe(Vector3f(offset.x, 0.0F, -offset.y));
                          const Vector3f c = NormalizeSafe(offset);
                          particle.velocity = particle.velocity + rotation.MultiplyVector3(a * m_TangentVelocity.x);
                          particle.velocity = particle.velocity + rotation.MultiplyVector3(b * m_TangentVelocity.y);
                          particle.velocity = particle.velocity + rotation.MultiplyVector3(c * m_TangentVelocity.z);
                      });
    }
}

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
