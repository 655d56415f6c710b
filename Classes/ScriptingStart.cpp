#include "Classes/ScriptingStart.h"

#include "Classes/OpenURL.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ShellSeams.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"

void InstallScriptingRuntime()
{
    // The process entry's direct-call flag (RegisterAotModules) is the
    // engine's: script methods, coroutine steps among them, are called
    // through the runtime's unmanaged thunks, without an argument array or a
    // boxed result.
    SetScriptingDirectCallsEnabled(GetDirectAotCallFlag() != 0);
    InstallScriptBindings();
    SetApplicationOpenURLFunction(&OpenURL);
    SetScriptKeyboardFunctions(&TouchScreenKeyboardNative::ScriptFunctions());
    GetShellSeams().startScriptingRuntime = &StartScriptingRuntime;
    InstallMonoScriptingDomainAttacher();
}
