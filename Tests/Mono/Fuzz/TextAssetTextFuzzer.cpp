// Feeds bytes as a stored text asset's text and converts it as
// TextAsset.text does for scripts: cut at the first zero byte, checked as
// UTF-8, made a managed string. One runtime per process.
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/UTF8ToUTF16.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    // A text that is well-formed UTF-8 up to its first zero byte reaches the
    // script as exactly those bytes. The runtime's own decoder is lenient
    // (it does not check continuation bytes), so for other texts only the
    // conversion's safety is checked.
    const std::string cut(bytes.c_str());
    std::vector<UInt16> units(cut.size() + 1);
    const UInt8* source = reinterpret_cast<const UInt8*>(cut.data());
    UInt16* target = units.data();
    const bool wellFormed = ConvertUTF8ToUTF16Range(&source, source + cut.size(), &target, units.data() + units.size(),
                                                    false) == kConversionOK;
    if (wellFormed && MonoStringToUTF8(text) != cut)
        std::abort();
    return 0;
}
