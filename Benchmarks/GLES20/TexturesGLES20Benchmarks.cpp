// Texture upload on Mesa's ES 2 context, each figure beside a raw baseline of
// the same work in the same run: the device's 2D upload beside plain
// glTexImage2D of the same levels; a non-power-of-two texture's double upload
// beside the power-of-two one; a PVRTC upload (software decode, then upload)
// beside glTexImage2D of the decoded bytes; the loading thread's batch upload
// beside the same textures uploaded one by one. Every iteration ends with
// glFinish, so the driver's copy is counted. The PVRTC warning goes to
// standard output once per upload: send it elsewhere (>/dev/null) and read the
// figures from --benchmark_out.

#include "Benchmarks/Support/BenchmarkObjectModel.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Graphics/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct Context
{
    std::unique_ptr<GfxDeviceGLES20> device;

    Context()
    {
        InitializeObjectModelForBenchmarks();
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

std::vector<UInt8> Pattern(size_t size)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8(i * 31 + (i >> 10));
    return bytes;
}

void BM_DeviceUploadRGBAChain1024(benchmark::State& state)
{
    GfxDeviceGLES20* device = Device();
    const std::vector<UInt8> chain = Pattern(size_t(CalculateImageMipMapSize(1024, 1024, kTexFormatRGBA32)));
    const TextureID texture = device->CreateTextureID();
    for (auto _ : state)
    {
        device->UploadTexture2D(texture, kTexDim2D, chain.data(), int(chain.size()), 1024, 1024, kTexFormatRGBA32, 11,
                                0, 0, 0, 0);
        glFinish();
    }
    device->DeleteTexture(texture);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.size()));
}
BENCHMARK(BM_DeviceUploadRGBAChain1024)->Unit(benchmark::kMillisecond);

void BM_RawTexImage2DRGBAChain1024(benchmark::State& state)
{
    GfxDeviceGLES20* device = Device();
    const std::vector<UInt8> chain = Pattern(size_t(CalculateImageMipMapSize(1024, 1024, kTexFormatRGBA32)));
    GLuint texture = GLuint(device->CreateTextureID());
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        const UInt8* level = chain.data();
        for (int i = 0; i < 11; ++i)
        {
            const int side = 1024 >> i;
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            level += size_t(side) * size_t(side) * 4;
        }
        glFinish();
    }
    glDeleteTextures(1, &texture);
    device->InvalidateState();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.size()));
}
BENCHMARK(BM_RawTexImage2DRGBAChain1024)->Unit(benchmark::kMillisecond);

// Texture2D::UploadTexture of a side x side RGBA chain: one upload for 1024,
// scaled and padded chains made and uploaded for 1000.
void BM_Texture2DUploadChain(benchmark::State& state)
{
    Device();
    const int side = int(state.range(0));
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(side, side, kTexFormatRGBA32, 1, 1);
    const std::vector<UInt8> pixels = Pattern(size_t(texture->GetCompleteImageSize()));
    std::copy(pixels.begin(), pixels.end(), texture->GetRawImageData());
    for (auto _ : state)
    {
        texture->UploadTexture(false);
        glFinish();
    }
    DestroySingleObject(texture);
}
BENCHMARK(BM_Texture2DUploadChain)->Arg(1024)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DeviceUploadPVRTC4bpp1024(benchmark::State& state)
{
    GfxDeviceGLES20* device = Device();
    const std::vector<UInt8> data = Pattern(size_t(CalculateImageSize(1024, 1024, kTexFormatPVRTC_RGBA4)));
    const TextureID texture = device->CreateTextureID();
    for (auto _ : state)
    {
        device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 1024, 1024, kTexFormatPVRTC_RGBA4, 1,
                                0, 0, 0, 0);
        glFinish();
    }
    device->DeleteTexture(texture);
}
BENCHMARK(BM_DeviceUploadPVRTC4bpp1024)->Unit(benchmark::kMillisecond);

void BM_RawTexImage2DDecodedPVRTC1024(benchmark::State& state)
{
    GfxDeviceGLES20* device = Device();
    const std::vector<UInt8> data = Pattern(size_t(CalculateImageSize(1024, 1024, kTexFormatPVRTC_RGBA4)));
    std::vector<UInt8> decoded(1024 * 1024 * 4);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 1024, 1024, data.data(), 1024, 1024, decoded.data());
    GLuint texture = GLuint(device->CreateTextureID());
    glBindTexture(GL_TEXTURE_2D, texture);
    for (auto _ : state)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    device->InvalidateState();
}
BENCHMARK(BM_RawTexImage2DDecodedPVRTC1024)->Unit(benchmark::kMillisecond);

// 200 textures of 32 x 32 RGBA with mip maps.
std::vector<Texture2D*> MakeSmallTextures()
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 200; ++i)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitTexture(32, 32, kTexFormatRGBA32, 1, 1);
        textures.push_back(texture);
    }
    return textures;
}

void BM_UploadPendingTextures200(benchmark::State& state)
{
    Device();
    std::vector<Texture2D*> textures = MakeSmallTextures();
    for (auto _ : state)
    {
        // Queuing sleeps 1 ms per texture on the loading thread: not timed.
        state.PauseTiming();
        for (Texture2D* texture : textures)
            texture->AfterLoadThreaded();
        state.ResumeTiming();
        Texture2D::UploadPendingTextures();
        glFinish();
    }
    for (Texture2D* texture : textures)
        DestroySingleObject(texture);
}
BENCHMARK(BM_UploadPendingTextures200)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SingleUploads200(benchmark::State& state)
{
    Device();
    std::vector<Texture2D*> textures = MakeSmallTextures();
    for (auto _ : state)
    {
        for (Texture2D* texture : textures)
            texture->UploadTexture(false);
        glFinish();
    }
    for (Texture2D* texture : textures)
        DestroySingleObject(texture);
}
BENCHMARK(BM_SingleUploads200)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
