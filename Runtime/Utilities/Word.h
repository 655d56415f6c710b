#pragma once

// Small text helpers shared by the whole engine. Strings are UTF-8 bytes;
// every case mapping here is ASCII only.

#include "Runtime/Utilities/Format.h"

#include <cstddef>
#include <string>
#include <string_view>

// 'A'-'Z' to 'a'-'z'; every other byte unchanged.
char ToLowerChar(char c);
// 'a'-'z' to 'A'-'Z'; every other byte unchanged.
char ToUpperChar(char c);
// A copy with ToLowerChar applied to every byte.
std::string ToLower(const std::string& text);

// Compares two NUL-terminated texts byte by byte after ToLowerChar; answers
// the difference of the first differing lowered bytes (taken as unsigned),
// 0 when the texts are equal.
int StrICmp(const char* a, const char* b);

// The number as "%i" prints it.
std::string IntToString(int value);
// The leading decimal number of the text as the C library's atol reads it
// (white space, sign, digits), 0 when there is none. Values beyond the int
// range are clamped to it.
int StringToInt(const char* text);

// Reads [+|-]digits[.digits] from the start of the text; no exponent, no
// white space. The sum is formed in double precision and returned as a float.
// consumed (may be null) receives the number of bytes read: sign, digits and
// the '.' when present ("-12.5x" gives -12.5 and 5; "+." gives 0 and 2).
float SimpleStringToFloat(const char* text, int* consumed);

// True when the text begins with the prefix; an empty prefix always matches.
bool BeginsWith(std::string_view text, std::string_view prefix);

// Replaces, in place, every occurrence of search found from the start
// position on; the search goes on just after each inserted replacement, so a
// replacement that contains search is not expanded again. An empty search
// changes nothing.
void Replace(std::string& text, const std::string& search, const std::string& replacement, size_t start = 0);

// a followed by b; a null text counts as empty.
std::string ConcatCStrings(const char* a, const char* b);

// A platform string as an engine string. The platform's strings are
// NUL-terminated UTF-8 here, so this is a copy; a null string gives an empty
// string.
std::string CFStringToString(const char* platformString);
