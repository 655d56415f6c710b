// Feeds text to the steps of the game-services client that read a service
// reply: JsonCodec.Decode, Encode of the tree it gives and Decode of that
// text. No managed exception may come out of them and the process must not
// end (a reader that recursed without a limit would overflow the stack on
// deep nesting, which no handler can catch). A decode's outcome must agree
// with its result: a tree only from a successful decode, an error index
// inside the text and a snippet of at most 21 characters otherwise.
// One runtime per process, over the game bench's data folder.
//
// The first byte says how the rest becomes text: an even byte takes each
// byte as one character (so texts can be written as they read), an odd one
// takes pairs of bytes as UTF-16 code units (lone surrogates included).
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoMethod* gDecode = nullptr;
MonoMethod* gEncode = nullptr;
MonoMethod* gLastDecodeSuccessful = nullptr;
MonoMethod* gGetLastErrorIndex = nullptr;
MonoMethod* gGetLastErrorSnippet = nullptr;

MonoMethod* ReplyMethod(MonoClass* klass, const char* name, int parameters)
{
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (method == nullptr)
        std::fprintf(stderr, "missing method %s\n", name);
    return method;
}

bool SetUpServices()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    const std::string data = ORVEX_SERVICE_FUZZ_DATA_DIR;
    if (!StartScriptingRuntime({data + "/Managed"}, data + "/Managed"))
        return false;
    if (MakeLoadedMonoManager(data, {"OrvexEngine.dll", "OrvexScript.dll", "GameServices.dll"}) == nullptr)
        return false;
    MonoClass* codec = GetMonoManager().FindClassInAssembly("GameServices.dll", "", "JsonCodec");
    gDecode = ReplyMethod(codec, "Decode", 1);
    gEncode = ReplyMethod(codec, "Encode", 1);
    gLastDecodeSuccessful = ReplyMethod(codec, "LastDecodeSuccessful", 0);
    gGetLastErrorIndex = ReplyMethod(codec, "GetLastErrorIndex", 0);
    gGetLastErrorSnippet = ReplyMethod(codec, "GetLastErrorSnippet", 0);
    return gDecode != nullptr && gEncode != nullptr && gLastDecodeSuccessful != nullptr &&
           gGetLastErrorIndex != nullptr && gGetLastErrorSnippet != nullptr;
}

[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s%s\n", what, detail);
    std::abort();
}

// The static method's result (arguments as the runtime takes them, null for
// none); a managed exception fails the input.
MonoObject* InvokeStep(MonoMethod* method, void** arguments, const char* step)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
        Fail(step, mono_class_get_name(mono_object_get_class(exception)));
    return result;
}

template <class T> T UnboxedStep(MonoMethod* method, const char* step)
{
    return *static_cast<T*>(mono_object_unbox(InvokeStep(method, nullptr, step)));
}

// Decodes the text and checks the outcome against the result.
MonoObject* DecodeStep(MonoString* text, const char* step)
{
    void* arguments[] = {text};
    MonoObject* tree = InvokeStep(gDecode, arguments, step);
    const bool success = UnboxedStep<MonoBoolean>(gLastDecodeSuccessful, "LastDecodeSuccessful") != 0;
    const int32_t errorIndex = UnboxedStep<int32_t>(gGetLastErrorIndex, "GetLastErrorIndex");
    MonoString* snippet = reinterpret_cast<MonoString*>(InvokeStep(gGetLastErrorSnippet, nullptr, "Snippet"));
    if (tree != nullptr && !success)
        Fail(step, " gave a tree from an unsuccessful decode");
    if (success != (errorIndex == -1))
        Fail(step, " gave an outcome that disagrees with its error index");
    if (!success && (errorIndex < 0 || errorIndex > mono_string_length(text)))
        Fail(step, " gave an error index outside the text");
    if (snippet == nullptr || mono_string_length(snippet) > 21 || (success && mono_string_length(snippet) != 0))
        Fail(step, " gave a snippet of the wrong length");
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpServices();
    if (!ready)
        std::abort();
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    std::vector<mono_unichar2> units;
    if ((data[0] & 1) != 0)
    {
        for (size_t i = 0; i + 1 < restSize; i += 2)
            units.push_back(mono_unichar2(rest[i] | (rest[i + 1] << 8)));
    }
    else
    {
        units.assign(rest, rest + restSize);
    }
    MonoString* text = mono_string_new_utf16(mono_domain_get(), units.data(), int32_t(units.size()));

    MonoObject* tree = DecodeStep(text, "Decode");
    void* arguments[] = {tree};
    MonoString* json = reinterpret_cast<MonoString*>(InvokeStep(gEncode, arguments, "Encode"));
    if (json != nullptr)
        DecodeStep(json, "Decode of the encoding");
    return 0;
}
