#pragma once

// Remote calls into scripts: the names of the script methods marked with the
// RPC attribute, the handler every such name is registered with, and the
// call of the method on the scripts of a network view's game object with the
// arguments unpacked from the payload.
//
// Payload of a call: the view ID (compact form), 3 mode bits (low two: 0
// server, 1 all others, 2 all, 3 one player; value 4 buffered), for one
// player a relay flag, when it is set the 32-bit target player ID, then the
// method's parameters in order (bool 1 bit; int, float, NetworkPlayer 32
// bits; string as a compressed string; NetworkViewID compact; Vector3 and
// Quaternion as floats; byte[] as a 32-bit length then the bytes;
// NetworkMessageInfo takes no bits).

#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <functional>
#include <string>
#include <vector>

class MonoBehaviour;
class MonoScript;
class NetBitStream;
class NetKitPeer;
class NetworkView;
struct NetKitRpcParameters;
namespace Orvex
{
class Component;
class GameObject;
}

enum RPCTargetMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCOnePlayer = 3,
    kRPCBuffered = 4,
};

// The most characters a string argument may have.
constexpr size_t kRPCMaximumStringCharacters = 4096;

// The hook MonoScript::Rebuild calls for every method with the RPC attribute
// (any thread): the name joins the set of known names and is registered with
// the network manager's peer when the manager exists and this is the main
// thread; otherwise the manager registers it on its next update.
void RegisterRPCName(MonoScript& script, const char* methodName);
// Installs the hook (the NetworkView class's init callback).
void InstallRPCNameHook();
// Registers every known name not yet registered with the peer (main thread).
void RegisterKnownRPCNames(NetKitPeer& peer);
// Forgets which names the peer has (before it is destroyed).
void ForgetRPCNamesOfPeer(const NetKitPeer& peer);
// The known names, sorted.
std::vector<std::string> GetKnownRPCNames();

// Visits the game object's components of exactly that class in order until
// visit answers false.
void ForEachComponentOfClass(Orvex::GameObject& gameObject, int classID,
                             const std::function<bool(Orvex::Component&)>& visit);

// The handler of every script call name.
void ReceiveRPC(const NetKitRpcParameters& call);

// Runs the call on the first script of the game object that has the method
// and takes the arguments; the payload is read from its current position.
void InvokeRPC(Orvex::GameObject& gameObject, const char* name, NetBitStream& stream, const SystemAddress& sender,
               const NetworkViewID& viewID, UInt64 timestamp, NetworkView* view);
// Unpacks the method's arguments and calls it on the behaviour's instance;
// false on a parameter mismatch or an exception.
bool UnpackRPCArguments(MonoBehaviour& behaviour, MonoMethod* method, NetBitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, UInt64 timestamp,
                        NetworkView* view);
