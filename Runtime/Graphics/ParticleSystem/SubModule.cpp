#include "Runtime/Graphics/ParticleSystem/SubModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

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
    for (int i = 0; i < kKindCount; ++i)
        for (int j = i + 1; j < kKindCount; ++j)
            if (out[i] != nullptr && out[i] == out[j])
                out[i] = nullptr;
}
