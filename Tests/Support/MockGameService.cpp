/*
 * Turns each captured HTTP request into a decoded ServiceCall and pairs it with the oldest
 * scripted reply. The server's handler runs Answer, which decodes the request before taking the
 * lock, then records the call and takes a reply in one locked step. Decode works inward: it finds
 * the form field, undoes two layers of percent-encoding and the Base64, then splits the payload
 * into items. m_Mutex guards the reply queue and the call list, which the test's thread and the
 * serving threads share. Queue replies before the client sends, or the request gets the 503.
 */
#include "Tests/Support/MockGameService.h"

#include <openssl/evp.h>

#include <cstddef>
#include <utility>

namespace
{
// The client's protocol texts, as the service knows them.
const char kPayloadField[] = "data";
const char kNonce[] = "nonce";
const char kTimestamp[] = "timestamp";
const char kSection[] = "section";
const char kAction[] = "action";
const char kSignature[] = "signature";

// Gives 0 to 15, or -1 for a character that is no hex digit, by which PercentDecode recognises a
// broken escape.
int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Keeps empty parts: "a&&b" gives "a", "" and "b", and empty text gives one empty part, not none.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;)
    {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}
} // namespace

std::optional<std::string> ServiceCall::Value(const std::string& name) const
{
    for (const std::string& item : items)
    {
        const size_t equals = item.find('=');
        // The length test rejects an item without "=": there equals is npos, and equals + 1 would
        // wrap to 0 and return the whole item. Only the first "=" separates, so "signature=ab=="
        // yields "ab==".
        if (item.compare(0, equals, name) == 0 && equals == name.size())
            return item.substr(equals + 1);
    }
    return std::nullopt;
}

MockGameService::MockGameService(const std::string& pathPrefix, SSL_CTX* tls) : m_Server("127.0.0.1", tls)
{
    m_Server.RoutePrefix(pathPrefix, [this](const CapturedRequest& request) { return Answer(request); });
}

std::string MockGameService::SchemePrefix() const
{
    return m_Server.Url("/");
}

void MockGameService::Reply(const TestHttpResponse& response)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Replies.push_back(response);
}

void MockGameService::ReplyBody(const std::string& body)
{
    TestHttpResponse response;
    response.body = body;
    Reply(response);
}

std::vector<ServiceCall> MockGameService::Calls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls;
}

TestHttpResponse MockGameService::Answer(const CapturedRequest& request)
{
    ServiceCall call = Decode(request);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Recorded even when no reply is queued, so a test can still inspect a request that got the
    // 503.
    m_Calls.push_back(std::move(call));
    if (m_Replies.empty())
    {
        TestHttpResponse unscripted;
        unscripted.status = 503;
        unscripted.reason = "Service Unavailable";
        unscripted.body = "no scripted reply";
        return unscripted;
    }
    TestHttpResponse response = m_Replies.front();
    m_Replies.pop_front();
    return response;
}

// Compares decoded names but returns the first match's value still encoded. A pair without "=" is
// skipped, and found tells a missing field from an empty one.
std::string MockGameService::FormValue(const std::string& body, const std::string& name, bool* found)
{
    for (const std::string& pair : Split(body, '&'))
    {
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && PercentDecode(pair.substr(0, equals), true) == name)
        {
            *found = true;
            return pair.substr(equals + 1);
        }
    }
    *found = false;
    return std::string();
}

std::string MockGameService::PercentDecode(const std::string& text, bool plusIsSpace)
{
    std::string decoded;
    for (size_t index = 0; index < text.size(); ++index)
    {
        const char character = text[index];
        // An incomplete or non-hex escape is copied through literally. "%2B" becomes 2 * 16 + 11 =
        // 43, a "+" that stays a plus even with plusIsSpace, because decoded characters aren't
        // examined again.
        if (character == '%' && index + 2 < text.size() && HexValue(text[index + 1]) >= 0 &&
            HexValue(text[index + 2]) >= 0)
        {
            decoded += char(HexValue(text[index + 1]) * 16 + HexValue(text[index + 2]));
            index += 2;
        }
        else
        {
            decoded += plusIsSpace && character == '+' ? ' ' : character;
        }
    }
    return decoded;
}

bool MockGameService::Base64Decode(const std::string& text, std::string* bytes)
{
    if (text.size() % 4 != 0)
        return false;
    std::string output(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(output.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (length < 0)
        return false;
    // EVP_DecodeBlock counts the padding's bytes as zeros.
    size_t padding = 0;
    // "QQ==" decodes to 3 bytes, less 2 for padding, leaving the single byte "A".
    for (size_t index = text.size(); index > 0 && text[index - 1] == '=' && padding < 2; --index)
        ++padding;
    output.resize(size_t(length) - padding);
    *bytes = std::move(output);
    return true;
}

ServiceCall MockGameService::Decode(const CapturedRequest& request)
{
    ServiceCall call;
    call.request = request;
    const size_t question = request.target.find('?');
    if (question != std::string::npos)
        call.query = request.target.substr(question + 1);
    bool found = false;
    call.field = FormValue(request.body, kPayloadField, &found);
    if (!found)
        return call;
    // The form's encoding, then the escape of the Base64 text.
    const std::string base64 = PercentDecode(PercentDecode(call.field, true), false);
    if (!Base64Decode(base64, &call.payload))
        return call;
    call.decoded = true;
    // An empty field still counts as decoded; without this test Split would add one empty item.
    if (!call.payload.empty())
        call.items = Split(call.payload, '&');
    call.nonce = call.Value(kNonce).value_or("");
    call.timestamp = call.Value(kTimestamp).value_or("");
    call.sectionSignature = call.Value(kSection).value_or("");
    call.actionSignature = call.Value(kAction).value_or("");
    call.signature = call.Value(kSignature).value_or("");
    return call;
}
