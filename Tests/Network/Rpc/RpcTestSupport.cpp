/*
 * Drives a started player and its test peers together, frame by frame, so that tests can wait for
 * what scripts and log have seen. StartPlayerOnly has to come first: it loads the scripts, sets
 * the log callbacks and empties the journal. RunFrames is the engine of all waiting, including the
 * handshake in Join, and after each frame moves the scripts' output into gJournal. The log
 * callbacks fill gLogged meanwhile. Both are shared by the whole process and grow until a test
 * clears them. The remaining helpers build objects and write or parse call payloads.
 */
#include "Tests/Network/Rpc/RpcTestSupport.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/TestPaths.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace rpc_tests
{
namespace
{
const char kScripts[] = "RpcScripts.dll";
std::vector<LoggedEntry> gLogged;
std::string gJournal;

void Record(std::string& message, std::string&, std::string& stackTrace, int, std::string&, int&, int mode,
            int instanceID)
{
    gLogged.push_back({message, stackTrace, mode, instanceID});
}

// Script exceptions reach the log core without the preprocess step.
void RecordException(const char* message, const char* strippedStackTrace, LogType type)
{
    // Other types are left out because they already arrive through Record and would be counted
    // twice. The entry gets an error mode, so a test that allows only plain log entries fails on
    // an exception too.
    if (type == kLogTypeException)
        gLogged.push_back({message, strippedStackTrace != nullptr ? strippedStackTrace : "", kLogEngineError, 0});
}

// The test's internal call for Spawned.ViewIDOf.
MonoString* ViewIDOf(MonoObject* component)
{
    // The cast gives null for a component of another type, and the script then reads "none"
    // instead of an ID.
    NetworkView* view = dynamic_cast<NetworkView*>(ScriptingObjectToObject(component));
    return CreateScriptingStringOrEmpty(view != nullptr ? ViewIDToString(view->GetViewID()).c_str() : "none");
}

MonoClass* ScriptClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScripts, "", name);
}

MonoScript* ScriptFor(const char* className)
{
    MonoClass* klass = ScriptClass(className);
    EXPECT_NE(klass, nullptr) << className;
    return ScriptOfClass(klass);
}
} // namespace

NetworkManager& StartPlayerOnly()
{
    // ASSERT needs a function returning void, so these helpers use EXPECT: a failure is recorded
    // and the test goes on.
    EXPECT_TRUE(StartPlayer(TestsBuildFolder() + "/Network/Rpc/Data/RpcData"));
    mono_add_internal_call("Spawned::ViewIDOf", reinterpret_cast<const void*>(&ViewIDOf));
    // Has to be set before InitializeServer opens its socket. The tests rely on it when they give
    // kLoopback as the address of a sender.
    NetworkManager::SetBindAddress("127.0.0.1");
    // Set after the start, so messages logged while the player loads are not recorded.
    SetLogPreprocessCallback(&Record);
    SetLogCallback(&RecordException, false);
    gJournal.clear();
    return GetNetworkManager();
}

NetworkManager& StartServer()
{
    NetworkManager& network = StartPlayerOnly();
    EXPECT_EQ(network.InitializeServer(8, 0, ""), 0);
    return network;
}

bool RunFrames(const std::vector<NetKitTestPeer*>& peers, const std::function<bool()>& done)
{
    // The order within a pass matters: the player runs, the peers take their packets, the journal
    // is fetched, and only then is done() asked, so it sees the output of this very frame. At
    // least one frame runs even if the condition already holds.
    return WaitUntil(
        [&]
        {
            PlayerLoop();
            for (NetKitTestPeer* peer : peers)
                peer->Pump();
            GatherJournal();
            return done();
        },
        20.0);
}

void RunFrameCount(const std::vector<NetKitTestPeer*>& peers, int count)
{
    int frames = 0;
    // Counts the calls of the condition, one per frame: 3 gives three frames, while 0 and 1 both
    // give one.
    RunFrames(peers, [&] { return ++frames >= count; });
}

