/*
 * Runs a small HTTP/1.1 server inside the test process, plain or over TLS, that gives scripted
 * answers and records what clients sent. One thread accepts connections and starts a worker for
 * each; a worker reads one request, chooses a response from the routes, sends it piece by piece
 * and closes. Tests and workers share state under m_Mutex, and m_Changed wakes those waiting for
 * the gate, a peer's close or the stop. The TLS contexts come from certificates generated in the
 * process, one set signed by a CA that clients can be told to trust and one by a CA they do not
 * know.
 */
#include "Tests/Support/LoopbackHttpServer.h"

#include "Tests/Support/TemporaryFolder.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <strings.h>
#include <utility>

namespace
{
// ---- Certificates ----

EVP_PKEY* MakeKey()
{
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    if (key == nullptr)
        throw std::runtime_error("test key generation failed");
    return key;
}

// The value is written in OpenSSL's configuration syntax. The context supplies the subject and
// issuer from which values such as "hash" and "keyid" are worked out, so the subject's public key
// must be set before.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        throw std::runtime_error("test certificate extension failed");
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key, signed by issuerKey (self-signed when issuer is
// null). A CA gets basic constraints; a server its IP address.
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                      const char* ipAddress)
{
    // Gives each certificate its own serial. The counter has no lock; the calls all come from the
    // TestCertificates constructor.
    static long serial = 1;
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Starts an hour back, so a small clock difference does not make the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This is the certificate's own name object, not a copy, so the entry added next lands in the
    // certificate.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : cert;
    if (isCa)
    {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // A server certificate's "keyid" copies this identifier from its issuer, so a CA must be
        // complete before it signs one.
        AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    }
    else
    {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients that verify an IP address look for it among the alternative names of type IP, so
        // the common name alone would not do.
        const std::string san = std::string("IP:") + ipAddress;
        AddExtension(cert, signer, NID_subject_alt_name, san.c_str());
        AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
    }
    // Comes last because the signature covers the names, dates and extensions; a later change
    // would invalidate it.
    if (X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0)
        throw std::runtime_error("test certificate signing failed");
    return cert;
}

SSL_CTX* MakeServerContext(X509* cert, EVP_PKEY* key, X509* chain)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    // SSL_CTX_add_extra_chain_cert takes over a reference instead of adding one. Without this
    // extra one, the CA would be released both by its X509_free in the constructor and by the
    // context.
    X509_up_ref(chain);
    SSL_CTX_add_extra_chain_cert(context, chain);
    return context;
}

// ---- Connections ----

// One accepted connection, plain or TLS.
struct Channel
{
    int socket = -1;
    SSL* ssl = nullptr;

    // End of stream, timeout and error all give -1, so callers treat each of them as the end of
    // input.
    long Read(char* buffer, size_t size)
    {
        if (ssl != nullptr)
        {
            const int result = SSL_read(ssl, buffer, int(size));
            return result > 0 ? result : -1;
        }
        const ssize_t result = recv(socket, buffer, size, 0);
        return result > 0 ? long(result) : -1;
    }

    bool WriteAll(const char* data, size_t size)
    {
        while (size > 0)
        {
            long written;
            if (ssl != nullptr)
            {
                // SSL_write takes an int length, so one call gets at most 1 MiB and the loop sends
                // the rest.
                const int result = SSL_write(ssl, data, int(std::min<size_t>(size, 1 << 20)));
                written = result > 0 ? result : -1;
            }
            else
            {
                const ssize_t result = send(socket, data, size, MSG_NOSIGNAL);
                written = result > 0 ? long(result) : -1;
            }
            if (written < 0)
                return false;
            data += written;
            size -= size_t(written);
        }
        return true;
    }

    // Waits up to timeoutMs until a write would not block; false on timeout.
    bool WaitWritable(int timeoutMs)
    {
        // poll also returns above 0 for an error or a hang-up; the write that follows then finds
        // the peer gone.
        pollfd entry{socket, POLLOUT, 0};
        return poll(&entry, 1, timeoutMs) > 0;
    }

    // Waits up to timeoutMs for input; false on timeout.
    bool WaitReadable(int timeoutMs)
    {
        // Bytes that TLS has already decrypted are no longer in the socket, so poll alone would
        // miss them.
        if (ssl != nullptr && SSL_pending(ssl) > 0)
            return true;
        pollfd entry{socket, POLLIN, 0};
        return poll(&entry, 1, timeoutMs) > 0;
    }
};

constexpr size_t kPatternBlockSize = 256 * 1024;

const std::string& PatternBlock()
{
    // Built once, even when several workers ask at the same time, and only read afterwards.
    static const std::string block = []
    {
        std::string bytes(kPatternBlockSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 251);
        return bytes;
    }();
    return block;
}

