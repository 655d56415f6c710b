#include "Runtime/BaseClasses/DynamicBitSet.h"

static size_t WordCountFor(size_t bitCount)
{
    return (bitCount + 31) / 32;
}

void DynamicBitSet::Initialize(size_t bitCount)
{
    m_BitCount = bitCount;
    if (bitCount == 0)
    {
        std::vector<UInt32>().swap(m_Words);
        return;
    }
    m_Words.assign(WordCountFor(bitCount), 0u);
}

void DynamicBitSet::Resize(size_t bitCount, bool value)
{
    if (bitCount == m_BitCount)
        return;
    if (bitCount == 0)
    {
        Initialize(0);
        return;
    }

    const size_t oldCount = m_BitCount;
    m_Words.resize(WordCountFor(bitCount), value ? ~0u : 0u);
    m_BitCount = bitCount;
    // Growing: the bits of the old last word above the old count were 0 and
    // must now take the value.
    if (value)
    {
        for (size_t bit = oldCount; bit < bitCount && (bit & 31) != 0; ++bit)
            Set(bit);
    }
    ClearBitsAboveCount();
}

void DynamicBitSet::ClearBitsAboveCount()
{
    const size_t used = m_BitCount & 31;
    if (used != 0)
        m_Words.back() &= (1u << used) - 1u;
}
