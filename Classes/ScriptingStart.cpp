#include "Classes/ScriptingStart.h"

#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"

void InstallScriptingRuntime()
{
    GetShellSeams().startScriptingRuntime = &StartScriptingRuntime;
    SetScriptingDomainAttacher([](void* domain) { return AttachToScriptingDomain(static_cast<MonoDomain*>(domain)); });
}
