/*
 * Turns a version text such as "5.6.3f1" into one packed number. GetNumericVersion reads left to
 * right with a single cursor: major, minor, fix, type letter, release number. It hands the parts
 * to Pack, and wherever the text ends before a type letter it packs what it has as a final release
 * with number 0. Null or empty text gives 0.
 */
#include "Runtime/Utilities/Version.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

UInt32 DigitValue(char c)
{
    return IsDigit(c) ? static_cast<UInt32>(c - '0') : 0;
}

UInt32 ReleaseTypeOfLetter(char letter)
{
    switch (letter)
    {
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return kVersionFinal;
    case 'b':
    case 'B':
        return kVersionBeta;
    case 'a':
    case 'A':
        return kVersionAlpha;
    case 'd':
    case 'D':
        return kVersionDevelopment;
    default:
        return 0;
    }
}

UInt32 Pack(UInt32 major, UInt32 minor, UInt32 fix, UInt32 type, UInt32 release)
{
    // Each decimal digit gets four bits of its own, so the result reads as the version in
    // hexadecimal: "12.3.4f56" gives 1, 2, 3, 4, the type, then 0, 5, 6.
    return ((major / 10) % 10) << 28 | (major % 10) << 24 | (minor % 10) << 20 | (fix % 10) << 16 | (type & 0xF) << 12 |
           ((release / 100) % 10) << 8 | ((release / 10) % 10) << 4 | (release % 10);
}
} // namespace

UInt32 GetNumericVersion(const char* version)
{
    if (version == nullptr || version[0] == 0)
        return 0;

    const char* cursor = version;
    UInt32 major = DigitValue(*cursor++);
    if (*cursor >= '0' && *cursor <= '8')
        major = major * 10 + DigitValue(*cursor++);

    // Minor, then fix: each is one digit after a '.'. Anything else than a
    // '.' where one may stand is the type letter.
    UInt32 numbers[2] = {0, 0};
    for (UInt32& number : numbers)
    {
        if (*cursor == 0)
            return Pack(major, numbers[0], numbers[1], kVersionFinal, 0);
        if (*cursor != '.')
            break;
        ++cursor;
        if (*cursor == 0)
            return Pack(major, numbers[0], numbers[1], kVersionFinal, 0);
        // A character that is not a digit is consumed too and counts as 0.
        number = DigitValue(*cursor++);
    }
    if (*cursor == 0)
        return Pack(major, numbers[0], numbers[1], kVersionFinal, 0);

    UInt32 type = ReleaseTypeOfLetter(*cursor++);
    UInt32 release = 0;
    // Three digits are all that Pack has room for; whatever follows them is ignored.
    for (int digits = 0; digits < 3 && IsDigit(*cursor); ++digits)
        release = release * 10 + DigitValue(*cursor++);
    return Pack(major, numbers[0], numbers[1], type, release);
}
