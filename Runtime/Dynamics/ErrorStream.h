#pragma once

// The physics kit's output stream: how the kit's errors, assertions and
// prints reach the engine log. Entries name no object.
class ErrorStream
{
public:
    // Codes the kit reports with.
    enum Code
    {
        kInvalidParameter = 1,
        kInvalidOperation = 2,
        kOutOfMemory = 3,
        kInternalError = 4,
        // A debug warning: never logged.
        kDebugWarning = 206,
    };

    // Logs text as an error with the kit's file and line; code 206 is
    // ignored.
    static void LogError(int code, const char* text, const char* file, int line);
    // Logs text as an assertion with the kit's file and line; answers 0 (the
    // kit goes on).
    static int LogAssert(const char* text, const char* file, int line);
    // Logs text as a plain message.
    static void LogMessage(const char* text);
};
