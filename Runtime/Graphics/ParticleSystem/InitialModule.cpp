/*
 * Fills in the start values of new particles and applies gravity to living ones. Start covers the
 * slots from first up to the current count, so the arrays must have grown before it is called. The
 * velocity it leaves is a bare direction that the caller scales afterwards.
 */
#include "Runtime/Graphics/ParticleSystem/InitialModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

namespace
{
constexpr float kMinimumStartLifetime = 0.05F;
} // namespace

InitialModule::InitialModule() : ParticleSystemModule(true)
{
}

void InitialModule::CheckConsistency()
{
    // The scalar is clamped before BuildCurves because the polynomials are built from it; in the
    // other order they would keep the old value.
    startLifetime.SetScalar(FloatMax(startLifetime.GetScalar(), kMinimumStartLifetime));
    startLifetime.BuildCurves();
    startSize.SetScalar(FloatMax(startSize.GetScalar(), 0.0F));
    startSize.BuildCurves();
}

bool InitialModule::SupportsProcedural() const
{
    // This also refuses state 3, the two random constants, since it lies above 2.
    return startLifetime.GetMinMaxState() < kMinMaxRandomBetweenTwoCurves;
}

void InitialModule::Start(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, std::size_t first,
                          float t, float cycleLength)
{
    const float normalizedTime = t / cycleLength;
    const Vector3f origin = emitterMatrix.GetPosition();
    const Vector3f forward = emitterMatrix.MultiplyVector3(Vector3f(0.0F, 0.0F, 1.0F));
    // A constant start colour is converted once; the curves answer their
    // constants without curve work.
    const bool constantColor = startColor.GetMinMaxState() == kMinMaxGradientColor;
    const ColorRGBA32 color = constantColor ? startColor.Evaluate32(normalizedTime, 0.0F) : ColorRGBA32();
    const std::size_t count = particles.Count();
    for (std::size_t i = first; i < count; ++i)
    {
        // One draw serves colour, size, lifetime and rotation, so these vary together within a
        // particle. It is kept as randomSeed for modules that run later.
        const float r = m_Random.GetFloat();
        particles.color[i] = constantColor ? color : startColor.Evaluate32(normalizedTime, r);
        particles.size[i] = FloatMax(startSize.Evaluate(normalizedTime, r), 0.0F);
        const float lifetime = FloatMax(startLifetime.Evaluate(normalizedTime, r), 0.0F);
        particles.lifetime[i] = lifetime;
        particles.startLifetime[i] = lifetime;
        particles.rotation[i] = startRotation.Evaluate(normalizedTime, r);
        particles.angularVelocity[i] = 0.0F;
        particles.position[i] = origin;
        particles.velocity[i] = forward;
        particles.animatedVelocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.randomSeed[i] = r;
        if (particles.usesAxisOfRotation)
            particles.axisOfRotation[i] = Vector3f(0.0F, 0.0F, 1.0F);
        if (particles.usesEmissionFraction)
            particles.emissionFraction[i] = 0.0F;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSpace& space, const Vector3f& gravity) const
{
    const Vector3f g = gravity * gravityModifier;
    if (!space.particlesInWorldSpace)
        return InverseRotateVector(space.emitterMatrix, g);
    return g;
}

void InitialModule::ApplyGravity(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                                 std::size_t to, float dt, const Vector3f& gravity)
{
    // The step is the same for the whole range: gravity -9.81 with a modifier of 2 and dt 0.02
    // adds -0.3924 to each velocity.
    const Vector3f step = GetGravity(space, gravity) * dt;
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        ApplyGravityStep(arrays, i, step);
}
