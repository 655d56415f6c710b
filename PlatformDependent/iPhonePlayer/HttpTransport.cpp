#include "PlatformDependent/iPhonePlayer/HttpTransport.h"

#include "PlatformDependent/iPhonePlayer/HttpRequestPreparation.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Threads/Thread.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

// One transfer, shared by the network thread (which owns the easy handle) and
// the main thread's queued events.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>
{
public:
    std::shared_ptr<HttpConnectionClient> client;
    HttpSettings settings;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string user;
    std::string password;
    // Set by a cancel or by a transfer that ended itself for its client: no
    // event of this transfer runs any more.
    std::atomic<bool> cancelled{false};

    // Network thread only.
    bool responsePosted = false;
    uint64_t received = 0;
    // A failure text of our own that replaces libcurl's.
    std::string failure;
    // Started on https: redirects may lead to https only.
    bool httpsOnly = false;
    // Sent as a POST, until a redirect turned it into a GET (then the body's
    // headers are dropped from the header list).
    bool sendsBody = false;
    // Progress last seen and when it last moved (steady clock), for the idle
    // timeout.
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Bytes on their way to the main thread, and whether a drain is queued.
    std::mutex pendingMutex;
    std::vector<uint8_t> pending;
    bool drainPosted = false;
    bool paused = false;
    // Main thread: an empty buffer that keeps its capacity, which the next
    // drain leaves in place of the bytes it takes. The two buffers change
    // places at every drain, so after the first ones neither thread
    // allocates, grows or frees a buffer for the bytes it passes on.
    std::vector<uint8_t> spare;

    ~HttpConnection()
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        std::fill(password.begin(), password.end(), '\0');
    }
};

namespace
{
enum CommandType
{
    kCommandAdd,
    kCommandCancel,
    kCommandResume,
};

struct Command
{
    CommandType type;
    std::shared_ptr<HttpConnection> connection;
};

// Redirects followed before a transfer fails.
constexpr long kMaxRedirects = 10;
// The network thread looks at its commands at least this often, ms.
constexpr int kPollTimeoutMs = 1000;

struct TransportState
{
    std::mutex mutex;
    HttpSettings settings;
    std::deque<Command> commands;
    CURLM* multi = nullptr;
    // Made anew for every start after a clean-up.
    std::unique_ptr<Thread> thread;
    bool threadStarted = false;
    bool stopping = false;
    bool globalInitDone = false;
    std::atomic<int> activeCount{0};
    // Network thread only.
    std::set<std::shared_ptr<HttpConnection>> active;
};

TransportState& GetState()
{
    static TransportState* state = new TransportState();
    return *state;
}

void PostToMain(const std::shared_ptr<HttpConnection>& connection, std::function<void(HttpConnection&)> event)
{
    GetMainRunLoop().Post(
        [connection, event = std::move(event)]
        {
            if (!connection->cancelled.load(std::memory_order_acquire))
                event(*connection);
        },
        false);
}

void PostResponse(const std::shared_ptr<HttpConnection>& connection)
{
    if (connection->responsePosted)
        return;
    connection->responsePosted = true;
    curl_off_t length = -1;
    curl_easy_getinfo(connection->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const long long expected = length;
    PostToMain(connection, [expected](HttpConnection& c) { c.client->DidReceiveResponse(expected); });
}

// Main thread: hands every waiting byte to the client in one chunk and lets
// a transfer paused for them go on.
void Drain(HttpConnection& connection, const std::shared_ptr<HttpConnection>& self)
{
    std::vector<uint8_t> bytes;
    bool resume;
    {
        std::lock_guard<std::mutex> lock(connection.pendingMutex);
        bytes.swap(connection.pending);
        connection.pending.swap(connection.spare);
        connection.drainPosted = false;
        resume = connection.paused;
        connection.paused = false;
    }
    if (resume)
    {
        TransportState& state = GetState();
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.commands.push_back(Command{kCommandResume, self});
            if (state.multi != nullptr)
                curl_multi_wakeup(state.multi);
        }
    }
    if (!bytes.empty())
        connection.client->DidReceiveData(bytes.data(), bytes.size());
    bytes.clear();
    connection.spare.swap(bytes);
}

size_t WriteCallback(char* data, size_t size, size_t count, void* userData)
{
    HttpConnection& connection = *static_cast<HttpConnection*>(userData);
    const size_t bytes = size * count;
    if (connection.cancelled.load(std::memory_order_acquire) || connection.client->ShouldEndTransfer())
    {
        connection.cancelled.store(true, std::memory_order_release);
        return 0;
    }
    const std::shared_ptr<HttpConnection> self = connection.shared_from_this();

    if (!connection.responsePosted)
    {
        curl_off_t length = -1;
        curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && uint64_t(length) > connection.settings.maxBodySize)
        {
            connection.failure = HttpBodyLimitText(connection.settings.maxBodySize);
            return 0;
        }
        PostResponse(self);
    }
    if (bytes > connection.settings.maxBodySize || connection.received > connection.settings.maxBodySize - bytes)
    {
        connection.failure = HttpBodyLimitText(connection.settings.maxBodySize);
        return 0;
    }

