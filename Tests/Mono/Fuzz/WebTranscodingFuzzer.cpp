// Feeds arbitrary text to the engine assembly's web transcoding: the response
// header block parser, URL unescaping, the byte decoder and the hex-pair
// reader. Only the exceptions these operations document may come out: none
// from the first three, IndexOutOfRangeException from FromHexPair exactly
// when its pair leaves the array. One runtime per process.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoMethod* gParseHeaderBlock = nullptr;
MonoMethod* gUnescapeText = nullptr;
MonoMethod* gDecode = nullptr;
MonoMethod* gFromHexPair = nullptr;

MonoMethod* Method(MonoClass* klass, const char* name, int parameters)
{
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (method == nullptr)
        std::fprintf(stderr, "missing method %s\n", name);
    return method;
}

bool SetUp()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    const std::string data = ORVEX_WEB_FUZZ_DATA_DIR;
    if (!StartScriptingRuntime({data + "/Managed"}, data + "/Managed"))
        return false;
    if (MakeLoadedMonoManager(data, {"OrvexEngine.dll"}) == nullptr)
        return false;
    MonoClass* www = GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "WWW");
    MonoClass* transcoder = GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", "WebTranscoder");
    gParseHeaderBlock = Method(www, "ParseHeaderBlock", 1);
    gUnescapeText = Method(www, "UnescapeText", 1);
    gDecode = Method(transcoder, "Decode", 3);
    gFromHexPair = Method(transcoder, "FromHexPair", 2);
    return gParseHeaderBlock != nullptr && gUnescapeText != nullptr && gDecode != nullptr && gFromHexPair != nullptr;
}

// The class name of what the call raised, or empty.
std::string Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    return exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
}

void Expect(const std::string& raised, const std::string& allowed, const char* operation)
{
    if (raised == allowed)
        return;
    std::fprintf(stderr, "%s raised '%s' where '%s' was expected\n", operation, raised.c_str(), allowed.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    if (!ready)
        std::abort();
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes text: UTF-16 code units
    // (lone surrogates included) or one unit per byte; and the bytes the
    // decoder treats as escape and space.
    const uint8_t mode = data[0];
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    std::vector<mono_unichar2> units;
    if ((mode & 1) != 0)
    {
        for (size_t i = 0; i + 1 < restSize; i += 2)
            units.push_back(mono_unichar2(rest[i] | (rest[i + 1] << 8)));
    }
    else
    {
        units.assign(rest, rest + restSize);
    }
    MonoDomain* domain = mono_domain_get();
    MonoString* text = mono_string_new_utf16(domain, units.data(), int32_t(units.size()));

    void* textArgument[] = {text};
    Expect(Invoke(gParseHeaderBlock, textArgument), "", "ParseHeaderBlock");
    Expect(Invoke(gUnescapeText, textArgument), "", "UnescapeText");

    MonoArray* bytes = mono_array_new(domain, mono_get_byte_class(), restSize);
    if (restSize != 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), rest, restSize);
    uint8_t escape = (mode & 2) != 0 ? '%' : '=';
    uint8_t space = (mode & 4) != 0 ? '+' : '_';
    if ((mode & 8) != 0 && restSize >= 2)
    {
        escape = rest[0];
        space = rest[1];
    }
    void* decodeArguments[] = {bytes, &escape, &space};
    Expect(Invoke(gDecode, decodeArguments), "", "Decode");

    // An offset around the array's ends and inside it.
    int32_t offset = int32_t(mode >> 4) - 8 + ((mode & 16) != 0 ? int32_t(restSize) : 0);
    if (restSize >= 4 && (mode & 0x40) != 0)
        std::memcpy(&offset, rest, sizeof(offset));
    void* hexArguments[] = {bytes, &offset};
    const bool inside = offset >= 0 && int64_t(offset) + 1 < int64_t(restSize);
    Expect(Invoke(gFromHexPair, hexArguments), inside ? "" : "IndexOutOfRangeException", "FromHexPair");
    return 0;
}