// Sends bytes begin up to end of the repeating pattern, counted from the start of the body, so the
// pieces join into the same bytes wherever they are cut. The pattern restarts with each block: the
// byte at position p is (p % 262144) % 251, so position 262144 holds 0. From 262000 to 263000 it
// writes 144 bytes to the block's end, then 856 from its start.
bool WriteGenerated(Channel& channel, size_t begin, size_t end)
{
    const std::string& block = PatternBlock();
    while (begin < end)
    {
        const size_t offset = begin % kPatternBlockSize;
        const size_t count = std::min(end - begin, kPatternBlockSize - offset);
        if (!channel.WriteAll(block.data() + offset, count))
            return false;
        begin += count;
    }
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
} // namespace

// ---- TestCertificates ----

TestCertificates& TestCertificates::Get()
{
    // Made on the first call and destroyed at process exit, so servers using its contexts must be
    // gone by then.
    static TestCertificates certificates;
    return certificates;
}

// Both server certificates have the same key and address and differ in the CA that signed them.
// Only the first CA is written to the file, so a client that trusts just that file accepts
// m_Trusted and rejects m_UnknownCa.
TestCertificates::TestCertificates()
{
    EVP_PKEY* caKey = MakeKey();
    X509* ca = MakeCertificate(caKey, "Orvex Test CA", nullptr, nullptr, true, nullptr);
    EVP_PKEY* otherCaKey = MakeKey();
    X509* otherCa = MakeCertificate(otherCaKey, "Orvex Unknown Test CA", nullptr, nullptr, true, nullptr);

    EVP_PKEY* serverKey = MakeKey();
    X509* server = MakeCertificate(serverKey, "127.0.0.1", ca, caKey, false, "127.0.0.1");
    X509* otherServer = MakeCertificate(serverKey, "127.0.0.1", otherCa, otherCaKey, false, "127.0.0.1");
    m_Trusted = MakeServerContext(server, serverKey, ca);
    m_UnknownCa = MakeServerContext(otherServer, serverKey, otherCa);

    const std::string folder = MakeTemporaryFolder("test-ca");
    m_CaFile = folder + "/ca.pem";
    FILE* file = folder.empty() ? nullptr : std::fopen(m_CaFile.c_str(), "w");
    if (file == nullptr)
        throw std::runtime_error("test CA file could not be made");
    PEM_write_X509(file, ca);
    std::fclose(file);

    // The contexts hold their own references to what they use, so the local ones can go.
    X509_free(server);
    X509_free(otherServer);
    X509_free(ca);
    X509_free(otherCa);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(otherCaKey);
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    // Removes the whole temporary folder; the error code overload keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::remove_all(std::filesystem::path(m_CaFile).parent_path(), ignored);
    SSL_CTX_free(m_Trusted);
    SSL_CTX_free(m_UnknownCa);
}

// ---- CapturedRequest ----

std::string CapturedRequest::Header(const std::string& name) const
{
    // HTTP header names ignore case, and the first of several equal ones wins. An absent header
    // and an empty one both give an empty string; HasHeader tells them apart.
    for (const auto& [key, value] : headers)
    {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return std::string();
}

bool CapturedRequest::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return strcasecmp(header.first.c_str(), name.c_str()) == 0; });
}

// ---- LoopbackHttpServer ----

