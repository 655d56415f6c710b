#pragma once

#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Emits particles inside an ellipsoid shell around the game object: between
// m_MinEmitterRange (as a fraction of the radii) and the surface.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, kClassIDEllipsoidParticleEmitter, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(MemLabel label, ObjectCreationMode mode);

    // The ellipsoid emitter unit's generator, seeded with 3 at start-up and by
    // every replacing level load.
    static Rand& GetRandom();

    static void RegisterClass();

    // The radii.
    Vector3f m_Ellipsoid = Vector3f(1.0F, 1.0F, 1.0F);
    float m_MinEmitterRange = 0.0F;

protected:
    void SetupParticles(std::vector<Particle>& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        size_t first) override;
};

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kDebugPropertyMask);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
