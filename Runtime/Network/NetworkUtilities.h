#pragma once

// Helpers of the networking layer: the machine's own IPv4 addresses and the
// resolution of an endpoint's default host name.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>

struct ifaddrs;

enum
{
    kLocalAddressSlotSize = 16,
    kLocalAddressSlots = 10,
    kLocalAddressBufferSize = kLocalAddressSlotSize * kLocalAddressSlots,
};

// Replaceable system calls, for tests of machines other than this one; null
// members use the system's own.
struct NetworkUtilitiesSeams
{
    int (*getInterfaces)(ifaddrs** list) = nullptr;
    void (*freeInterfaces)(ifaddrs* list) = nullptr;
    const char* (*addressToText)(int family, const void* address, char* text, unsigned size) = nullptr;
    // Host name to dotted text; the kit's resolver when null.
    bool (*resolveHostName)(const std::string& hostName, std::string& dottedText) = nullptr;
};
NetworkUtilitiesSeams& GetNetworkUtilitiesSeams();

// Fills buffer (kLocalAddressBufferSize bytes, cleared first) with the dotted
// text of each IPv4 interface that is up, one zero-padded 16-byte slot each,
// at most ten, "127.0.0.1" left out; answers how many.
int GetLocalIPv4Addresses(char* buffer);

// An address that is already set stays (true). Otherwise the default host
// name is resolved into it, keeping its port; an empty name or one that does
// not resolve logs errorText and answers false (an empty name asks no
// resolver).
bool ResolveDefaultAddress(SystemAddress& address, const std::string& defaultHostName, const char* errorText);
