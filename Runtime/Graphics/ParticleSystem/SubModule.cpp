/*
 * Resolves the sub-emitter references by kind and, after a simulation step, queues birth requests
 * through the system's EmitSubParticles for particles inside the sub-emitter's cycle.
 */
#include "Runtime/Graphics/ParticleSystem/SubModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Math/MathUtility.h"

ParticleSystem* SubModule::GetSubEmitter(int kind) const
{
    if (kind < 0 || kind >= kKindCount)
        return nullptr;
    return subEmitters[kind];
}

void SubModule::GetSubEmitters(ParticleSystem* out[kKindCount]) const
{
    for (int kind = 0; kind < kKindCount; ++kind)
        out[kind] = GetSubEmitter(kind);
}

void SubModule::GetSubEmittersDistinct(ParticleSystem* out[kKindCount]) const
{
    GetSubEmitters(out);
    // The last slot naming a system keeps it: (A, B, A) becomes (null, B, A).
    for (int i = 0; i < kKindCount; ++i)
        for (int j = i + 1; j < kKindCount; ++j)
            if (out[i] != nullptr && out[i] == out[j])
                out[i] = nullptr;
}

void SubModule::QueueBirthRequests(ParticleSystem& system, std::size_t from, std::size_t to, float dt)
{
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles& particles = system.GetParticles();
    if (!state.hasSubEmitter[kBirth] || !particles.usesEmissionFraction)
        return;
    if (state.birthSubLifetime < state.accumulatedTime)
        return;
    for (std::size_t i = from; i < to; ++i)
    {
        // Age at the start of the step: start lifetime 5, remaining 4.5 and dt 0.1 give 0.4.
        // Particles born within the step clamp to 0.
        const float age =
            FloatMax(particles.startLifetime[i] - particles.lifetime[i] - dt, 0.0F) - state.birthSubStartDelay;
        if (!(age >= 0.0F && age < state.birthSubDuration) || state.spawnRequestCount >= state.spawnRequestCapacity)
            continue;
        // The fraction is read before and stored after the call, so a part-particle left over from
        // one step counts in the next.
        ParticleSystemEmissionState emission;
        emission.fraction = particles.emissionFraction[i];
        system.EmitSubParticles(i, kBirth, emission, age, dt, state.birthSubDuration);
        particles.emissionFraction[i] = emission.fraction;
    }
}
