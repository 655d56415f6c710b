#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <array>
#include <bit>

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
    // Inline, as Get and GetFloat are, so that loops that draw per particle
    // or per sample keep the generator in registers.
    void SetSeed(UInt32 seed)
    {
        m_X = seed;
        m_Y = m_X * kSeedMultiplier + 1U;
        m_Z = m_Y * kSeedMultiplier + 1U;
        m_W = m_Z * kSeedMultiplier + 1U;
    }
    // The next 32-bit output (the new w).
    UInt32 Get()
    {
        const UInt32 t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }
    // The low 23 bits of Get times the float just above 2^-23 (bits
    // 0x34000001): covers [0, 1], the largest masked value giving exactly 1.
    float GetFloat() { return float(Get() & 0x7FFFFFU) * kFloatScale; }

    // x, y, z, w.
    std::array<UInt32, 4> GetState() const { return {m_X, m_Y, m_Z, m_W}; }
    // Puts the four words back as GetState gave them (tests fix outputs
    // this way).
    void SetState(const std::array<UInt32, 4>& state);

private:
    static constexpr UInt32 kSeedMultiplier = 1812433253U;
    // One unit in the last place above 2^-23, so that 0x7FFFFF reaches 1.0.
    static constexpr float kFloatScale = std::bit_cast<float>(UInt32(0x34000001U));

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
