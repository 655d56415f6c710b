// Small reliable messages back and forth between two kit peers over loopback,
// beside the same exchange between two bare ENet hosts; and a state-sized mix
// of fields through the bit stream beside a memcpy of the same bytes.

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"
#include "Runtime/Network/Kit/NetKitPeer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

namespace
{
NetKitPacket* WaitForPacket(NetKitPeer& peer)
{
    for (;;)
    {
        NetKitPacket* packet = peer.Receive();
        if (packet != nullptr)
            return packet;
    }
}

void BM_KitPeerRoundTrip(benchmark::State& state)
{
    NetKitPeer* server = NetKitPeer::Create();
    NetKitPeer* client = NetKitPeer::Create();
    NetKitSocketDescriptor socket;
    socket.bindAddress = "127.0.0.1";
    server->Startup(4, 1, socket);
    client->Startup(4, 1, socket);
    client->Connect("127.0.0.1", server->GetOwnAddress().port, "", 0);
    NetKitPacket* accepted = WaitForPacket(*client);
    client->ReleasePacket(accepted);
    NetKitPacket* incoming = WaitForPacket(*server);
    const SystemAddress clientAddress = incoming->systemAddress;
    server->ReleasePacket(incoming);
    const SystemAddress serverAddress = server->GetOwnAddress();
    std::vector<UInt8> message(32, 200);
    for (auto _ : state)
    {
        client->Send(message.data(), message.size(), kNetHighPriority, kNetReliableOrdered, 0, serverAddress, false);
        NetKitPacket* there = WaitForPacket(*server);
        server->ReleasePacket(there);
        server->Send(message.data(), message.size(), kNetHighPriority, kNetReliableOrdered, 0, clientAddress, false);
        NetKitPacket* back = WaitForPacket(*client);
        client->ReleasePacket(back);
    }
    NetKitPeer::Destroy(client);
    NetKitPeer::Destroy(server);
}
BENCHMARK(BM_KitPeerRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

ENetPacket* ServiceUntilReceive(ENetHost* host, ENetEvent& event)
{
    for (;;)
    {
        if (enet_host_service(host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            return event.packet;
    }
}

void BM_BareEnetRoundTrip(benchmark::State& state)
{
    InitializeNetKit();
    ENetAddress bind{};
    bind.host = htonl(0x7F000001);
    ENetHost* server = enet_host_create(&bind, 4, 2, 0, 0);
    ENetHost* client = enet_host_create(&bind, 4, 2, 0, 0);
    ENetAddress target = server->address;
    enet_socket_get_address(server->socket, &target);
    ENetPeer* toServer = enet_host_connect(client, &target, 2, 0);
    ENetPeer* toClient = nullptr;
    ENetEvent event;
    while (toClient == nullptr || toServer->state != ENET_PEER_STATE_CONNECTED)
    {
        if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            toClient = event.peer;
        enet_host_service(client, &event, 1);
    }
    std::vector<UInt8> message(32, 200);
    for (auto _ : state)
    {
        enet_peer_send(toServer, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
        enet_packet_destroy(ServiceUntilReceive(server, event));
        enet_peer_send(toClient, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(server);
        enet_packet_destroy(ServiceUntilReceive(client, event));
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_BareEnetRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A synchronised view's state: identifier, timestamp, view ID, position,
// rotation, velocity and a few flags, 57 bytes.
void WriteState(NetBitStream& stream, int index)
{
    stream.Write8(128);
    stream.Write64(1000 + index);
    stream.WriteBitsOf(UInt32(index & 0x3FFF), 14);
    stream.WriteBit(false);
    stream.WriteBit(true);
    for (int component = 0; component < 10; ++component)
        stream.WriteFloat(index * 0.5f + component);
    stream.WriteBit(true);
    stream.Write32(index);
}

void BM_BitStreamStateMix(benchmark::State& state)
{
    NetBitStream stream;
    int index = 0;
    for (auto _ : state)
    {
        stream.Reset();
        WriteState(stream, index++);
        UInt8 identifier;
        UInt64 timestamp;
        UInt32 view, integer;
        bool flag;
        float value;
        stream.Read8(identifier);
        stream.Read64(timestamp);
        stream.ReadBitsOf(view, 14);
        stream.ReadBit(flag);
        stream.ReadBit(flag);
        for (int component = 0; component < 10; ++component)
            stream.ReadFloat(value);
        stream.ReadBit(flag);
        stream.Read32(integer);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(integer);
    }
    state.SetBytesProcessed(state.iterations() * 57);
}
BENCHMARK(BM_BitStreamStateMix);

void BM_MemcpyStateBytes(benchmark::State& state)
{
    UInt8 source[57];
    UInt8 middle[57];
    UInt8 target[57];
    std::memset(source, 7, sizeof(source));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(source);
        std::memcpy(middle, source, sizeof(source));
        benchmark::ClobberMemory();
        std::memcpy(target, middle, sizeof(middle));
        benchmark::DoNotOptimize(target);
    }
    state.SetBytesProcessed(state.iterations() * 57);
}
BENCHMARK(BM_MemcpyStateBytes);
} // namespace

BENCHMARK_MAIN();
