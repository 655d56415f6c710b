// The main surface's present at 640 x 960 (a 320 x 480 screen at scale 2),
// headless and in a window of SDL's offscreen driver, beside one plain
// glBlitFramebuffer of the same size between two framebuffers of the same
// context: the raw cost of moving the frame. Each iteration ends with
// glFinish, so the GPU work is inside the measured time.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
bool MakeSurface(bool windowed)
{
    SetMainScreen(MainScreen());
    GetSurfaceHost() = SurfaceHost();
    if (windowed)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetGlesContextFactory(&CreateSdlWindowContext);
    }
    const bool made = CreateWindowAndContext(nullptr, nullptr, nullptr, nullptr);
    SetGlesContextFactory(nullptr);
    return made;
}

void Present(benchmark::State& state, bool windowed)
{
    if (!MakeSurface(windowed))
    {
        state.SkipWithError("no surface");
        return;
    }
    ProbeSurfaceExtensions();
    for (auto _ : state)
    {
        PresentSurface(GetMainSurface());
        glFinish();
    }
    DestroyWindowAndContext();
}

void BM_PresentHeadless(benchmark::State& state)
{
    Present(state, false);
}
BENCHMARK(BM_PresentHeadless)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowedOffscreen(benchmark::State& state)
{
    Present(state, true);
}
BENCHMARK(BM_PresentWindowedOffscreen)->Unit(benchmark::kMicrosecond);

// Baseline: the surface's colour copied into a second 640 x 960 RGBA8
// framebuffer with one glBlitFramebuffer.
void BM_BareBlit640x960(benchmark::State& state)
{
    if (!MakeSurface(false))
    {
        state.SkipWithError("no surface");
        return;
    }
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 640, 960);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GetMainSurface().framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    for (auto _ : state)
    {
        glBlitFramebuffer(0, 0, 640, 960, 0, 0, 640, 960, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFinish();
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    DestroyWindowAndContext();
}
BENCHMARK(BM_BareBlit640x960)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