std::unique_ptr<NetKitTestPeer> Join(NetworkManager& network)
{
    auto peer = std::make_unique<NetKitTestPeer>();
    // Set before connecting, so that no call can arrive before the peer keeps them for CallsKept.
    peer->leaveRpcs = true;
    EXPECT_TRUE(peer->Connect(ServerAddress(network)));
    EXPECT_TRUE(RunFrames({peer.get()}, [&] { return HasKept(*peer, kNetIdConnectionRequestAccepted); }));
    // The request needs an open connection, hence the wait for the acceptance before it. The
    // player counts as joined only once the welcome is there.
    EXPECT_TRUE(peer->SendRaw({kMsgJoinRequest, 0, 0, 0, 1}, kNetReliableOrdered, ServerAddress(network)));
    EXPECT_TRUE(RunFrames({peer.get()}, [&] { return HasKept(*peer, kMsgWelcomeClient); }));
    return peer;
}

NetworkView& MakeTarget(const char* name, const NetworkViewID& id, const std::vector<const char*>& scripts)
{
    Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform", "NetworkView"});
    NetworkView& view = *static_cast<NetworkView*>(gameObject.FindComponent(kClassIDNetworkView));
    view.SetStateSynchronization(kStateSyncOff);
    EXPECT_TRUE(view.SetViewID(id));
    // The order of the list decides which script is asked first when several have a method of the
    // same name.
    for (const char* script : scripts)
    {
        std::string error;
        EXPECT_NE(AddComponent(gameObject, kClassIDMonoBehaviour, ScriptFor(script), &error), nullptr) << error;
    }
    return view;
}

NetBitStream CallHeader(const NetworkViewID& id, int mode, int relayTo)
{
    NetBitStream stream;
    WriteViewID(stream, id);
    stream.WriteBitsOf(UInt8(mode), 3);
    // Only the low two bits decide whether a relay part follows: modes 3 and 7 have one, mode 4
    // does not. With relayTo 2 it is a set bit and the word 2; with -1 it is a single clear bit.
    // In other modes relayTo is ignored.
    if ((mode & 3) == 3)
    {
        stream.WriteBit(relayTo >= 0);
        if (relayTo >= 0)
            stream.Write32(UInt32(relayTo));
    }
    return stream;
}

bool SendCall(NetKitTestPeer& peer, const SystemAddress& to, const std::string& name, const NetBitStream& payload,
              UInt64 timestamp)
{
    return peer.Peer().Rpc(name, payload, kNetHighPriority, kNetReliableOrdered, 0, to, false, &timestamp);
}

std::string& Journal()
{
    return gJournal;
}

void GatherJournal()
{
    MonoClass* journal = ScriptClass("Journal");
    if (journal == nullptr)
        return;
    // Appends, so output of several frames adds up. Clearing Journal() drops only what was
    // fetched; text still held by the scripts turns up at the next call.
    gJournal += MonoStringToUTF8(reinterpret_cast<MonoString*>(CallStaticMethodByName(journal, "Take", nullptr)));
}

bool JournalHas(const std::string& line)
{
    // The newline pins the end of the line but not its start: "Shared 5" is found in
    // "Receiver.Shared 5", not in "Shared 55".
    return gJournal.find(line + "\n") != std::string::npos;
}

std::vector<UInt8> LastInfoBytes()
{
    MonoClass* journal = ScriptClass("Journal");
    MonoClassField* field = mono_class_get_field_from_name(journal, "lastInfo");
    MonoObject* boxed = nullptr;
    // The field holds an object reference, so the call stores a pointer to the box, or null if no
    // script has set it.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), journal), field, &boxed);
    if (boxed == nullptr)
        return {};
    // The bytes lie inside a managed object and are copied out at once. Their number is the native
    // size, so the script's struct must have the same layout.
    const UInt8* bytes = static_cast<const UInt8*>(mono_object_unbox(boxed));
    return std::vector<UInt8>(bytes, bytes + sizeof(NetworkMessageInfo));
}

const std::vector<LoggedEntry>& Logged()
{
    return gLogged;
}

