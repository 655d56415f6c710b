/*
 * Checks a script's request and takes it apart before it reaches the transport. PrepareHttpRequest
 * runs the URL through libcurl's parser, moves the user-info into separate fields, and for a POST
 * builds the header lines once every header has passed; a failed step returns early with error
 * set. IsBodyHeader and HttpStatusOfLine serve the transport's header callback instead, which uses
 * them when a redirect turns a POST into a GET. The functions share no state.
 */
#include "PlatformDependent/iPhonePlayer/HttpRequestPreparation.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <strings.h>

namespace
{
struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextDeleter
{
    void operator()(char* text) const { curl_free(text); }
};

typedef std::unique_ptr<char, CurlTextDeleter> CurlText;

// The decoded part, or empty when the URL has none.
std::string GetDecodedPart(CURLU* url, CURLUPart part, bool& present)
{
    char* text = nullptr;
    present = curl_url_get(url, part, &text, CURLU_URLDECODE) == CURLUE_OK && text != nullptr;
    // Takes ownership before the early return, so the parser's allocation is freed on both paths.
    CurlText owned(text);
    if (!present)
        return std::string();
    std::string value(text);
    // The cut counts bytes after decoding, so it can fall inside a multi-byte character.
    if (value.size() > kHttpMaxCredentialLength)
        value.resize(kHttpMaxCredentialLength);
    return value;
}

bool IsTokenCharacter(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also finds the terminator of its string, so without the second test a NUL would pass
    // as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsHeaderValueSafe(const std::string& value)
{
    // The explicit length 3 keeps the NUL in the searched set; built from the literal alone, the
    // string would end after the line feed.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Headers whose value only the transport may set: a second length or a
// transfer coding would desynchronise the connection.
bool IsFramingHeader(const std::string& name)
{
    return strcasecmp(name.c_str(), "Content-Length") == 0 || strcasecmp(name.c_str(), "Transfer-Encoding") == 0;
}
} // namespace

bool IsHttpToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
    {
        if (!IsTokenCharacter(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool IsBodyHeader(const std::string& name)
{
    static const char kPrefix[] = "Content-";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    // The name must be longer than the prefix: "content-type" matches, a bare "Content-" does not.
    return name.size() > prefixLength && strncasecmp(name.c_str(), kPrefix, prefixLength) == 0;
}

int HttpStatusOfLine(const char* line, size_t length)
{
    static const char kPrefix[] = "HTTP/";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (length <= prefixLength || std::memcmp(line, kPrefix, prefixLength) != 0)
        return 0;
    const char* space = static_cast<const char*>(std::memchr(line, ' ', length));
    // The space and three digits must lie within length, as the line has no terminator. In
    // "HTTP/1.1 200" the space is at 8, and 8 + 4 = 12 just fits.
    if (space == nullptr || size_t(space - line) + 4 > length)
        return 0;
    int status = 0;
    for (const char* digit = space + 1; digit < space + 4; ++digit)
    {
        if (*digit < '0' || *digit > '9')
            return 0;
        // For "404" status goes 4, 40, 404.
        status = status * 10 + (*digit - '0');
    }
    return status;
}

PreparedHttpRequest PrepareHttpRequest(const char* url, const void* body, long long bodyLength,
                                       const std::map<std::string, std::string>& headers)
{
    PreparedHttpRequest request;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (parsed == nullptr)
    {
        request.error = "The URL could not be parsed: out of memory.";
        return request;
    }
    // With no flags set, the parser guesses no scheme: "example.com/a" is refused here rather than
    // read as http.
    if (url == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK)
    {
        request.error = "The URL is not a valid URL.";
        return request;
    }

    char* scheme = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    CurlText ownedScheme(scheme);
    if (scheme == nullptr || (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0))
    {
        request.error = "The URL's scheme is not supported: only http and https are.";
        return request;
    }
    request.isHttps = std::strcmp(scheme, "https") == 0;

    bool hasUser = false;
    bool hasPassword = false;
    request.user = GetDecodedPart(parsed.get(), CURLUPART_USER, hasUser);
    request.password = GetDecodedPart(parsed.get(), CURLUPART_PASSWORD, hasPassword);
    request.hasCredentials = hasUser || hasPassword;
    // Options of the user-info (IMAP's ";AUTH=") mean nothing to HTTP; they
    // go with the rest of it.
    curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0);

    char* cleanUrl = nullptr;
    // Must follow the removal of the user-info above, or the password would stay in request.url.
    if (curl_url_get(parsed.get(), CURLUPART_URL, &cleanUrl, 0) != CURLUE_OK || cleanUrl == nullptr)
    {
        request.error = "The URL is not a valid URL.";
        return request;
    }
    CurlText ownedUrl(cleanUrl);
    request.url = cleanUrl;

    request.isPost = body != nullptr && bodyLength > 0;
    if (!request.isPost)
        return request;

    for (const auto& [name, value] : headers)
    {
        // A token holds neither a colon nor a semicolon, so the first of these in a finished line
        // ends the name; the transport's header callback relies on this to find it.
        if (!IsHttpToken(name))
        {
            request.error = "A request header was refused: its name is empty or holds a character that a header "
                            "name may not hold.";
            return request;
        }
        if (!IsHeaderValueSafe(value))
        {
            request.error = "A request header was refused: its value holds a line break or a NUL character.";
            return request;
        }
    }
    // Added only after the loop above has passed every header, so a refused request carries no
    // header lines.
    request.headerLines.push_back("Content-Length: " + std::to_string(bodyLength));
    for (const auto& [name, value] : headers)
    {
        // An empty value leaves a line ending in ": ", the form ConfigureHandle looks for and
        // rewrites for libcurl.
        if (!IsFramingHeader(name))
            request.headerLines.push_back(name + ": " + value);
    }
    return request;
}
