#pragma once

// Plain console output to standard output, outside the classified log: start-up
// banners, progress lines and diagnostic dumps. Every print is one formatted
// write followed by a flush.

#include <cstdarg>

void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a multi-line text one line at a time ("%s\n" each). Line ends are
// "\n" or "\r"; leading line ends and empty lines are skipped.
void PrintConsoleLines(const char* text);
// type: the LogType number the printer stands for (5 for unclassified text).
void PrintConsoleWithType(int type, const char* format, va_list arguments);
void PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
