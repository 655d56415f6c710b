#include "Runtime/Math/Rand.h"

#include <bit>

namespace
{
constexpr UInt32 kSeedMultiplier = 1812433253U;
}

void Rand::SetSeed(UInt32 seed)
{
    m_X = seed;
    m_Y = m_X * kSeedMultiplier + 1U;
    m_Z = m_Y * kSeedMultiplier + 1U;
    m_W = m_Z * kSeedMultiplier + 1U;
}

UInt32 Rand::Get()
{
    const UInt32 t = m_X ^ (m_X << 11);
    m_X = m_Y;
    m_Y = m_Z;
    m_Z = m_W;
    m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
    return m_W;
}

float Rand::GetFloat()
{
    // One unit in the last place above 2^-23, so that 0x7FFFFF reaches 1.0.
    constexpr float kScale = std::bit_cast<float>(UInt32(0x34000001U));
    return float(Get() & 0x7FFFFFU) * kScale;
}

void Rand::SetState(const std::array<UInt32, 4>& state)
{
    m_X = state[0];
    m_Y = state[1];
    m_Z = state[2];
    m_W = state[3];
}

float RangedRandom(Rand& generator, float a, float b)
{
    const float r = generator.GetFloat();
    const float fromA = a * r;
    const float fromB = b * (1.0F - r);
    return fromA + fromB;
}

Vector3f RandomPointInsideCube(Rand& generator, const Vector3f& extents)
{
    const float x = RangedRandom(generator, -extents.x, extents.x);
    const float y = RangedRandom(generator, -extents.y, extents.y);
    const float z = RangedRandom(generator, -extents.z, extents.z);
    return Vector3f(x, y, z);
}

Rand& GetGlobalRand()
{
    static Rand generator(1);
    return generator;
}
