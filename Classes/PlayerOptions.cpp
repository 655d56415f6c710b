/*
 * Turns the command line into a PlayerOptions, one argument at a time from left to right. An
 * option with a value also consumes the argument after it, and small parsers check numbers, ports
 * and addresses before the loop goes on. The first bad argument ends the parse with a sentence in
 * error, while fields set by earlier arguments keep their values. Asking for help just sets a
 * flag, so a bad option after it still fails. The help text starts with the usage line, so that
 * line is kept in one place.
 */
#include "Classes/PlayerOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char kUsage[] = "usage: orvex-player [--data DIR] [--frames N] [--headless] [--root DIR] [--net-server PORT | "
                      "--net-connect HOST:PORT] [--net-bind ADDRESS]\n";

// A whole number from 0 to INT_MAX.
bool ParseCount(const char* text, int& count)
{
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end == text means no digits were read, and a character left at end means trailing text such
    // as "12x". A long can be wider than an int, so the INT_MAX test must come before the cast.
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}

bool ParsePort(const char* text, int& port)
{
    // port is already written when this range test fails: 70000 is stored and the answer is false.
    // Callers must go by the return value.
    return ParseCount(text, port) && port <= 65535;
}

// Four numbers from 0 to 255 with dots between them, such as 127.0.0.1.
bool IsIPv4Address(const char* text)
{
    in_addr address{};
    return inet_pton(AF_INET, text, &address) == 1;
}

// A host name as the resolver takes it: labels of letters, digits and
// hyphens, 1 to 63 characters each, no hyphen at either end, joined by dots,
// 253 characters in all (a final dot allowed). A last label of digits only
// makes it no name but an address, which IsIPv4Address has refused
// (999.1.1.1, 1.2.3).
bool IsHostName(std::string name)
{
    // One final dot is dropped from the local copy. "a.." still ends in a dot after that and fails
    // on its empty last label.
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty() || name.size() > 253)
        return false;
    size_t start = 0;
    bool digitsOnly = true;
    // With <= the loop also looks behind a dot at the end, where the empty label is refused. After
    // a normal last label start is size + 1 and the loop ends.
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('.', start), name.size());
        const std::string label = name.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        // Reset for each label, so the last one decides: "1.2.3" leaves it true and is refused,
        // "3.example" leaves it false and passes.
        digitsOnly = true;
        for (const char c : label)
        {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
            digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(c));
        }
        start = end + 1;
    }
    return !digitsOnly;
}

// HOST:PORT, the port after the last colon, the host an IPv4 address or a
// host name (the network kit speaks IPv4 only). False with a sentence in
// error.
bool ParseHostAndPort(const std::string& text, std::string& host, int& port, std::string& error)
{
    const std::string shape = "The option --net-connect needs HOST:PORT";
    const size_t colon = text.rfind(':');
    // The last colon is used, so an IPv6 host keeps its own colons and can be named in the error
    // below. Port 0 parses but is refused here, since a client has to name a real port.
    if (colon == std::string::npos || !ParsePort(text.c_str() + colon + 1, port) || port == 0)
    {
        error = shape + " with a port from 1 to 65535, not '" + text + "'.";
        return false;
    }
    host = text.substr(0, colon);
    if (IsIPv4Address(host.c_str()) || IsHostName(host))
        return true;
    in6_addr address{};
    // Brackets are taken off just for this test, which chooses the message: "[::1]:7000" gives the
    // host "[::1]" and the bare text "::1". Both outcomes are failures.
    const std::string bare =
        host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    if (inet_pton(AF_INET6, bare.c_str(), &address) == 1)
        error = "The option --net-connect needs an IPv4 address or a host name: the network kit speaks IPv4 only, "
                "and '" +
                host + "' is an IPv6 address.";
    else
        error = shape + " with HOST an IPv4 address (such as 127.0.0.1) or a host name, not '" + text + "'.";
    return false;
}
} // namespace

const char* PlayerUsageText()
{
    return kUsage;
}

const char* PlayerHelpText()
{
    // Static, so the pointer returned from c_str() stays valid after the call.
    static const std::string help =
        std::string(kUsage) +
        "  --data DIR   the data folder (\"mainData\", \"level%d\", \"sharedassets%d.assets\", \"Managed\"); "
        "default: the data the build makes\n"
        "  --frames N   run N frames (two more when the screen turns to the data's orientation), then end as the "
        "system ends an application (exit code 0)\n"
        "  --headless   run without a window, on Mesa's surfaceless platform\n"
        "  --root DIR   the folder for the application folders (Caches, Documents, Library); also ORVEX_ROOT; "
        "default: $XDG_DATA_HOME/orvex\n"
        "  --net-server PORT  once the first level has loaded, run a network server on PORT (0: a port the "
        "system chooses, which the log names)\n"
        "  --net-connect HOST:PORT  once the first level has loaded, join the network server at HOST:PORT (HOST an "
        "IPv4 address or a host name)\n"
        "  --net-bind ADDRESS  the IPv4 address a network server listens on; default: every interface\n"
        "  --help       print this text\n";
    return help.c_str();
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            options.showHelp = true;
        else if (std::strcmp(argument, "--data") == 0 || std::strcmp(argument, "--root") == 0)
        {
            // The next argument is taken as the folder whatever it looks like: "--data --headless"
            // makes "--headless" the data folder.
            if (!hasValue)
            {
                error = std::string("The option ") + argument + " needs a folder.";
                return false;
            }
            (std::strcmp(argument, "--data") == 0 ? options.dataFolder : options.rootFolder) = argv[++i];
        }
        else if (std::strcmp(argument, "--frames") == 0)
        {
            // hasValue is tested first, so argv[i + 1] is read just when it exists. The index
            // moves past the value after it has parsed.
            if (!hasValue || !ParseCount(argv[i + 1], options.frames))
            {
                error = "The option --frames needs a whole number of frames, 0 or more.";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--net-server") == 0)
        {
            if (!hasValue || !ParsePort(argv[i + 1], options.netServerPort))
            {
                error = "The option --net-server needs a port from 0 to 65535.";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(argument, "--net-connect") == 0)
        {
            if (!hasValue)
            {
                error = "The option --net-connect needs HOST:PORT with a port from 1 to 65535.";
                return false;
            }
            if (!ParseHostAndPort(argv[++i], options.netConnectHost, options.netConnectPort, error))
                return false;
        }
        else if (std::strcmp(argument, "--net-bind") == 0)
        {
            if (!hasValue || !IsIPv4Address(argv[i + 1]))
            {
                error = "The option --net-bind needs an IPv4 address, such as 127.0.0.1";
                error += hasValue ? std::string(", not '") + argv[i + 1] + "'." : std::string(".");
                return false;
            }
            options.netBindAddress = argv[++i];
        }
        else
        {
            error = std::string("Unknown option '") + argument + "'.";
            return false;
        }
    }
    // Both ports start at -1, and 0 is a real choice for the server, so >= 0 means "given".
    // Testing after the loop makes the order of the two options irrelevant.
    if (options.netServerPort >= 0 && options.netConnectPort >= 0)
    {
        error = "The options --net-server and --net-connect exclude each other.";
        return false;
    }
    return true;
}
