// A clip push and pop during a repaint (mouse rewrite, viewport, clip-texture
// matrix and projection for each) beside the raw baseline: the bare matrix
// products the two compute (placement, orthographic part, their product with
// the GUI matrix, and the clip-texture matrix), over a null device and a
// 320 × 480 screen.

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/ScreenManager.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_PushAndPopInARepaint(benchmark::State& state)
{
    GUIClip& clip = GetGUIClip();
    InputEvent event;
    event.type = InputEvent::kRepaint;
    event.mousePosition = Vector2f(40.0F, 30.0F);
    clip.Begin(event, event.type);
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2.0F, 2.0F, 1.0F));
    clip.SetMatrix(event, event.type, matrix);
    const Rectf area(10.0F, 10.0F, 100.0F, 50.0F);
    for (auto _ : state)
    {
        clip.Push(event, event.type, area, Vector2f(), Vector2f(), false);
        clip.Pop(event, event.type);
    }
    benchmark::DoNotOptimize(event.mousePosition);
    clip.End(event.type);
}

// Raw baseline: the products a push and a pop compute, without the stack.
void BM_BareMatrixProducts(benchmark::State& state)
{
    Matrix4x4f gui;
    gui.SetScale(Vector3f(2.0F, 2.0F, 1.0F));
    const float rects[2][4] = {{10.0F, 10.0F, 100.0F, 50.0F}, {-10000.0F, -10000.0F, 40000.0F, 40000.0F}};
    for (auto _ : state)
    {
        for (const float* rect : rects)
        {
            const Vector3f scale(rect[2] / 320.0F, rect[3] / 480.0F, 1.0F);
            const Vector3f position = gui.MultiplyPoint3(Vector3f(rect[0], rect[1], 0.0F));
            Matrix4x4f placement;
            placement.SetScale(scale);
            placement.SetPosition(Vector3f(position.x * scale.x, position.y * scale.y, 0.0F));
            Matrix4x4f ortho;
            ortho.SetOrtho(0.0F, rect[2], rect[3], 0.0F, -1.0F, 100.0F);
            Matrix4x4f projection = ortho * placement * gui;
            Matrix4x4f texture;
            texture[0] = 0.875F / rect[2];
            texture[5] = 0.875F / rect[3];
            texture[10] = 0.0F;
            texture[12] = 0.0625F - rect[0] * texture[0];
            texture[13] = 0.0625F - rect[1] * texture[5];
            texture[14] = 1.0F;
            benchmark::DoNotOptimize(projection);
            benchmark::DoNotOptimize(texture);
        }
    }
}

BENCHMARK(BM_PushAndPopInARepaint);
BENCHMARK(BM_BareMatrixProducts);
} // namespace

int main(int argc, char** argv)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    InitScreenManager();
    GetScreenManager().SetCurrentSize(320, 480);
    CreateGUIClipStack();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteGUIClipStack();
    ReleaseScreenManager();
    SetGfxDevice(nullptr);
    return 0;
}
