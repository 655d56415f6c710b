#pragma once

#include "Runtime/Math/Vector3.h"

// One sub-emitter spawn a parent system's update job queues in its slice of
// the frame's shared request buffer; the main thread turns it into particles
// of the sub-emitter after the jobs have joined.
struct SubEmitterSpawnRequest
{
    // The emission state after the count: interval between rate particles
    // and the fraction carried on.
    float interval;
    float fraction;
    // World position and world velocity (velocity + animatedVelocity) of
    // the parent particle.
    Vector3f position;
    Vector3f velocity;
    // SubModule::Kind: 0 birth, 1 death, 2 collision.
    int kind;
    // Particles to create, and how many of them came from the rate (the rest
    // are bursts).
    int count;
    int rateCount;
    // Length of the emission interval in seconds.
    float dt;
    // The sub-emitter's cycle time for the request.
    float time;
    // Simulation time of the parent's frame after the request: starts at 0
    // and grows with each of the parent's later sub-steps.
    float elapsed;
};
