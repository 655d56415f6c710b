// The layout and repaint passes of a script that shows 50 boxes (the whole
// managed GUI: pass frame, control IDs, the style's draw through its
// binding), beside the raw baseline of the same run: 50 calls of the native
// GUIStyle::Draw with the same rectangles and text in a begun clip. Then the
// same for a script that shows a grid of 100 buttons (the grid's control ID,
// cell rectangles, clip and one style draw per cell) beside 100 native draws
// of its cells, and for a script that shows 50 labels (no control IDs, the
// tooltip check) beside 50 native draws. In a started player on the GUI core tests' data
// (AlternatingBaseline: thread CPU time, alternating order, median
// per-iteration ratio).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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

// A game object with the GUI core scripts' behaviour of the class, made
// once, active only while its benchmark runs (every pass then shows that
// benchmark's controls alone); null when the class is missing.
Orvex::GameObject* ActivateProbe(const char* className)
{
    MonoBehaviour* probe =
        AddScriptBehaviour(className, GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", className));
    return probe != nullptr ? probe->GetGameObjectPtr() : nullptr;
}

// Activates the probe for the benchmark's run and deactivates it after.
class ProbeScope
{
public:
    explicit ProbeScope(Orvex::GameObject* probe) : m_Probe(probe)
    {
        if (m_Probe != nullptr && !m_Probe->IsActive())
            m_Probe->Activate();
    }
    ~ProbeScope()
    {
        if (m_Probe != nullptr)
            m_Probe->Deactivate(Orvex::kNormalDeactivate);
    }

private:
    Orvex::GameObject* m_Probe;
};

// A repaint (layout and repaint passes) with the probe's script active,
// beside the native draws of the same text in the rectangles of cell 0 to
// count - 1, in a begun clip.
void MeasureBesideNativeDraws(benchmark::State& state, Orvex::GameObject* probe, const char* probeClass, int count,
                              const char* text, Rectf (*cell)(int), const char* measuredName)
{
    if (!GUIBindingsRegistered())
    {
        state.SkipWithError("the GUI script bindings are not registered");
        return;
    }
    const ProbeScope active(probe);
    if (probe == nullptr)
    {
        state.SkipWithError((std::string(probeClass) + " missing").c_str());
        return;
    }
    GUIStyle style;
    style.InitNative();
    style.m_TextClipping = 1;
    const std::vector<UInt16> units(text, text + std::strlen(text));
    const UTF16String drawnText(units.data(), int(units.size()));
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
                       for (int i = 0; i < count; ++i)
                           style.Draw(cell(i), drawnText, nullptr, false, false, false, false);
                       GetGUIClip().End(InputEvent::kRepaint);
                   });
    }
    timing.Report(state, count, measuredName, "native_draws_ns");
}

Rectf BoxRect(int i)
{
    return Rectf(10.0F, 4.0F * float(i), 120.0F, 20.0F);
}

void BM_FiftyBoxesThroughTheManagedGUI(benchmark::State& state)
{
    // The benchmark function runs once per round of iterations; the probe
    // is made in the first only, so that every pass shows 50 boxes.
    static Orvex::GameObject* const probe = ActivateProbe("BoxesProbe");
    MeasureBesideNativeDraws(state, probe, "BoxesProbe", kBoxes, "box", &BoxRect, "managed_boxes_ns");
}
BENCHMARK(BM_FiftyBoxesThroughTheManagedGUI)->Unit(benchmark::kMicrosecond);

void BM_FiftyLabelsThroughTheManagedGUI(benchmark::State& state)
{
    static Orvex::GameObject* const probe = ActivateProbe("LabelsProbe");
    MeasureBesideNativeDraws(state, probe, "LabelsProbe", kBoxes, "label", &BoxRect, "managed_labels_ns");
}
BENCHMARK(BM_FiftyLabelsThroughTheManagedGUI)->Unit(benchmark::kMicrosecond);

// Ten columns of 50 x 20, as GridProbe lays out its 100 cells.
Rectf GridCellRect(int i)
{
    return Rectf(50.0F * float(i % 10), 20.0F * float(i / 10), 50.0F, 20.0F);
}

void BM_GridOfHundredButtonsThroughTheManagedGUI(benchmark::State& state)
{
    static Orvex::GameObject* const probe = ActivateProbe("GridProbe");
    MeasureBesideNativeDraws(state, probe, "GridProbe", 100, "cell", &GridCellRect, "managed_grid_cell_ns");
}
BENCHMARK(BM_GridOfHundredButtonsThroughTheManagedGUI)->Unit(benchmark::kMicrosecond);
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
