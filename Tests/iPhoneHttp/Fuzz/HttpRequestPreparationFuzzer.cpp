// Request preparation from untrusted parts: a URL (possibly with user-info),
// header pairs and a body length. Checks that a prepared request never holds
// a header line with CR, LF or NUL, and never hands user-info to the
// transport in its URL. The whole input is also read as one response line
// from a server: a status code only from a line that starts as a status line
// does, three digits at most, never a read past the line.

#include "PlatformDependent/iPhonePlayer/HttpRequestPreparation.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
// Splits the input at '\x01' bytes: URL, then name, value, name, value...; a
// final part's first byte picks the body length.
std::vector<std::string> Split(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0x01)
            parts.emplace_back();
        else
            parts.back().push_back(char(data[i]));
    }
    return parts;
}

bool UrlHasUserInfo(const std::string& url)
{
    CURLU* parsed = curl_url();
    bool found = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        std::abort();
    char* part = nullptr;
    if (curl_url_get(parsed, CURLUPART_USER, &part, 0) == CURLUE_OK)
        found = true;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(parsed, CURLUPART_PASSWORD, &part, 0) == CURLUE_OK)
        found = true;
    curl_free(part);
    curl_url_cleanup(parsed);
    return found;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int status = HttpStatusOfLine(reinterpret_cast<const char*>(data), size);
    if (status < 0 || status > 999 || (status != 0 && (size < 5 || std::memcmp(data, "HTTP/", 5) != 0)))
        std::abort();

    const std::vector<std::string> parts = Split(data, size);
    std::map<std::string, std::string> headers;
    for (size_t i = 1; i + 1 < parts.size(); i += 2)
        headers[parts[i]] = parts[i + 1];
    const long long lengths[] = {-1, 0, 1, 7, 0x7FFFFFFF};
    const long long length =
        parts.size() % 2 == 0 && !parts.back().empty() ? lengths[static_cast<unsigned char>(parts.back()[0]) % 5] : 3;
    static const char body[] = "body";

    const PreparedHttpRequest request = PrepareHttpRequest(parts[0].c_str(), body, length, headers);
    if (!request.error.empty())
    {
        if (!request.headerLines.empty())
            std::abort();
        return 0;
    }
    for (const std::string& line : request.headerLines)
    {
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            std::abort();
    }
    if (request.user.size() > kHttpMaxCredentialLength || request.password.size() > kHttpMaxCredentialLength)
        std::abort();
    if (request.url.compare(0, 7, "http://") != 0 && request.url.compare(0, 8, "https://") != 0)
        std::abort();
    if (UrlHasUserInfo(request.url))
        std::abort();
    return 0;
}
