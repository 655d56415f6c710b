// Feeds bytes as a stored text asset's text and converts it as
// TextAsset.text does for scripts: cut at the first zero byte, checked as
// UTF-8, made a managed string. One runtime per process.
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mono/metadata/object.h>

namespace
{
bool SetUp()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    return StartScriptingRuntime({}, "");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    if (!ready)
        std::abort();
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As the file stores it: the bytes unchanged.
    asset->AssignScript(bytes, true);
    MonoString* text = TextAssetTextForScript(*asset);
    if (text == nullptr)
        std::abort();
    // The script sees at most the bytes before the first zero, and nothing at
    // all for text that is not UTF-8.
    const std::string back = MonoStringToUTF8(text);
    const size_t cut = std::strlen(bytes.c_str());
    if (!back.empty() && back != bytes.substr(0, cut))
        std::abort();
    return 0;
}
