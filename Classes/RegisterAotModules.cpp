#include "Classes/RegisterAotModules.h"

const char* const kAotModuleNames[10] = {
    "Assembly-CSharp-firstpass",
    "Assembly-CSharp",
    "Assembly-OrvexScript-firstpass",
    "Assembly-OrvexScript",
    "Boo.Lang",
    "System.Core",
    "System",
    "OrvexEngine",
    "OrvexScript.Lang",
    "mscorlib",
};

namespace
{
bool gGyroscopeAtStart = false;
int gDirectAotCallFlag = 0;
bool gAotOnlyMode = false;
AotModuleRegistrar gRegistrar = nullptr;
} // namespace

void RegisterAotModules()
{
    gGyroscopeAtStart = false;
    // Full ahead-of-time compilation does not work dependably with this
    // runtime: the JIT runs the managed code, so AOT-only mode stays off.
    gAotOnlyMode = false;
    gDirectAotCallFlag = 1;
    for (const char* name : kAotModuleNames)
    {
        if (gRegistrar != nullptr)
            gRegistrar(name);
    }
}

void SetAotModuleRegistrar(AotModuleRegistrar registrar)
{
    gRegistrar = registrar;
}

bool GetGyroscopeAtStart()
{
    return gGyroscopeAtStart;
}

int GetDirectAotCallFlag()
{
    return gDirectAotCallFlag;
}

bool GetAotOnlyMode()
{
    return gAotOnlyMode;
}
