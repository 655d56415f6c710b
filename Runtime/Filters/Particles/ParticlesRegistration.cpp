/*
 * Connects the legacy particle classes to the engine through callbacks. Each class hands over its
 * registration function, and lambdas without captures are then stored in shared tables for random
 * seeding, mesh hand-over and the frame's emitter pass. The callers of those tables therefore need
 * no particle headers, but they get working entries after this function has run.
 */
#include "Runtime/Filters/Particles/ParticlesRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

void RegisterFiltersParticlesClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDParticleEmitter, &ParticleEmitter::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDEllipsoidParticleEmitter, &EllipsoidParticleEmitter::RegisterClass,
                                     nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMeshParticleEmitter, &MeshParticleEmitter::RegisterClass, nullptr,
                                     nullptr);
    Object::RegisterClassIDCallbacks(kClassIDParticleAnimator, &ParticleAnimator::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDParticleRenderer, &ParticleRenderer::RegisterClass, nullptr, nullptr);

    // The start-up seeds; a replacing level load gives the same again, in
    // the slots' order.
    EngineSeams& seams = GetEngineSeams();
    seams.seedRandomGenerator[1] = [](UInt32 seed) { ParticleAnimator::GetRandom().SetSeed(seed); };
    seams.seedRandomGenerator[2] = [](UInt32 seed) { EllipsoidParticleEmitter::GetRandom().SetSeed(seed); };
    seams.seedRandomGenerator[3] = [](UInt32 seed) { MeshParticleEmitter::GetRandom().SetSeed(seed); };
    seams.seedRandomGenerator[4] = [](UInt32 seed) { ParticleEmitter::GetRandom().SetSeed(seed); };
    // The loop calls the hooks just stored, so the four assignments have to come first. Each slot
    // is seeded with its number plus one: slot 1 gets 2 and slot 4 gets 5, which keeps the seeds
    // distinct.
    for (int slot = 1; slot <= 4; ++slot)
        seams.seedRandomGenerator[slot](UInt32(slot + 1));
    // The filter finds the emitter (class 87 or derived) itself.
    MeshFilter::Receivers& receivers = MeshFilter::GetReceivers();
    // Both mesh hooks cast without checking the class, so a caller must pass a mesh emitter or
    // something derived from it.
    receivers.getEmitterMesh = [](Orvex::Component& emitter)
    { return static_cast<MeshParticleEmitter&>(emitter).GetMesh(); };
    receivers.setEmitterMesh = [](Orvex::Component& emitter, PPtr<Mesh> mesh)
    { static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh); };
    GetPlayerLoopSeams().updateAllParticleEmitters = &ParticleEmitter::UpdateAllEmitters;
}
