#include "Classes/ScriptingStart.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

bool ShellStartScriptingRuntime(const std::string& dataFolder)
{
    const std::string managed = PathJoin(dataFolder, "Managed");
    if (!StartScriptingRuntime({managed}, managed))
    {
        PrintConsole("   mono intialization failed\n");
        return false;
    }
    return true;
}
