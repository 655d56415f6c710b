/*
 * Checks a URL's characters, then its scheme without regard to case, then that something stands
 * behind the scheme. OpenURL runs this check itself, so a refused text ends in a log line and does
 * not reach OpenUrlWithSystem.
 */
#include "Classes/OpenURL.h"

#include "PlatformDependent/iPhonePlayer/UrlOpener.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <cstring>

namespace
{
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The characters a URL may hold as they stand: unreserved, reserved, and
// percent escapes of anything else.
bool HasOnlyUrlCharacters(const std::string& text)
{
    static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // strchr also finds the zero that ends kAllowed, so an embedded '\0' has to be ruled out
        // first.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || (c != '\0' && std::strchr(kAllowed, c) != nullptr))
            continue;
        // A percent sign needs two hex digits behind it: "%2F" passes, "%2" and "%zz" do not.
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
        {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}
} // namespace

bool IsOpenableURL(const std::string& url)
{
    if (url.empty() || !HasOnlyUrlCharacters(url))
        return false;
    size_t rest = 0;
    if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "mailto:"))
        return url.size() > 7;
    else
        return false;
    // A web address names a host.
    return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

void OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
    {
        LogString("OpenURL: not an http, https or mailto URL; nothing opened.");
        return;
    }
    if (!OpenUrlWithSystem(url))
        LogString("OpenURL: the URL opener could not be started.");
}
