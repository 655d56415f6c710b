#pragma once

// The engine's one log: every error, warning, assertion, log line and managed
// exception goes through LogMessage, which classifies it, offers it to the
// scripts' log callback and writes it to standard output.

#include <string>

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    // Only the console printers know this one: unclassified text.
    kLogTypeUnclassified = 5,
};

// Mode bits of a log entry. Several combine into the mode words in use below.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeAssetImportError = 0x40,
    kLogModeAssetImportWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeScriptCompileError = 0x800,
    kLogModeScriptCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeMayIgnoreLineNumber = 0x4000,
    kLogModeReportBug = 0x8000,
    kLogModeScriptingException = 0x20000,
};

// Mode words as the engine's call sites pass them.
enum LogModeWord
{
    kLogEngineError = 0x1,
    kLogEngineAssert = 0x2,
    kLogEngineLog = 0x4,
    kLogEngineWarning = 0x200,
    kLogShaderCompileError = 0x11,
    kLogFatalError = 0x8011,
    kLogScriptAssemblyLoadError = 0x44,
    kLogScriptSignatureError = 0x804,
    kLogScriptError = 0x4100,
    kLogScriptWarning = 0x4200,
    kLogScriptLog = 0x4400,
    kLogManagedException = 0x20104,
};

// Scripts' log callback: message, stripped stack trace (never null) and type.
typedef void (*LogEntryCallback)(const char* message, const char* strippedStackTrace, LogType type);

// Runs before each LogMessage entry; may fill both stack traces and replace
// file and line. The message is a copy: changing it has no effect.
typedef void (*LogPreprocessCallback)(std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                                      int errorNum, std::string& file, int& line, int mode, int instanceID);

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier);
void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier);
// The core. Either stack trace may be null; a non-null one (even empty) is
// appended to the console text after a newline.
void LogMessageInternal(const char* message, const char* strippedStackTrace, const char* stackTrace, int errorNum,
                        const char* file, int line, int mode, int instanceID, int identifier);

LogType LogTypeFromMode(int mode);

// Installs (or removes, with null) the scripts' log callback. When threaded is
// false the callback only sees entries logged on the main thread.
void SetLogCallback(LogEntryCallback callback, bool threaded);
LogEntryCallback GetLogCallback();
void SetLogPreprocessCallback(LogPreprocessCallback callback);

// Call-site helpers. The message is always passed as an argument, never used
// as a format.
#define ErrorString(message) LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineError, 0, 0)
#define ErrorStringObject(message, instanceID) \
    LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineError, (instanceID), 0)
#define WarningString(message) LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineWarning, 0, 0)
#define WarningStringObject(message, instanceID) \
    LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineWarning, (instanceID), 0)
#define LogString(message) LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineLog, 0, 0)
#define AssertString(message) LogMessageString((message), 0, __FILE__, __LINE__, kLogEngineAssert, 0, 0)
#define FatalErrorString(message) LogMessageString((message), 0, __FILE__, __LINE__, kLogFatalError, 0, 0)

// Broken invariants: logs the failed condition with file and line as an
// assertion and carries on, like every other log entry.
#define Assert(condition)                                                                         \
    do                                                                                            \
    {                                                                                             \
        if (!(condition))                                                                         \
            LogMessage("Assertion failed: " #condition, 0, __FILE__, __LINE__, kLogEngineAssert, 0, 0); \
    } while (0)
