/*
 * Turns a log entry into console output and, when one is registered, a callback call.
 * LogMessageString and LogMessage lead into LogMessageInternal; on the way LogMessage hands the
 * stack traces to the preprocess callback, if set. The mode bits are read twice: LogTypeFromMode
 * gives the callback its type, and ChoosePrinter picks the console function. The callback pointers
 * are plain globals shared by all threads without a lock, while the guard against nested entries
 * is per thread.
 */
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <cstring>

namespace
{
LogEntryCallback gLogCallback = nullptr;
bool gLogCallbackThreaded = false;
LogPreprocessCallback gPreprocessCallback = nullptr;

// Set while this thread is inside the log; entries made meanwhile (by the
// script callback, or anything the log calls) are dropped.
thread_local bool tInsideLog = false;

typedef void (*ConsolePrinter)(const char* format, ...);

// The first matching group wins, so a mode with both kLogModeLog and kLogModeError prints through
// PrintConsoleLog. A mode with none of the tested bits, 0 included, goes to PrintConsoleError.
ConsolePrinter ChoosePrinter(int mode)
{
    if (mode & (kLogModeLog | kLogModeScriptingLog))
        return PrintConsoleLog;
    if (mode & (kLogModeAssetImportWarning | kLogModeScriptingWarning))
        return PrintConsoleWarning;
    if (mode & kLogModeAssert)
        return PrintConsoleAssert;
    return PrintConsoleError;
}
} // namespace

// Errors are tested before asserts and warnings: kLogModeError together with kLogModeAssert gives
// kLogTypeError.
LogType LogTypeFromMode(int mode)
{
    if (mode & kLogModeScriptingException)
        return kLogTypeException;
    if (mode & (kLogModeError | kLogModeFatal | kLogModeAssetImportError | kLogModeScriptingError |
                kLogModeScriptCompileError | kLogModeStickyError))
        return kLogTypeError;
    if (mode & kLogModeAssert)
        return kLogTypeAssert;
    if (mode & (kLogModeAssetImportWarning | kLogModeScriptingWarning | kLogModeScriptCompileWarning))
        return kLogTypeWarning;
    return kLogTypeLog;
}

void SetLogCallback(LogEntryCallback callback, bool threaded)
{
    gLogCallback = callback;
    gLogCallbackThreaded = threaded;
}

LogEntryCallback GetLogCallback()
{
    return gLogCallback;
}

void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    gPreprocessCallback = callback;
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string fileText = file != nullptr ? file : "";
    if (gPreprocessCallback != nullptr)
    {
        // The callback gets a copy, so message itself goes on to LogMessageInternal as the caller
        // passed it, null included.
        std::string messageCopy = message != nullptr ? message : "";
        gPreprocessCallback(messageCopy, strippedStackTrace, stackTrace, errorNum, fileText, line, mode, instanceID);
    }
    LogMessageInternal(message, strippedStackTrace.c_str(), stackTrace.c_str(), errorNum, fileText.c_str(), line, mode,
                       instanceID, identifier);
}

void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier)
{
    LogMessage(message.c_str(), errorNum, file, line, mode, instanceID, identifier);
}

void LogMessageInternal(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorNum,
                        const char* file, int line, int mode, int /*instanceID*/, int /*identifier*/)
{
    if (tInsideLog)
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    const LogType type = LogTypeFromMode(mode);
    tInsideLog = true;

    // Off the main thread the callback runs only if it was registered as threaded; the console
    // output below happens either way. The callback gets the stripped trace, the console the full
    // one.
    if (gLogCallback != nullptr && (gLogCallbackThreaded || Thread::CurrentThreadIsMainThread()))
        gLogCallback(message, strippedStackTrace != nullptr ? strippedStackTrace : "", type);

    std::string text = message;
    // Only null leaves the newline out. An empty trace still adds one, so entries from LogMessage
    // take the multi-line format.
    if (stackTrace != nullptr)
    {
        text += '\n';
        text += stackTrace;
    }

    const ConsolePrinter printer = ChoosePrinter(mode);
    const bool multiLine = text.find('\n') != std::string::npos;
    // The formats print line and error number with "%li".
    const long lineNumber = line;
    const long errorNumber = errorNum;
    if (errorNum == 0)
    {
        if (multiLine)
            printer("%s \n(Filename: %s Line: %li)\n\n", text.c_str(), file, lineNumber);
        else
            printer("%s (Filename: %s Line: %li)\n", text.c_str(), file, lineNumber);
    }
    else
    {
        if (multiLine)
            printer("%s \n(Error: %li Filename: %s Line: %li)\n\n", text.c_str(), errorNumber, file, lineNumber);
        else
            printer("%s (Error: %li Filename: %s Line: %li)\n", text.c_str(), errorNumber, file, lineNumber);
    }

    tInsideLog = false;
}
