/*
 * Hands the object system the class callbacks of the particle system and its renderer; the system
 * also brings class-wide initialise and cleanup steps, where the renderer passes null.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRegistration.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

void RegisterParticleSystemClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDParticleSystem, &ParticleSystem::RegisterClass,
                                     &ParticleSystem::InitializeClass, &ParticleSystem::CleanupClass);
    Object::RegisterClassIDCallbacks(kClassIDParticleSystemRenderer, &ParticleSystemRenderer::RegisterClass, nullptr,
                                     nullptr);
}
