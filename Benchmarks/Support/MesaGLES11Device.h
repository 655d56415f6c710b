#pragma once

// The OpenGL ES 1.1 device on Mesa's surfaceless context (the OpenGL ES 2.0
// context refused), made current for the benchmarks that draw on it.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"

#include <benchmark/benchmark.h>

// The device, set as the process's; null when no ES 1.1 context is made.
inline GfxDeviceGLES* CreateMesaGLES11Device()
{
    SetMainScreen(MainScreen());
    GetSurfaceHost() = SurfaceHost();
    SetGles2RefusedForTests(true);
    int width = 0, height = 0, api = 0;
    if (!CreateWindowAndContext(nullptr, &width, &height, &api) || api != 1)
        return nullptr;
    GfxDeviceGLES* device = CreateGfxDeviceGLES();
    SetGfxDevice(device);
    return device;
}

// The fixture when its device was made, else null after marking the
// benchmark skipped.
template <class Fixture> Fixture* ReadyMesaGLES11Fixture(Fixture& fixture, benchmark::State& state)
{
    if (fixture.device != nullptr)
        return &fixture;
    state.SkipWithError("no OpenGL ES 1.1 context");
    return nullptr;
}
