#pragma once

// UTF-8 to UTF-16 conversion for text layout.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <string>

enum UTF8ConversionResult
{
    kConversionOK = 0,    // all input converted
    kSourceExhausted = 1, // the last sequence is cut off by the end of the input
    kTargetExhausted = 2, // no room in the output for the next code point
    kSourceIllegal = 3,   // an ill-formed sequence
};

// Converts [*sourceStart, sourceEnd) into [*targetStart, targetEnd) and
// advances both cursors as far as the conversion got. Ill-formed input stops
// the conversion with kSourceIllegal, the source cursor left at the start of
// the bad sequence: continuation bytes outside 0x80-0xBF, lead bytes 0x80-0xC1
// and above 0xF4, overlong forms, encoded surrogates and values above
// U+10FFFF. Code points above U+FFFF become a surrogate pair; when the pair
// does not fit, the source cursor is put back before the sequence and the
// result is kTargetExhausted. In lenient mode a decoded surrogate or an
// out-of-range value becomes U+FFFD instead of failing.
UTF8ConversionResult ConvertUTF8ToUTF16Range(const UInt8** sourceStart, const UInt8* sourceEnd, UInt16** targetStart,
                                             UInt16* targetEnd, bool lenient);

// Converts length bytes of UTF-8 into output, which must have room for length
// units (UTF-8 never needs more units than bytes). An ill-formed sequence
// gives false and outputLength 0. Otherwise true with outputLength the number
// of units written; a sequence cut off by the end of the input is dropped.
bool UTF8ToUTF16(const char* data, size_t length, UInt16* output, size_t& outputLength);

// Fills the array (anything with resize() and data() over 16-bit units) with
// the UTF-16 form of the text and shrinks it to the units produced. Returns
// UTF8ToUTF16's result; on false the array is empty.
template <class UnitArray> bool UTF8StringToUTF16Array(const std::string& text, UnitArray& units)
{
    units.resize(text.size());
    size_t produced = 0;
    bool result = UTF8ToUTF16(text.data(), text.size(), units.data(), produced);
    units.resize(produced);
    return result;
}
