#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct PreparedHttpRequest;
class HttpConnection;

// The largest piece of a body libcurl hands the transport at once, bytes. A
// transfer holds at most the pending limit (HttpSettings) and one such piece
// for the main thread, which takes them in one go.
constexpr size_t kHttpLargestPiece = 32 * 1024;

// Settings of the HTTP layer, read when a transfer starts.
struct HttpSettings
{
    // Proxy URL handed to the transport; unset takes the system's setting
    // (the proxy environment variables), an empty text means no proxy.
    std::optional<std::string> proxy;
    // Refuses every address outside 127.0.0.0/8: the transfer fails before a
    // packet leaves. For tests, which name their servers by IP literal.
    bool loopbackOnly = false;
    // PEM file of the certificate authorities a server must chain to; empty
    // takes the system's store.
    std::string caFile;
    // A transfer that receives no byte for this long fails; also the connect
    // timeout. Whole seconds, at least 1.
    long idleTimeoutSeconds = 60;
    // The largest response body, bytes. A body past it fails the download
    // with HttpBodyLimitText as soon as it passes, so a reply without end
    // holds at most this much memory, and a script that reads it copies no
    // more. 16 MB, as much as the player keeps of any file it reads, lies far
    // above what a player's downloads need. Sizes reach scripts as 32-bit ints.
    uint64_t maxBodySize = uint64_t(16) << 20;
    // An announced length (the response's, or a web stream's total size) is
    // trusted for growing the receive buffer in one step only up to this.
    uint64_t preallocationLimit = uint64_t(256) << 20;
    // Received bytes waiting for the main thread above which a transfer
    // pauses until the main thread took them: the main thread appends at
    // most this and one piece of a download in one step. Steps run between
    // the display's ticks as the bytes come, and a tick waits for at most two
    // steps of each download (those queued when it fell due and those queued
    // when it began), so small steps keep several large downloads ending
    // together from stretching a frame: appending is mostly first touches of
    // fresh pages, several milliseconds a megabyte on a loaded machine.
    size_t pendingLimit = size_t(128) << 10;
};

// The failure text of a body larger than maxBodySize.
std::string HttpBodyLimitText(uint64_t maxBodySize);

// What a transfer reports, on the main thread, in this order: at most one
// response, data, then one finish or one failure. A transfer that was
// cancelled reports nothing more.
class HttpConnectionClient
{
public:
    virtual ~HttpConnectionClient() = default;
    // The final response; expectedLength is -1 when it gives none.
    virtual void DidReceiveResponse(long long expectedLength) = 0;
    virtual void DidReceiveData(const uint8_t* chunk, size_t size) = 0;
    virtual void DidFinishLoading() = 0;
    virtual void DidFailWithError(const char* text) = 0;
    // Any thread: the transfer should end at its next chunk without further
    // reports (cancellation asked for, or nobody left to report to).
    virtual bool ShouldEndTransfer() const = 0;
};

// The process's HTTP transport: one network thread drives a libcurl multi
// handle and posts each transfer's events to the main run loop, where the
// client's callbacks run. TLS peers and host names are always verified.
class HttpTransport
{
public:
    // Initialises libcurl; once, on the main thread, at start-up (it also makes
    // the main run loop the events go to).
    static void GlobalInit();
    // Ends every unfinished transfer without further reports, joins the
    // network thread and releases libcurl. Main thread, at clean-up.
    static void GlobalCleanup();

    static void SetSettings(const HttpSettings& settings);
    static HttpSettings GetSettings();

    // Starts a checked request (PrepareHttpRequest without an error); body
    // is copied. Starts the network thread on first use.
    static std::shared_ptr<HttpConnection> Start(const PreparedHttpRequest& request, const void* body,
                                                 size_t bodyLength,
                                                 const std::shared_ptr<HttpConnectionClient>& client);
    // Ends the transfer; it reports nothing more, and events already queued
    // for it are dropped. Any thread.
    static void Cancel(const std::shared_ptr<HttpConnection>& connection);
    // Transfers the network thread still drives.
    static int GetActiveTransferCount();
};
