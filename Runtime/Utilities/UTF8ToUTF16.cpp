/*
 * Decodes UTF-8 one sequence at a time and writes each code point as one or two 16-bit units. For
 * each lead byte the range converter looks up the follower count, checks that the sequence is
 * complete, has IsLegalUTF8 judge it, and only then decodes it. Its cursors move by whole
 * sequences, so when it stops early the caller finds the source at the first sequence not
 * converted. UTF8ToUTF16 wraps it for a whole buffer and reduces the result to success or failure.
 */
#include "Runtime/Utilities/UTF8ToUTF16.h"

// The conversion follows the Unicode consortium's reference converter
// (ConvertUTF8toUTF16 with its trailing-bytes and offsets tables and its
// legality test), so ill-formed input is judged exactly as that converter
// judges it.

namespace
{
const UInt32 kReplacementCharacter = 0xFFFD;
const UInt32 kMaxBMP = 0xFFFF;
const UInt32 kMaxUTF16 = 0x10FFFF;
const UInt32 kSurrogateHighStart = 0xD800;
const UInt32 kSurrogateLowStart = 0xDC00;
const UInt32 kSurrogateLowEnd = 0xDFFF;
const int kHalfShift = 10;
// Subtracted before a code point is split, which leaves at most 20 bits: 10 for each half of the
// surrogate pair.
const UInt32 kHalfBase = 0x10000;
const UInt32 kHalfMask = 0x3FF;

// Number of bytes that follow each lead byte. Bytes 0xF8-0xFF claim 4 or 5
// followers; such sequences are never legal.
const UInt8 kTrailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0xA0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0xC0
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, // 0xE0
};

// What the encoding adds to a code point for each number of followers.
const UInt32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Whether the length bytes at source form one legal sequence.
bool IsLegalUTF8(const UInt8* source, int length)
{
    UInt8 trail;
    // Starts past the last byte and walks backwards. Each case checks one follower and falls
    // through to the next shorter length, so by case 2 the cursor has reached the second byte,
    // whatever the length.
    const UInt8* cursor = source + length;
    switch (length)
    {
    default:
        return false;
    case 4:
        trail = *--cursor;
        if (trail < 0x80 || trail > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        trail = *--cursor;
        if (trail < 0x80 || trail > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        trail = *--cursor;
        if (trail > 0xBF)
            return false;
        // Only the second byte's range depends on the lead byte. E0 80 80, for example, would
        // spell U+0000 in three bytes and is refused because 0x80 is below 0xA0. The upper bound
        // 0xBF has been tested already; each branch must set its own lower bound.
        switch (*source)
        {
        // No overlong forms, no encoded surrogates, nothing above U+10FFFF.
        case 0xE0:
            if (trail < 0xA0)
                return false;
            break;
        case 0xED:
            if (trail < 0x80 || trail > 0x9F)
                return false;
            break;
        case 0xF0:
            if (trail < 0x90)
                return false;
            break;
        case 0xF4:
            if (trail < 0x80 || trail > 0x8F)
                return false;
            break;
        default:
            if (trail < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Refuses a continuation byte standing as a lead, and also 0xC0 and 0xC1, which could only
        // encode values up to 0x7F that fit in one byte.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}
} // namespace

UTF8ConversionResult ConvertUTF8ToUTF16Range(const UInt8** sourceStart, const UInt8* sourceEnd, UInt16** targetStart,
                                             UInt16* targetEnd, bool lenient)
{
    UTF8ConversionResult result = kConversionOK;
    const UInt8* source = *sourceStart;
    UInt16* target = *targetStart;
    while (source < sourceEnd)
    {
        int extraBytes = kTrailingBytesForUTF8[*source];
        // Must come before the legality test, which reads all extraBytes + 1 bytes. A three-byte
        // lead with two bytes left gives 2 >= 2 and stops here.
        if (extraBytes >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extraBytes + 1))
        {
            result = kSourceIllegal;
            break;
        }
        // The bytes are summed with their marker bits still in place, and one subtraction then
        // removes all the markers. E2 82 AC adds up to 0xE412C; less 0xE2080 that is 0x20AC. Legal
        // sequences have at most three followers, so the sum fits in 32 bits.
        UInt32 codePoint = 0;
        for (int i = 0; i < extraBytes; ++i)
        {
            codePoint += *source++;
            codePoint <<= 6;
        }
        codePoint += *source++;
        codePoint -= kOffsetsFromUTF8[extraBytes];

        if (target >= targetEnd)
        {
            // Decoding has already moved the source past the sequence. Stepping back lets the
            // caller go on with a fresh output buffer without losing a character.
            source -= extraBytes + 1;
            result = kTargetExhausted;
            break;
        }
        if (codePoint <= kMaxBMP)
        {
            if (codePoint >= kSurrogateHighStart && codePoint <= kSurrogateLowEnd)
            {
                if (!lenient)
                {
                    source -= extraBytes + 1;
                    result = kSourceIllegal;
                    break;
                }
                *target++ = static_cast<UInt16>(kReplacementCharacter);
            }
            else
            {
                *target++ = static_cast<UInt16>(codePoint);
            }
        }
        else if (codePoint > kMaxUTF16)
        {
            if (!lenient)
            {
                source -= extraBytes + 1;
                result = kSourceIllegal;
                break;
            }
            *target++ = static_cast<UInt16>(kReplacementCharacter);
        }
        else
        {
            // A pair needs two free units. The test comes before either is written, so the output
            // never ends in half a pair.
            if (target + 1 >= targetEnd)
            {
                source -= extraBytes + 1;
                result = kTargetExhausted;
                break;
            }
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten bits
            // 0x200 give 0xDE00.
            codePoint -= kHalfBase;
            *target++ = static_cast<UInt16>((codePoint >> kHalfShift) + kSurrogateHighStart);
            *target++ = static_cast<UInt16>((codePoint & kHalfMask) + kSurrogateLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* data, size_t length, UInt16* output, size_t& outputLength)
{
    const UInt8* source = reinterpret_cast<const UInt8*>(data);
    UInt16* target = output;
    UTF8ConversionResult result = ConvertUTF8ToUTF16Range(&source, source + length, &target, output + length, true);
    // The output cannot run out, since one to three bytes give one unit and four bytes give two. A
    // cut-off last sequence counts as success. On failure, units from the legal text before the
    // bad sequence may already be in output, so only outputLength tells what is valid.
    if (result == kSourceIllegal)
    {
        outputLength = 0;
        return false;
    }
    outputLength = static_cast<size_t>(target - output);
    return true;
}
