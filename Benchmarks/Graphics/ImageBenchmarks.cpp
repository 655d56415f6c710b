// Image decoding and conversion, each beside a raw baseline of the same work:
// the libraries' own plain decodes for PNG and JPEG, memcpy of the output bytes
// for the PVRTC decoder and the pixel converter.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
// Times image decoders and pixel converters that each produce a 1024 by 1024 picture, and reports
// bytes of output per second. TestPicture draws the source image; TestPNG and TestJPEG encode it
// once and share the file between a decoder and its library baseline, while TestPVRTC makes its
// input from noise. The benchmarks get their inputs and output buffers ready before the loop and
// finish through ReportOutput, so their figures can be set side by side.
constexpr int kSide = 1024;
// 1024 * 1024 * 4 = 4,194,304 bytes, for outputs of four bytes a pixel. The JPEG benchmarks count
// three bytes a pixel instead.
constexpr size_t kOutputBytes = size_t(kSide) * kSide * 4;

// A photograph-like picture: smooth gradients with some texture.
Image TestPicture(int width, int height)
{
    Image image(width, height, kTexFormatRGBA32);
    // A fixed seed gives the same picture in every run, so the encoded files and the work of
    // decoding them do not vary.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < width; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give a jitter of 0 to 15; the low bits of such a generator repeat
            // after short cycles.
            const int jitter = int(noise >> 28);
            // The sum can pass 255 and wrap: x = 1020 with jitter 15 gives 270, stored as 14.
            row[x * 4 + 0] = uint8_t((x / 4 + jitter) & 0xFF);
            row[x * 4 + 1] = uint8_t((y / 4 + jitter) & 0xFF);
            // Blue carries no jitter and does not wrap at this size, since (1023 + 1023) / 8 is
            // 255.
            row[x * 4 + 2] = uint8_t(((x + y) / 8) & 0xFF);
            // Alpha drops by one every 8 pixels, from 255 to 192 at x = 504, and starts again at
            // 255 at x = 512.
            row[x * 4 + 3] = uint8_t(255 - (x / 8) % 64);
        }
    }
    return image;
}

// Encoded on the first call and kept until the program ends. Callers fetch it before their loop,
// so encoding is not timed.
const std::vector<uint8_t>& TestPNG()
{
    static const std::vector<uint8_t> file = []
    {
        std::vector<uint8_t> bytes;
        ConvertImageToPNGBuffer(TestPicture(kSide, kSide), bytes);
        return bytes;
    }();
    return file;
}

const std::vector<uint8_t>& TestJPEG()
{
    static const std::vector<uint8_t> file = []
    {
        Image rgb(kSide, kSide, kTexFormatRGB24);
        // The blit converts to three bytes a pixel, dropping the alpha that JPEG cannot hold.
        rgb.BlitImage(TestPicture(kSide, kSide));
        // Reads the rows as one unbroken run of 1024 * 3 = 3072 bytes each.
        const std::vector<uint8_t> pixels(rgb.GetImageData(), rgb.GetImageData() + size_t(kSide) * kSide * 3);
        const std::vector<uint8_t> bytes = WriteTestJPEG(kSide, kSide, 3, false, pixels);
        return bytes;
    }();
    return file;
}

// Fills a level of the size the format needs with repeatable noise, so no encoder is required.
// Each call makes a new buffer.
std::vector<uint8_t> TestPVRTC(TextureFormat format)
{
    std::vector<uint8_t> level(size_t(CalculateImageSize(kSide, kSide, format)));
    uint32_t state = 99;
    for (uint8_t& byte : level)
    {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return level;
}

// Call it after the timed loop, when the iteration count is final. Both factors are widened to 64
// bits before multiplying.
void ReportOutput(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
} // namespace

static void BM_DecodePNG(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TestPNG();
    Image image;
    ImageBufferDestination destination(image);
    for (auto _ : state)
    {
        const bool decoded = DecodePNGImage(file.data(), file.size(), destination);
        benchmark::DoNotOptimize(decoded);
    }
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond);

static void BM_DecodePNG_LibraryBaseline(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TestPNG();
    std::vector<uint8_t> pixels(kOutputBytes);
    for (auto _ : state)
    {
        png_image image;
        // libpng's simplified API needs a zeroed structure with its version set before reading
        // begins.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Set after the header is read, because that step fills in the file's own format; the new
        // value asks for four bytes a pixel.
        image.format = PNG_FORMAT_ARGB;
        // A row stride of 0 means tightly packed rows. This call also releases what libpng
        // allocated, so no separate free follows.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_DecodePNG_LibraryBaseline)->Unit(benchmark::kMillisecond);

static void BM_DecodeJPEG(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TestJPEG();
    Image image;
    ImageBufferDestination destination(image);
    for (auto _ : state)
    {
        const bool decoded = DecodeJPEGImage(file.data(), file.size(), destination);
        benchmark::DoNotOptimize(decoded);
    }
    ReportOutput(state, size_t(kSide) * kSide * 3);
}
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond);

static void BM_DecodeJPEG_LibraryBaseline(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TestJPEG();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error handler goes in first because creating the decompressor can already report
        // errors through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = &pixels[size_t(info.output_scanline) * kSide * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        // Creating and destroying the decompressor is part of each timed iteration.
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    ReportOutput(state, size_t(kSide) * kSide * 3);
}
BENCHMARK(BM_DecodeJPEG_LibraryBaseline)->Unit(benchmark::kMillisecond);

static void BM_DecodePVRTC(benchmark::State& state)
{
    // The benchmark argument carries the texture format as an integer.
    const TextureFormat format = TextureFormat(state.range(0));
    const std::vector<uint8_t> level = TestPVRTC(format);
    std::vector<uint8_t> pixels(kOutputBytes);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kSide, kSide, level.data(), kSide, kSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts decoded pixels rather than compressed input, so both formats compare directly with
    // the memcpy figure.
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_DecodePVRTC)->Arg(kTexFormatPVRTC_RGBA4)->Arg(kTexFormatPVRTC_RGBA2)->Unit(benchmark::kMillisecond);

// The raw baseline of every converter and decoder figure: copying the output bytes.
static void BM_MemcpyOutputBaseline(benchmark::State& state)
{
    // Filling both buffers here touches their memory before timing starts.
    std::vector<uint8_t> from(kOutputBytes, 1), to(kOutputBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kOutputBytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_MemcpyOutputBaseline)->Unit(benchmark::kMillisecond);

static void BM_BlitRGBAToBGRA(benchmark::State& state)
{
    const Image source = TestPicture(kSide, kSide);
    // Size and bytes per pixel match the source, leaving only the channel order to change.
    Image destination(kSide, kSide, kTexFormatBGRA32);
    for (auto _ : state)
    {
        destination.BlitImage(source, BlitCopy);
        benchmark::DoNotOptimize(destination.GetImageData());
    }
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_BlitRGBAToBGRA)->Unit(benchmark::kMillisecond);

static void BM_BlitBilinearScale(benchmark::State& state)
{
    // Slightly smaller than the target, so the blit must really scale: one target pixel spans 1000
    // / 1024, about 0.98, of a source pixel.
    const Image source = TestPicture(1000, 1000);
    Image destination(kSide, kSide, kTexFormatRGBA32);
    for (auto _ : state)
    {
        destination.BlitImage(source, BlitBilinearScale);
        benchmark::DoNotOptimize(destination.GetImageData());
    }
    ReportOutput(state, kOutputBytes);
}
BENCHMARK(BM_BlitBilinearScale)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
