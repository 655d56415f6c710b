/*
 * Lists the machine's IPv4 addresses as text in fixed slots, and turns a default host name into an
 * endpoint's binary address. Both jobs fetch the shared seams object on each call and use a
 * replaced function where one is set, the system's or the kit's otherwise. Failures are logged and
 * show in the result as a zero count or false.
 */
#include "Runtime/Network/NetworkUtilities.h"

#include "Runtime/Network/Kit/NetKitAddress.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

// The static is built on the first call and handed out by reference, so a member set through it
// applies to every later call.
NetworkUtilitiesSeams& GetNetworkUtilitiesSeams()
{
    static NetworkUtilitiesSeams seams;
    return seams;
}

int GetLocalIPv4Addresses(char* buffer)
{
    std::memset(buffer, 0, kLocalAddressBufferSize);
    const NetworkUtilitiesSeams& seams = GetNetworkUtilitiesSeams();
    ifaddrs* list = nullptr;
    const int result = seams.getInterfaces != nullptr ? seams.getInterfaces(&list) : getifaddrs(&list);
    if (result != 0)
    {
        std::perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry != nullptr && count < kLocalAddressSlots; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // count moves on only when an address is kept, so a rejected entry's slot is used again:
        // with two kept, the next text starts at byte 32.
        char* slot = buffer + count * kLocalAddressSlotSize;
        const void* address = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        const char* text = seams.addressToText != nullptr
                               ? seams.addressToText(AF_INET, address, slot, kLocalAddressSlotSize)
                               : inet_ntop(AF_INET, address, slot, kLocalAddressSlotSize);
        if (text == nullptr)
        {
            std::printf("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            std::memset(slot, 0, kLocalAddressSlotSize);
            continue;
        }
        slot[kLocalAddressSlotSize - 1] = '\0';
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kLocalAddressSlotSize);
            continue;
        }
        ++count;
    }
    // A replaced release function is called even for a null list and must accept one. If only
    // getInterfaces is replaced, its list goes to freeifaddrs and must be one that call can
    // release.
    if (seams.freeInterfaces != nullptr)
        seams.freeInterfaces(list);
    else if (list != nullptr)
        freeifaddrs(list);
    return count;
}

bool ResolveDefaultAddress(SystemAddress& address, const std::string& defaultHostName, const char* errorText)
{
    if (address.binaryAddress != 0)
        return true;
    std::string dotted;
    const NetworkUtilitiesSeams& seams = GetNetworkUtilitiesSeams();
    const bool resolved =
        !defaultHostName.empty() && (seams.resolveHostName != nullptr ? seams.resolveHostName(defaultHostName, dotted)
                                                                      : ResolveHostName(defaultHostName, dotted));
    if (!resolved || !ParseSystemAddress(dotted, address.port, address))
    {
        ErrorString(errorText);
        return false;
    }
    return true;
}