    bool postDrain = false;
    {
        std::lock_guard<std::mutex> lock(connection.pendingMutex);
        if (!connection.pending.empty() && connection.pending.size() >= connection.settings.pendingLimit)
        {
            connection.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        connection.pending.insert(connection.pending.end(), data, data + bytes);
        if (!connection.drainPosted)
        {
            connection.drainPosted = true;
            postDrain = true;
        }
    }
    connection.received += bytes;
    if (postDrain)
        PostToMain(self, [self](HttpConnection& c) { Drain(c, self); });
    return bytes;
}

// Sees the status line and header lines of every response, one line a call.
// A 301, 302 or 303 makes libcurl follow a POST with a GET that sends no
// body, but it keeps sending the header list: the body's headers become
// removal entries ("Name:") before it builds that request, so the GET
// announces no body (a Content-Length it does not send would hold the server
// waiting for it). libcurl reads the list afresh for every request of the
// transfer; a 307 or 308 repeats the POST with its body and the list as it is.
size_t HeaderCallback(char* data, size_t size, size_t count, void* userData)
{
    HttpConnection& connection = *static_cast<HttpConnection*>(userData);
    const size_t bytes = size * count;
    if (!connection.sendsBody)
        return bytes;
    const int status = HttpStatusOfLine(data, bytes);
    if (status != 301 && status != 302 && status != 303)
        return bytes;
    connection.sendsBody = false;
    for (curl_slist* entry = connection.headers; entry != nullptr; entry = entry->next)
    {
        char* end = std::strpbrk(entry->data, ":;");
        if (end != nullptr && IsBodyHeader(std::string(entry->data, end)))
        {
            end[0] = ':';
            end[1] = '\0';
        }
    }
    return bytes;
}

// Ends a transfer that moved no byte either way for the idle timeout. A
// transfer paused for the main thread is waiting, not idle.
int ProgressCallback(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    HttpConnection& connection = *static_cast<HttpConnection*>(userData);
    const auto now = std::chrono::steady_clock::now();
    bool paused;
    {
        std::lock_guard<std::mutex> lock(connection.pendingMutex);
        paused = connection.paused;
    }
    if (paused || downloaded != connection.lastDownloaded || uploaded != connection.lastUploaded)
    {
        connection.lastDownloaded = downloaded;
        connection.lastUploaded = uploaded;
        connection.lastActivity = now;
        return 0;
    }
    const double idle = std::chrono::duration<double>(now - connection.lastActivity).count();
    if (idle < double(std::max(1L, connection.settings.idleTimeoutSeconds)))
        return 0;
    connection.failure = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
    return 1;
}

curl_socket_t OpenSocketCallback(void* userData, curlsocktype, curl_sockaddr* address)
{
    HttpConnection& connection = *static_cast<HttpConnection*>(userData);
    if (connection.settings.loopbackOnly)
    {
        bool loopback = false;
        if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in))
        {
            sockaddr_in ipv4;
            std::memcpy(&ipv4, &address->addr, sizeof(ipv4));
            loopback = (ntohl(ipv4.sin_addr.s_addr) >> 24) == 127;
        }
        if (!loopback)
        {
            connection.failure = "The connection was refused: only loopback addresses may be contacted.";
            return CURL_SOCKET_BAD;
        }
    }
    return socket(address->family, address->socktype, address->protocol);
}

