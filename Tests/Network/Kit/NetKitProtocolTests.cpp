#include "Runtime/Network/Kit/NetKitProtocol.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
class QuietTransport : public NetKitTransport
{
public:
    bool Send(Handle, int, const UInt8*, size_t, NetKitReliability) override { return true; }
    void Disconnect(Handle, UInt32, bool) override {}
    void Reset(Handle) override {}
    void SendDatagram(const SystemAddress&, const UInt8*, size_t) override {}
};

// What a service queues is announced to the lock-free poll when the service
// ends, with nothing lost or reordered; what is queued outside a service is
// announced at once.
TEST(NetKitProtocolTests, WhatAServiceQueuesIsAnnouncedWhenItEnds)
{
    QuietTransport transport;
    NetKitProtocol protocol(transport, 1);
    const SystemAddress sender(0x7F000001, 4000);
    const UInt8 bytes[] = {200, 201, 202};

    protocol.QueuePacket(&bytes[0], 1, sender, 2);
    EXPECT_TRUE(protocol.MayHaveQueued());
    protocol.BeginService();
    protocol.QueuePacket(&bytes[1], 1, sender, 2);
    protocol.QueuePacket(&bytes[2], 1, sender, 2);
    std::deque<NetKitPacket*> taken;
    protocol.TakePackets(taken);
    EXPECT_FALSE(protocol.MayHaveQueued());
    protocol.QueuePacket(&bytes[0], 1, sender, 2);
    EXPECT_FALSE(protocol.MayHaveQueued()) << "announced before the service ended";
    protocol.EndService();
    EXPECT_TRUE(protocol.MayHaveQueued());
    protocol.TakePackets(taken);
    EXPECT_FALSE(protocol.MayHaveQueued());

    // A service that queues nothing announces nothing.
    protocol.BeginService();
    protocol.EndService();
    EXPECT_FALSE(protocol.MayHaveQueued());

    ASSERT_EQ(taken.size(), 4u);
    const UInt8 expected[] = {200, 201, 202, 200};
    for (size_t index = 0; index < taken.size(); ++index)
    {
        ASSERT_EQ(taken[index]->length, 1u);
        EXPECT_EQ(taken[index]->data[0], expected[index]);
        NetKitProtocol::ReleasePacket(taken[index]);
    }
}
} // namespace
