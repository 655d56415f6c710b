/*
 * Holds the stored settings to their lower bounds and starts a run-time state with an identity
 * emitter matrix.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

#include "Runtime/Math/MathUtility.h"

void ParticleSystemSettings::Clamp()
{
    lengthInSec = FloatMax(lengthInSec, 0.1F);
    startDelay = FloatMax(startDelay, 0.0F);
    speed = FloatMax(speed, 0.0F);
}

ParticleSystemState::ParticleSystemState()
{
    emitterMatrix.SetIdentity();
}
