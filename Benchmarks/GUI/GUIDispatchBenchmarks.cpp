// One queued mouse-up dispatched to 20 behaviours with an empty OnGUI (the
// layout and the dispatch pass, in-game windows included), beside the raw
// baseline: the same per-behaviour managed calls made directly in a loop
// (managed event, begin, OnGUI, end, reading the event back; twice per
// behaviour, as layout and dispatch call each once). In a started player on
// the GUI dispatch tests' data, with their stand-in GUI entry points told to
// journal nothing.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
constexpr int kBehaviours = 20;
const char kScripts[] = "GUIDispatchScripts.dll";

std::vector<MonoBehaviour*> gBehaviours;

InputEvent MouseUp()
{
    InputEvent event;
    event.type = InputEvent::kMouseUp;
    event.mousePosition = Vector2f(10.0F, 20.0F);
    return event;
}

void BM_DispatchToTwentyBehaviours(benchmark::State& state)
{
    GUIManager& manager = GetGUIManager();
    const InputEvent event = MouseUp();
    for (auto _ : state)
    {
        manager.QueueEvent(event);
        manager.DispatchQueuedEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

// Raw baseline: each behaviour's managed calls, twice, without the
// dispatch around them.
void BM_SameManagedCallsDirectly(benchmark::State& state)
{
    InputEvent event = MouseUp();
    std::vector<MonoObject*> instances;
    std::vector<MonoObject*> lists;
    std::vector<MonoMethod*> methods;
    std::vector<void*> entries;
    for (MonoBehaviour* behaviour : gBehaviours)
    {
        instances.push_back(behaviour->GetInstance());
        lists.push_back(behaviour->GetGUIIDList());
        methods.push_back(mono_class_get_method_from_name(behaviour->GetClass(), "OnGUI", 0));
        // OnGUI as the behaviour's call makes it: through its compiled entry
        // when direct calls are on.
        entries.push_back(GetMethodCompiledEntry(mono_domain_get(), methods.back()));
    }
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            for (size_t index = 0; index < instances.size(); ++index)
            {
                MonoObject* managedEvent = CreateManagedEvent(event);
                CallSetBeginGUIArguments(managedEvent, 0, gBehaviours[index]->GetInstanceID(), true, lists[index]);
                if (entries[index] != nullptr)
                {
                    MonoException* thrown = nullptr;
                    reinterpret_cast<void (*)(MonoObject*, MonoException**)>(entries[index])(instances[index], &thrown);
                }
                else
                {
                    MonoObject* exception = nullptr;
                    mono_runtime_invoke(methods[index], instances[index], nullptr, &exception);
                }
                CallEndGUI(true, false, lists[index]);
                InputEvent after;
                benchmark::DoNotOptimize(ReadManagedEvent(managedEvent, after));
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DispatchToTwentyBehaviours);
BENCHMARK(BM_SameManagedCallsDirectly);

bool SetUpPlayer()
{
    if (!StartPlayer(TestsBuildFolder() + "/Mono/GUI/Data/ScriptGUI"))
        return false;
    MonoClass* entries = GetMonoManager().FindClassInAssembly(kScripts, "", "GuiEntries");
    MonoClass* empty = GetMonoManager().FindClassInAssembly(kScripts, "", "EmptyGui");
    if (entries == nullptr || empty == nullptr || GetGUIManagerPtr() == nullptr)
        return false;
    ScriptingClassTable& table = const_cast<ScriptingClassTable&>(GetScriptingClassTable());
    table.entries[kScriptingSetBeginGUIArguments] =
        mono_class_get_method_from_name(entries, "SetBeginGUIArguments", -1);
    table.entries[kScriptingBeginGUI] = mono_class_get_method_from_name(entries, "BeginGUI", -1);
    table.entries[kScriptingEndGUI] = mono_class_get_method_from_name(entries, "EndGUI", -1);
    table.entries[kScriptingBeginWindows] = mono_class_get_method_from_name(entries, "BeginWindows", -1);
    MonoBoolean quiet = 1;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), entries),
                                mono_class_get_field_from_name(entries, "quiet"), &quiet);
    MonoScript* script = CreateMonoScriptForClass(empty);
    for (int index = 0; index < kBehaviours; ++index)
    {
        Orvex::GameObject& gameObject = CreateGameObject("Gui", {"Transform"});
        std::string error;
        Orvex::Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, script, &error);
        if (added == nullptr)
            return false;
        gBehaviours.push_back(static_cast<MonoBehaviour*>(added));
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpPlayer())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
