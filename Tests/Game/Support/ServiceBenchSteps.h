#pragma once

// Steps the game-services client's tests share: a client started on a mock
// service (host suffixes "/", so the game code is the first path segment of
// every address), the seams fixed, and the event texts the mock received.

#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MockGameService.h"

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

// The address prefix of a loopback port that nothing listens on any more: a
// request to it is refused.
inline std::string ClosedLoopbackPrefix()
{
    LoopbackHttpServer closed;
    return closed.Url("/");
}

// Requests that stall give up after a second without data.
inline void UseShortIdleTimeout()
{
    HttpSettings settings = HttpTransport::GetSettings();
    settings.idleTimeoutSeconds = 1;
    HttpTransport::SetSettings(settings);
}

// MD5 of the text's bytes as 32 lower-case hexadecimal digits, to work out
// digests of the service protocol by hand.
inline std::string ServiceMd5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int index = 0; index < size; ++index)
        hex += std::string{kHex[digest[index] >> 4], kHex[digest[index] & 15]};
    return hex;
}

// A bench whose web requests reach the loopback servers of the test.
inline GameBenchOptions ServiceBenchOptions()
{
    GameBenchOptions options;
    options.loopbackWeb = true;
    return options;
}

// Game 42 "demo", the invariant culture, the mock's scheme prefix for both
// schemes, every host suffix "/", a clock of 2026-12-16 17:30:00 and a
// random draw of 1234567.
inline void StartServiceClient(GameBench& bench, const MockGameService& service, const char* gameCode = "demo",
                               int64_t gameId = 42)
{
    bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("")});
    bench.Call(
        "ServiceBench", "UseSettings",
        {GameBench::String(service.SchemePrefix()), GameBench::String(service.SchemePrefix()), GameBench::String("/")});
    bench.Call("ServiceBench", "Initialize",
               {&gameId, GameBench::String(gameCode), GameBench::String("bench-api-key-7f3c9e1d")});
    double seconds = 0.0;
    int random = 1234567;
    bench.Call("ServiceBench", "FixSeams", {&seconds, &random});
}

// The event texts of the event uploads among the calls from index first on
// (the target's text between "/<game code>/events/" and "?gameid=").
inline std::vector<std::string> UploadedEvents(const std::vector<ServiceCall>& calls, size_t first = 0,
                                               const std::string& gameCode = "demo")
{
    const std::string kPath = "/" + gameCode + "/events/";
    std::vector<std::string> events;
    for (size_t index = first; index < calls.size(); ++index)
    {
        const std::string& target = calls[index].request.target;
        if (target.compare(0, kPath.size(), kPath) != 0)
            continue;
        events.push_back(target.substr(kPath.size(), target.find("?gameid=") - kPath.size()));
    }
    return events;
}
