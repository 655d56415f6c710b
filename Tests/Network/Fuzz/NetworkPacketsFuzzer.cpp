// Bytes as packets from peers, injected into a server manager (from a joined
// player or a stranger) and a client manager waiting for its welcome (from
// its server or a stranger). After each input the players, slots, role and
// view-ID allocator of both must be consistent. Packets from the master
// server's address go to the master-server interface; relocations in them
// name loopback endpoints only, so that nothing leaves the machine. NAT
// punch-through results and pongs come with fuzzed fields, to a client that
// may be waiting for NAT targets; since a success started here and a pong
// while waiting make the manager connect to their sender, those come from
// loopback senders only. Packets of the connection tester's peer reach a
// test in either state.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/FuzzInputCursor.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace
{
const SystemAddress kServer(0x7F000001, 9);
const SystemAddress kPlayer(0x7F000001, 10);
const SystemAddress kStranger(0x0A000001, 11);
const SystemAddress kMasterServer(0x7F000001, 12);
const SystemAddress kTester(0x7F000001, 13);
// The last allocated ID with a compact form, plus one.
constexpr UInt64 kAllocatedIDLimit = UInt64(1) << 29;

NetworkManager* gServer = nullptr;
NetworkManager* gClient = nullptr;
MasterServerInterface* gMasterServer = nullptr;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

void CheckConsistent(const NetworkManager& network)
{
    const int role = network.GetRole();
    Check(role >= 0 && role <= 2);
    std::set<int> ids;
    std::set<int> slots;
    const DynamicBitSet& bits = network.GetInitSlots();
    for (const ConnectedPlayer& player : network.GetPlayers())
    {
        Check(ids.insert(player.playerID).second);
        if (role == NetworkManager::kRoleServer)
        {
            Check(slots.insert(player.initIndex).second);
            Check(player.initIndex >= 0 && size_t(player.initIndex) < bits.GetBitCount());
            Check(bits.Test(size_t(player.initIndex)));
        }
    }
    if (role == NetworkManager::kRoleServer)
    {
        size_t set = 0;
        for (size_t bit = 0; bit < bits.GetBitCount(); ++bit)
            set += bits.Test(bit) ? 1 : 0;
        Check(set == network.GetPlayers().size());
    }
    if (role == NetworkManager::kRoleClient)
        Check(network.GetPlayers().size() <= 1);
    if (role == NetworkManager::kRoleNone)
        Check(network.GetPlayers().empty());
    const NetworkViewIDAllocator& allocator = network.GetViewIDAllocator();
    const UInt64 size = allocator.GetBatchSize();
    Check(size > 0);
    Check(UInt64(allocator.GetBatchOwners().size()) * size <= kAllocatedIDLimit);
    for (UInt32 batch : allocator.GetReceivedBatches())
        Check((UInt64(batch) + 1) * size <= kAllocatedIDLimit);
    Check(allocator.GetFreeRanges().size() == allocator.GetReceivedBatches().size());
}

void Inject(NetworkManager& network, const std::vector<UInt8>& bytes, const SystemAddress& sender)
{
    network.GetPeer().InjectPacket(bytes.data(), bytes.size(), sender, 7);
    network.NetworkUpdate();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
    SetLogPreprocessCallback(&Quiet);
    NetworkManager::SetBindAddress("127.0.0.1");
    gServer = static_cast<NetworkManager*>(
        ConstructObjectWithLabel<NetworkManager>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    gClient = static_cast<NetworkManager*>(
        ConstructObjectWithLabel<NetworkManager>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    gMasterServer = static_cast<MasterServerInterface*>(
        ConstructObjectWithLabel<MasterServerInterface>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    SetGameManager(ManagerContext::kNetworkManager, gServer);
    SetGameManager(ManagerContext::kMasterServerInterface, gMasterServer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NetworkManager& server = *gServer;
    NetworkManager& client = *gClient;
    // The server with one joined player; the client waiting for its welcome.
    // Restarting a peer takes long: each is set up again only when the last
    // input moved it from there.
    const std::vector<ConnectedPlayer>& players = server.GetPlayers();
    if (!server.IsServer() || players.size() != 1 || players[0].address != kPlayer ||
        server.GetViewIDAllocator().GetBatchOwners().size() != 2 || server.GetInitSlots().GetBitCount() != 1)
    {
        server.Disconnect(0);
        Check(server.InitializeServer(8, 0, "") == 0);
        Inject(server, {131, 0, 0, 0, 1}, kPlayer);
    }
    if (client.GetRole() != NetworkManager::kRoleNone || client.GetServerAddress() != kServer ||
        !client.GetPeer().IsActive())
    {
        client.Disconnect(0);
        Check(client.Connect("127.0.0.1", kServer.port, "") == 0);
        Inject(client, {14}, kServer);
    }

    FuzzInputCursor input{data, size};
    // Each packet: a byte choosing the manager and the sender, a length
    // byte, then that many bytes.
    while (input.Remaining() > 0)
    {
        const UInt32 choice = input.Take(1);
        const size_t length = input.Take(1);
        std::vector<UInt8> bytes;
        for (size_t i = 0; i < length && input.Remaining() > 0; ++i)
            bytes.push_back(UInt8(input.Take(1)));
        if ((choice & 4) != 0)
        {
            // From the master server, to the server's peer.
            gMasterServer->SetAddress(kMasterServer);
            if (bytes.size() >= 13 && bytes[0] == kMsgMasterRelocate)
            {
                NetBitStream relocation;
                relocation.Write8(kMsgMasterRelocate);
                relocation.WriteSystemAddress(SystemAddress(0x7F000001, UInt16(bytes[1] | (bytes[2] << 8))));
                relocation.WriteSystemAddress(SystemAddress(0x7F000001, UInt16(bytes[3] | (bytes[4] << 8))));
                bytes.assign(relocation.GetData(), relocation.GetData() + relocation.GetNumberOfBytesUsed());
            }
            Inject(server, bytes, kMasterServer);
            gMasterServer->NetworkUpdate();
            for (const HostData& host : gMasterServer->GetHostList())
            {
                for (const std::string& address : host.IP)
                    Check(address.size() <= kLocalAddressSlotSize);
            }
            continue;
        }
        if ((choice & 16) != 0)
        {
            // To the connection tester's peer, from the tester or not.
            if (server.GetConnectionTester() == nullptr || server.GetConnectionTester()->GetState() == 0)
            {
                server.SetConnectionTesterAddress(kTester);
                server.StartConnectionTest((choice & 32) != 0 ? 1 : 2);
            }
            ConnectionTester& tester = *server.GetConnectionTester();
            tester.GetPeer().InjectPacket(bytes.data(), bytes.size(), (choice & 2) != 0 ? kStranger : kTester);
            server.NetworkUpdate();
            const int status = server.GetConnectionTestStatus();
            Check(status == -2 || status == -1 || status == 2 || status == 3 || (status >= 5 && status <= 8));
            CheckConsistent(server);
            continue;
        }
        NetworkManager& target = (choice & 1) != 0 ? client : server;
        const SystemAddress& known = (choice & 1) != 0 ? kServer : kPlayer;
        if ((choice & 8) != 0)
            target.SetNATTarget(0, false, true);
        const int identifier = bytes.empty() ? -1 : bytes[0];
        const bool connectsToSender =
            identifier == kNetIdPong || identifier == kNetIdNatPunchthroughSucceeded || identifier == kNetIdTimestamp;
        Inject(target, bytes, (choice & 2) != 0 && !connectsToSender ? kStranger : known);
        CheckConsistent(server);
        CheckConsistent(client);
    }
    return 0;
}
