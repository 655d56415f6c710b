// A 1280 x 720 camera frame through the camera texture on Mesa's ES 2
// context, each figure beside a raw baseline of the same work in the same
// run: the controller's row-pitch copy of a padded BGRA frame into the frame
// buffer beside memcpy of the same rows; the texture's upload (edge copies,
// then the device's sub-image update of stride x rows) beside glTexSubImage2D
// of the same bytes into a texture of the same size and format. Every upload
// iteration ends with glFinish, so the driver's copy is counted.

#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/CaptureSession.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/MyAVController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPadding = 64;

struct Context
{
    std::unique_ptr<GfxDeviceGLES20> device;

    Context()
    {
        InitializeObjectModelForBenchmarks();
        CaptureSession::SetGeneratesFrames(false);
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
    }
};

GfxDeviceGLES20* Device()
{
    static Context context;
    return context.device.get();
}

CapturePixelBuffer Frame()
{
    CapturePixelBuffer frame = CapturePixelBuffer::Make(kWidth, kHeight, kPadding);
    for (size_t i = 0; i < frame.bytes.size(); ++i)
        frame.bytes[i] = std::uint8_t(i * 31 + (i >> 10));
    return frame;
}

// A camera texture sized for the frame, its buffer handed to a controller.
struct Camera
{
    std::unique_ptr<WebCamTexture, void (*)(WebCamTexture*)> texture{
        WebCamTexture::Create(kMemTexture, kCreateObjectDefault), [](WebCamTexture* t) { DestroySingleObject(t); }};
    MyAVController controller;

    Camera()
    {
        texture->InitVideoMemory(kWidth, kHeight);
        std::lock_guard<std::mutex> lock(controller.GetLock());
        controller.SetImageBuffer(texture->GetImageBuffer(), kWidth, kHeight, texture->GetStride() * 4);
    }
};

void SetCounters(benchmark::State& state, size_t bytesPerFrame)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerFrame));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ControllerFrameCopy(benchmark::State& state)
{
    if (Device() == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    Camera camera;
    const CapturePixelBuffer frame = Frame();
    for (auto _ : state)
    {
        camera.controller.CaptureOutput(frame);
        benchmark::DoNotOptimize(camera.texture->GetImageBuffer());
    }
    SetCounters(state, size_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_ControllerFrameCopy)->Unit(benchmark::kMicrosecond);

void BM_RawRowMemcpy(benchmark::State& state)
{
    const CapturePixelBuffer frame = Frame();
    std::vector<std::uint8_t> buffer(size_t(kWidth + 1) * (kHeight + 2) * 4);
    const size_t rowBytes = size_t(kWidth + 1) * 4;
    for (auto _ : state)
    {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(buffer.data() + rowBytes * size_t(y + 1),
                        frame.GetBaseAddress() + size_t(y) * frame.bytesPerRow, size_t(kWidth) * 4);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, size_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_RawRowMemcpy)->Unit(benchmark::kMicrosecond);

void BM_UploadTextureData(benchmark::State& state)
{
    if (Device() == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    Camera camera;
    camera.controller.CaptureOutput(Frame());
    glFinish();
    for (auto _ : state)
    {
        camera.texture->UploadTextureData();
        glFinish();
    }
    SetCounters(state, size_t(camera.texture->GetStride()) * size_t(camera.texture->GetRows()) * 4);
}
BENCHMARK(BM_UploadTextureData)->Unit(benchmark::kMicrosecond);

// A 2048 x 1024 texture of the given GL format, bound, for the raw uploads.
GLuint MakeRawTexture(int internalFormat, uint32_t glFormat, uint32_t glType)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 2048, 1024, 0, glFormat, glType, nullptr);
    glFinish();
    return texture;
}

// Stride x rows BGRA pixels of a pattern, as the texture uploads them.
std::vector<std::uint8_t> RawFrameBytes()
{
    std::vector<std::uint8_t> bytes(size_t(kWidth + 1) * (kHeight + 1) * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7);
    return bytes;
}

void BM_RawTexSubImage2D(benchmark::State& state)
{
    if (Device() == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    // The GL format and type the device picks for BGRA32.
    bool compressed = false;
    bool decompress = false;
    uint32_t glFormat = 0;
    uint32_t glType = 0;
    const int internalFormat =
        GetGLTextureFormat(ChooseUploadFormat(kTexFormatBGRA32, compressed, decompress), glFormat, glType);
    const int stride = kWidth + 1;
    const int rows = kHeight + 1;
    const std::vector<std::uint8_t> bytes = RawFrameBytes();
    GLuint texture = MakeRawTexture(internalFormat, glFormat, glType);
    for (auto _ : state)
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, stride, rows, glFormat, glType, bytes.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    Device()->InvalidateState();
    SetCounters(state, bytes.size());
}
BENCHMARK(BM_RawTexSubImage2D)->Unit(benchmark::kMicrosecond);

// Where the driver lacks BGRA textures (Mesa lists only the EXT extension,
// not the one the device asks for), the device turns BGRA into RGBA on the
// CPU before each update: this baseline is a plain swizzle loop plus the same
// glTexSubImage2D of RGBA bytes.
void BM_RawSwizzleTexSubImage2D(benchmark::State& state)
{
    if (Device() == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    const int stride = kWidth + 1;
    const int rows = kHeight + 1;
    const std::vector<std::uint8_t> bytes = RawFrameBytes();
    std::vector<std::uint8_t> converted(bytes.size());
    GLuint texture = MakeRawTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    for (auto _ : state)
    {
        for (size_t i = 0; i < bytes.size(); i += 4)
        {
            converted[i + 0] = bytes[i + 2];
            converted[i + 1] = bytes[i + 1];
            converted[i + 2] = bytes[i + 0];
            converted[i + 3] = bytes[i + 3];
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, stride, rows, GL_RGBA, GL_UNSIGNED_BYTE, converted.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    Device()->InvalidateState();
    SetCounters(state, bytes.size());
}
BENCHMARK(BM_RawSwizzleTexSubImage2D)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
