#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>

class ParticleSystem;

// Up to three other systems that emit where this system's particles are
// born, die or collide. This holds the stored references and resolves them;
// the spawning happens in the frame update.
class SubModule : public ParticleSystemModule
{
public:
    enum Kind
    {
        kBirth = 0,
        kDeath = 1,
        kCollision = 2,
        kKindCount = 3,
    };

    SubModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return false; }

    // The system of a kind, loaded when it is not in memory; null when the
    // reference is empty or cannot be resolved, and for an unknown kind.
    ParticleSystem* GetSubEmitter(int kind) const;
    // The three systems in kind order, null where there is none.
    void GetSubEmitters(ParticleSystem* out[kKindCount]) const;
    // GetSubEmitters, with entry i cleared when a later entry j names the
    // same system.
    void GetSubEmittersDistinct(ParticleSystem* out[kKindCount]) const;

    // In the update job of system, after a step of dt seconds: nothing when
    // the birth sub-emitter's start lifetime is below the time still to be
    // simulated this update; else each particle of [from, to) whose age
    // since the sub-emitter's start delay lies within its cycle queues a
    // birth request for that step (while the slice has room), carrying the
    // particle's emission fraction.
    static void QueueBirthRequests(ParticleSystem& system, std::size_t from, std::size_t to, float dt);

    PPtr<ParticleSystem> subEmitters[kKindCount];

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(subEmitters[kBirth], "subEmitterBirth");
        transfer.Transfer(subEmitters[kDeath], "subEmitterDeath");
        transfer.Transfer(subEmitters[kCollision], "subEmitterCollision");
    }
    static const char* GetTypeString() { return "SubModule"; }
};
