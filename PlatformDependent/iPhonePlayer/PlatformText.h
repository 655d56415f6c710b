#pragma once

// Texts between the platform and the engine, and the process-wide clipboard.
// The platform's strings are UTF-8 std::strings here; a platform string is
// always valid UTF-8, so the conversions into it check the bytes.

#include <string>

// The text as a platform string; empty when text is null or not valid UTF-8.
std::string NSStringFromUTF8(const char* text);
// The same for the bytes of an engine text (a zero byte ends it, as a C text).
std::string NSStringFromStdString(const std::string& text);
// An engine text from a platform string; empty for none.
std::string StdStringFromNSString(const std::string* text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsValidUTF8(const char* text, size_t length);

// The clipboard text, empty at start; the system pasteboard is not involved.
// Main thread only.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);
