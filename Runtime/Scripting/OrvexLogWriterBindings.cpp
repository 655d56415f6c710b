// Bindings of OrvexEngine.OrvexLogWriter: the class library's console output.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <mono/metadata/object.h>

#include <algorithm>

namespace
{
// Bytes of ASCII text printed at a time.
constexpr int kPieceLength = 256;

// A plain console print: no log entry, no script log callback, no line end
// added. The text is an argument, never the format. ASCII text, which a
// script printing every frame usually writes, goes out in pieces through a
// buffer on the stack, so that printing allocates nothing; other text is
// converted to UTF-8 whole.
void WriteStringToOrvexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    const int length = mono_string_length(text);
    const mono_unichar2* units = mono_string_chars(text);
    if (!std::all_of(units, units + length, [](mono_unichar2 unit) { return unit < 128; }))
    {
        PrintConsole("%s", MonoStringToUTF8(text).c_str());
        return;
    }
    char piece[kPieceLength];
    for (int start = 0; start < length; start += kPieceLength)
    {
        const int count = std::min(kPieceLength, length - start);
        std::copy(units + start, units + start + count, piece);
        PrintConsole("%.*s", count, piece);
    }
}
} // namespace

void RegisterOrvexLogWriterBindings()
{
    AddInternalCall("OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog", &WriteStringToOrvexLog);
}
