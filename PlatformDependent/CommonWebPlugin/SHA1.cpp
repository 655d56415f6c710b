#include "PlatformDependent/CommonWebPlugin/SHA1.h"

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstring>

namespace
{
UInt32 RotateLeft(UInt32 value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

void ProcessBlock(UInt32 state[5], const UInt8* block)
{
    UInt32 w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (UInt32(block[4 * i]) << 24) | (UInt32(block[4 * i + 1]) << 16) | (UInt32(block[4 * i + 2]) << 8) |
               UInt32(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    UInt32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        UInt32 f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const UInt32 temp = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

std::string SHA1HexString(const void* bytes, size_t length)
{
    UInt32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const UInt8* data = static_cast<const UInt8*>(bytes);
    size_t remaining = length;
    while (remaining >= 64)
    {
        ProcessBlock(state, data);
        data += 64;
        remaining -= 64;
    }

    // Padding: a 1 bit, zeros, then the message length in bits (big-endian).
    UInt8 tail[128] = {};
    std::memcpy(tail, data, remaining);
    tail[remaining] = 0x80;
    const size_t tailSize = remaining + 1 + 8 <= 64 ? 64 : 128;
    const UInt64 bitLength = UInt64(length) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = UInt8(bitLength >> (8 * i));
    ProcessBlock(state, tail);
    if (tailSize == 128)
        ProcessBlock(state, tail + 64);

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (UInt32 word : state)
    {
        for (int shift = 28; shift >= 0; shift -= 4)
            text += digits[(word >> shift) & 0xF];
    }
    return text;
}
