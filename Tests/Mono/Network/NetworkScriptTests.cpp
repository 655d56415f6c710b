// Scripts observed by network views pack and read their own state in
// OnSerializeNetworkView, in a running player: the bytes a script's state
// makes, the stream and the info each side sees, a script that throws, a
// stream kept past its call, and state travelling to and from kit test
// peers.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Support/ManagerDriving.h"
#include "Tests/Network/Support/RecordedLog.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

using namespace NetworkTestDriving;
using namespace NetworkTestLog;

namespace
{
const char kScripts[] = "NetworkScripts.dll";

// Script exceptions reach the log's entry callback, not its preprocessing.
std::vector<std::string> gExceptions;

// The list is not cleared anywhere; it starts empty for each test because each body runs in its
// own process.
void RecordException(const char* message, const char*, LogType type)
{
    if (type == kLogTypeException)
        gExceptions.push_back(message);
}

void RunInNetworkPlayer(const std::function<void(NetworkManager&)>& body)
{
    // The fresh process gives each body its own player, managers and script journal. The assertion
    // on the start leaves only this lambda, so a player that fails to start fails the test and the
    // body is skipped.
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Network/Data/ScriptNetwork"));
            NetworkManager::SetBindAddress("127.0.0.1");
            SetLogPreprocessCallback(&RecordLog);
            SetLogCallback(&RecordException, false);
            NetworkManager& network = GetNetworkManager();
            // Every frame is a send pass.
            network.SetSendRate(1.0e6F);
            body(network);
        });
}

MonoClass* ScriptClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// The method must be static, take no parameters and return a string, since its result is cast
// without a check.
std::string CallText(const char* className, const char* method)
{
    return MonoStringToUTF8(
        reinterpret_cast<MonoString*>(CallStaticMethodByName(ScriptClass(className), method, nullptr)));
}

// A game object with the script and a view observing it.
struct ScriptView
{
    MonoBehaviour* script = nullptr;
    NetworkView* view = nullptr;
};

// Adds the script first, then points the view at it, because the view observes the component and
// not the class. The tests pass mode 1 for views whose full state they use and 2 for those packed
// as a delta. Each view in a test needs an ID of its own.
ScriptView MakeScriptView(const char* className, int mode, const NetworkViewID& id)
{
    Orvex::GameObject& object = CreateGameObject(className, {"Transform", "NetworkView"});
    MonoScript* script = ScriptOfClass(ScriptClass(className));
    std::string error;
    ScriptView made;
    made.script = static_cast<MonoBehaviour*>(AddComponent(object, kClassIDMonoBehaviour, script, &error));
    EXPECT_EQ(error, "") << className;
    made.view = static_cast<NetworkView*>(object.FindComponent(kClassIDNetworkView));
    made.view->SetObserved(made.script);
    made.view->SetStateSynchronization(mode);
    EXPECT_TRUE(made.view->SetViewID(id));
    return made;
}

// Mono copies the raw bytes at the given address into the field, so T must have the managed
// field's exact size: SInt32 for int, MonoBoolean for bool, mono_unichar2 for char. This suits
// value types only; a reference field would need the object pointer itself.
template <class T> void SetField(MonoBehaviour& script, const char* name, T value)
{
    MonoClassField* field = mono_class_get_field_from_name(script.GetClass(), name);
    ASSERT_NE(field, nullptr) << name;
    mono_field_set_value(script.GetInstance(), field, &value);
}

// The same match of T to the managed type holds here. A missing field fails the test and gives a
// zeroed value, so the caller can go on.
template <class T> T GetField(MonoBehaviour& script, const char* name)
{
    T value{};
    MonoClassField* field = mono_class_get_field_from_name(script.GetClass(), name);
    EXPECT_NE(field, nullptr) << name;
    if (field != nullptr)
        mono_field_get_value(script.GetInstance(), field, &value);
    return value;
}

