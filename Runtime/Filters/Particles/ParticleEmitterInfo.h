#pragma once

#include "Runtime/Math/AABB.h"

// What an emitter shares each frame with the animator and the renderer on
// its game object.
struct ParticleEmitterInfo
{
    // Grown by every new and every moved particle; empty at start.
    MinMaxAABB aabb;
    // The emitter's maximum size.
    float maxEmitterParticleSize = 0.0F;
    // The maximum size, enlarged by the animator's size growth: the margin of
    // the renderer's bounds.
    float maxParticleSize = 0.0F;
    // The maximum energy clamped to 0..1e20, in seconds.
    float maxEnergy = 0.0F;
    bool useWorldSpace = false;
    // Set by every update while emitting; cleared by deactivation.
    bool hasEmitted = false;
    // The emitting flag of this update.
    bool emitting = false;
};
