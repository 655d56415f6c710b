#include "Classes/ScriptingStart.h"

#include "Classes/OpenURL.h"
#include "Classes/ShellSeams.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"

void InstallScriptingRuntime()
{
    InstallScriptBindings();
    SetApplicationOpenURLFunction(&OpenURL);
    SetScriptKeyboardFunctions(&TouchScreenKeyboardNative::ScriptFunctions());
    GetShellSeams().startScriptingRuntime = &StartScriptingRuntime;
    InstallMonoScriptingDomainAttacher();
}
