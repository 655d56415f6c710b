// The kit beside what it wraps, each pair on the same work in one run:
// - a small reliable message back and forth between two kit peers, beside
//   the same exchange between two bare ENet hosts;
// - loopback throughput: a server sends a burst of small reliable messages
//   to each of 2 or 20 clients and flushes once, and the clients take them
//   all; the kit's peers beside bare ENet hosts doing the same, flushing
//   once per burst as an ENet user does each frame, all hosts serviced on
//   the benchmark's thread; and beside bare ENet hosts each serviced on a
//   thread of its own as the kit's peers are, so that the kit's own cost
//   shows apart from the cost of its threads;
// - a view state's mix of fields written into the bit stream and read back,
//   beside a plain accumulator bit packer of the same fields.

#include "Benchmarks/Network/PlainBitPacker.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitEnvironment.h"
#include "Runtime/Network/Kit/NetKitPeer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Messages a server sends each client per burst, and their size.
constexpr int kBurstMessages = 100;
constexpr size_t kMessageBytes = 32;

// Polls, giving the processor away between polls (the kit has no wait of
// its own; a frame loop polls once a frame).
NetKitPacket* WaitForPacket(NetKitPeer& peer)
{
    for (;;)
    {
        NetKitPacket* packet = peer.Receive();
        if (packet != nullptr)
            return packet;
        std::this_thread::yield();
    }
}

NetKitPeer* StartKitPeer(unsigned connections)
{
    NetKitPeer* peer = NetKitPeer::Create();
    NetKitSocketDescriptor socket;
    socket.bindAddress = "127.0.0.1";
    peer->Startup(connections, 10, socket);
    return peer;
}

// Connects client to server and returns the client's address as the server
// knows it.
SystemAddress ConnectKitPeers(NetKitPeer& server, NetKitPeer& client)
{
    client.Connect("127.0.0.1", server.GetOwnAddress().port, "", 0);
    client.ReleasePacket(WaitForPacket(client));
    NetKitPacket* incoming = WaitForPacket(server);
    const SystemAddress address = incoming->systemAddress;
    server.ReleasePacket(incoming);
    return address;
}

void BM_KitPeerRoundTrip(benchmark::State& state)
{
    NetKitPeer* server = StartKitPeer(4);
    NetKitPeer* client = StartKitPeer(4);
    const SystemAddress clientAddress = ConnectKitPeers(*server, *client);
    const SystemAddress serverAddress = server->GetOwnAddress();
    std::vector<UInt8> message(kMessageBytes, 200);
    for (auto _ : state)
    {
        client->Send(message.data(), message.size(), kNetHighPriority, kNetReliableOrdered, 0, serverAddress, false);
        client->Flush();
        server->ReleasePacket(WaitForPacket(*server));
        server->Send(message.data(), message.size(), kNetHighPriority, kNetReliableOrdered, 0, clientAddress, false);
        server->Flush();
        client->ReleasePacket(WaitForPacket(*client));
    }
    NetKitPeer::Destroy(client);
    NetKitPeer::Destroy(server);
}
BENCHMARK(BM_KitPeerRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

ENetHost* StartEnetHost(size_t peers)
{
    InitializeNetKit();
    ENetAddress bind{};
    bind.host = htonl(0x7F000001);
    return enet_host_create(&bind, peers, 2, 0, 0);
}

// Connects client to server; the server's peer for the client and the
// client's for the server.
void ConnectEnetHosts(ENetHost* server, ENetHost* client, ENetPeer*& toClient, ENetPeer*& toServer)
{
    ENetAddress target{};
    enet_socket_get_address(server->socket, &target);
    toServer = enet_host_connect(client, &target, 2, 0);
    toClient = nullptr;
    ENetEvent event;
    while (toClient == nullptr || toServer->state != ENET_PEER_STATE_CONNECTED)
    {
        if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            toClient = event.peer;
        enet_host_service(client, &event, 1);
    }
}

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
    ENetHost* server = StartEnetHost(4);
    ENetHost* client = StartEnetHost(4);
    ENetPeer* toClient = nullptr;
    ENetPeer* toServer = nullptr;
    ConnectEnetHosts(server, client, toClient, toServer);
    std::vector<UInt8> message(kMessageBytes, 200);
    ENetEvent event;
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

// The process's processor time in microseconds, every thread's.
double ProcessCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1.0e6 + double(now.tv_nsec) / 1.0e3;
}

// What a burst costs beyond its wall time, summed over every thread of the
// process: processor time, the times a thread gave the processor away to
// wait (a sleep on a socket, a lock or a yield that slept) and the times one
// was taken off it while it could have run.
struct ProcessUsage
{
    double cpuMicroseconds = 0;
    double waits = 0;
    double preemptions = 0;

    static ProcessUsage Now()
    {
        ProcessUsage usage;
        usage.cpuMicroseconds = ProcessCpuMicroseconds();
        rusage counts{};
        getrusage(RUSAGE_SELF, &counts);
        usage.waits = double(counts.ru_nvcsw);
        usage.preemptions = double(counts.ru_nivcsw);
        return usage;
    }
};

