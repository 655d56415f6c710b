// The layout and repaint passes of a script that shows a grid of 100 buttons
// (the managed grid: its control ID, cell rectangles, clip and one style
// draw per cell through the binding), beside the raw baseline of the same
// run: 100 calls of the native GUIStyle::Draw for the same cells and text in
// a begun clip. In a started player on the GUI core tests' data
// (AlternatingBaseline: thread CPU time, alternating order, median
// per-iteration ratio).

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
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int kColumns = 10;
constexpr int kCells = 100;

bool AddGridProbe()
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "GridProbe");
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

void BM_GridOfHundredButtonsThroughTheManagedGUI(benchmark::State& state)
{
    // Once for all rounds of iterations: every pass shows one grid.
    static const bool probeAdded = AddGridProbe();
    if (!probeAdded)
    {
        state.SkipWithError("GridProbe missing");
        return;
    }
    GUIStyle style;
    style.InitNative();
    style.m_TextClipping = 1;
    const std::vector<UInt16> units = {'c', 'e', 'l', 'l'};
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
                       for (int i = 0; i < kCells; ++i)
                           style.Draw(Rectf(50.0F * float(i % kColumns), 20.0F * float(i / kColumns), 50.0F, 20.0F),
                                      text, nullptr, false, false, false, false);
                       GetGUIClip().End(InputEvent::kRepaint);
                   });
    }
    timing.Report(state, kCells, "managed_grid_cell_ns", "native_draws_ns");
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
