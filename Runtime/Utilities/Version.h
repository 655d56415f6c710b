#pragma once

// Engine version texts packed into comparable numbers.

#include "Runtime/BaseClasses/BaseTypes.h"

// Release types as they sit in bits 12-15 of a numeric version.
enum VersionReleaseType
{
    kVersionDevelopment = 0x2,
    kVersionAlpha = 0x4,
    kVersionBeta = 0x6,
    kVersionFinal = 0x8,
};

// Packs a version text of the form major[.minor[.fix]][type[release]]
// ("5.2.1b12") into one 4-bit field per decimal digit, most significant first:
//   bits 28-31 major tens, 24-27 major ones, 20-23 minor, 16-19 fix,
//   12-15 release type, 8-11 / 4-7 / 0-3 release hundreds / tens / ones.
// Because the fields run from most to least significant, numeric versions
// compare as the versions do. The major is one or two digits (a second digit
// of 9 is not taken: "19" is major 1 with type letter '9'); minor and fix are
// one digit each; the type letter is f/F/r/R (final, also when absent),
// b/B (beta), a/A (alpha), d/D (development), 0 for any other byte; the
// release is up to three digits and ends at the first byte that is not a
// digit. A byte that stands where a version digit belongs but is no digit
// counts as 0. An empty text gives 0.
UInt32 GetNumericVersion(const char* version);
