/*
 * Formats text onto standard output and flushes after each write, so that the output is visible at
 * once. The variadic printers each open their argument list and pass it through PrintWithType to
 * PrintConsoleWithType, the one place that writes. PrintConsoleLines feeds PrintConsole one line
 * at a time. The type travels along but does not change what is printed.
 */
#include "Runtime/Utilities/PrintConsole.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>

namespace
{
// Bound to standard output at the first print.
FILE* gConsoleStream = nullptr;

void PrintWithType(int type, const char* format, va_list arguments)
{
    PrintConsoleWithType(type, format, arguments);
}
} // namespace

void PrintConsoleWithType(int /*type*/, const char* format, va_list arguments)
{
    if (gConsoleStream == nullptr)
        gConsoleStream = stdout;
    if (gConsoleStream == nullptr)
        return;
    vfprintf(gConsoleStream, format, arguments);
    fflush(gConsoleStream);
}

void PrintConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintWithType(kLogTypeUnclassified, format, arguments);
    va_end(arguments);
}

void PrintConsoleLines(const char* text)
{
    if (text == nullptr)
        return;
    const char* cursor = text;
    while (*cursor != '\0')
    {
        // Takes a whole run of line ends at once, so "a\r\n\nb" prints just "a" and "b".
        while (*cursor == '\n' || *cursor == '\r')
            ++cursor;
        const char* lineStart = cursor;
        while (*cursor != '\0' && *cursor != '\n' && *cursor != '\r')
            ++cursor;
        if (cursor != lineStart)
        {
            // The copy supplies the terminator that "%s" needs, since the line ends in the middle
            // of the text. Passing it as an argument also keeps a '%' in the text from being read
            // as a format.
            std::string line(lineStart, cursor);
            PrintConsole("%s\n", line.c_str());
        }
    }
}

#define ORVEX_DEFINE_TYPED_PRINTER(Name, Type)  \
    void Name(const char* format, ...)          \
    {                                           \
        va_list arguments;                      \
        va_start(arguments, format);            \
        PrintWithType(Type, format, arguments); \
        va_end(arguments);                      \
    }

ORVEX_DEFINE_TYPED_PRINTER(PrintConsoleError, kLogTypeError)
ORVEX_DEFINE_TYPED_PRINTER(PrintConsoleAssert, kLogTypeAssert)
ORVEX_DEFINE_TYPED_PRINTER(PrintConsoleWarning, kLogTypeWarning)
ORVEX_DEFINE_TYPED_PRINTER(PrintConsoleLog, kLogTypeLog)
