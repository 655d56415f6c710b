/*
 * Turns address text into host-order IPv4 numbers and host names into dotted text. Both public
 * functions try ParseDotted, and only ResolveHostName goes on to the system resolver when that
 * fails.
 */
#include "Runtime/Network/Kit/NetKitAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
bool ParseDotted(const std::string& text, UInt32& binaryAddress)
{
    if (text == "localhost")
    {
        binaryAddress = 0x7F000001;
        return true;
    }
    in_addr parsed{};
    // inet_pton wants all four decimal parts, so a short form such as "127.1" is refused.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    binaryAddress = ntohl(parsed.s_addr);
    return true;
}
} // namespace

bool ParseSystemAddress(const std::string& text, UInt16 defaultPort, SystemAddress& address)
{
    std::string host = text;
    UInt16 port = defaultPort;
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
    {
        host = text.substr(0, colon);
        const std::string portText = text.substr(colon + 1);
        // Digits only, since strtoul would also accept signs and leading spaces. This also refuses
        // a second colon, and five digits cannot overflow the conversion.
        if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::strtoul(portText.c_str(), nullptr, 10);
        // Five digits can still exceed a port: "70000" stops here.
        if (value > 65535)
            return false;
        port = static_cast<UInt16>(value);
    }
    UInt32 binaryAddress = 0;
    if (!ParseDotted(host, binaryAddress))
        return false;
    address = SystemAddress(binaryAddress, port);
    return true;
}

bool ResolveHostName(const std::string& hostName, std::string& dottedText, std::string* reason)
{
    UInt32 binaryAddress = 0;
    if (ParseDotted(hostName, binaryAddress))
    {
        dottedText = SystemAddress(binaryAddress, 0).ToString(false);
        return true;
    }
    addrinfo hints{};
    // Restricting results to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    const int failure = getaddrinfo(hostName.c_str(), nullptr, &hints, &results);
    if (failure != 0)
    {
        // EAI_SYSTEM means the actual cause is in errno.
        if (reason != nullptr)
            *reason = failure == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(failure);
        return false;
    }
    if (results == nullptr)
        return false;
    const sockaddr_in* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    // The address is copied into text before the list that holds it is freed.
    dottedText = SystemAddress(ntohl(first->sin_addr.s_addr), 0).ToString(false);
    freeaddrinfo(results);
    return true;
}