std::vector<UInt8> BytesOf(const NetBitStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A full state's identifier, view ID and values: nothing is stored, so every
// value that is not zero goes with a 1 flag bit (a bool without one).
struct ValueWriter
{
    NetBitStream stream;

    // Starts where a packed message stands after its timestamp, so the finished stream can be
    // compared with what PackFull returns.
    ValueWriter(int identifier, const NetworkViewID& id)
    {
        stream.Write8(UInt8(identifier));
        WriteViewID(stream, id);
    }
    ValueWriter& Int(SInt32 value)
    {
        // Zero costs one 0 bit; 7 costs a 1 bit and 32 value bits, 33 in all.
        stream.WriteBit(value != 0);
        if (value != 0)
            stream.Write32(UInt32(value));
        return *this;
    }
    ValueWriter& Floats(std::initializer_list<float> values)
    {
        // Each number has its own flag, also within a vector: 2.5, 1, 0, 3 gives the flags 1, 1,
        // 0, 1 and three floats, 4 + 96 = 100 bits.
        for (float value : values)
        {
            stream.WriteBit(value != 0.0F);
            if (value != 0.0F)
                stream.WriteFloat(value);
        }
        return *this;
    }
};

// The message PackState writes, after the timestamp marker and timestamp,
// and the message read back to its state part.
std::vector<UInt8> PackFull(NetworkView& view, NetBitStream& message)
{
    // Empty on each call, so the pack has no earlier values to compare with; what it stores here
    // is dropped on return.
    std::vector<UInt8> state;
    view.PackState(message, &state, nullptr, kMsgViewStateFull);
    std::vector<UInt8> bytes = BytesOf(message);
    message.ResetReadPointer();
    // Ten whole bytes are skipped: the marker, eight of timestamp and the message identifier. The
    // view ID's bits follow, and the read pointer then stands at the first value, where
    // UnpackState is to begin.
    message.IgnoreBits(8 * 10 + size_t(ViewIDCompactBitCount(view.GetViewID())));
    // Cuts the nine bytes of marker and timestamp, which change from run to run. A shorter message
    // comes back whole, so it shows as a mismatch instead of reading past the end.
    return bytes.size() < 9 ? bytes : std::vector<UInt8>(bytes.begin() + 9, bytes.end());
}

// State messages of one kind for one view that a peer kept.
size_t CountStates(const NetKitTestPeer& peer, int identifier, const NetworkViewID& id)
{
    size_t count = 0;
    for (const ReceivedPacket& packet : peer.Kept())
    {
        // Byte 9 is the identifier behind the marker and timestamp; a view ID needs at least one
        // byte more, hence the size check before the indexing.
        if (packet.bytes.size() <= 10 || packet.bytes[0] != kNetIdTimestamp || packet.bytes[9] != identifier)
            continue;
        NetBitStream stream(packet.bytes.data(), packet.bytes.size());
        stream.IgnoreBits(8 * 10);
        NetworkViewID found;
        // An ID that cannot be read is not compared and adds nothing.
        count += ReadViewID(stream, found) && found == id ? 1 : 0;
    }
    return count;
}

// The parts share one managed journal, and taking its text also empties it, so each part must take
// its own lines before the next one checks.
TEST(NetworkScriptTest, ScriptsPackAndReadTheirOwnStateWithTheStreamAndTheInfo)
{
    RunInNetworkPlayer(
        [](NetworkManager&)
        {
            // Stream and info: an int, a float and a vector.
            const NetworkViewID id = NetworkViewID::Scene(1, 0);
            ScriptView sender = MakeScriptView("StateScript", 1, id);
            // The receiver has another ID than the message. That does no harm, as its UnpackState
            // is called directly and no lookup by ID takes place.
            ScriptView receiver = MakeScriptView("StateScript", 1, NetworkViewID::Scene(2, 0));
            SetField(*sender.script, "count", SInt32(7));
            SetField(*sender.script, "speed", 2.5F);
            SetField(*sender.script, "place", Vector3f(1, 0, 3));
            NetBitStream message;
            ValueWriter expected(kMsgViewStateFull, id);
            // The values stand in the order the script serializes them: count, speed, then the
            // vector's x, y and z. The zero y shrinks to its flag bit.
            expected.Int(7).Floats({2.5F, 1.0F, 0.0F, 3.0F});
            EXPECT_EQ(PackFull(*sender.view, message), BytesOf(expected.stream));
            NetworkMessageInfo info;
            info.timestamp = 1.5;
            info.sender = 3;
            info.viewID = id;
            receiver.view->UnpackState(message, info, kMsgViewStateFull);
            EXPECT_EQ(GetField<SInt32>(*receiver.script, "count"), 7);
            EXPECT_EQ(GetField<float>(*receiver.script, "speed"), 2.5F);
            EXPECT_EQ(GetField<Vector3f>(*receiver.script, "place"), Vector3f(1, 0, 3));
            // The writing side sees -1 for both timestamp and sender; the reading side sees the
            // 1.5 and 3 set in the info above.
            EXPECT_EQ(CallText("Journal", "Take"), "write not reading -1 -1 SceneID: 1 Level Prefix: 0\n"
                                                   "read 1.5 3 SceneID: 1 Level Prefix: 0\n");

            // The stream alone: a bool, a char (its low 8 bits), a float and a
            // quaternion with their own deltas, a view ID.
            ScriptView alone = MakeScriptView("StreamOnlyScript", 2, NetworkViewID::Scene(3, 0));
            ScriptView aloneCopy = MakeScriptView("StreamOnlyScript", 2, NetworkViewID::Scene(4, 0));
            SetField(*alone.script, "flag", MonoBoolean(1));
            // Wider than eight bits on purpose: 0x141 is sent as 0x41. The sender's own field is
            // checked later to still hold 0x141, so writing does not change it.
            SetField(*alone.script, "letter", mono_unichar2(0x141));
            SetField(*alone.script, "angle", 0.75F);
            SetField(*alone.script, "turn", Quaternionf(0, 0, 0.6F, 0.8F));
            SetField(*alone.script, "other", NetworkViewID::Scene(5, 0));
            NetBitStream aloneMessage;
            alone.view->PackState(aloneMessage, nullptr, nullptr, kMsgViewStateDelta);
            NetBitStream aloneExpected;
            aloneExpected.Write8(kMsgViewStateDelta);
            WriteViewID(aloneExpected, alone.view->GetViewID());
            // No flag bits here: the bool is its own single bit, and the zeros of the quaternion
            // below are written as whole floats.
            aloneExpected.WriteBit(true);
            aloneExpected.Write8(0x41);
            aloneExpected.WriteFloat(0.75F);
            for (float value : {0.0F, 0.0F, 0.6F, 0.8F})
                aloneExpected.WriteFloat(value);
            WriteViewID(aloneExpected, NetworkViewID::Scene(5, 0));
            const std::vector<UInt8> aloneBytes = BytesOf(aloneMessage);
            // Stops the test before the iterator below could start past the end.
            ASSERT_GT(aloneBytes.size(), 9u);
            EXPECT_EQ(std::vector<UInt8>(aloneBytes.begin() + 9, aloneBytes.end()), BytesOf(aloneExpected));
            aloneMessage.ResetReadPointer();
            // PackFull is not used here, so its skip is repeated by hand: 80 bits of header and 16
            // for this scene view ID.
            aloneMessage.IgnoreBits(8 * 10 + 16);
            aloneCopy.view->UnpackState(aloneMessage, NetworkMessageInfo(), kMsgViewStateDelta);
            EXPECT_EQ(GetField<MonoBoolean>(*aloneCopy.script, "flag"), 1);
            EXPECT_EQ(GetField<mono_unichar2>(*aloneCopy.script, "letter"), 0x41);
            EXPECT_EQ(GetField<float>(*aloneCopy.script, "angle"), 0.75F);
            EXPECT_EQ(GetField<Quaternionf>(*aloneCopy.script, "turn"), Quaternionf(0, 0, 0.6F, 0.8F));
            EXPECT_EQ(GetField<NetworkViewID>(*aloneCopy.script, "other"), NetworkViewID::Scene(5, 0));
            EXPECT_EQ(GetField<mono_unichar2>(*alone.script, "letter"), 0x141);
            EXPECT_EQ(CallText("Journal", "Take"), "write alone\nread alone\n");

            // A stream kept past its call raises when used.
            ScriptView keeping = MakeScriptView("KeepingScript", 1, NetworkViewID::Scene(6, 0));
            NetBitStream kept;
            // Only the call matters, as it lets the script store the stream it is given; the bytes
            // are ignored.
            PackFull(*keeping.view, kept);
            // The native stream is still alive at this point, so the exception comes from the
            // finished call and not from a destroyed stream.
            EXPECT_EQ(CallText("KeepingScript", "UseKept"), "NullReferenceException");
            EXPECT_EQ(CallText("KeepingScript", "ReadKept"), "NullReferenceException");

            // An inactive script packs nothing.
            sender.script->GetGameObject().SetActiveRecursively(false);
            NetBitStream inactive;
            std::vector<UInt8> newState;
            // The false result and the untouched state show that nothing was packed, and the empty
            // journal below that the script was not even called.
            EXPECT_FALSE(sender.view->PackState(inactive, &newState, nullptr, kMsgViewStateFull));
            EXPECT_TRUE(newState.empty());
            EXPECT_EQ(CallText("Journal", "Take"), "");
        });
}

// Runs a server with one joined peer, first sending from the server to the peer and then the other
// way.
TEST(NetworkScriptTest, ScriptStatesTravelBetweenServerAndPlayersAndAThrowingScriptStopsOnlyItsOwnView)
{
    RunInNetworkPlayer(
        [](NetworkManager& network)
        {
            ASSERT_EQ(network.InitializeServer(8, 0, ""), 0);
            ScriptView throwing = MakeScriptView("ThrowingScript", 1, NetworkViewID::Scene(1, 0));
            ScriptView state = MakeScriptView("StateScript", 1, NetworkViewID::Scene(2, 0));
            SetField(*state.script, "count", SInt32(-4));
            auto player = Join(network);

            // The throwing script is logged; the pass goes on to the next view.
            ASSERT_TRUE(RunFrames(network, {player.get()},
                                  [&] { return CountStates(*player, kMsgViewStateFull, state.view->GetViewID()) == 1; }));
            // Guards the indexing on the next line.
            ASSERT_FALSE(gExceptions.empty());
            EXPECT_EQ(gExceptions[0], "InvalidOperationException: thrown while packing");
            // The throwing view still gets its one message out: the exception ends the script's
            // call, not the sending.
            EXPECT_EQ(CountStates(*player, kMsgViewStateFull, throwing.view->GetViewID()), 1u);

            // State from the player for a view it owns reaches the script with
            // the message's timestamp, the player and the view ID.
            const int playerID = network.GetPlayers()[0].playerID;
            ScriptView theirs = MakeScriptView("StateScript", 1, NetworkViewID::Allocated(10));
            // The state below is sent as the view's owner, so the allocated ID must belong to this
            // player.
            ASSERT_EQ(network.GetOwner(theirs.view->GetViewID()), playerID);
            // Drops the lines written while the earlier frames packed the server's own script.
            CallText("Journal", "Take");
            NetBitStream message;
            message.Write8(kNetIdTimestamp);
            // The timestamp is in milliseconds; the script sees 2500 as 2.5 seconds.
            message.Write64(2500);
            ValueWriter values(kMsgViewStateFull, theirs.view->GetViewID());
            values.Int(11).Floats({0.25F, 0.0F, 5.0F, 0.0F});
            // Copies by bits, not bytes, because the flag bits let the values end in the middle of
            // a byte.
            message.WriteStreamBits(values.stream.GetData(), values.stream.GetNumberOfBitsUsed());
            ASSERT_TRUE(player->SendRaw(BytesOf(message), kNetReliableOrdered, ServerAddress(network)));
            ASSERT_TRUE(RunFrames(network, {player.get()},
                                  [&] { return GetField<SInt32>(*theirs.script, "count") == 11; }));
            // One unpack sets the three fields, so once the count has arrived these can be checked
            // without further frames.
            EXPECT_EQ(GetField<float>(*theirs.script, "speed"), 0.25F);
            EXPECT_EQ(GetField<Vector3f>(*theirs.script, "place"), Vector3f(0, 5, 0));
            const std::string journal = CallText("Journal", "Take");
            // Searches for the line instead of comparing the whole text, since the server's
            // scripts may write lines of their own during the same frames.
            EXPECT_NE(journal.find("read 2.5 " + std::to_string(playerID) + " AllocatedID: 10\n"), std::string::npos)
                << journal;
        });
}
} // namespace
