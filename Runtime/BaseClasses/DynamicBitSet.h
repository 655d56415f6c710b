#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <vector>

// A bit set whose size is chosen at run time, stored in 32-bit words: bit n is
// bit (n & 31) of word (n >> 5). Bits above the bit count in the last word are
// always 0. Used for the class derivation matrix, the class-by-message support
// matrix and the input manager's key states.
class DynamicBitSet
{
public:
    DynamicBitSet() = default;
    explicit DynamicBitSet(size_t bitCount) { Initialize(bitCount); }

    // n bits, all clear; 0 bits frees the storage.
    void Initialize(size_t bitCount);
    // n equal to the current count does nothing; 0 frees the storage. The bits
    // below the smaller count keep their values, bits from the old count up to
    // n take value.
    void Resize(size_t bitCount, bool value = false);

    bool Test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit) { m_Words[bit >> 5] |= 1u << (bit & 31); }
    void Clear(size_t bit) { m_Words[bit >> 5] &= ~(1u << (bit & 31)); }
    void Assign(size_t bit, bool value)
    {
        if (value)
            Set(bit);
        else
            Clear(bit);
    }

    size_t GetBitCount() const { return m_BitCount; }
    size_t GetWordCount() const { return m_Words.size(); }
    const UInt32* GetWords() const { return m_Words.data(); }

private:
    void ClearBitsAboveCount();

    size_t m_BitCount = 0;
    std::vector<UInt32> m_Words;
};
