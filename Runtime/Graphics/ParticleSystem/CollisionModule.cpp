#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"

#include "Runtime/Math/MathUtility.h"

void CollisionModule::CheckConsistency()
{
    dampen = Clamp(dampen, 0.0F, 2.0F);
    bounce = Clamp(bounce, 0.0F, 2.0F);
    energyLossOnCollision = Clamp01(energyLossOnCollision);
}
