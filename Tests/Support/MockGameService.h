#pragma once

// A stand-in for the outside game-services web service, for tests of the
// game's service client: a LoopbackHttpServer (plain or TLS, 127.0.0.1,
// addressed by IP literal) whose handler takes every request under one path
// prefix, undoes the request's wrapping (the form's URL encoding, the escape
// of the payload field and its Base64) and answers from a queue of scripted
// replies. It does not check signatures: tests compare what it decoded with
// values worked out by hand.

#include "Tests/Support/LoopbackHttpServer.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One request as the service saw it.
struct ServiceCall
{
    CapturedRequest request;
    // The target's query, after "?" (empty when it has none).
    std::string query;
    // The payload field's value as it arrived (form-encoded), and the payload
    // text once the form encoding, the escape and the Base64 are undone.
    std::string field;
    std::string payload;
    // False when the body held no payload field or its Base64 did not decode.
    bool decoded = false;
    // The payload's "name=value" items in wire order, values as sent.
    std::vector<std::string> items;
    // The values of the nonce, timestamp, section, action and signature
    // items (empty when missing).
    std::string nonce;
    std::string timestamp;
    std::string sectionSignature;
    std::string actionSignature;
    std::string signature;

    // The value of the first item of that name.
    std::optional<std::string> Value(const std::string& name) const;
};

class MockGameService
{
public:
    // Serves requests whose path starts with pathPrefix; with a TLS context
    // over HTTPS.
    explicit MockGameService(const std::string& pathPrefix, SSL_CTX* tls = nullptr);

    // "http(s)://127.0.0.1:port/": a scheme prefix for the client's settings
    // that, with the host suffix "/", makes the game code the first path
    // segment.
    std::string SchemePrefix() const;
    LoopbackHttpServer& Server() { return m_Server; }

    // Queues a reply: any status, body, stall or abrupt close. An empty queue
    // answers 503 with the body "no scripted reply".
    void Reply(const TestHttpResponse& response);
    // Queues a 200 reply with this body.
    void ReplyBody(const std::string& body);
    void ReleaseGate() { m_Server.ReleaseGate(); }

    // The calls so far, oldest first.
    std::vector<ServiceCall> Calls() const;

    // The steps of the decoding, for tests of the mock itself.
    static std::string FormValue(const std::string& body, const std::string& name, bool* found);
    static std::string PercentDecode(const std::string& text, bool plusIsSpace);
    static bool Base64Decode(const std::string& text, std::string* bytes);
    static ServiceCall Decode(const CapturedRequest& request);

private:
    TestHttpResponse Answer(const CapturedRequest& request);

    mutable std::mutex m_Mutex;
    std::deque<TestHttpResponse> m_Replies;
    std::vector<ServiceCall> m_Calls;
    // Last: the server's worker threads answer through the members above, so
    // it starts after them and its destructor joins the workers before they
    // go.
    LoopbackHttpServer m_Server;
};
