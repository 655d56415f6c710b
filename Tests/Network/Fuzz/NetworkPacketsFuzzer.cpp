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
//
// State messages (127 and 128, with or without the timestamp marker) are
// built around the input's bytes for views observing a transform, a rigid
// body, an animation with two states and a script, in both synchronised
// modes, on the server (views its player owns) and on the client (scene
// views); the server's send passes pack the same views. The script's state
// goes through a stand-in serializer packing what a script would (a bool, an
// int, a float and a vector).
//
// Packets may also go in as remote calls: one of the test scripts' call
// names (methods of every parameter type) or one of the two internal calls
// for instantiation and destruction, optionally behind the header of the
// view both managers hold (a game object with two scripts). The scripts run
// on the managed runtime over the remote-call tests' data folder.
//
// Through the proxy: the server uses a proxy server and holds, beside its
// direct player, one player relayed through it. A packet marked so goes to
// its manager wrapped as the proxy's forward (135 and a client's address,
// the relayed player's or another) around whatever was built, or as it
// stands when it is the proxy's relay-setup reply (136); from the proxy's
// address, or from a stranger.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/FuzzInputCursor.h"

#include <cstdio>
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
const SystemAddress kProxy(0x7F000001, 14);
const SystemAddress kRelayed(0x7F000001, 15);
// The last allocated ID with a compact form, plus one.
constexpr UInt64 kAllocatedIDLimit = UInt64(1) << 29;

const char* const kCallNames[] = {
    "Flags",  "Numbers",  "Text",     "Bytes",    "Geometry", "View",   "InfoFirst",
    "InfoMiddle", "InfoLast", "Unsupported", "Routine", "Shared", "Fallback", "Throws",
    "NotMarked", "__RPCNetworkInstantiate", "__RPCNetworkDestroy",
};
const NetworkViewID kTargetView = NetworkViewID::Scene(1, 0);
const GUID kPrefabAsset = {{1, 2, 3, 4}};
bool gScripts = false;

NetworkManager* gServer = nullptr;
NetworkManager* gClient = nullptr;
MasterServerInterface* gMasterServer = nullptr;
// The views each manager lists, by kind then mode.
std::vector<NetworkView*> gServerViews;
std::vector<NetworkView*> gClientViews;
// The clip of every view's animation, kept for the whole run.
AnimationClip* gClip = nullptr;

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

MonoScript* Script(const char* className)
{
    return CreateMonoScriptForClass(GetMonoManager().FindClassInAssembly("RpcScripts.dll", "", className));
}

// The view both managers hold (made again when a call destroyed it), and a
// prefab with a view and a script.
void MakeTargets()
{
    if (!gScripts)
        return;
    static MonoScript* receiver = Script("Receiver");
    static MonoScript* second = Script("SecondReceiver");
    if (gServer->FindViewQuietly(kTargetView) == nullptr)
    {
        Orvex::GameObject& target = CreateGameObject("Target", {"Transform", "NetworkView"});
        std::string error;
        AddComponent(target, kClassIDMonoBehaviour, receiver, &error);
        AddComponent(target, kClassIDMonoBehaviour, second, &error);
        static_cast<NetworkView*>(target.FindComponent(kClassIDNetworkView))->SetViewID(kTargetView);
    }
    static bool prefabMade = false;
    if (!prefabMade)
    {
        prefabMade = true;
        Orvex::GameObject& prefab = CreateGameObject("Prefab", {"Transform", "NetworkView"});
        std::string error;
        AddComponent(prefab, kClassIDMonoBehaviour, receiver, &error);
        prefab.Deactivate(Orvex::kNormalDeactivate);
        gServer->SetPrefabForTests(kPrefabAsset, &prefab);
        gClient->SetPrefabForTests(kPrefabAsset, &prefab);
    }
}

// Clones made by instantiation calls go after each input.
void DestroyClones()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &objects, false);
    for (Object* object : objects)
    {
        const std::string name = object->GetName();
        if (name.size() >= 7 && name.compare(name.size() - 7, 7, "(Clone)") == 0)
            DestroyObjectImmediate(object, true);
    }
}

void Inject(NetworkManager& network, const std::vector<UInt8>& bytes, const SystemAddress& sender)
{
    network.GetPeer().InjectPacket(bytes.data(), bytes.size(), sender, 7);
    network.NetworkUpdate();
}

// What a script observed by a view might pack.
void PackLikeAScript(Orvex::Component&, StatePacker& packer, const NetworkMessageInfo&)
{
    bool flag = true;
    SInt32 count = 3;
    float speed = 1.5F;
    Vector3f position(1, 2, 3);
    packer.Serialize(flag);
    packer.Serialize(count);
    packer.Serialize(speed, kPositionMaxDelta);
    packer.Serialize(position, kPositionMaxDelta);
}

