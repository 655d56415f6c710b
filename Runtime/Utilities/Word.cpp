/*
 * Converts letter case, numbers and C strings for the engine's text code, keeping no state between
 * calls. Lowering a whole string and comparing without case both go through the same one-byte
 * mapping, so the locale has no say and bytes above 0x7F pass unchanged. The number readers stop
 * at the first byte that does not fit, and only the float reader can tell its caller where that
 * was.
 */
#include "Runtime/Utilities/Word.h"

#include <climits>
#include <cstdlib>
#include <cstring>

char ToLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

char ToUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string ToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = ToLowerChar(c);
    return result;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char lowerA = static_cast<unsigned char>(ToLowerChar(*a));
        unsigned char lowerB = static_cast<unsigned char>(ToLowerChar(*b));
        // Testing one side for NUL is enough: if only one text has ended, the bytes already
        // differ. "ab" against "abc" gives 0 - 'c' = -99.
        if (lowerA != lowerB || lowerA == 0)
            return static_cast<int>(lowerA) - static_cast<int>(lowerB);
    }
}

std::string IntToString(int value)
{
    return Format("%i", value);
}

int StringToInt(const char* text)
{
    // atol saturates at the range of long; where long is wider than int the
    // value is clamped to int so that large texts read as they would with a
    // 32-bit long.
    long value = atol(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* cursor = text;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-')
    {
        negative = *cursor == '-';
        ++cursor;
    }
    double value = 0.0;
    while (*cursor >= '0' && *cursor <= '9')
    {
        value = value * 10.0 + (*cursor - '0');
        ++cursor;
    }
    if (*cursor == '.')
    {
        ++cursor;
        // Each further digit weighs a tenth of the one before: "12.5" reaches the '.' with 12 and
        // adds 5 * 0.1.
        double factor = 0.1;
        while (*cursor >= '0' && *cursor <= '9')
        {
            value += (*cursor - '0') * factor;
            factor *= 0.1;
            ++cursor;
        }
    }
    if (negative)
        value = -value;
    if (consumed != nullptr)
        *consumed = static_cast<int>(cursor - text);
    return static_cast<float>(value);
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void Replace(std::string& text, const std::string& search, const std::string& replacement, size_t start)
{
    // An empty search is found at any position, so the loop below would never end.
    if (search.empty())
        return;
    size_t position = text.find(search, start);
    while (position != std::string::npos)
    {
        text.replace(position, search.size(), replacement);
        // Stepping over the inserted text keeps the loop finite: "a" to "aa" in "aba" gives
        // "aaba", goes on at 2, finds the 'a' at 3 and ends with "aabaa".
        position = text.find(search, position + replacement.size());
    }
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result = a != nullptr ? a : "";
    if (b != nullptr)
        result += b;
    return result;
}

std::string CFStringToString(const char* platformString)
{
    return platformString != nullptr ? std::string(platformString) : std::string();
}
