#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The longest user name or password taken from a URL, bytes.
constexpr size_t kHttpMaxCredentialLength = 255;

// A request as it is handed to the transport, checked and taken apart.
struct PreparedHttpRequest
{
    // Empty when the request may be sent; otherwise why it was refused (a
    // full sentence that never quotes the refused text).
    std::string error;
    // The URL without its user-info, as the URL parser writes it back.
    std::string url;
    // User-info of the URL, percent-decoded and cut to
    // kHttpMaxCredentialLength bytes; both empty without user-info.
    std::string user;
    std::string password;
    bool hasCredentials = false;
    // The URL's scheme is https (else http).
    bool isHttps = false;
    // A POST with body; otherwise a GET.
    bool isPost = false;
    // Header lines ("Name: value") in the order they are sent: the body's
    // length first, then the script's headers in ascending name order. Only
    // a POST has them.
    std::vector<std::string> headerLines;
};

// Parses url (http or https only), takes its user-info out and checks and
// orders the script's headers. A body (non-null and bodyLength above 0) makes
// a POST: "Content-Length" of bodyLength comes first, then the headers, of
// which a "Content-Length" or "Transfer-Encoding" of the script is dropped.
// A header name must be a non-empty HTTP token and a value must hold no CR,
// LF or NUL, or the whole request is refused; a GET sends no headers and so
// checks none.
PreparedHttpRequest PrepareHttpRequest(const char* url, const void* body, long long bodyLength,
                                       const std::map<std::string, std::string>& headers);

// Whether text is a non-empty HTTP token (a header name).
bool IsHttpToken(const std::string& text);

// Whether the header of that name describes the request's body (its name
// begins with "Content-", in any case): it has no place in a request that
// sends none, such as the GET a redirect makes of a POST.
bool IsBodyHeader(const std::string& name);

// The status code of a response's status line ("HTTP/<version> <code>
// <reason>", length bytes, not terminated), or 0 for any other line, such as
// a header line.
int HttpStatusOfLine(const char* line, size_t length);