bool ConfigureHandle(HttpConnection& connection, const PreparedHttpRequest& request, const void* body,
                     size_t bodyLength)
{
    CURL* easy = connection.easy;
    const HttpSettings& settings = connection.settings;
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A request made over TLS never leaves it: a redirect to http would send
    // its body (a 307 or 308 resends a POST's) and cookies in the clear.
    connection.httpsOnly = request.isHttps;
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.isHttps ? "https" : "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!settings.caFile.empty())
        set(curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str()));
    if (settings.proxy.has_value())
        set(curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy->c_str()));
    const long timeout = std::max(1L, settings.idleTimeoutSeconds);
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout));
    connection.lastActivity = std::chrono::steady_clock::now();
    set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCallback));
    set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &connection));
    set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.maxBodySize)));
    set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(kHttpLargestPiece)));
    if (request.hasCredentials)
    {
        connection.user = request.user;
        connection.password = request.password;
        set(curl_easy_setopt(easy, CURLOPT_USERNAME, connection.user.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_PASSWORD, connection.password.c_str()));
        // Two methods: libcurl asks the server first and answers its
        // challenge once, never sending the password unasked.
        set(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST)));
    }
    if (request.isPost)
    {
        for (const std::string& line : request.headerLines)
        {
            // libcurl reads "Name:" as "remove the header": an empty value is
            // written "Name;".
            std::string text = line;
            if (text.size() >= 2 && text.compare(text.size() - 2, 2, ": ") == 0)
                text.replace(text.size() - 2, 2, ";");
            connection.headers = curl_slist_append(connection.headers, text.c_str());
        }
        // No "Expect: 100-continue": it would hold a large body for a second.
        connection.headers = curl_slist_append(connection.headers, "Expect:");
        set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, connection.headers));
        connection.sendsBody = true;
        set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback));
        set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &connection));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength)));
        set(curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body));
    }
    else
    {
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    }
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &connection));
    set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OpenSocketCallback));
    set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &connection));
    set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, connection.errorBuffer));
    return ok;
}

// The network thread owns every easy handle that reached it and releases it
// there, so no handle outlives the transport's clean-up.
void ReleaseHandle(TransportState& state, HttpConnection& connection)
{
    curl_multi_remove_handle(state.multi, connection.easy);
    curl_easy_cleanup(connection.easy);
    connection.easy = nullptr;
}

void Complete(TransportState& state, const std::shared_ptr<HttpConnection>& connection, CURLcode result)
{
    if (!connection->cancelled.load(std::memory_order_acquire) && result == CURLE_OK)
        PostResponse(connection);
    ReleaseHandle(state, *connection);
    state.active.erase(connection);
    state.activeCount.store(int(state.active.size()));
    if (connection->cancelled.load(std::memory_order_acquire))
        return;
    if (result == CURLE_OK)
    {
        PostToMain(connection, [](HttpConnection& c) { c.client->DidFinishLoading(); });
        return;
    }
    std::string text = connection->failure;
    // The first URL's scheme was checked before the transfer: on an https
    // transfer only a redirect can name a scheme it may not use.
    if (text.empty() && result == CURLE_UNSUPPORTED_PROTOCOL && connection->httpsOnly)
        text = "The request was redirected from https to an address that is not https; the redirect was refused.";
    if (text.empty() && result == CURLE_FILESIZE_EXCEEDED)
        text = HttpBodyLimitText(connection->settings.maxBodySize);
    if (text.empty())
        text = connection->errorBuffer[0] != '\0' ? connection->errorBuffer : curl_easy_strerror(result);
    PostToMain(connection, [text](HttpConnection& c) { c.client->DidFailWithError(text.c_str()); });
}

void End(TransportState& state, std::shared_ptr<HttpConnection> connection)
{
    connection->cancelled.store(true, std::memory_order_release);
    if (state.active.erase(connection) != 0)
        ReleaseHandle(state, *connection);
    state.activeCount.store(int(state.active.size()));
}

