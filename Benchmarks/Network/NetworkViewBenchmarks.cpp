// A send pass of a started player's server manager: 100 or 1000 synchronised
// transform views (reliable, delta-compressed) to 2 or 20 loopback test
// clients, every view moved before each pass or none. Beside it, the same
// states packed and sent straight through the state packer and the kit in
// the same run: header, view ID and the transform's values against the last
// sent state, sent to each client when they changed, flushed once. Each
// reports the bytes the kit sent per pass (0 for unmoved views) and the
// time per view and client. The clients are drained outside the timed part.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace
{
constexpr int kMostClients = 20;
std::vector<NetKitPeer*> gClients;

void DrainClients()
{
    for (NetKitPeer* client : gClients)
    {
        while (NetKitPacket* packet = client->Receive())
            client->ReleasePacket(packet);
    }
}

// A kit peer joined to the server manager as a player: connected, join
// request sent, welcome received.
NetKitPeer* Join(NetworkManager& network)
{
    NetKitPeer* client = NetKitPeer::Create();
    NetKitSocketDescriptor socket;
    socket.bindAddress = "127.0.0.1";
    if (!client->Startup(1, 1, socket))
        return client;
    const SystemAddress server(0x7F000001, UInt16(network.GetPort()));
    client->Connect("127.0.0.1", UInt16(network.GetPort()), "", 0);
    for (bool welcomed = false; !welcomed;)
    {
        network.NetworkUpdate();
        NetKitPacket* packet = client->Receive();
        if (packet == nullptr)
            continue;
        const UInt8 identifier = packet->length > 0 ? packet->data[0] : 0;
        client->ReleasePacket(packet);
        if (identifier == kNetIdConnectionRequestAccepted)
        {
            const UInt8 join[] = {kMsgJoinRequest, 0, 0, 0, 1};
            client->Send(join, sizeof(join), kNetHighPriority, kNetReliableOrdered, 0, server, false);
        }
        welcomed = identifier == kMsgWelcomeClient;
    }
    return client;
}

// Joins or sends away clients until the server has count players.
void KeepClients(int count)
{
    NetworkManager& network = GetNetworkManager();
    while (int(gClients.size()) < count)
        gClients.push_back(Join(network));
    while (int(gClients.size()) > count)
    {
        NetKitPeer::Destroy(gClients.back());
        gClients.pop_back();
    }
    while (int(network.GetPlayers().size()) != count)
        network.NetworkUpdate();
}

std::vector<Transform*> MakeViews(int count)
{
    std::vector<Transform*> transforms;
    for (int index = 0; index < count; ++index)
    {
        Orvex::GameObject& object = CreateGameObject("view", {"Transform", "NetworkView"});
        NetworkView& view = *static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
        view.SetViewID(NetworkViewID::Scene(UInt32(index + 1), 0));
        transforms.push_back(object.QueryTransform());
        transforms.back()->SetLocalPosition(Vector3f(float(index), 0, 0));
    }
    return transforms;
}

void DestroyViews(const std::vector<Transform*>& transforms)
{
    for (Transform* transform : transforms)
        DestroyGameObjectHierarchy(transform->GetGameObject());
}

void Move(const std::vector<Transform*>& transforms, int step)
{
    for (Transform* transform : transforms)
        transform->SetLocalPosition(Vector3f(float(step), 1, 2));
}

UInt64 BytesSent()
{
    return GetNetworkManager().GetPeer().GetStatistics().bytesSent;
}

// Times pass, the views moved before each when the third argument says so,
// with the bytes the kit sent per pass and the time per view and client;
// the clients are drained untimed. The views are destroyed afterwards.
void TimePasses(benchmark::State& state, const std::vector<Transform*>& transforms, const std::function<void()>& pass)
{
    const bool moving = state.range(2) != 0;
    int step = 0;
    UInt64 bytes = 0;
    for (auto _ : state)
    {
        if (moving)
            Move(transforms, ++step);
        const UInt64 before = BytesSent();
        pass();
        bytes += BytesSent() - before;
        state.PauseTiming();
        DrainClients();
        state.ResumeTiming();
    }
    state.counters["bytes_per_pass"] = benchmark::Counter(double(bytes) / double(state.iterations()));
    state.counters["time_per_send"] =
        benchmark::Counter(double(transforms.size() * gClients.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyViews(transforms);
}

void BM_ViewSendPass(benchmark::State& state)
{
    NetworkManager& network = GetNetworkManager();
    KeepClients(int(state.range(0)));
    const std::vector<Transform*> transforms = MakeViews(int(state.range(1)));
    // The full states go out first.
    for (int pass = 0; pass < 3; ++pass)
    {
        network.NetworkUpdate();
        DrainClients();
    }
    TimePasses(state, transforms, [&] { network.NetworkUpdate(); });
}
BENCHMARK(BM_ViewSendPass)->ArgsProduct({{2, 20}, {100, 1000}, {1, 0}})->Unit(benchmark::kMicrosecond);

// The raw baseline: each view's delta message made with the packer against
// its last sent state and sent to every client by the kit.
void BM_RawPackAndSend(benchmark::State& state)
{
    NetworkManager& network = GetNetworkManager();
    NetKitPeer& peer = network.GetPeer();
    KeepClients(int(state.range(0)));
    const std::vector<Transform*> transforms = MakeViews(int(state.range(1)));
    std::vector<SystemAddress> targets;
    for (const ConnectedPlayer& player : network.GetPlayers())
        targets.push_back(player.address);
    // Stored states as the views' full states left them.
    std::vector<std::vector<UInt8>> stored(transforms.size());
    auto pass = [&]
    {
        NetBitStream message;
        std::vector<UInt8> newState;
        for (size_t index = 0; index < transforms.size(); ++index)
        {
            Transform& transform = *transforms[index];
            message.Reset();
            message.Write8(kNetIdTimestamp);
            message.Write64(NetKitPeer::GetTime());
            message.Write8(kMsgViewStateDelta);
            WriteViewID(message, NetworkViewID::Scene(UInt32(index + 1), 0));
            newState.clear();
            StatePacker packer(message, &newState, stored[index].data(), stored[index].size(), false);
            Vector3f position = transform.GetLocalPosition();
            Quaternionf rotation = transform.GetLocalRotation();
            Vector3f scale = transform.GetLocalScale();
            packer.Serialize(position, kPositionMaxDelta);
            packer.Serialize(rotation, kRotationMaxDelta);
            packer.Serialize(scale, kPositionMaxDelta);
            if (packer.HasChanged())
            {
                for (const SystemAddress& target : targets)
                    peer.Send(message, kNetHighPriority, kNetReliableOrdered, 0, target, false);
            }
            stored[index].swap(newState);
        }
        peer.Flush();
    };
    pass();
    DrainClients();
    TimePasses(state, transforms, pass);
}
BENCHMARK(BM_RawPackAndSend)->ArgsProduct({{2, 20}, {100, 1000}, {1, 0}})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!StartPlayer(DefaultDataFolder()))
        return 1;
    NetworkManager::SetBindAddress("127.0.0.1");
    NetworkManager& network = GetNetworkManager();
    // Every update is a send pass.
    network.SetSendRate(1.0e6F);
    if (network.InitializeServer(kMostClients, 0, "") != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (NetKitPeer* client : gClients)
        NetKitPeer::Destroy(client);
    return 0;
}
