/*
 * Formats printf-style text in a fixed stack buffer and returns it as a string; Format only packs
 * its arguments for VFormat.
 */
#include "Runtime/Utilities/Format.h"

#include <cstdio>

namespace
{
const int kFormatBufferSize = 10240;
}

std::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    // The result is the uncut length, so 12000 means truncation; negative means an error.
    int written = vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return std::string();
    // vsnprintf stops at size - 1 bytes and terminates the buffer.
    return std::string(buffer, written < kFormatBufferSize ? written : kFormatBufferSize - 1);
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}
