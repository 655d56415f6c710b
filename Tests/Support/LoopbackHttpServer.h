#pragma once

// A small HTTP/1.1 server for tests, on loopback only: POSIX sockets, one
// thread per connection, TLS through OpenSSL with certificates made in the
// test process. Each path is scripted: a body in chosen pieces with or without
// a length, redirects, 401 challenges, a gate that holds a piece until the
// test releases it, stalls, abrupt closes, bodies without end. Every request
// is captured raw.
// Every response closes its connection.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// Test certificates, made with OpenSSL when first asked for and never stored
// beyond the test run: a trusted CA (written to a PEM file the client is told
// about), and server identities for 127.0.0.1 signed by that CA and by an
// unknown one.
class TestCertificates
{
public:
    static TestCertificates& Get();
    ~TestCertificates();

    // PEM file of the trusted CA.
    const std::string& GetCaFile() const { return m_CaFile; }
    // Server contexts: a certificate for IP 127.0.0.1 from the trusted CA,
    // and the same name from a CA the client does not know.
    SSL_CTX* GetTrustedServerContext() const { return m_Trusted; }
    SSL_CTX* GetUnknownCaServerContext() const { return m_UnknownCa; }

private:
    TestCertificates();
    std::string m_CaFile;
    SSL_CTX* m_Trusted = nullptr;
    SSL_CTX* m_UnknownCa = nullptr;
};

struct TestHttpResponse
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A generated body of this many bytes (a repeating pattern) instead of
    // body, for large transfers.
    size_t generatedBodySize = 0;
    // Sizes of the pieces the body is written in, each flushed on its own;
    // the rest goes as one last piece. Empty: one piece.
    std::vector<size_t> pieces;
    // Pause between pieces, seconds.
    double pieceDelay = 0.0;
    // Sends "Content-Length"; without it the body ends with the connection.
    bool sendLength = true;
    // A "Content-Length" other than the body's (0 = the body's).
    size_t announcedLength = 0;
    // The piece (index) that waits for ReleaseGate before it is written; -1
    // for none.
    int gateBeforePiece = -1;
    // After the pieces: stop writing after this many body bytes and close
    // (0 = write everything).
    size_t closeAfterBytes = 0;
    // After the body: hold the connection open until the client closes it.
    bool holdOpen = false;
    // After the body: the pattern without end, until the client closes the
    // connection or the server stops (send no length with it).
    bool endless = false;
    // 401 with a Basic challenge while the request has no Authorization;
    // with alwaysReject, also when it has one.
    bool challenge = false;
    bool alwaysReject = false;
};

struct CapturedRequest
{
    std::string method;
    std::string target;
    // Header lines in arrival order, as (name, value).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string rawHead;
    std::string body;

    // The first header of that name (any case), or empty.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// Builds the response to a request of a handler route.
using TestHttpHandler = std::function<TestHttpResponse(const CapturedRequest&)>;

class LoopbackHttpServer
{
public:
    // Binds address (a loopback IP literal) on a free port; with a TLS
    // context it speaks HTTPS.
    explicit LoopbackHttpServer(const char* address = "127.0.0.1", SSL_CTX* tls = nullptr);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int GetPort() const { return m_Port; }
    // "http(s)://address:port" + path.
    std::string Url(const std::string& path) const;

    // Answers requests to exactly this path (compared without the query).
    void Route(const std::string& path, const TestHttpResponse& response);
    // Answers requests whose path (without the query) starts with prefix by
    // the handler's response, built on the serving thread outside the
    // server's lock. An exact Route wins; of two prefixes, the longer.
    void RoutePrefix(const std::string& prefix, TestHttpHandler handler);
    // Lets a gated piece be written.
    void ReleaseGate();

    std::vector<CapturedRequest> GetRequests() const;
    // Connections accepted (TLS handshakes included, failed or not).
    int GetConnectionCount() const;
    // Waits up to timeout seconds for a client to close a connection the
    // server was still writing or holding; answers the body pieces written by
    // then, or -1 when no close was seen.
    int WaitForPeerClose(double timeout);

private:
    void AcceptLoop();
    void Serve(int socket);

    std::string m_Address;
    SSL_CTX* m_Tls;
    int m_ListenSocket = -1;
    int m_StopPipe[2] = {-1, -1};
    int m_Port = 0;
    std::thread m_Acceptor;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Stopping = false;
    bool m_GateOpen = false;
    int m_Connections = 0;
    std::vector<int> m_PeerCloses;
    std::map<std::string, TestHttpResponse> m_Routes;
    std::map<std::string, TestHttpHandler> m_PrefixRoutes;
    std::vector<CapturedRequest> m_Requests;
    std::vector<std::thread> m_Workers;
};