LoopbackHttpServer::LoopbackHttpServer(const char* address, SSL_CTX* tls) : m_Address(address), m_Tls(tls)
{
    // Holds for the whole process. SSL_write cannot pass MSG_NOSIGNAL, so without this a client
    // that closes early could end the test process.
    signal(SIGPIPE, SIG_IGN);
    m_ListenSocket = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(m_ListenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    bound.sin_port = 0;
    inet_pton(AF_INET, address, &bound.sin_addr);
    if (bind(m_ListenSocket, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
        listen(m_ListenSocket, 64) != 0)
        throw std::runtime_error("test server could not listen");
    socklen_t length = sizeof(bound);
    getsockname(m_ListenSocket, reinterpret_cast<sockaddr*>(&bound), &length);
    m_Port = ntohs(bound.sin_port);
    if (pipe(m_StopPipe) != 0)
        throw std::runtime_error("test server pipe failed");
    // Started last, since AcceptLoop uses the listening socket and the stop pipe at once.
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // The stop goes in a fixed order: the flag, the wake-up for workers at the gate, a byte in
        // the pipe for the acceptor's poll. Once the acceptor is joined, no new worker can appear.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    const char stop = 1;
    (void)!write(m_StopPipe[1], &stop, 1);
    m_Acceptor.join();
    std::vector<std::thread> workers;
    {
        // The workers are joined outside the lock, because they take m_Mutex themselves before
        // they end.
        std::lock_guard<std::mutex> lock(m_Mutex);
        workers.swap(m_Workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    close(m_ListenSocket);
    close(m_StopPipe[0]);
    close(m_StopPipe[1]);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return std::string(m_Tls != nullptr ? "https://" : "http://") + m_Address + ":" + std::to_string(m_Port) + path;
}

void LoopbackHttpServer::Route(const std::string& path, const TestHttpResponse& response)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = response;
}

void LoopbackHttpServer::RoutePrefix(const std::string& prefix, TestHttpHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PrefixRoutes[prefix] = std::move(handler);
}

void LoopbackHttpServer::ReleaseGate()
{
    {
        // Waiting workers test the flag, so a release that comes before a worker reaches the gate
        // is not lost.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_GateOpen = true;
    }
    m_Changed.notify_all();
}

std::vector<CapturedRequest> LoopbackHttpServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

int LoopbackHttpServer::GetConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Connections;
}

int LoopbackHttpServer::WaitForPeerClose(double timeout)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The condition also catches a close recorded before this call. The result is the number of
    // pieces written to the first recorded peer that closed, or -1 on timeout; the entry is left
    // in place.
    m_Changed.wait_for(lock, std::chrono::duration<double>(timeout), [this] { return !m_PeerCloses.empty(); });
    return m_PeerCloses.empty() ? -1 : m_PeerCloses.front();
}

void LoopbackHttpServer::AcceptLoop()
{
    for (;;)
    {
        // The wait has no time limit, so the stop pipe is polled beside the socket to let the
        // destructor end it.
        pollfd entries[2] = {{m_ListenSocket, POLLIN, 0}, {m_StopPipe[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0)
            continue;
        if (entries[1].revents != 0)
            return;
        const int client = accept(m_ListenSocket, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Connections;
        m_Workers.emplace_back([this, client] { Serve(client); });
    }
}

void LoopbackHttpServer::Serve(int socket)
{
    Channel channel;
    channel.socket = socket;
    // Each return from Serve calls this once, so the socket and the TLS state are released on
    // failures too.
    auto finish = [&channel]
    {
        if (channel.ssl != nullptr)
        {
            SSL_shutdown(channel.ssl);
            SSL_free(channel.ssl);
        }
        shutdown(channel.socket, SHUT_RDWR);
        close(channel.socket);
    };
    auto stopping = [this]
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Stopping;
    };
    // A read ends after ten seconds without input, so a silent client cannot block the
    // destructor's join for good.
    timeval receiveTimeout{10, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof(receiveTimeout));
    if (m_Tls != nullptr)
    {
        channel.ssl = SSL_new(m_Tls);
        SSL_set_fd(channel.ssl, socket);
        if (SSL_accept(channel.ssl) <= 0)
        {
            // SSL_shutdown must not follow a failed handshake, so the state is freed here and
            // finish sees a plain socket.
            SSL_free(channel.ssl);
            channel.ssl = nullptr;
            finish();
            return;
        }
    }

    // The head, then the body by its length.
    std::string input;
    size_t headEnd;
    char buffer[16384];
    // The whole input is searched again after each read, because the blank line may be split
    // between two reads. A head still unfinished beyond 1 MiB is given up.
    while ((headEnd = input.find("\r\n\r\n")) == std::string::npos)
    {
        const long count = channel.Read(buffer, sizeof(buffer));
        if (count <= 0 || input.size() > (1 << 20))
        {
            finish();
            return;
        }
        input.append(buffer, size_t(count));
    }
    CapturedRequest request;
    request.rawHead = input.substr(0, headEnd + 4);
    const size_t lineEnd = request.rawHead.find("\r\n");
    const std::string requestLine = request.rawHead.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4, "/a?b=1".
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t position = lineEnd + 2;
    // headEnd is where the last header line ends, so the loop stops before the blank line. A line
    // without a colon is kept as a name with an empty value.
    while (position < headEnd)
    {
        const size_t end = request.rawHead.find("\r\n", position);
        const std::string line = request.rawHead.substr(position, end - position);
        const size_t colon = line.find(':');
        request.headers.emplace_back(line.substr(0, colon),
                                     colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1)));
        position = end + 2;
    }
    request.body = input.substr(headEnd + 4);
    // Without the header the text is empty and strtoull gives 0, so no further body is waited for.
    const size_t bodyLength = size_t(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
    while (request.body.size() < bodyLength)
    {
        const long count = channel.Read(buffer, std::min(sizeof(buffer), bodyLength - request.body.size()));
        if (count <= 0)
            break;
        request.body.append(buffer, size_t(count));
    }

    TestHttpResponse response;
    TestHttpHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Recorded before anything is sent, so a test that holds the answer also finds its request
        // in GetRequests.
        m_Requests.push_back(request);
        // The query plays no part in routing: "/a?b=1" is looked up as "/a".
        const std::string path = request.target.substr(0, request.target.find('?'));
        auto route = m_Routes.find(path);
        if (route != m_Routes.end())
        {
            response = route->second;
        }
        else
        {
            // The map's order puts a longer prefix after its shorter ones.
            for (const auto& [prefix, prefixHandler] : m_PrefixRoutes)
            {
                if (path.compare(0, prefix.size(), prefix) == 0)
                    handler = prefixHandler;
            }
            // Stands only when no prefix matched; a handler's response replaces it whole.
            response.status = 404;
            response.reason = "Not Found";
            response.body = "no such path";
        }
    }
    // Runs without the lock, so a slow handler holds up no other connection and may itself call
    // methods that lock m_Mutex.
    if (handler)
        response = handler(request);
    // The header's presence is enough, its value is not looked at; alwaysReject challenges even
    // then. The fresh response also drops the pieces, gate and delays of the original.
    if (response.challenge && (!request.HasHeader("Authorization") || response.alwaysReject))
    {
        TestHttpResponse challenge;
        challenge.status = 401;
        challenge.reason = "Unauthorized";
        challenge.headers = {{"WWW-Authenticate", "Basic realm=\"orvex-test\""}};
        challenge.body = "authorization required";
        response = challenge;
    }

    const size_t bodySize = response.generatedBodySize != 0 ? response.generatedBodySize : response.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A nonzero announcedLength is sent as it stands, whatever the body holds: 100 announced over
    // 40 bytes sent looks to the client like a broken transfer.
    if (response.sendLength)
        head +=
            "Content-Length: " + std::to_string(response.announcedLength != 0 ? response.announcedLength : bodySize) +
            "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!channel.WriteAll(head.data(), head.size()))
    {
        finish();
        return;
    }

    // The body, piece by piece.
    size_t limit = response.closeAfterBytes != 0 ? std::min(response.closeAfterBytes, bodySize) : bodySize;
    // Piece sizes become end offsets, capped at limit, with a last one for the remainder: pieces 3
    // and 4 with limit 10 give 3, 7, 10. An empty body gives the single end 0, so it still counts
    // as one piece.
    std::vector<size_t> ends;
    size_t offset = 0;
    for (const size_t piece : response.pieces)
    {
        offset = std::min(offset + piece, limit);
        ends.push_back(offset);
    }
    if (ends.empty() || ends.back() < limit)
        ends.push_back(limit);
    int written = 0;
    size_t begin = 0;
    bool peerClosed = false;
    for (size_t index = 0; index < ends.size() && !peerClosed; ++index)
    {
        if (int(index) == response.gateBeforePiece)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Stopping also ends the wait, else the destructor would hang on a gate that no test
            // opened.
            m_Changed.wait(lock, [this] { return m_GateOpen || m_Stopping; });
        }
        // The first piece is not delayed, so three pieces at 0.1 seconds add 0.2 in all.
        if (response.pieceDelay > 0.0 && index > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(response.pieceDelay));
        const size_t end = ends[index];
        const bool ok = response.generatedBodySize != 0 ? WriteGenerated(channel, begin, end)
                                                        : channel.WriteAll(response.body.data() + begin, end - begin);
        // Counts pieces handed over in full, which is not proof that the client read them.
        if (!ok)
            peerClosed = true;
        else
            ++written;
        begin = end;
    }
    // Small pieces, each once the socket takes more (so none blocks for
    // long), looking between them whether the server stops: a client paused
    // for its main thread must not hold the server's end.
    constexpr size_t kEndlessPiece = 4096;
    // This offset starts at 0 again, so the endless pattern begins afresh after the normal body.
    for (size_t offset = 0; !peerClosed && response.endless && !stopping();)
    {
        if (!channel.WaitWritable(50))
            continue;
        if (!WriteGenerated(channel, offset, offset + kEndlessPiece))
            peerClosed = true;
        offset += kEndlessPiece;
    }
    if (!peerClosed && response.holdOpen)
    {
        while (!stopping())
        {
            // Waits in steps of 50 ms so that a stop is noticed soon. Input is thrown away; only a
            // failed read marks the peer as gone.
            if (!channel.WaitReadable(50))
                continue;
            if (channel.Read(buffer, sizeof(buffer)) <= 0)
            {
                peerClosed = true;
                break;
            }
        }
    }
    // Reached after a failed write or an end seen while holding open; a client that closes after a
    // complete normal response is not recorded. The entry is added before the notify, so
    // WaitForPeerClose finds it on waking.
    if (peerClosed)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_PeerCloses.push_back(written);
        }
        m_Changed.notify_all();
    }
    finish();
}