void RunCommands(TransportState& state, std::deque<Command>& commands)
{
    for (Command& command : commands)
    {
        switch (command.type)
        {
        case kCommandAdd:
            if (command.connection->cancelled.load())
                break;
            if (curl_multi_add_handle(state.multi, command.connection->easy) == CURLM_OK)
            {
                state.active.insert(command.connection);
            }
            else
            {
                const std::shared_ptr<HttpConnection>& connection = command.connection;
                PostToMain(connection,
                           [](HttpConnection& c) { c.client->DidFailWithError("The transfer could not be started."); });
            }
            break;
        case kCommandCancel:
            End(state, command.connection);
            break;
        case kCommandResume:
            if (state.active.count(command.connection) != 0)
                curl_easy_pause(command.connection->easy, CURLPAUSE_CONT);
            break;
        }
    }
    state.activeCount.store(int(state.active.size()));
}

void* NetworkThreadEntry(void*)
{
    // A write to a connection the peer closed fails with EPIPE here instead
    // of ending the process: with CURLOPT_NOSIGNAL libcurl leaves SIGPIPE to us.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    TransportState& state = GetState();
    for (;;)
    {
        std::deque<Command> commands;
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            commands.swap(state.commands);
            stopping = state.stopping;
        }
        RunCommands(state, commands);
        if (stopping)
            break;

        int running = 0;
        curl_multi_perform(state.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(state.multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            for (const std::shared_ptr<HttpConnection>& connection : state.active)
            {
                if (connection->easy == message->easy_handle)
                {
                    const std::shared_ptr<HttpConnection> done = connection;
                    Complete(state, done, message->data.result);
                    break;
                }
            }
        }
        curl_multi_poll(state.multi, nullptr, 0, kPollTimeoutMs, nullptr);
    }
    while (!state.active.empty())
        End(state, *state.active.begin());
    return nullptr;
}
} // namespace

std::string HttpBodyLimitText(uint64_t maxBodySize)
{
    return "The response is larger than the largest allowed download of " + std::to_string(maxBodySize) + " bytes.";
}

void HttpTransport::GlobalInit()
{
    TransportState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.globalInitDone)
        return;
    GetMainRunLoop();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state.globalInitDone = true;
    state.stopping = false;
}

void HttpTransport::GlobalCleanup()
{
    TransportState& state = GetState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.globalInitDone)
            return;
        state.stopping = true;
        if (state.multi != nullptr)
            curl_multi_wakeup(state.multi);
    }
    if (state.threadStarted)
        state.thread->WaitForExit(true);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.threadStarted = false;
    state.commands.clear();
    if (state.multi != nullptr)
        curl_multi_cleanup(state.multi);
    state.multi = nullptr;
    curl_global_cleanup();
    state.globalInitDone = false;
}

void HttpTransport::SetSettings(const HttpSettings& settings)
{
    TransportState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.settings = settings;
}

HttpSettings HttpTransport::GetSettings()
{
    TransportState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.settings;
}

std::shared_ptr<HttpConnection> HttpTransport::Start(const PreparedHttpRequest& request, const void* body,
                                                     size_t bodyLength,
                                                     const std::shared_ptr<HttpConnectionClient>& client)
{
    GlobalInit();
    auto connection = std::make_shared<HttpConnection>();
    connection->client = client;
    connection->settings = GetSettings();
    connection->easy = curl_easy_init();
    if (connection->easy == nullptr || !ConfigureHandle(*connection, request, body, bodyLength))
    {
        PostToMain(connection,
                   [](HttpConnection& c) { c.client->DidFailWithError("The transfer could not be set up."); });
        return connection;
    }

    TransportState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.multi == nullptr)
        state.multi = curl_multi_init();
    if (!state.threadStarted && state.multi != nullptr)
    {
        state.thread = std::make_unique<Thread>();
        state.thread->SetName("OrvexHttp");
        state.threadStarted = state.thread->Run(NetworkThreadEntry, nullptr);
    }
    if (!state.threadStarted)
    {
        PostToMain(connection,
                   [](HttpConnection& c) { c.client->DidFailWithError("The network thread could not be started."); });
        return connection;
    }
    state.commands.push_back(Command{kCommandAdd, connection});
    curl_multi_wakeup(state.multi);
    return connection;
}

void HttpTransport::Cancel(const std::shared_ptr<HttpConnection>& connection)
{
    if (connection == nullptr)
        return;
    connection->cancelled.store(true, std::memory_order_release);
    TransportState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.multi == nullptr)
        return;
    state.commands.push_back(Command{kCommandCancel, connection});
    curl_multi_wakeup(state.multi);
}

int HttpTransport::GetActiveTransferCount()
{
    return GetState().activeCount.load();
}
