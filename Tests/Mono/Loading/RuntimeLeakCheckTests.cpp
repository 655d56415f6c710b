// What the leak checker reports around the managed runtime: a block lost in
// native code that a script calls, whichever thread the runtime calls it on,
// and a result of the runtime's that its caller frees and lost, each with
// the engine's frame that made it. What the runtime keeps for itself is not
// reported (every fresh-process test that starts the runtime shows that; so
// do the cases here that free the result).
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

namespace
{
void* volatile gLostBlock = nullptr;

// A record of the size of the blocks below, marked as owned by a managed
// object and freed, as a binding's record is: the block that follows on the
// same thread is not the record.
void MakeAndFreeAMarkedRecord()
{
    char* record = new char[40];
    MarkOwnedByManagedObject(record);
    delete[] record;
}

// The internal call "NativeCallProbe::Call": one block, lost at once, or
// given back.
constexpr int kLostBlockLine = __LINE__ + 4;
[[gnu::noinline]] void LoseABlockFromAScript()
{
    MakeAndFreeAMarkedRecord();
    gLostBlock = new char[40];
    gLostBlock = nullptr;
}

[[gnu::noinline]] void GiveABlockBackFromAScript()
{
    MakeAndFreeAMarkedRecord();
    gLostBlock = new char[40];
    delete[] static_cast<char*>(gLostBlock);
    gLostBlock = nullptr;
}

TEST(RuntimeLeakCheckTest, ABlockLostInAnInternalCallFailsTheTest)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    for (const char* caller : {"OnThisThread", "OnAThreadOfItsOwn", "FromFinalizers"})
    {
        for (const bool lost : {true, false})
        {
            SCOPED_TRACE(std::string(caller) + (lost ? ", lost" : ", given back"));
            const std::string failures = FailuresInFreshProcess(
                [caller, lost]
                {
                    ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
                    mono_add_internal_call("NativeCallProbe::Call",
                                           lost ? reinterpret_cast<const void*>(&LoseABlockFromAScript)
                                                : reinterpret_cast<const void*>(&GiveABlockBackFromAScript));
                    testing::internal::CaptureStdout();
                    ASSERT_NE(MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames()), nullptr);
                    testing::internal::GetCapturedStdout();
                    CallScript("NativeCallProbe", caller);
                });
            if (!lost)
            {
                EXPECT_EQ(failures, "");
                continue;
            }
            EXPECT_NE(failures.find(kLeakReportMarker), std::string::npos) << failures;
            // The report names the line in the internal call that made the
            // block.
            EXPECT_NE(failures.find("RuntimeLeakCheckTests.cpp:" + std::to_string(kLostBlockLine)), std::string::npos)
                << failures;
        }
    }
}

// A call of the runtime whose result the caller frees: the call, then the
// release.
struct HandedOverCase
{
    const char* name;
    void* (*call)();
    void (*release)(void*);
};

MonoString* AText()
{
    return mono_string_new(mono_domain_get(), "a converted text");
}

void ReleaseWithTheRuntime(void* block)
{
    mono_free(block);
}

// Each result goes through TakeRuntimeResult, as the engine's do.
const HandedOverCase kHandedOverCases[] = {
    {"mono_string_to_utf8", [] { return static_cast<void*>(TakeRuntimeResult(mono_string_to_utf8(AText()))); },
     &ReleaseWithTheRuntime},
    {"mono_string_to_utf8_checked",
     []
     {
         MonoError error;
         return static_cast<void*>(TakeRuntimeResult(mono_string_to_utf8_checked(AText(), &error)));
     },
     &ReleaseWithTheRuntime},
    {"mono_assembly_name_new",
     [] { return static_cast<void*>(TakeRuntimeResult(mono_assembly_name_new("GameScripts"))); },
     [](void* block)
     {
         // The runtime's free releases the name's members, not the name.
         mono_assembly_name_free(static_cast<MonoAssemblyName*>(block));
         mono_free(block);
     }},
    {"mono_type_get_name",
     [] {
         return static_cast<void*>(TakeRuntimeResult(mono_type_get_name(mono_class_get_type(mono_get_string_class()))));
     },
     &ReleaseWithTheRuntime},
    {"mono_method_desc_new",
     [] { return static_cast<void*>(TakeRuntimeResult(mono_method_desc_new("System.String:Concat", true))); },
     [](void* block) { mono_method_desc_free(static_cast<MonoMethodDesc*>(block)); }},
    {"mono_custom_attrs_from_class",
     []
     {
         MonoClass* attributed = mono_class_from_name(mono_get_corlib(), "System", "AttributeUsageAttribute");
         return static_cast<void*>(TakeRuntimeResult(mono_custom_attrs_from_class(attributed)));
     },
     [](void* block) { mono_custom_attrs_free(static_cast<MonoCustomAttrInfo*>(block)); }},
};

// Made and lost in a frame of its own, which no live frame holds on to.
[[gnu::noinline]] void CallAndLose(void* (*call)())
{
    gLostBlock = call();
    gLostBlock = nullptr;
}

TEST(RuntimeLeakCheckTest, AResultOfTheRuntimeThatItsCallerLosesFailsTheTest)
{
    if (!LeaksAreChecked())
        GTEST_SKIP() << "no leak checker in this build";
    for (const HandedOverCase& handedOver : kHandedOverCases)
    {
        for (const bool lost : {true, false})
        {
            SCOPED_TRACE(std::string(handedOver.name) + (lost ? ", lost" : ", released"));
            const std::string failures = FailuresInFreshProcess(
                [&handedOver, lost]
                {
                    ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()}));
                    if (lost)
                        CallAndLose(handedOver.call);
                    else
                        handedOver.release(handedOver.call());
                });
            if (!lost)
            {
                EXPECT_EQ(failures, "");
                continue;
            }
            EXPECT_NE(failures.find(kLeakReportMarker), std::string::npos) << failures;
            // The report names the engine's code that lost the result.
            EXPECT_NE(failures.find("CallAndLose"), std::string::npos) << failures;
        }
    }
}
} // namespace
