// Bindings of OrvexEngine.OrvexLogWriter: the class library's console output.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/PrintConsole.h"

namespace
{
// A plain console print: no log entry, no script log callback, no line end
// added. The text is an argument, never the format.
void WriteStringToOrvexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    PrintConsole("%s", MonoStringToUTF8(text).c_str());
}
} // namespace

void RegisterOrvexLogWriterBindings()
{
    AddInternalCall("OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog", &WriteStringToOrvexLog);
}
