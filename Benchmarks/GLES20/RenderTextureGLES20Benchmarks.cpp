/*
 * Measures switching between render targets and obtaining a temporary one, each beside a baseline.
 * The switches go through RenderTexture::SetActive in one benchmark and through bare framebuffer
 * calls on the same two textures in the other. The second pair compares taking a buffer from the
 * pool with creating and destroying a render texture every frame. The benchmarks share one lazily
 * built fixture, and skip if it has no device.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The ES 2 device on Mesa's surfaceless context with the object model, and
// two created 64 x 64 render textures.
struct Fixture
{
    // Members are destroyed in reverse order, so the two texture handles are released before the
    // device. Keep device first.
    std::unique_ptr<GfxDeviceGLES20> device;
    ObjectHandle<RenderTexture> a;
    ObjectHandle<RenderTexture> b;

    Fixture()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        InitializeObjectModelForTests();
        InitializeRenderBufferManager();
        a = Make();
        b = Make();
    }

    // The size has to be set before Create, which makes the surfaces. The returned handle owns the
    // texture.
    static ObjectHandle<RenderTexture> Make()
    {
        ObjectHandle<RenderTexture> texture = ProduceForTest<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(64);
        texture->AfterLoad(kAfterLoadInstantiateOrCode);
        texture->Create();
        return texture;
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_SetActiveSwitches(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no context");
    for (auto _ : state)
    {
        RenderTexture::SetActive(f.a.get());
        RenderTexture::SetActive(f.b.get());
        // Ending on the back buffer means that a is a real change again in the next iteration, so
        // each of the three calls switches the target.
        RenderTexture::SetActive(nullptr);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SetActiveSwitches);

// The same three switches as bare GL calls: the framebuffer bound and its two
// attachments swapped, then the back buffer with both detached.
void BM_RawFramebufferSwitches(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no context");
    // Puts the device on the back buffer first. The raw loop ends each iteration there as well, so
    // the device's idea of the active target still holds afterwards.
    RenderTexture::SetActive(nullptr);
    const GLuint framebuffer = f.device->GetRenderTargetFramebuffer();
    const GLuint back = GLuint(gDefaultFBO);
    const RenderTexture* textures[] = {f.a.get(), f.b.get()};
    for (auto _ : state)
    {
        for (const RenderTexture* texture : textures)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   GLuint(texture->GetColorSurfaceHandle().object->textureID), 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                   GLuint(texture->GetDepthSurfaceHandle().object->textureID), 0);
            // The result is not used; the call is here for the cost of the driver's completeness
            // check.
            glCheckFramebufferStatus(GL_FRAMEBUFFER);
        }
        // glFramebufferTexture2D acts on the bound framebuffer, so both textures must be detached
        // before the back buffer is bound.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, back);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RawFramebufferSwitches);

// One frame of the pool: a 256 x 256 buffer taken and given back, then the
// frame's collection.
void BM_PoolGetReleaseFrame(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no context");
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool outlives this function, which the library may run several times with growing
    // iteration counts, so only the difference belongs to this run. With reuse it stays small
    // however many frames are timed.
    const int before = pool.GetTempBufferCounter();
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(256, 256, 2, 0, false, false, 1);
        benchmark::DoNotOptimize(texture);
        pool.ReleaseTempBuffer(texture);
        pool.GarbageCollect();
    }
    state.counters["textures_made"] = double(pool.GetTempBufferCounter() - before);
    // Runs after the timed loop and keeps buffers of this run from being handed out in the next.
    pool.Cleanup();
}
BENCHMARK(BM_PoolGetReleaseFrame);

// The baseline: a render texture of the same description made, given its
// surfaces and destroyed every frame (what a user without the pool pays).
void BM_CreateDestroyFrame(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no context");
    for (auto _ : state)
    {
        // The handle goes out of scope at the end of each iteration, so destruction is timed along
        // with creation.
        ObjectHandle<RenderTexture> texture = ProduceForTest<RenderTexture>();
        texture->SetWidth(256);
        texture->SetHeight(256);
        texture->AfterLoad(kAfterLoadInstantiateOrCode);
        texture->Create();
        benchmark::DoNotOptimize(texture.get());
    }
}
BENCHMARK(BM_CreateDestroyFrame);
} // namespace

BENCHMARK_MAIN();
