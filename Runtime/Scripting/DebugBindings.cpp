// Bindings of OrvexEngine.Debug.
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Level 0 logs, 1 warns, anything else is an error; the context's instance
// ID (kept by a destroyed context's wrapper) goes with the entry.
void InternalLog(int level, MonoString* message, MonoObject* context)
{
    const int mode = level == 0 ? kLogScriptLog : level == 1 ? kLogScriptWarning : kLogScriptError;
    const int instanceID = context != nullptr ? ScriptingObjectGetInstanceID(context) : 0;
    LogMessageString(MonoStringToUTF8(message), 0, "", 0, mode, instanceID, 0);
}

bool GetIsDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsIfExists();
    return settings == nullptr || settings->GetIsDebugBuild();
}
} // namespace

void RegisterDebugBindings()
{
    AddInternalCall("OrvexEngine.Debug::Internal_Log", reinterpret_cast<const void*>(&InternalLog));
    AddInternalCall("OrvexEngine.Debug::get_isDebugBuild", reinterpret_cast<const void*>(&GetIsDebugBuild));
}
