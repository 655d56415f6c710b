#pragma once

// Text to system address and host names to dotted text.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>

// Dotted IPv4 text with an optional ":port" suffix, or "localhost" (as
// 127.0.0.1). Without a suffix the port is defaultPort. False for anything
// else (host names go through ResolveHostName first); address is then left
// as it was.
bool ParseSystemAddress(const std::string& text, UInt16 defaultPort, SystemAddress& address);

// The dotted text of a host name's first IPv4 address through the system
// resolver; dotted text and "localhost" answer at once. False when the name
// does not resolve; reason, when given, then holds the resolver's words.
bool ResolveHostName(const std::string& hostName, std::string& dottedText, std::string* reason = nullptr);
