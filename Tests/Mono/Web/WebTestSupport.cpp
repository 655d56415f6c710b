/*
 * Runs a test body inside a started player and lets it call managed code and read the results.
 * RunInWebPlayer prepares the transport, the platform folder and the player in that order; the
 * other functions use the runtime this leaves running, so they belong inside the body. Probe and
 * TakeJournal go through Call, and the conversion functions turn its arguments and results into
 * C++ values and back.
 */
#include "Tests/Mono/Web/WebTestSupport.h"

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const char kScriptsAssembly[] = "WebScripts.dll";

std::string WebTestDataFolder()
{
    return TestsBuildFolder() + "/Mono/Web/Data/WebData";
}
} // namespace

void RunInWebPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            HttpTransport::GlobalInit();
            HttpSettings settings;
            settings.proxy = std::string();
            settings.loopbackOnly = true;
            settings.caFile = TestCertificates::Get().GetCaFile();
            settings.idleTimeoutSeconds = 5;
            HttpTransport::SetSettings(settings);
            SetPlatformRoot(MakeTemporaryFolder());
            // A failed assertion returns from this lambda, so body does not run without a player.
            ASSERT_TRUE(StartPlayer(WebTestDataFolder()));
            // The returned text is dropped; the call is made for its effect on the journal before
            // body starts.
            TakeJournal();
            body();
        });
}

MonoClass* WebScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScriptsAssembly, "", name);
}

MonoClass* EngineClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("OrvexEngine.dll", "OrvexEngine", name);
}

ManagedCall Call(MonoClass* klass, const char* method, int parameterCount, MonoObject* target,
                 std::vector<void*> arguments)
{
    ManagedCall call;
    // A null class takes the same path as an unknown method and ends in a reported failure.
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, parameterCount) : nullptr;
    if (found == nullptr)
    {
        ADD_FAILURE() << "no method " << method << " with " << parameterCount << " parameters";
        // Filling this makes Raised() true, so the caller sees a failed call and not an empty
        // result.
        call.exception = "(missing method)";
        return call;
    }
    MonoObject* exception = nullptr;
    call.result = mono_runtime_invoke(found, target, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception != nullptr)
    {
        call.result = nullptr;
        MonoClass* exceptionClass = mono_object_get_class(exception);
        call.exception = mono_class_get_name(exceptionClass);
        MonoMethod* getMessage = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
        call.message = TextOf(mono_runtime_invoke(getMessage, exception, nullptr, nullptr));
    }
    return call;
}

ManagedCall Probe(const char* method, std::vector<void*> arguments)
{
    // The count selects the overload. It is read before the vector is moved, because the order in
    // which the arguments of Call are evaluated is not fixed.
    const int count = int(arguments.size());
    return Call(WebScriptsClass("WebProbe"), method, count, nullptr, std::move(arguments));
}

MonoString* ManagedString(const std::string& utf8)
{
    return mono_string_new_len(mono_domain_get(), utf8.data(), unsigned(utf8.size()));
}

std::string TextOf(MonoObject* string)
{
    return string != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(string)) : "<null>";
}

MonoArray* ManagedBytes(const std::string& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        std::memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
    return array;
}

std::string BytesOf(MonoObject* array)
{
    // Null stays distinct from an empty array, which gives an empty string.
    if (array == nullptr)
        return "<null>";
    MonoArray* bytes = reinterpret_cast<MonoArray*>(array);
    return std::string(mono_array_addr_with_size(bytes, 1, 0), mono_array_length(bytes));
}

bool BoolOf(MonoObject* boxed)
{
    // Null reads as false, so a call that raised looks like one that returned false; check
    // Raised() where that matters.
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

std::string TakeJournal()
{
    return TextOf(Call(WebScriptsClass("Journal"), "Take", 0, nullptr).result);
}

bool RunFramesUntil(const std::function<bool()>& done, double seconds)
{
    return WaitUntil(
        [&done]
        {
            // A frame runs before done is asked, so even a condition that already holds costs one
            // frame.
            GetMainRunLoop().RunInMode(0.002, false);
            PlayerLoop();
            return done();
        },
        seconds);
}
