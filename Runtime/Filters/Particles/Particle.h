#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// One legacy particle: 48 bytes without pointers, the layout the engine
// assembly's Particle value type has, so that scripts read and write the
// emitter's array in place.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    // The quad's full width, in world units.
    float size;
    // Radians.
    float rotation;
    // Radians per second.
    float angularVelocity;
    // Seconds of life left.
    float energy;
    // The life it started with, in seconds.
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "the scripts' Particle has the same 48 bytes");
static_assert(offsetof(Particle, color) == 44, "the colour is the last field");
