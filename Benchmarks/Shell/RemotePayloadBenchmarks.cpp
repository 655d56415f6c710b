// A 4 KiB remote notification payload to its record (parse, size check and
// field reading) beside nlohmann's plain parse of the same text.

#include "Classes/RemoteNotificationRecord.h"
#include "PlatformDependent/iPhonePlayer/NotificationDelivery.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{
std::string MakePayload()
{
    std::string text =
        R"({"aps":{"alert":{"body":"Your level is ready","show-view":true},"badge":"12","sound":"chime.caf"})";
    int index = 0;
    // Extra keys up to just under 4096 bytes.
    while (text.size() < 4000)
    {
        text += ",\"key" + std::to_string(index) + "\":\"" + std::string(40, 'a' + index % 26) + "\"";
        ++index;
    }
    text += "}";
    return text;
}

const std::string kPayload = MakePayload();

void BM_RemotePayloadToRecord(benchmark::State& state)
{
    for (auto _ : state)
    {
        nlohmann::json dictionary;
        std::string error;
        if (!ParseRemotePayload(kPayload, dictionary, error))
            state.SkipWithError("payload refused");
        RemoteNotificationRecord record(dictionary);
        benchmark::DoNotOptimize(record.badge);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload.size()));
}
BENCHMARK(BM_RemotePayloadToRecord);

void BM_RawNlohmannParse(benchmark::State& state)
{
    for (auto _ : state)
    {
        nlohmann::json parsed = nlohmann::json::parse(kPayload);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload.size()));
}
BENCHMARK(BM_RawNlohmannParse);
} // namespace
