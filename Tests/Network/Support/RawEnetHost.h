#pragma once

// A bare ENet host on 127.0.0.1 for traffic a kit peer would never send: it
// skips the handshake, sends anything on any channel, and ignores limits.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <memory>
#include <string>
#include <vector>

class RawEnetHost
{
public:
    RawEnetHost();
    ~RawEnetHost();
    RawEnetHost(const RawEnetHost&) = delete;
    RawEnetHost& operator=(const RawEnetHost&) = delete;

    SystemAddress Address() const;
    // Connects at the transport level only; false when not connected within
    // the time.
    bool Connect(const SystemAddress& address, double seconds = 10.0);
    // Goes through the kit's handshake by hand (as the kit itself would)
    // with this GUID; true once accepted.
    bool Handshake(const std::string& password, NetGUID guid, double seconds = 10.0);
    // Sends on a transport channel (0 is the kit's own, n + 1 the ordering
    // channel n) and flushes.
    bool Send(int channel, const std::vector<UInt8>& bytes, bool reliable = true);
    // True when the other side closed the connection within the time.
    bool WaitForDisconnect(double seconds);
    // Services the host for about the given time.
    void Service(unsigned milliseconds);
    // Bytes the kit sent on its own channel, in order.
    const std::vector<std::vector<UInt8>>& KitFrames() const { return m_KitFrames; }
    // Packets that came on the other channels, in order.
    const std::vector<std::vector<UInt8>>& OtherPackets() const { return m_OtherPackets; }

private:
    struct Host;
    std::unique_ptr<Host> m_Host;
    bool m_Disconnected = false;
    std::vector<std::vector<UInt8>> m_KitFrames;
    std::vector<std::vector<UInt8>> m_OtherPackets;
};
