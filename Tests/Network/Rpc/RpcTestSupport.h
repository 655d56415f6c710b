#pragma once

// Shared by the remote-call tests: a started player on the remote-call test
// data (its scripts in RpcScripts.dll), kit test peers joining it as
// clients, calls written as peers send them, and what the scripts and the
// log saw.

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/GUID.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/NetKitTestPeer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MonoBehaviour;
class NetworkManager;
class NetworkView;
namespace Orvex
{
class GameObject;
}

namespace rpc_tests
{
using NetworkTestDriving::HasKept;
using NetworkTestDriving::kLoopback;
using NetworkTestDriving::ServerAddress;
// The view the calls of the tests go to.
inline const NetworkViewID kTargetID = NetworkViewID::Scene(1, 0);

// A log entry; script exceptions with their stack trace and no object.
struct LoggedEntry
{
    std::string message;
    std::string stackTrace;
    int mode;
    int instanceID;
};

// Starts the player on the test data, listens for the log and, as server,
// for up to eight players.
NetworkManager& StartServer();
// Starts the player without a session.
NetworkManager& StartPlayerOnly();

// Player frames (the whole loop) with the peers pumped, until done.
bool RunFrames(const std::vector<NetKitTestPeer*>& peers, const std::function<bool()>& done);
void RunFrameCount(const std::vector<NetKitTestPeer*>& peers, int count);

// A test peer that joined the server as a client (its welcome taken). Its
// calls are kept as packets.
std::unique_ptr<NetKitTestPeer> Join(NetworkManager& network);

// A game object with a Transform, a NetworkView with the ID and the script
// behaviours of those classes, in order.
NetworkView& MakeTarget(const char* name, const NetworkViewID& id, const std::vector<const char*>& scripts);

// View ID, mode bits and, for one player, the relay flag (and target).
NetBitStream CallHeader(const NetworkViewID& id, int mode, int relayTo = -1);
bool SendCall(NetKitTestPeer& peer, const SystemAddress& to, const std::string& name, const NetBitStream& payload,
              UInt64 timestamp);

// The scripts' journal gathered so far (the test takes it line by line).
std::string& Journal();
// Moves what the scripts wrote since the last call into Journal().
void GatherJournal();
bool JournalHas(const std::string& line);
// The boxed NetworkMessageInfo the scripts saw last, as bytes.
std::vector<UInt8> LastInfoBytes();

const std::vector<LoggedEntry>& Logged();
int CountLogged(const std::string& message);
void ClearLogged();

// Instantiation and destruction.
inline const char kInstantiate[] = "__RPCNetworkInstantiate";
inline const char kDestroy[] = "__RPCNetworkDestroy";
inline const GUID kPrefabAsset = {{1, 2, 3, 4}};
inline const GUID kUnresolvedAsset = {{5, 6, 7, 8}};
// "Spawn" with a view and the Spawned script, and a child "SpawnChild" with
// the same; inactive, as prefabs are. Named to the manager as kPrefabAsset
// (and kUnresolvedAsset as a reference that does not resolve).
Orvex::GameObject& MakePrefab(NetworkManager& network);
// An allocated ID of the player's: the index-th of its first batch.
NetworkViewID IDOfPlayer(NetworkManager& network, int player, UInt32 index);
NetBitStream InstantiateCall(const GUID& asset, UInt8 component, const std::vector<NetworkViewID>& ids,
                             UInt32 group = 0);
NetBitStream DestroyCall(const NetworkViewID& id);
// The view IDs of a Spawn clone: its own, then its child's.
std::vector<NetworkViewID> ViewIDsOf(Orvex::GameObject& root);

// The calls a peer kept, parsed, with that name.
std::vector<NetKitRpcCall> CallsKept(NetKitTestPeer& peer, const std::string& name);
} // namespace rpc_tests
