// Feeds arbitrary bytes to the reading of GUI skins, with the managed runtime
// started once per process on the engine assembly itself (a skin's styles
// make their native records through the GUI bindings, which the stand-in
// engine assembly of the other script-object target does not have): the bytes
// are read as a serialized file (every listed object read, script assets
// woken as after a load) and as the script fields of a behaviour bound to the
// engine assembly's GUISkin (styles, looks, offsets, custom styles, settings,
// a font reference). Every skin read then indexes its styles, looks one up
// by name and measures a short text with it, as the GUI does on first use.
// Any crash, hang or out-of-bounds access is a fault; a managed exception is
// an answer.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Serialize/Fuzz/FuzzFileObjects.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

namespace
{
MonoScript* gSkinScript = nullptr;
MonoClass* gSkinClass = nullptr;
// The own fields of a behaviour bound to the skin; the fuzzed bytes follow.
dynamic_array<UInt8> gSkinHeader(kMemSerializationTemp);
MonoMethod* gIndexStyles = nullptr;
MonoMethod* gStyleByName = nullptr;
MonoMethod* gScratchContent = nullptr;
MonoMethod* gCalcSize = nullptr;

void IgnoreSkinLogEntry(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

MonoMethod* FindManagedMethod(const char* description, MonoClass* klass)
{
    MonoMethodDesc* desc = TakeRuntimeResult(mono_method_desc_new(description, true));
    MonoMethod* method = mono_method_desc_search_in_class(desc, klass);
    mono_method_desc_free(desc);
    if (method == nullptr)
    {
        std::fprintf(stderr, "The engine assembly has no %s.\n", description);
        std::abort();
    }
    return method;
}

void ExerciseSkin(Object* object)
{
    if (object == nullptr || object->GetClassID() != kClassIDMonoBehaviour)
        return;
    MonoObject* skin = static_cast<MonoBehaviour*>(object)->GetInstance();
    if (skin == nullptr || mono_object_get_class(skin) != gSkinClass)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(gIndexStyles, skin, nullptr, &exception);
    void* name[] = {CreateScriptingString("Button")};
    exception = nullptr;
    MonoObject* style = mono_runtime_invoke(gStyleByName, skin, name, &exception);
    if (style == nullptr || exception != nullptr)
        return;
    void* text[] = {CreateScriptingString("Fuzz")};
    exception = nullptr;
    MonoObject* content = mono_runtime_invoke(gScratchContent, nullptr, text, &exception);
    if (content == nullptr || exception != nullptr)
        return;
    void* measured[] = {content};
    mono_runtime_invoke(gCalcSize, style, measured, &exception);
}

void FuzzSkinFile(const std::uint8_t* data, std::size_t size)
{
    std::vector<Object*> objects = ReadFuzzFileObjects(data, size);
    WakeUseAndDestroy(objects, &ExerciseSkin);
}

MonoBehaviour* ProduceSkinBehaviour()
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(PPtr<MonoScript>(gSkinScript));
    return behaviour;
}

void FuzzSkinFields(const std::uint8_t* data, std::size_t size)
{
    std::vector<UInt8> joined(gSkinHeader.begin(), gSkinHeader.end());
    joined.insert(joined.end(), data, data + size);
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    bytes.assign(joined.data(), joined.data() + joined.size());
    std::vector<Object*> objects = {ProduceSkinBehaviour()};
    ReadObjectFromBuffer(*objects.front(), bytes, 0);
    WakeUseAndDestroy(objects, &ExerciseSkin);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log and the runtime print to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    if (!StartScriptingRuntime({ORVEX_ENGINE_ASSEMBLY_DIR}, ORVEX_ENGINE_ASSEMBLY_DIR))
        std::abort();
    // The data folder is the one above Managed.
    if (MakeLoadedMonoManager(ORVEX_ENGINE_ASSEMBLY_DIR "/..", {"OrvexEngine.dll"}) == nullptr)
        std::abort();
    MonoBehaviour::InitializeClass();
    gSkinScript = static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    gSkinScript->SetClassNames("GUISkin", "OrvexEngine", "OrvexEngine.dll");
    gSkinScript->RebuildFromStoredNames();
    gSkinClass = gSkinScript->GetClass();
    if (gSkinClass == nullptr)
    {
        std::fprintf(stderr, "The engine assembly's GUISkin was not found.\n");
        std::abort();
    }
    MonoImage* image = mono_class_get_image(gSkinClass);
    gIndexStyles = FindManagedMethod(":IndexStyles()", gSkinClass);
    gStyleByName = FindManagedMethod(":StyleByName(string)", gSkinClass);
    gScratchContent =
        FindManagedMethod(":ScratchContent(string)", mono_class_from_name(image, "OrvexEngine", "GUIDisplayContent"));
    gCalcSize =
        FindManagedMethod(":CalcSize(OrvexEngine.GUIDisplayContent)", mono_class_from_name(image, "OrvexEngine", "GUIStyle"));
    // The behaviour's own fields: written with the field walk switched off.
    MonoBehaviour* behaviour = ProduceSkinBehaviour();
    if (behaviour->GetInstance() == nullptr)
        std::abort();
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    auto walk = seams.transferScriptFieldsWrite;
    seams.transferScriptFieldsWrite = nullptr;
    WriteObjectToBuffer(*behaviour, gSkinHeader, 0);
    seams.transferScriptFieldsWrite = walk;
    DestroySingleObject(behaviour);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetLogPreprocessCallback(&IgnoreSkinLogEntry);
    FuzzSkinFile(data, size);
    FuzzSkinFields(data, size);
    // Measuring cached text generators; no frame passes to age them out, so
    // they go as a level load lets them go.
    TextMeshGenerator2::Flush();
    return 0;
}
