/*
 * Carries exceptions across the border between managed and native code, in both directions. For
 * logging, the message and trace are extracted by a managed method, the trace is post-processed by
 * another, a script location is searched in the result, and everything goes out in one log call.
 * For raising, the formatted text goes to RaiseInImage, which finds the class, constructs the
 * object and leaves it pending through RaiseManagedException. The managed helper methods come from
 * the MonoManager's class table, which is fetched anew on each use, so both directions still work
 * in a reduced form without a manager.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
// Exception, script error and log bits: an entry of type exception.
constexpr int kLogScriptException = 0x20104;

// Null without a manager, so callers must test the table first and then the entry they need.
const ScriptingClassTable* GetTableIfLoaded()
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// One source position named by a stack frame. In ExtractFileAndLine the first of them is preferred
// and the later ones serve as replacements.
struct FrameLocation
{
    std::string file;
    int line = -1;
};

// The location of each frame: the text after "(at " up to the next ':' is
// the file (backslashes made '/'), the decimal number after it the line.
std::vector<FrameLocation> FindFrameLocations(const char* text)
{
    static const char kAt[] = "(at ";
    std::vector<FrameLocation> locations;
    for (const char* at = std::strstr(text, kAt); at != nullptr; at = std::strstr(at, kAt))
    {
        at += sizeof(kAt) - 1;
        const char* colon = std::strchr(at, ':');
        // Without a ':' in the rest of the text no later frame can have one either, so the search
        // ends here.
        if (colon == nullptr)
            break;
        FrameLocation location;
        location.file = PathToForwardSlashes(std::string(at, size_t(colon - at)));
        // A number too large for a line is held at the largest one.
        long long line = 0;
        // No digit after the ':' leaves the line at 0. The clamp runs at every digit, so the
        // product stays far inside long long: "99999999999" ends as 2147483647.
        const char* digit = colon + 1;
        for (; *digit >= '0' && *digit <= '9'; ++digit)
            line = std::min<long long>(line * 10 + (*digit - '0'), INT_MAX);
        location.line = int(line);
        locations.push_back(location);
        at = digit;
    }
    return locations;
}

// Judged by the text alone, without a look at the disk. An empty path counts as relative.
bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

// The exception class's constructor that takes the message; null when it has
// none.
MonoMethod* FindMessageConstructor(MonoClass* klass)
{
    // Mono keeps its position in this pointer between calls; it must start as null to begin at the
    // first method.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        // The count is tested before the parameter type is read, so a constructor without
        // parameters never reaches mono_type_get_type with a null type.
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 || mono_signature_get_param_count(signature) != 1)
            continue;
        void* parameters = nullptr;
        if (mono_type_get_type(mono_signature_get_params(signature, &parameters)) == MONO_TYPE_STRING)
            return method;
    }
    return nullptr;
}

// Constructs the exception through its (string message) constructor: the
// runtime's by-name creation needs a parameterless one, which engine
// exception classes need not have.
MonoException* MakeException(MonoClass* klass, const std::string& message)
{
    MonoMethod* constructor = FindMessageConstructor(klass);
    if (constructor == nullptr)
        return nullptr;
    // mono_object_new only allocates; the constructor does not run until the invoke below, which
    // is what stores the message.
    MonoObject* exception = mono_object_new(mono_domain_get(), klass);
    void* arguments[] = {CreateScriptingStringFromStdString(message)};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(constructor, exception, arguments, &thrown);
    // A constructor that threw leaves a half-made object, so null is returned and RaiseInImage can
    // fall back to the base class.
    return thrown == nullptr ? reinterpret_cast<MonoException*>(exception) : nullptr;
}

// The common end of the raising functions that name a class. A null image, an unknown name, a
// class that is no exception or a failed construction all lead to the base exception with the same
// message, so the refusal isn't lost over a wrong name.
void RaiseInImage(MonoImage* image, const char* nameSpace, const char* className, const std::string& message)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    MonoException* exception = nullptr;
    // The subclass test must come before construction, because MakeException casts the new object
    // to MonoException without checking it.
    if (klass != nullptr && mono_class_is_subclass_of(klass, mono_get_exception_class(), 0))
        exception = MakeException(klass, message);
    // An unknown or unusable class still raises, as the core library's base
    // exception.
    if (exception == nullptr)
        exception = MakeException(mono_get_exception_class(), message);
    RaiseManagedException(exception);
}
} // namespace

// The extraction method fills two out strings, the trace is post-processed when it has text, and
// the location is read from the processed trace. When the table or the method is missing, both
// strings stay null and the entry is still logged, without a trace.
void LogScriptingException(MonoObject* exception, int contextInstanceID, const char* prefix)
{
    MonoString* managedMessage = nullptr;
    MonoString* managedTrace = nullptr;
    const ScriptingClassTable* table = GetTableIfLoaded();
    if (table != nullptr && table->GetMethod(kScriptingExtractStringFromExceptionInternal) != nullptr)
    {
        // The exception is a reference and is passed as it is; the two strings are out parameters,
        // so the addresses of the local pointers are passed.
        void* arguments[] = {exception, &managedMessage, &managedTrace};
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(table->GetMethod(kScriptingExtractStringFromExceptionInternal), nullptr, arguments,
                            &thrown);
        if (thrown != nullptr)
        {
            // Reported as a plain error naming only the class. Sending the second exception
            // through this function again could fail in the same way without end.
            ErrorString("Couldn't extract exception string from exception (another exception of class '" +
                        GetClassName(mono_object_get_class(thrown)) + "' was thrown while processing the stack trace)");
            return;
        }
    }

    std::string message = MonoStringToUTF8(managedMessage);
    // A null trace and an empty one are kept apart: null is passed on to the log as null, an empty
    // one as empty text.
    const bool hasTrace = managedTrace != nullptr;
    const std::string rawTrace = MonoStringToUTF8(managedTrace);
    if (prefix != nullptr && prefix[0] != '\0')
        message = prefix + message;

    // Starts as the raw trace because PostprocessStackTrace leaves its output alone on failure;
    // the log and the location search then use the raw text.
    std::string processedTrace = rawTrace;
    std::string file;
    int line = -1;
    if (hasTrace && !rawTrace.empty())
    {
        PostprocessStackTrace(rawTrace.c_str(), processedTrace);
        ExtractFileAndLine(processedTrace.c_str(), line, file);
    }
    LogMessageInternal(message.c_str(), hasTrace ? processedTrace.c_str() : nullptr,
                       hasTrace ? rawTrace.c_str() : nullptr, 0, file.c_str(), line, kLogScriptException,
                       contextInstanceID, 0);
}

// The result replaces the output only after the managed call returned without an exception.
void PostprocessStackTrace(const char* rawStackTrace, std::string& output)
{
    const ScriptingClassTable* table = GetTableIfLoaded();
    if (table == nullptr || table->GetMethod(kScriptingPostprocessStacktrace) == nullptr)
        return;
    mono_bool strip = 1;
    void* arguments[] = {CreateScriptingString(rawStackTrace), &strip};
    MonoObject* thrown = nullptr;
    MonoObject* result =
        mono_runtime_invoke(table->GetMethod(kScriptingPostprocessStacktrace), nullptr, arguments, &thrown);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    output = MonoStringToUTF8(reinterpret_cast<MonoString*>(result));
}

std::string GetScriptingProjectFolder()
{
    std::string folder = ToPlatformPath(GetCurrentDirectory());
    // The closing '/' makes the prefix test in ExtractFileAndLine stop at a folder border:
    // "/work/game/" does not match "/work/game2/A.cs". An empty folder stays empty rather than
    // turning into the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The first location is the answer when its file lies in the project folder
// or is relative (false). An absolute file outside the project is an engine
// or library frame: the first later location with a relative file is taken
// instead (true); without one the first location stays.
bool ExtractFileAndLine(const char* stackTrace, int& line, std::string& file)
{
    if (stackTrace == nullptr)
        return false;
    const std::vector<FrameLocation> locations = FindFrameLocations(stackTrace);
    if (locations.empty())
        return false;
    const FrameLocation& first = locations.front();
    file = first.file;
    line = first.line;
    const std::string projectFolder = GetScriptingProjectFolder();
    // The empty check is needed because an empty prefix matches every path and would make each
    // library frame count as part of the project.
    const bool inProject = !projectFolder.empty() && first.file.compare(0, projectFolder.size(), projectFolder) == 0;
    if (inProject || !IsAbsolute(first.file))
        return false;
    // Example: with the project in "/work/game/", the frames "/lib/List.cs:40" and
    // "Assets/A.cs:12" give "Assets/A.cs" and 12. Later absolute files are passed over, even those
    // inside the project.
    for (size_t index = 1; index < locations.size(); ++index)
    {
        if (!IsAbsolute(locations[index].file))
        {
            file = locations[index].file;
            line = locations[index].line;
            return true;
        }
    }
    return false;
}

std::string FormatRaiseMessage(const char* format, va_list arguments)
{
    char buffer[kRaiseMessageBufferSize];
    va_list copy;
    // vsnprintf consumes the list it is given; working on a copy leaves the caller's list usable
    // up to its own va_end.
    va_copy(copy, arguments);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (written < 0)
        return std::string();
    // vsnprintf returns the length the whole text needs, not what it stored, so a value equal to
    // the buffer size already means a cut.
    size_t length = size_t(written);
    if (length < sizeof(buffer))
        return std::string(buffer, length);

    // Cut: drop a last character whose bytes did not all fit.
    length = sizeof(buffer) - 1;
    // Steps back over continuation bytes (10xxxxxx) until start - 1 is the lead byte of the last
    // character.
    size_t start = length;
    while (start > 0 && (UInt8(buffer[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0)
    {
        const UInt8 lead = UInt8(buffer[start - 1]);
        const size_t expected = lead < 0x80             ? 1
                                : (lead & 0xE0) == 0xC0 ? 2
                                : (lead & 0xF0) == 0xE0 ? 3
                                : (lead & 0xF8) == 0xF0 ? 4
                                                        : 1;
        // With 5119 bytes kept and a three-byte lead at index 5117, 5117 + 3 = 5120 exceeds 5119,
        // so the length drops to 5117. With the lead at 5116 the sum is 5119 and the character
        // stays.
        if (start - 1 + expected > length)
            length = start - 1;
    }
    return std::string(buffer, length);
}

void RaiseManagedException(MonoException* exception)
{
    // The zero means no overwriting: if an exception is already pending on the thread, the first
    // one stays.
    mono_runtime_set_pending_exception(exception, 0);
}

// Searches the core library only; a class from elsewhere ends up as the base exception. The va_end
// belongs to the caller that started the list.
void RaiseException(const char* nameSpace, const char* className, const char* format, va_list arguments)
{
    RaiseInImage(mono_get_corlib(), nameSpace, className, FormatRaiseMessage(format, arguments));
}

void RaiseSystemException(const char* className, const char* format, va_list arguments)
{
    RaiseException("System", className, format, arguments);
}

void RaiseNullException()
{
    RaiseInImage(mono_get_corlib(), "System", "NullReferenceException", std::string());
}

void RaiseNullExceptionWithMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseSystemException("NullReferenceException", format, arguments);
    va_end(arguments);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseSystemException("IndexOutOfRangeException", format, arguments);
    va_end(arguments);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseException("System.Security", "SecurityException", format, arguments);
    va_end(arguments);
}

// Unlike the other raising functions this one looks in the manager's image 0. Without a manager
// the image is null and the base exception carries the message.
void RaiseFormattedEngineException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatRaiseMessage(format, arguments);
    va_end(arguments);
    MonoManager* manager = GetMonoManagerIfExists();
    RaiseInImage(manager != nullptr ? manager->GetImage(0) : nullptr, "OrvexEngine", "OrvexException", message);
}
