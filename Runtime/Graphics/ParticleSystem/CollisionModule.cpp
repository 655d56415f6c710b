/*
 * Bounces particles off planes taken from transforms. PrepareFrame has to run before Update, which
 * reads only the cached planes and their count. Update finds crossings by stepping each particle
 * back by dt, so it expects positions that have already been moved by this step's velocity. Kills
 * shrink the count while the loops run, and the final count goes to both the particle arrays and
 * the caller.
 */
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

void CollisionModule::CheckConsistency()
{
    dampen = Clamp(dampen, 0.0F, 2.0F);
    bounce = Clamp(bounce, 0.0F, 2.0F);
    energyLossOnCollision = Clamp01(energyLossOnCollision);
}

void CollisionModule::PrepareFrame(const ParticleSystem& system)
{
    m_PlaneCount = 0;
    for (CachedPlane& plane : m_Planes)
        plane = CachedPlane();
    const bool local = system.GetSettings().moveWithTransform;
    const Matrix4x4f& emitter = system.GetState().emitterMatrix;
    Matrix4x4f worldToEmitter;
    // The inverse is filled and used only in the local case.
    if (local)
        InvertAffineMatrix(emitter, worldToEmitter);
    for (const PPtr<Transform>& reference : planes)
    {
        Transform* transform = reference;
        if (transform == nullptr)
            continue;
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0F, 1.0F, 0.0F));
        Vector3f point = transform->GetPosition();
        if (local)
        {
            point = worldToEmitter.MultiplyPoint3(point);
            normal = InverseRotateVector(emitter, normal);
        }
        // From n . p + d = 0 with the transform's position as p.
        float distance = -Dot(normal, point);
        const float length = Magnitude(normal);
        // Distance is divided by the same length, so the plane itself stays put; a zero normal is
        // left alone to avoid dividing by zero.
        if (length > 0.0F)
        {
            normal = normal / length;
            distance = distance / length;
        }
        m_Planes[m_PlaneCount].normal = normal;
        m_Planes[m_PlaneCount].distance = distance;
        ++m_PlaneCount;
    }
}

void CollisionModule::Update(ParticleSystem& system, std::size_t from, std::size_t end, std::size_t& count, float dt)
{
    if (type != 0)
        return;
    ParticleSystemParticles& particles = system.GetParticles();
    const bool collisionRequests = system.GetState().hasSubEmitter[SubModule::kCollision];
    const float keepAfterDampen = 1.0F - dampen;
    const float normalLoss = 1.0F - bounce;
    const float killSpeedSquared = minKillSpeed * minKillSpeed;
    std::size_t c = count;
    end = std::min(end, c);
    for (int k = 0; k < m_PlaneCount; ++k)
    {
        const Vector3f n = m_Planes[k].normal;
        const float d = m_Planes[k].distance;
        for (std::size_t i = from; i < end; ++i)
        {
            const Vector3f p = particles.position[i];
            const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
            const Vector3f q = p - v * dt;
            const float now = Dot(n, p) + d;
            const float before = Dot(n, q) + d;
            // Same side before and after means no crossing. Past this test the two distances
            // cannot both be 0, so the division below is defined.
            if ((now >= 0.0F) == (before >= 0.0F))
                continue;
            // With now = -1 and before = 3 the hit lies a quarter of the way from p back to q.
            const Vector3f hit = p + (q - p) * (std::fabs(now) / (std::fabs(now) + std::fabs(before)));
            const Vector3f offset = p - hit;
            const Vector3f mirroredOffset = (offset - n * (2.0F * Dot(offset, n))) * keepAfterDampen;
            // With n = (0, 1, 0), dampen and bounce 0.5, a velocity of (1, -4, 0) becomes (0.5, 2,
            // 0) here and (0.5, 1, 0) after the bounce.
            const Vector3f mirroredVelocity = (v - n * (2.0F * Dot(v, n))) * keepAfterDampen;
            const Vector3f newOffset = mirroredOffset - n * (normalLoss * Dot(mirroredOffset, n));
            const Vector3f newVelocity = mirroredVelocity - n * (normalLoss * Dot(mirroredVelocity, n));
            particles.position[i] = hit + newOffset;
            // The animated part is taken off again, so that the sum of both is the new velocity.
            particles.velocity[i] = newVelocity - particles.animatedVelocity[i];
            if (collisionRequests)
                system.EmitDeathOrCollisionRequest(i, SubModule::kCollision);
            particles.lifetime[i] -= energyLossOnCollision * particles.startLifetime[i];
            // With minKillSpeed 0 the speed test cannot succeed.
            if (particles.lifetime[i] < 0.0F ||
                SqrMagnitude(particles.velocity[i] + particles.animatedVelocity[i]) < killSpeedSquared)
            {
                system.KillParticle(i, c);
                // Keeps the loops within the particles still alive.
                end = std::min(end, c);
            }
        }
    }
    particles.Resize(c);
    count = c;
}