int CountLogged(const std::string& message)
{
    int count = 0;
    for (const LoggedEntry& entry : gLogged)
        count += entry.message == message ? 1 : 0;
    return count;
}

void ClearLogged()
{
    gLogged.clear();
}

namespace
{
Orvex::GameObject& PrefabPart(const char* name, bool withScript)
{
    Orvex::GameObject& part = CreateGameObject(name, {"Transform", "NetworkView"});
    if (withScript)
    {
        MonoClass* spawned = GetMonoManager().FindClassInAssembly("RpcScripts.dll", "", "Spawned");
        std::string error;
        EXPECT_NE(AddComponent(part, kClassIDMonoBehaviour, CreateMonoScriptForClass(spawned), &error), nullptr)
            << error;
    }
    return part;
}

} // namespace

Orvex::GameObject& MakePrefab(NetworkManager& network)
{
    Orvex::GameObject& root = PrefabPart("Spawn", true);
    Orvex::GameObject& child = PrefabPart("SpawnChild", true);
    // Attached before the root is deactivated, so the child becomes inactive along with it.
    child.QueryTransform()->SetParent(root.QueryTransform(), kNoSetParentOption);
    root.Deactivate(Orvex::kNormalDeactivate);
    network.SetPrefabForTests(kPrefabAsset, &root);
    network.SetPrefabForTests(kUnresolvedAsset, nullptr);
    return root;
}

NetworkViewID IDOfPlayer(NetworkManager& network, int player, UInt32 index)
{
    const NetworkViewIDAllocator& allocator = network.GetViewIDAllocator();
    const std::vector<UInt32>& owners = allocator.GetBatchOwners();
    for (size_t batch = 0; batch < owners.size(); ++batch)
    {
        // The first batch of the player wins. In batch 2 with a batch size of 100, index 5 gives
        // ID 205; an index of 100 or more would run into the next batch.
        if (int(owners[batch]) == player)
            return NetworkViewID::Allocated(UInt32(batch) * allocator.GetBatchSize() + index);
    }
    ADD_FAILURE() << "no batch of player " << player;
    return NetworkViewID();
}

NetBitStream InstantiateCall(const GUID& asset, UInt8 component, const std::vector<NetworkViewID>& ids, UInt32 group)
{
    NetBitStream stream;
    stream.Write32(group);
    for (UInt32 word : asset.data)
        stream.Write32(word);
    stream.Write8(component);
    for (float f : {1.0F, 2.0F, 3.0F, 0.0F, 0.0F, 0.0F, 1.0F})
        stream.WriteFloat(f);
    // The count comes before the IDs, so an empty list still writes a 0.
    stream.Write32(UInt32(ids.size()));
    for (const NetworkViewID& id : ids)
        WriteViewID(stream, id);
    return stream;
}

NetBitStream DestroyCall(const NetworkViewID& id)
{
    NetBitStream stream;
    WriteViewID(stream, id);
    return stream;
}

std::vector<NetworkViewID> ViewIDsOf(Orvex::GameObject& root)
{
    std::vector<NetworkViewID> ids;
    ids.push_back(static_cast<NetworkView*>(root.FindComponent(kClassIDNetworkView))->GetViewID());
    // Needs a root with at least one child, as MakePrefab builds it.
    Transform& child = root.QueryTransform()->GetChild(0);
    ids.push_back(static_cast<NetworkView*>(child.GetGameObject().FindComponent(kClassIDNetworkView))->GetViewID());
    return ids;
}

std::vector<NetKitRpcCall> CallsKept(NetKitTestPeer& peer, const std::string& name)
{
    std::vector<NetKitRpcCall> calls;
    for (const ReceivedPacket& packet : peer.Kept())
    {
        NetKitRpcCall call;
        std::string error;
        // Other messages are kept as well, such as the welcome; what does not parse as a call is
        // passed over without failing the test. Nothing is removed, so asking again gives the same
        // calls.
        if (ParseRpcPacket(packet.bytes.data(), packet.bytes.size(), call, error) && call.name == name)
            calls.push_back(call);
    }
    return calls;
}
} // namespace rpc_tests
