// Decode speed of LZMA web streams against liblzma's own LZMA-alone decoder on
// the same size-patched body, and the memory a stream holds at its peak.

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <algorithm>
#include <chrono>

namespace
{
// About 16 MB of body: text-like files and some incompressible ones.
const Bytes& Body()
{
    static const Bytes body = []
    {
        std::vector<TestFile> files;
        for (UInt32 i = 0; i < 12; ++i)
            files.push_back({"text" + std::to_string(i), MakeContents(1 << 20, i)});
        for (UInt32 i = 0; i < 4; ++i)
            files.push_back({"random" + std::to_string(i), MakeRandomContents(1 << 20, 100 + i)});
        return BuildBody(files);
    }();
    return body;
}

const Bytes& Compressed()
{
    static const Bytes compressed = CompressLzma(Body(), true, 6);
    return compressed;
}

const Bytes& WebStreamFile()
{
    static const Bytes file = []
    {
        TestHeader header;
        header.levels = {{0, 0xFFFFFFFF}};
        return BuildWebStreamFile(header, Body(), 6);
    }();
    return file;
}

size_t FileLabelUsedBytes()
{
    return GetMemoryManager().GetAllocator(kMemFile)->GetUsedBytes();
}

// The memory file stream fed in download-sized pieces (the worker's chunks).
void BM_CompressedFileStreamMemory(benchmark::State& state)
{
    const Bytes& compressed = Compressed();
    const size_t piece = size_t(state.range(0));
    size_t peakOverhead = 0;
    for (auto _ : state)
    {
        const size_t baseline = FileLabelUsedBytes();
        size_t peak = baseline;
        CompressedFileStreamMemory stream;
        for (size_t offset = 0; offset < compressed.size(); offset += piece)
        {
            stream.FeedData(compressed.data() + offset, int(std::min(piece, compressed.size() - offset)));
            peak = std::max(peak, FileLabelUsedBytes());
        }
        stream.Finish();
        if (stream.HasError() || stream.GetProcessedSize() != int(Body().size()))
            state.SkipWithError("decode failed");
        // What the stream holds beyond the body's own bytes: decoder,
        // dictionary, decode buffer and the unused part of the last block.
        peakOverhead = peak - baseline - Body().size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
    state.counters["peak_overhead_KiB"] = double(peakOverhead) / 1024.0;
}
// Wall time, as for the whole web stream below, which it is the baseline of.
BENCHMARK(BM_CompressedFileStreamMemory)
    ->Arg(0x20000 - 64)
    ->Arg(1 << 30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Baseline: liblzma's LZMA-alone decoder over the same bytes into one buffer.
void BM_LzmaAloneDecoder(benchmark::State& state)
{
    const Bytes& compressed = Compressed();
    Bytes output(Body().size());
    for (auto _ : state)
    {
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("lzma_alone_decoder");
        stream.next_in = compressed.data();
        stream.avail_in = compressed.size();
        stream.next_out = output.data();
        stream.avail_out = output.size();
        lzma_ret result = LZMA_OK;
        while (result == LZMA_OK && stream.total_out < output.size())
            result = lzma_code(&stream, LZMA_RUN);
        if (stream.total_out != output.size())
            state.SkipWithError("baseline decode failed");
        lzma_end(&stream);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
}
BENCHMARK(BM_LzmaAloneDecoder)->Unit(benchmark::kMillisecond);

// The memory stream alone fed chunk-sized pieces, timed on the wall clock:
// the baseline of the whole web stream below.
double DecodeAloneSeconds()
{
    const Bytes& compressed = Compressed();
    const size_t piece = 0x20000;
    const auto start = std::chrono::steady_clock::now();
    CompressedFileStreamMemory stream;
    for (size_t offset = 0; offset < compressed.size(); offset += piece)
        stream.FeedData(compressed.data() + offset, int(std::min(piece, compressed.size() - offset)));
    stream.Finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole web stream in memory: chunk queue, worker thread, decoding, fed
// in 16 KiB pieces as a download delivers them. Each iteration also times
// the memory stream alone on the same body right before it, so that the two
// throughputs are compared under the same machine load: their quotient shows
// what the hand-over between the feeder and the worker costs.
void BM_OrvexWebStreamMemory(benchmark::State& state)
{
    const Bytes& file = WebStreamFile();
    size_t peakHeld = 0;
    double aloneSeconds = 0.0;
    double webSeconds = 0.0;
    for (auto _ : state)
    {
        aloneSeconds += DecodeAloneSeconds();
        const auto start = std::chrono::steady_clock::now();
        const size_t baseline = FileLabelUsedBytes();
        size_t peak = baseline;
        OrvexWebStream* stream = OrvexNew<OrvexWebStream>(kMemFile, std::string(), 0);
        stream->Retain();
        const size_t piece = 16384;
        for (size_t offset = 0; offset < file.size(); offset += piece)
        {
            const size_t count = std::min(piece, file.size() - offset);
            stream->FeedDownloadData(file.data() + offset, int(count), offset + count == file.size());
            peak = std::max(peak, FileLabelUsedBytes());
        }
        stream->WaitForWorker();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        webSeconds += seconds;
        peak = std::max(peak, FileLabelUsedBytes());
        if (!stream->IsReady())
            state.SkipWithError("stream not ready");
        stream->Release();
        peakHeld = peak - baseline;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Body().size()));
    // Everything the stream held at its peak, the decoded body included.
    state.counters["peak_KiB"] = double(peakHeld) / 1024.0;
    const double bytes = double(state.iterations()) * double(Body().size());
    if (aloneSeconds > 0.0 && webSeconds > 0.0)
    {
        state.counters["memory_stream_alone_MBps"] = bytes / aloneSeconds / 1e6;
        state.counters["web_stream_MBps"] = bytes / webSeconds / 1e6;
        state.counters["web_over_alone"] = aloneSeconds / webSeconds;
    }
}
BENCHMARK(BM_OrvexWebStreamMemory)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
