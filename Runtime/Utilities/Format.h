#pragma once

// printf-style formatting into a std::string.
//
// Output is formatted into a 10240-byte work buffer: a result longer than
// 10239 bytes is cut to its first 10239 bytes. Text that comes from outside
// (names, paths, data) must be passed as an argument ("%s"), never as the
// format.

#include <cstdarg>
#include <string>

std::string VFormat(const char* format, va_list arguments);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
