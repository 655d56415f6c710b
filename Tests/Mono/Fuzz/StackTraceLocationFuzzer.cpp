// Any text as a managed stack trace: the file and line of its first script
// frame.
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int line = -1;
    std::string file;
    ExtractFileAndLine(text.c_str(), line, file);
    return 0;
}
