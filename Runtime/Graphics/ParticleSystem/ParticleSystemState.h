#pragma once

#include "Runtime/Graphics/ParticleSystem/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// The stored top-level settings of a ParticleSystem.
struct ParticleSystemSettings
{
    // Seconds of one cycle; at least 0.1.
    float lengthInSec = 5.0F;
    // Seconds from Play to the first emission; at least 0.
    float startDelay = 0.0F;
    // Multiplier of the frame time; at least 0.
    float speed = 1.0F;
    // 0: a fresh seed per system.
    UInt32 randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // Particles live in the game object's local space (true) or in world
    // space.
    bool moveWithTransform = true;

    // The three floats to their bounds (NaN takes the bound).
    void Clamp();
};

// One queued sub-emitter spawn, filled by the frame update.
struct SubEmitterSpawnRequest;

// The run-time state of a ParticleSystem; never stored.
struct ParticleSystemState
{
    ParticleSystemState();

    // Frame time not yet consumed by whole sub-steps.
    float accumulatedTime = 0.0F;
    // Start delay still to wait.
    float delayRemaining = 0.0F;
    bool playing = false;
    // Play restarts the cycle only while set.
    bool needsRestart = true;
    bool stopEmission = false;
    // Another system uses this one as a sub-emitter: Play is refused.
    bool isSubEmitter = false;
    bool emitByDistance = false;
    int pendingEmitCount = 0;
    // Local-to-world without scale.
    Matrix4x4f emitterMatrix;
    Vector3f emitterVelocity{0.0F, 0.0F, 0.0F};
    // Around all particles, in simulation space.
    MinMaxAABB bounds;
    // Position within the cycle, 0 ... lengthInSec.
    float time = 0.0F;
    Vector3f previousPosition{0.0F, 0.0F, 0.0F};
    int remainingSubSteps = 0;
    // The largest size a particle can be drawn at.
    float maxSize = 1.0F;
    int sheetTilesX = 1;
    int sheetTilesY = 1;
    int sortMode = 0;
    // This frame's slice of the shared spawn-request buffer.
    SubEmitterSpawnRequest* spawnRequests = nullptr;
    std::size_t spawnRequestCount = 0;
    std::size_t spawnRequestCapacity = 0;
    // Copies of the birth, death and collision sub-emitters' emission
    // settings, taken every frame: the copies' curve caches are this
    // system's own.
    ParticleSystemEmissionData subEmission[SubModule::kKindCount];
    float birthSubStartDelay = 0.0F;
    float birthSubDuration = 0.0F;
    float birthSubLifetime = 0.0F;
    bool hasSubEmitter[SubModule::kKindCount] = {false, false, false};
    ParticleSystemEmissionState emission;
};