// Views of every observed kind in both modes, listed by the manager that is
// the game's network manager while they are made, with the IDs given.
std::vector<NetworkView*> MakeStateViews(NetworkManager& owner, const std::vector<NetworkViewID>& ids)
{
    SetGameManager(ManagerContext::kNetworkManager, &owner);
    if (gClip == nullptr)
    {
        gClip = static_cast<AnimationClip*>(
            ConstructObjectWithLabel<AnimationClip>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
        gClip->AfterLoad(kAfterLoadInstantiateOrCode);
    }
    std::vector<NetworkView*> views;
    const ClassID observedClasses[] = {kClassIDTransform, kClassIDRigidbody, kClassIDAnimation, kClassIDMonoBehaviour};
    // A script behaviour without a script cannot be added by name: it is
    // produced and attached as it stands.
    const char* componentNames[] = {nullptr, "Rigidbody", "Animation", nullptr};
    for (size_t kind = 0; kind < std::size(observedClasses); ++kind)
    {
        for (int mode : {kStateSyncReliableDeltaCompressed, kStateSyncUnreliable})
        {
            Orvex::GameObject& object = CreateGameObject("view", {"Transform"});
            if (componentNames[kind] != nullptr)
                AddComponentsByName(object, {componentNames[kind]});
            if (observedClasses[kind] == kClassIDMonoBehaviour)
                object.AddComponentInternal(static_cast<Orvex::Component*>(
                    Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault)));
            AddComponentsByName(object, {"NetworkView"});
            Orvex::Component* observed = object.FindComponent(observedClasses[kind]);
            Check(observed != nullptr);
            if (observedClasses[kind] == kClassIDRigidbody)
                static_cast<Rigidbody*>(observed)->SetUseGravity(false);
            if (observedClasses[kind] == kClassIDAnimation)
            {
                for (const char* name : {"walk", "run"})
                    static_cast<Animation*>(observed)->AddClip(*gClip, name, Animation::kWholeClipFirstFrame,
                                                               Animation::kWholeClipLastFrame, false);
            }
            NetworkView& view = *static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
            view.SetObserved(observed);
            view.SetStateSynchronization(mode);
            Check(view.SetViewID(ids[views.size()]));
            views.push_back(&view);
        }
    }
    SetGameManager(ManagerContext::kNetworkManager, gServer);
    return views;
}

