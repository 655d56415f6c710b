/*
 * Keeps the slots in a function-local static, made on first use, with SetPlayerPause as fallback.
 */
#include "Classes/ShellSeams.h"

#include "Runtime/Misc/PlayerState.h"

ShellSeams& GetShellSeams()
{
    static ShellSeams seams;
    return seams;
}

void ShellSetPlayerPause(int state)
{
    if (GetShellSeams().setPlayerPause != nullptr)
        GetShellSeams().setPlayerPause(state);
    else
        SetPlayerPause(state);
}
