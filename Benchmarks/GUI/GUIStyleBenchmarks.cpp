// Drawing a button (a nine-sliced background and a cached label in the
// built-in font) through GUIStyle::Draw, beside the raw baseline of the same
// run: the DrawGUITexture call and the label's TextMeshGenerator2::Draw
// (after setting the clip-text pass) issued directly with precomputed
// rectangles, colours and generator. On the null device with the built-in
// resources of the default data folder (AlternatingBaseline: thread CPU
// time, alternating order, median per-iteration ratio).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
void BM_ButtonDraw(benchmark::State& state)
{
    GfxDeviceNull device;
    GfxDevice* previous = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        PathNamePersistentManager resources(0, 2);
        resources.SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
        Glimmer::InitializeGlimmer();
        InitializeBuiltinTextures();
        SetGUIClipRect(Rectf(0.0F, 0.0F, 320.0F, 480.0F));

        Texture2D* background = GetWhiteTexture();
        GUIStyle style;
        style.InitNative();
        style.m_Normal.background = background;
        style.m_Border = GUIInsets{6, 6, 6, 6};
        style.m_Padding = GUIInsets{6, 6, 3, 3};
        style.m_Alignment = 4;
        const std::string label = "Start game";
        const std::vector<UInt16> units(label.begin(), label.end());
        const UTF16String text(units.data(), int(units.size()));
        const Rectf rect(40.0F, 100.0F, 160.0F, 30.0F);
        style.Draw(rect, text, nullptr, false, false, false, false);

        TextMeshGenerator2* generator = style.GetGenerator(rect, text, nullptr);
        Orvex::Material* blend = GetGUIBlendMaterial();
        Orvex::Material* clipText = GetGUIClipTextMaterial();
        const ColorRGBA32 white(255, 255, 255, 255);
        AlternatingBaseline timing;
        for (auto _ : state)
        {
            timing.Run([&] { style.Draw(rect, text, nullptr, false, false, false, false); },
                       [&]
                       {
                           DrawGUITexture(rect, background, Rectf(0.0F, 0.0F, 1.0F, 1.0F), 6, 6, 6, 6, white, blend);
                           if (const ChannelBinding* binding = clipText->SetPass(0))
                               generator->Draw(*binding);
                       });
        }
        timing.Report(state, 1, "style_draw_ns", "direct_calls_ns");
        TextMeshGenerator2::Flush();
        for (Orvex::Material* material : {blend, GetGUIBlitMaterial(), clipText})
            DestroySingleObject(material);
        ResetBuiltinTexturesForTests();
        for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
            DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
    }
    SetGfxDevice(previous);
}
BENCHMARK(BM_ButtonDraw)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
