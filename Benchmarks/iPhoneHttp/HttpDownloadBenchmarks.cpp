// Download speed of a 256 MiB body with a known length from the loopback
// server through iPhoneWWW (network thread, run-loop events, the delegate's
// one-step buffer), pumping the main run loop as the shell does, beside
// libcurl's plain easy API on the same URL writing into a preallocated buffer.
// Over HTTP and over HTTPS.

#include "PlatformDependent/iPhonePlayer/ConnectionDelegate.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr size_t kBodySize = size_t(256) << 20;
// The shell's drain slice of the run loop, seconds.
constexpr double kDrainSlice = 0.001;

LoopbackHttpServer& Server(bool tls)
{
    static std::unique_ptr<LoopbackHttpServer> servers[2];
    std::unique_ptr<LoopbackHttpServer>& server = servers[tls ? 1 : 0];
    if (server == nullptr)
    {
        server = std::make_unique<LoopbackHttpServer>(
            "127.0.0.1", tls ? TestCertificates::Get().GetTrustedServerContext() : nullptr);
        TestHttpResponse response;
        response.generatedBodySize = kBodySize;
        server->Route("/big", response);
    }
    return *server;
}

HttpSettings BenchmarkSettings()
{
    HttpSettings settings;
    settings.proxy = std::string();
    settings.loopbackOnly = true;
    settings.caFile = TestCertificates::Get().GetCaFile();
    // The body is larger than the default limit.
    settings.maxBodySize = kBodySize;
    return settings;
}

int gReallocations = 0;
void* CountingReallocate(void* block, size_t size)
{
    ++gReallocations;
    return std::realloc(block, size);
}

void BM_iPhoneWWWDownload(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    HttpTransport::GlobalInit();
    HttpTransport::SetSettings(BenchmarkSettings());
    ConnectionDelegate::SetReallocateFunction(CountingReallocate);
    const std::string url = Server(tls).Url("/big");
    gReallocations = 0;
    for (auto _ : state)
    {
        WWW* download = WWW::Create(url.c_str(), nullptr, -1, {}, false, 0);
        download->Retain();
        while (!download->IsDone())
        {
            while (GetMainRunLoop().RunInMode(kDrainSlice, true) == RunLoop::kRunHandledSource)
            {
            }
        }
        if (download->GetError() != nullptr || download->GetSize() != kBodySize)
            state.SkipWithError("download failed");
        download->Release();
    }
    ConnectionDelegate::SetReallocateFunction(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
    state.counters["reallocations"] = benchmark::Counter(double(gReallocations) / double(state.iterations()));
}

size_t WriteIntoBuffer(char* data, size_t size, size_t count, void* userData)
{
    std::vector<char>& buffer = *static_cast<std::vector<char>*>(userData);
    buffer.insert(buffer.end(), data, data + size * count);
    return size * count;
}

// The baseline: libcurl's easy API on this thread, no run loop, one buffer
// reserved to the full size.
void BM_CurlEasyDownload(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    HttpTransport::GlobalInit();
    const std::string url = Server(tls).Url("/big");
    const std::string caFile = TestCertificates::Get().GetCaFile();
    for (auto _ : state)
    {
        std::vector<char> buffer;
        buffer.reserve(kBodySize);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteIntoBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
        if (curl_easy_perform(easy) != CURLE_OK || buffer.size() != kBodySize)
            state.SkipWithError("download failed");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}

BENCHMARK(BM_CurlEasyDownload)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_iPhoneWWWDownload)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
