// The layout and repaint passes of a script that shows 50 boxes (the whole
// managed GUI: pass frame, control IDs, the style's draw through its
// binding), beside the raw baseline of the same run: 50 calls of the native
// GUIStyle::Draw with the same rectangles and text in a begun clip. In a
// started player on the GUI core tests' data (AlternatingBaseline: thread
// CPU time, alternating order, median per-iteration ratio).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kBoxes = 50;

bool GUIBindingsRegistered()
{
    const std::vector<std::string> names = CollectScriptBindingNames();
    return std::find(names.begin(), names.end(), "OrvexEngine.GUIStyle::Internal_Draw") != names.end() &&
           std::find(names.begin(), names.end(), "OrvexEngine.GUIClip::Begin") != names.end();
}

bool AddBoxesProbe()
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "BoxesProbe");
    if (klass == nullptr)
        return false;
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    return AddComponent(*gameObject, kClassIDMonoBehaviour, CreateMonoScriptForClass(klass), &error) != nullptr;
}

void BM_FiftyBoxesThroughTheManagedGUI(benchmark::State& state)
{
    if (!GUIBindingsRegistered())
    {
        state.SkipWithError("the GUI script bindings are not registered");
        return;
    }
    // The benchmark function runs once per round of iterations; the probe
    // is added in the first only, so that every pass shows 50 boxes.
    static const bool probeAdded = AddBoxesProbe();
    if (!probeAdded)
    {
        state.SkipWithError("BoxesProbe missing");
        return;
    }
    GUIStyle style;
    style.InitNative();
    style.m_TextClipping = 1;
    const std::vector<UInt16> units = {'b', 'o', 'x'};
    const UTF16String text(units.data(), int(units.size()));
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    GUIManager& manager = GetGUIManager();
    AlternatingBaseline timing;
    for (auto _ : state)
    {
        timing.Run([&] { manager.Repaint(); },
                   [&]
                   {
                       GetGUIClip().Begin(repaint, InputEvent::kRepaint);
                       for (int i = 0; i < kBoxes; ++i)
                           style.Draw(Rectf(10.0F, 4.0F * float(i), 120.0F, 20.0F), text, nullptr, false, false, false,
                                      false);
                       GetGUIClip().End(InputEvent::kRepaint);
                   });
    }
    timing.Report(state, kBoxes, "managed_boxes_ns", "native_draws_ns");
}
BENCHMARK(BM_FiftyBoxesThroughTheManagedGUI)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_GUI_CORE_TEST_DATA_DIR))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
