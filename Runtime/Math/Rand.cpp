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
