#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdarg>
#include <string>

// Managed exceptions in both directions.
//
// Managed code called by the engine threw: LogScriptingException turns the
// exception into one log entry (mode 0x20104) with the message, the processed
// and the raw stack trace and the script's file and line.
//
// Native code entered from a script refuses its input: a Raise* call sets a
// managed exception pending on the calling thread and returns. The caller
// returns at once (with a zero result) up to the binding, so that every C++
// destructor on the way runs; the runtime throws the exception into the
// managed caller when the internal call returns. Raise only from native code
// entered from a script, on its thread. The format is always a literal of
// the engine: outside text is passed as an argument.

// Never throws. prefix (may be null or empty) goes in front of the message.
void LogScriptingException(MonoObject* exception, int contextInstanceID, const char* prefix);
// The managed post-processing of a raw trace; on failure the output is left
// unchanged.
void PostprocessStackTrace(const char* rawStackTrace, std::string& output);
// The first usable "(at file:line)" location of a trace; see the .cpp for
// how absolute paths are skipped. False also when one was found (only the
// skip reports true), so read line and file, not the result, to know.
bool ExtractFileAndLine(const char* stackTrace, int& line, std::string& file);

// The project folder as the engine's current directory gives it (the text
// SetProjectFolder receives): "" or ending in "/".
std::string GetScriptingProjectFolder();

void RaiseNullException();
void RaiseNullExceptionWithMessage(const char* format, ...);
void RaiseIndexOutOfRangeException(const char* format, ...);
void RaiseSecurityException(const char* format, ...);
void RaiseFormattedEngineException(const char* format, ...);
void RaiseSystemException(const char* className, const char* format, va_list arguments);
void RaiseException(const char* nameSpace, const char* className, const char* format, va_list arguments);
// Sets an already made exception pending.
void RaiseManagedException(MonoException* exception);

// The message buffer: longer text is cut at a UTF-8 character boundary.
inline constexpr int kRaiseMessageBufferSize = 5120;
// Formats into kRaiseMessageBufferSize bytes (terminator included), cut back
// to the last whole UTF-8 character.
std::string FormatRaiseMessage(const char* format, va_list arguments);
