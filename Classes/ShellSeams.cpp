#include "Classes/ShellSeams.h"

ShellSeams& GetShellSeams()
{
    static ShellSeams seams;
    return seams;
}
