#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

class ParticleSystem;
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

    // Main thread, once a frame: the planes whose transforms resolve, packed
    // in slot order, each through the transform's position and up axis,
    // brought into the system's local space by the inverse emitter matrix
    // when the particles move with the transform, and normalised.
    void PrepareFrame(const ParticleSystem& system);
    // Type 0 only. For each cached plane, particles [from, end) of the
    // system that crossed it within the last dt seconds are put back on the
    // side they came from, mirrored by the remaining distance; offset and
    // velocity are damped by dampen and their normal parts scaled by bounce.
    // A hit may queue a collision request, takes energyLossOnCollision x
    // startLifetime off the lifetime, and kills the particle when its
    // lifetime falls below 0 or its speed below minKillSpeed; the particle
    // moved into the slot of a kill meets the later planes only. A point on
    // a plane counts as on its positive side. count is the particle count in
    // and out; the particles are resized to it.
    void Update(ParticleSystem& system, std::size_t from, std::size_t end, std::size_t& count, float dt);

    int GetCachedPlaneCount() const { return m_PlaneCount; }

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

private:
    // A unit normal and the distance term: points p with n . p + d = 0.
    struct CachedPlane
    {
        Vector3f normal{0.0F, 0.0F, 0.0F};
        float distance = 0.0F;
    };
    CachedPlane m_Planes[kMaxNumPlanes];
    int m_PlaneCount = 0;
};
