/*
 * Passes the physics kit's reports to the engine's global LogMessage, each with its own severity.
 * The leading :: is needed, because the class has a LogMessage too.
 */
#include "Runtime/Dynamics/ErrorStream.h"

#include "Runtime/Utilities/LogAssert.h"

void ErrorStream::LogError(int code, const char* text, const char* file, int line)
{
    if (code == kDebugWarning)
        return;
    ::LogMessage(text, 0, file, line, kLogEngineError, 0, 0);
}

int ErrorStream::LogAssert(const char* text, const char* file, int line)
{
    ::LogMessage(text, 0, file, line, kLogEngineAssert, 0, 0);
    return 0;
}

void ErrorStream::LogMessage(const char* text)
{
    ::LogMessage(text, 0, __FILE__, __LINE__, kLogEngineLog, 0, 0);
}
