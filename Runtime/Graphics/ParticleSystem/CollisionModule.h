#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

class Transform;

// Up to six infinite planes, each given by a transform (its up axis the
// normal, its position a point on the plane), that particles bounce off,
// losing speed and lifetime. This holds the stored settings; the planes act
// in the frame update.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxNumPlanes = 6;

    CollisionModule() : ParticleSystemModule(false) {}

    // dampen and bounce to 0 ... 2, energyLossOnCollision to 0 ... 1.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return false; }

    // 0 planes; no other value collides.
    int type = 0;
    PPtr<Transform> planes[kMaxNumPlanes];
    // Share of the speed lost on a hit.
    float dampen = 0.0F;
    // Share of the normal speed kept after a hit.
    float bounce = 1.0F;
    // Share of the start lifetime taken off on a hit.
    float energyLossOnCollision = 0.0F;
    // A particle slower than this after a hit dies.
    float minKillSpeed = 0.0F;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxNumPlanes] = {"plane0", "plane1", "plane2",
                                                               "plane3", "plane4", "plane5"};
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        for (int k = 0; k < kMaxNumPlanes; ++k)
            transfer.Transfer(planes[k], kPlaneNames[k]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
    }
    static const char* GetTypeString() { return "CollisionModule"; }
};
