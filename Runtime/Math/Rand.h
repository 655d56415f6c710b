#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <array>

// The engine's small pseudo-random generator: xorshift over four unsigned
// 32-bit words (x, y, z, w), all arithmetic wrapping. Every user keeps an
// instance of its own with its own seed; one sequence definition serves the
// whole engine, so a given seed gives the same numbers everywhere. Not
// thread-safe: an instance belongs to one thread.
class Rand
{
public:
    explicit Rand(UInt32 seed = 0) { SetSeed(seed); }

    // x = seed, and each further word the one before times 1812433253 plus 1.
    void SetSeed(UInt32 seed);
    // The next 32-bit output (the new w).
    UInt32 Get();
    // The low 23 bits of Get times the float just above 2^-23 (bits
    // 0x34000001): covers [0, 1], the largest masked value giving exactly 1.
    float GetFloat();

    // x, y, z, w.
    std::array<UInt32, 4> GetState() const { return {m_X, m_Y, m_Z, m_W}; }
    // Puts the four words back as GetState gave them (tests fix outputs
    // this way).
    void SetState(const std::array<UInt32, 4>& state);

private:
    UInt32 m_X = 0;
    UInt32 m_Y = 0;
    UInt32 m_Z = 0;
    UInt32 m_W = 0;
};

// a * r + b * (1 - r) for r = generator.GetFloat(), in single precision as
// two products and one sum: r = 0 gives b, r = 1 gives a. One draw.
float RangedRandom(Rand& generator, float a, float b);

// (RangedRandom(-e.x, e.x), RangedRandom(-e.y, e.y), RangedRandom(-e.z, e.z)),
// drawn in that order: three draws, also for zero extents.
Vector3f RandomPointInsideCube(Rand& generator, const Vector3f& extents);

// The process-wide generator (physics' own), seeded with 1 at start-up; a
// replacing level load seeds it with 1 again.
Rand& GetGlobalRand();