// Messages per second, and per burst the processor time and switches of
// every thread.
void ReportBursts(benchmark::State& state, int clientCount, const ProcessUsage& start)
{
    const ProcessUsage end = ProcessUsage::Now();
    const double bursts = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * clientCount * kBurstMessages);
    state.counters["process_cpu_us"] = (end.cpuMicroseconds - start.cpuMicroseconds) / bursts;
    state.counters["waits"] = (end.waits - start.waits) / bursts;
    state.counters["preempted"] = (end.preemptions - start.preemptions) / bursts;
}

// A burst to every client, one flush, every message taken by its client.
void BM_KitLoopbackBurst(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    NetKitPeer* server = StartKitPeer(unsigned(clientCount));
    std::vector<NetKitPeer*> clients;
    std::vector<SystemAddress> addresses;
    for (int index = 0; index < clientCount; ++index)
    {
        clients.push_back(StartKitPeer(1));
        addresses.push_back(ConnectKitPeers(*server, *clients.back()));
    }
    std::vector<UInt8> message(kMessageBytes, 200);
    const ProcessUsage usageStart = ProcessUsage::Now();
    for (auto _ : state)
    {
        for (const SystemAddress& address : addresses)
            for (int index = 0; index < kBurstMessages; ++index)
                server->Send(message.data(), message.size(), kNetHighPriority, kNetReliableOrdered, 0, address, false);
        server->Flush();
        for (NetKitPeer* client : clients)
            for (int index = 0; index < kBurstMessages; ++index)
                client->ReleasePacket(WaitForPacket(*client));
    }
    ReportBursts(state, clientCount, usageStart);
    for (NetKitPeer* client : clients)
        NetKitPeer::Destroy(client);
    NetKitPeer::Destroy(server);
}
BENCHMARK(BM_KitLoopbackBurst)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareEnetLoopbackBurst(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    ENetHost* server = StartEnetHost(size_t(clientCount));
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> toClients;
    for (int index = 0; index < clientCount; ++index)
    {
        clients.push_back(StartEnetHost(1));
        ENetPeer* toClient = nullptr;
        ENetPeer* toServer = nullptr;
        ConnectEnetHosts(server, clients.back(), toClient, toServer);
        toClients.push_back(toClient);
    }
    std::vector<UInt8> message(kMessageBytes, 200);
    ENetEvent event;
    const ProcessUsage usageStart = ProcessUsage::Now();
    for (auto _ : state)
    {
        for (ENetPeer* toClient : toClients)
            for (int index = 0; index < kBurstMessages; ++index)
                enet_peer_send(toClient, 1,
                               enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(server);
        // Each client takes its messages; while its socket is empty the
        // server is serviced, as the kit's network thread does (what the
        // reliable window held back goes out as acknowledgements come), and
        // the client's socket is waited on.
        for (ENetHost* client : clients)
        {
            for (int received = 0; received < kBurstMessages;)
            {
                if (enet_host_service(client, &event, 0) > 0)
                {
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    {
                        enet_packet_destroy(event.packet);
                        ++received;
                    }
                    continue;
                }
                enet_host_service(server, &event, 0);
                enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
                enet_socket_wait(client->socket, &condition, 1);
            }
        }
        // The acknowledgements, as a server takes them each frame; without
        // them its round-trip times grow and it resends.
        while (enet_host_service(server, &event, 0) > 0)
        {
        }
    }
    ReportBursts(state, clientCount, usageStart);
    for (ENetHost* client : clients)
        enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_BareEnetLoopbackBurst)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A bare ENet host serviced on a thread of its own, as a kit peer's network
// thread services its host: every event taken under the host's lock, then a
// wait on the socket of at most the kit's benchmark sleep (10 ms). Received
// messages wait in a queue the benchmark's thread takes whole.
class ThreadedEnetHost
{
public:
    explicit ThreadedEnetHost(size_t peers) : m_Host(StartEnetHost(peers)) {}
    ~ThreadedEnetHost() { Stop(); }

    void Start() { m_Thread = std::thread([this] { Run(); }); }
    void Stop()
    {
        if (m_Thread.joinable())
        {
            m_Quit.store(true);
            m_Thread.join();
        }
        for (ENetPacket* packet : m_Received)
            enet_packet_destroy(packet);
        m_Received.clear();
        if (m_Host != nullptr)
            enet_host_destroy(m_Host);
        m_Host = nullptr;
    }

    ENetHost* Host() { return m_Host; }
    std::mutex& Lock() { return m_Lock; }

    // Takes the received messages, giving the processor away while there
    // are none; returns how many were taken.
    int TakeReceived(std::vector<ENetPacket*>& taken)
    {
        while (m_Queued.load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
        std::lock_guard<std::mutex> hold(m_Lock);
        taken.swap(m_Received);
        m_Queued.store(0, std::memory_order_relaxed);
        return int(taken.size());
    }

private:
    void Run()
    {
        while (!m_Quit.load())
        {
            {
                std::lock_guard<std::mutex> hold(m_Lock);
                ENetEvent event;
                while (enet_host_service(m_Host, &event, 0) > 0)
                {
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        m_Received.push_back(event.packet);
                }
                enet_host_flush(m_Host);
                m_Queued.store(m_Received.size(), std::memory_order_relaxed);
            }
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
            enet_socket_wait(m_Host->socket, &condition, 10);
        }
    }

    ENetHost* m_Host;
    std::mutex m_Lock;
    std::vector<ENetPacket*> m_Received;
    std::atomic<size_t> m_Queued{0};
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
};

void BM_ThreadedEnetLoopbackBurst(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    ThreadedEnetHost server{size_t(clientCount)};
    std::vector<std::unique_ptr<ThreadedEnetHost>> clients;
    std::vector<ENetPeer*> toClients;
    for (int index = 0; index < clientCount; ++index)
    {
        clients.push_back(std::make_unique<ThreadedEnetHost>(1));
        ENetPeer* toClient = nullptr;
        ENetPeer* toServer = nullptr;
        ConnectEnetHosts(server.Host(), clients.back()->Host(), toClient, toServer);
        toClients.push_back(toClient);
    }
    server.Start();
    for (auto& client : clients)
        client->Start();
    std::vector<UInt8> message(kMessageBytes, 200);
    std::vector<ENetPacket*> taken;
    const ProcessUsage usageStart = ProcessUsage::Now();
    for (auto _ : state)
    {
        // Each send under the server's lock, as a kit peer's Send.
        for (ENetPeer* toClient : toClients)
        {
            for (int index = 0; index < kBurstMessages; ++index)
            {
                std::lock_guard<std::mutex> hold(server.Lock());
                enet_peer_send(toClient, 1,
                               enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
            }
        }
        {
            std::lock_guard<std::mutex> hold(server.Lock());
            enet_host_flush(server.Host());
        }
        for (auto& client : clients)
        {
            for (int received = 0; received < kBurstMessages;)
            {
                received += client->TakeReceived(taken);
                for (ENetPacket* packet : taken)
                    enet_packet_destroy(packet);
                taken.clear();
            }
        }
    }
    ReportBursts(state, clientCount, usageStart);
    for (auto& client : clients)
        client->Stop();
    server.Stop();
}
BENCHMARK(BM_ThreadedEnetLoopbackBurst)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The fields of a synchronised view's state, 57 bytes: identifier,
// timestamp, a 14-bit view ID and two flags, ten floats (position,
// rotation, velocity), a flag and a 32-bit integer.
struct StateFields
{
    UInt8 identifier = 128;
    UInt64 timestamp = 0;
    UInt32 view = 0;
    bool first = false;
    bool second = true;
    float values[10] = {};
    bool third = true;
    UInt32 integer = 0;

    explicit StateFields(int index)
    {
        timestamp = UInt64(1000 + index);
        view = UInt32(index & 0x3FFF);
        for (int component = 0; component < 10; ++component)
            values[component] = float(index) * 0.5F + float(component);
        integer = UInt32(index);
    }
};

void BM_BitStreamStateMix(benchmark::State& state)
{
    NetBitStream stream;
    int index = 0;
    for (auto _ : state)
    {
        const StateFields sent(index++);
        stream.Reset();
        stream.Write8(sent.identifier);
        stream.Write64(sent.timestamp);
        stream.WriteBitsOf(sent.view, 14);
        stream.WriteBit(sent.first);
        stream.WriteBit(sent.second);
        for (float value : sent.values)
            stream.WriteFloat(value);
        stream.WriteBit(sent.third);
        stream.Write32(sent.integer);
        StateFields got(0);
        stream.Read8(got.identifier);
        stream.Read64(got.timestamp);
        stream.ReadBitsOf(got.view, 14);
        stream.ReadBit(got.first);
        stream.ReadBit(got.second);
        for (float& value : got.values)
            stream.ReadFloat(value);
        stream.ReadBit(got.third);
        stream.Read32(got.integer);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * 57);
}
BENCHMARK(BM_BitStreamStateMix);

void BM_PlainBitPackerStateMix(benchmark::State& state)
{
    PlainBitPacker packer;
    int index = 0;
    for (auto _ : state)
    {
        const StateFields sent(index++);
        packer.Reset();
        packer.Write(sent.identifier, 8);
        packer.Write(UInt32(sent.timestamp >> 32), 32);
        packer.Write(UInt32(sent.timestamp), 32);
        packer.Write(sent.view, 14);
        packer.Write(sent.first, 1);
        packer.Write(sent.second, 1);
        for (float value : sent.values)
            packer.WriteFloat(value);
        packer.Write(sent.third, 1);
        packer.Write(sent.integer, 32);
        packer.Finish();
        StateFields got(0);
        got.identifier = UInt8(packer.Read(8));
        got.timestamp = UInt64(packer.Read(32)) << 32;
        got.timestamp |= packer.Read(32);
        got.view = packer.Read(14);
        got.first = packer.Read(1) != 0;
        got.second = packer.Read(1) != 0;
        for (float& value : got.values)
            value = packer.ReadFloat();
        got.third = packer.Read(1) != 0;
        got.integer = packer.Read(32);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * 57);
}
BENCHMARK(BM_PlainBitPackerStateMix);
} // namespace

BENCHMARK_MAIN();