// A state message for one of the target's views: the timestamp marker and
// a timestamp when asked, the identifier, the view's ID, then the bytes.
std::vector<UInt8> StateMessage(UInt32 choice, const std::vector<NetworkView*>& views, const std::vector<UInt8>& bytes)
{
    NetBitStream stream;
    if ((choice & 16) != 0)
    {
        stream.Write8(kNetIdTimestamp);
        stream.Write64(1234567);
    }
    stream.Write8((choice & 32) != 0 ? kMsgViewStateFull : kMsgViewStateDelta);
    const size_t index = bytes.empty() ? 0 : bytes[0] % views.size();
    WriteViewID(stream, views[index]->GetViewID());
    for (size_t i = 1; i < bytes.size(); ++i)
        stream.Write8(bytes[i]);
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
    // What the player's class initialisation does for rigid bodies.
    InitializePhysics();
    CreateBehaviourManagers();
    Rigidbody::InitializeClass();
    BuildMessageHandlerTables();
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
    PhysicsManager* physics =
        static_cast<PhysicsManager*>(Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    physics->Reset();
    SetGameManager(ManagerContext::kPhysicsManager, physics);
    // A destroyed view's object is disabled at once and destroyed in the
    // frame's delayed-call pass (timed by the time manager), which this
    // target never runs: the objects stay, disabled, and the view lists keep
    // valid pointers.
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, time);
    SetGameManager(ManagerContext::kDelayedCallManager,
                   static_cast<DelayedCallManager*>(
                       Object::Produce(kClassIDDelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault)));
    // The server's views belong to its player (the second batch of IDs);
    // the client's are scene views.
    const UInt32 batch = gServer->GetViewIDAllocator().GetBatchSize();
    std::vector<NetworkViewID> serverIDs, clientIDs;
    for (UInt32 i = 0; i < 8; ++i)
    {
        serverIDs.push_back(NetworkViewID::Allocated(batch + 1 + i));
        clientIDs.push_back(NetworkViewID::Scene(1 + i, 0));
    }
    gServerViews = MakeStateViews(*gServer, serverIDs);
    gClientViews = MakeStateViews(*gClient, clientIDs);
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InstallScriptBindings();
    const std::string data = ORVEX_RPC_FUZZ_DATA_DIR;
    gScripts = StartScriptingRuntime({data + "/Managed"}, data + "/Managed") &&
               MakeLoadedMonoManager(data, {"OrvexEngine.dll", "NeverLoaded.dll", "RpcScripts.dll"}) != nullptr;
    if (!gScripts)
        std::fprintf(stderr, "The managed runtime did not start: script calls are not fuzzed\n");
    // Views observing a script pack through a stand-in: their behaviours
    // have no script instance.
    gNetworkViewScriptSerializer = &PackLikeAScript;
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
    if (!server.IsServer() || players.size() != 2 || players[0].address != kPlayer || players[1].address != kRelayed ||
        !players[1].relayed || server.GetViewIDAllocator().GetBatchOwners().size() != 4 ||
        server.GetInitSlots().GetBitCount() != 2 || !server.GetUseProxy())
    {
        server.Disconnect(0);
        Check(server.InitializeServer(8, 0, "") == 0);
        server.SetProxy(true, kProxy, "");
        Inject(server, {131, 0, 0, 0, 1}, kPlayer);
        Inject(server, {135, 0x80, 0xFF, 0xFF, 0xFE, 0, 15, 131, 0, 0, 0, 3, 0, 0, 0, 1}, kProxy);
    }
    if (client.GetRole() != NetworkManager::kRoleNone || client.GetServerAddress() != kServer ||
        !client.GetPeer().IsActive())
    {
        client.Disconnect(0);
        Check(client.Connect("127.0.0.1", kServer.port, "") == 0);
        Inject(client, {14}, kServer);
    }

    MakeTargets();

    FuzzInputCursor input{data, size};
    // Each packet: a byte choosing the manager and the sender, a length
    // byte, then that many bytes. Choice bits: 1 the client, 2 a stranger,
    // 4 from the master server, 8 a state message around the bytes (16 with
    // the timestamp, 32 full), 64 to the connection tester's peer (32: a
    // NAT-type test, else a port test), 128 a client waiting for NAT targets,
    // 256 a remote call (512 behind the view's header, the name by the bits
    // above), 0x8000 through the proxy (the bits below it as they are; 2 a
    // stranger in the proxy's place, 16 the direct player's address in the
    // forward instead of the relayed one's).
    while (input.Remaining() > 0)
    {
        const UInt32 choice = input.Take(2);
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
        if ((choice & 64) != 0)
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
        if ((choice & 128) != 0)
            target.SetNATTarget(0, false, true);
        if ((choice & 256) != 0)
        {
            // A remote call: the name by the high bits, the bytes as its
            // payload, behind the target view's header when bit 512 is set.
            const char* name = kCallNames[(choice >> 10) % (sizeof(kCallNames) / sizeof(kCallNames[0]))];
            NetBitStream payload;
            if ((choice & 512) != 0)
            {
                WriteViewID(payload, kTargetView);
                payload.WriteBitsOf(UInt8(bytes.empty() ? 0 : bytes[0] & 7), 3);
            }
            if (!bytes.empty())
                payload.WriteBytes(bytes.data(), bytes.size());
            NetBitStream packet;
            const UInt64 timestamp = 1000;
            WriteRpcPacket(packet, name, payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()), &timestamp);
            bytes.assign(packet.GetData(), packet.GetData() + packet.GetNumberOfBytesUsed());
        }
        else if ((choice & 8) != 0)
            bytes = StateMessage(choice, (choice & 1) != 0 ? gClientViews : gServerViews, bytes);
        if ((choice & 0x8000) != 0)
        {
            // From the proxy: its relay-setup reply as it stands, anything
            // else inside its forward.
            if (bytes.empty() || bytes[0] != kMsgProxyRelaySetup || (choice & (256 | 8)) != 0)
            {
                NetBitStream forward;
                forward.Write8(kMsgProxyForward);
                forward.WriteSystemAddress((choice & 16) != 0 ? kPlayer : kRelayed);
                if (!bytes.empty())
                    forward.WriteBytes(bytes.data(), bytes.size());
                bytes.assign(forward.GetData(), forward.GetData() + forward.GetNumberOfBytesUsed());
            }
            Inject(target, bytes, (choice & 2) != 0 ? kStranger : kProxy);
            CheckConsistent(server);
            CheckConsistent(client);
            continue;
        }
        // Remote calls and state messages built here connect to no one.
        const bool built = (choice & (256 | 8)) != 0;
        const int identifier = bytes.empty() || built ? -1 : bytes[0];
        const bool connectsToSender =
            identifier == kNetIdPong || identifier == kNetIdNatPunchthroughSucceeded || identifier == kNetIdTimestamp;
        Inject(target, bytes, (choice & 2) != 0 && !connectsToSender ? kStranger : known);
        CheckConsistent(server);
        CheckConsistent(client);
    }
    DestroyClones();
    return 0;
}
