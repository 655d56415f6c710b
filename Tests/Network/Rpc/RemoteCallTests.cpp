// Remote calls into scripts, sent by kit test peers to a started player that
// serves: the registered names, the arguments of every supported type, the
// errors, and the search over the scripts of a game object. Each test runs in
// a fresh process.

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Kit/NetKitCompressedString.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Network/Rpc/RpcTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace rpc_tests;

namespace
{
// A printf template with two slots, the method and then the script. Mismatch() fills it, and
// CountLogged compares whole messages, so any change in the logged wording must be made here too.
const char kMismatch[] = "Failed to invoke arriving RPC method because the parameters didn't match the function "
                         "declaration. '%s' of '%s'.";

std::string Mismatch(const char* method, const char* script)
{
    // The fixed text takes 108 characters, which leaves 147 for the two names; snprintf would cut
    // a longer pair, and the cut text would then match no log entry.
    char text[256];
    std::snprintf(text, sizeof(text), kMismatch, method, script);
    return text;
}

// Builds a whole payload for kTargetID: the call header, then each value as a 32-bit word with no
// count or type in front. With the default mode 0 the header ends after the mode bits, so the
// first value follows at once, not aligned to a byte.
NetBitStream Ints(std::initializer_list<SInt32> values, int mode = 0)
{
    NetBitStream stream = CallHeader(kTargetID, mode);
    for (SInt32 value : values)
        stream.Write32(UInt32(value));
    return stream;
}
} // namespace

TEST(RemoteCallTest, MarkedMethodsAreRegisteredOnceAndOnlyRegisteredNamesRun)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            // The data's script (Receiver) was bound while the global managers
            // loaded, before the network manager existed; SecondReceiver
            // binds now and shares the name Shared.
            const std::vector<std::string> before = GetKnownRPCNames();
            // Binding a script must not add a name twice, so the test asks for a count of exactly
            // one rather than mere presence.
            EXPECT_EQ(std::count(before.begin(), before.end(), "Numbers"), 1);
            MakeTarget("Target", kTargetID, {"Receiver", "SecondReceiver"});
            const std::vector<std::string> names = GetKnownRPCNames();
            // Comparing the whole vector checks several rules at once: the names come back sorted,
            // Shared is there once although two scripts have it, and NotMarked is absent.
            EXPECT_EQ(names, (std::vector<std::string>{"Bytes", "Fallback", "Flags", "Geometry", "InfoFirst",
                                                       "InfoLast", "InfoMiddle", "Numbers", "Routine", "Shared",
                                                       "Text", "Throws", "Unsupported", "View"}));

            // The peer runs registered names only.
            std::string error;
            NetBitStream packet;
            const NetBitStream payload = Ints({1});
            WriteRpcPacket(packet, "Shared", payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()), nullptr);
            // The packet is handed straight to the peer, so the return value tells only whether
            // the packet was accepted. The sender, port 9 on loopback, never joined; the peer
            // takes the packet all the same, because who may call is decided later, in ReceiveRPC.
            EXPECT_TRUE(network.GetPeer().ProcessRpcPacket(packet.GetData(), packet.GetNumberOfBytesUsed(),
                                                           SystemAddress(kLoopback, 9), error))
                << error;
            NetBitStream unmarked;
            WriteRpcPacket(unmarked, "NotMarked", payload.GetData(), UInt32(payload.GetNumberOfBitsUsed()), nullptr);
            // Same payload and sender as before, so the name alone makes the difference between
            // the two results.
            EXPECT_FALSE(network.GetPeer().ProcessRpcPacket(unmarked.GetData(), unmarked.GetNumberOfBytesUsed(),
                                                            SystemAddress(kLoopback, 9), error));
        });
}

TEST(RemoteCallTest, ArgumentsOfEverySupportedTypeReachTheMethod)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> client = Join(network);
            NetworkView& target = MakeTarget("Target", kTargetID, {"Receiver"});
            // Exactly the longest text a call may carry. The test of the errors uses one character
            // more and expects a refusal, so together they pin the limit from both sides.
            const std::string longText(kRPCMaximumStringCharacters, 'x');

            struct Row
            {
                const char* name;
                std::function<void(NetBitStream&)> write;
                std::string expected;
            };
            // Each writer appends only the arguments, since the loop has already written the
            // header. The stream names no types, so order and width have to follow the method's
            // parameters exactly; one wrong width would shift everything read after it.
            const std::vector<Row> rows = {
                {"Flags",
                 [](NetBitStream& s)
                 {
                     // A flag takes a single bit, so these two arguments fill two bits and not two
                     // bytes.
                     s.WriteBit(true);
                     s.WriteBit(false);
                 },
                 "Flags True False"},
                {"Numbers",
                 [](NetBitStream& s)
                 {
                     // The cast keeps the bit pattern: -7 travels as 0xFFFFFFF9 and has to come
                     // out as -7 on the script side.
                     s.Write32(UInt32(-7));
                     s.WriteFloat(2.5F);
                     s.Write32(3);
                 },
                 "Numbers -7 2.5 3"},
                {"Text",
                 [](NetBitStream& s)
                 {
                     // An empty text is a valid argument. The expected line has two spaces in a
                     // row because nothing stands between the length 0 and the number 5, and the 5
                     // shows that reading went on at the right bit.
                     WriteCompressedString(s, "");
                     s.Write32(5);
                 },
                 "Text 0  5"},
                {"Text",
                 [&](NetBitStream& s)
                 {
                     WriteCompressedString(s, longText);
                     s.Write32(9);
                 },
                 "Text 4096 xxxx 9"},
                {"Bytes",
                 [](NetBitStream& s)
                 {
                     // A byte array is a 32-bit length and then its bytes. Length 0 is followed
                     // directly by the next argument, here 1, which must not be taken for array
                     // content.
                     s.Write32(0);
                     s.Write32(1);
                 },
                 "Bytes 0 0 1"},
                {"Bytes",
                 [](NetBitStream& s)
                 {
                     // Three bytes, 1 + 2 + 3 = 6, then the number 2: the journal shows length,
                     // sum and the argument after the array.
                     s.Write32(3);
                     for (UInt8 b : {1, 2, 3})
                         s.Write8(b);
                     s.Write32(2);
                 },
                 "Bytes 3 6 2"},
                {"Geometry",
                 [](NetBitStream& s)
                 {
                     // Seven floats in a row fill two arguments, three for the first and four for
                     // the second. 0.5 has an exact binary form, so the printed text is
                     // predictable.
                     for (float f : {1.0F, 2.0F, 3.0F, 0.5F, 0.5F, 0.5F, 0.5F})
                         s.WriteFloat(f);
                 },
                 "Geometry 1 2 3 0.5 0.5 0.5 0.5"},
                {"View", [](NetBitStream& s) { WriteViewID(s, NetworkViewID::Allocated(360)); },
                 "View AllocatedID: 360"},
                {"InfoFirst", [](NetBitStream& s) { s.Write32(4); }, "InfoFirst 12.345 1 4"},
                {"InfoMiddle",
                 [](NetBitStream& s)
                 {
                     // The message info takes nothing from the stream, wherever it stands among
                     // the parameters. Only 4 and 5 are written, and the info appears between them
                     // in the journal, filled from the call's timestamp and sender.
                     s.Write32(4);
                     s.Write32(5);
                 },
                 "InfoMiddle 4 12.345 1 5"},
                {"InfoLast", [](NetBitStream& s) { s.Write32(6); }, "InfoLast 6 12.345 1"},
            };
            for (const Row& row : rows)
            {
                // One call is in flight at a time, with the journal emptied before it, so the
                // first text to arrive belongs to this row. The timestamp 12345 is in milliseconds
                // and reaches the script as 12.345 seconds.
                NetBitStream payload = CallHeader(kTargetID, 0);
                row.write(payload);
                Journal().clear();
                ASSERT_TRUE(SendCall(*client, ServerAddress(network), row.name, payload, 12345));
                EXPECT_TRUE(RunFrames({client.get()}, [&] { return !Journal().empty(); })) << row.expected;
                EXPECT_EQ(Journal(), row.expected + "\n");
            }
            // The info carries the view ID too.
            const std::vector<UInt8> info = LastInfoBytes();
            // LastInfoBytes gives an empty vector when no script has stored an info; stopping here
            // keeps the memcpy from reading past its end.
            ASSERT_EQ(info.size(), sizeof(NetworkMessageInfo));
            NetworkMessageInfo read;
            std::memcpy(&read, info.data(), sizeof(read));
            // These values come from the InfoLast row, the last one to run, so a row added after
            // it that takes an info would replace them.
            EXPECT_EQ(read.viewID, target.GetViewID());
            EXPECT_EQ(read.sender, 1);
            EXPECT_DOUBLE_EQ(read.timestamp, 12.345);
            // No row may have logged a warning or an error on the way, even if its journal line
            // was right.
            for (const LoggedEntry& entry : Logged())
                EXPECT_EQ(LogTypeFromMode(entry.mode), kLogTypeLog) << entry.message;
        });
}

TEST(RemoteCallTest, CallsThatCannotRunGiveTheirErrors)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> client = Join(network);
            NetworkView& target = MakeTarget("Target", kTargetID, {"Receiver"});
            MakeTarget("Bare", NetworkViewID::Scene(2, 0), {"SecondReceiver"});
            const std::string tooLong(kRPCMaximumStringCharacters + 1, 'x');

            struct Row
            {
                const char* name;
                NetBitStream payload;
                std::vector<std::string> errors;
                bool withView;
            };
            NetBitStream tooLongText = CallHeader(kTargetID, 0);
            // The text is one character over the limit, and the number after it is well formed, so
            // the length of the text is the only reason for the mismatch.
            WriteCompressedString(tooLongText, tooLong);
            tooLongText.Write32(1);
            NetBitStream hugeBytes = CallHeader(kTargetID, 0);
            // Claims 2147483647 bytes while only 32 more bits follow. The call has to end as a
            // mismatch like any other bad argument.
            hugeBytes.Write32(0x7FFFFFFF);
            hugeBytes.Write32(1);
            const std::string notInTarget =
                "RPC call failed because the function '%s' does not exist in any script attached to'Target'";
            // Works on a copy of the template each time and replaces its two-character slot with
            // the method name.
            auto missing = [&](const char* name)
            {
                std::string text = notInTarget;
                text.replace(text.find("%s"), 2, name);
                return text;
            };
            // A mismatch in one script does not end the search. With Receiver as the only script
            // it goes on, finds nothing else and adds the second error, hence two texts in the
            // first four rows. Numbers fails there because one integer is sent where three values
            // are needed. Errors beyond the listed ones are not checked.
            const std::vector<Row> rows = {
                {"Numbers", Ints({1}), {Mismatch("Numbers", "Receiver"), missing("Numbers")}, true},
                {"Unsupported", Ints({1}), {Mismatch("Unsupported", "Receiver"), missing("Unsupported")}, true},
                {"Text", tooLongText, {Mismatch("Text", "Receiver"), missing("Text")}, true},
                {"Bytes", hugeBytes, {Mismatch("Bytes", "Receiver"), missing("Bytes")}, true},
                {"NotMarked",
                 Ints({1}),
                 {"RPC call failed because the function 'NotMarked' in 'Receiver' does not have the RPC attribute. You "
                  "need to add the RPC attribute in front of the function declaration"},
                 true},
                {"Numbers",
                 CallHeader(NetworkViewID::Scene(2, 0), 0),
                 {"RPC call failed because the function 'Numbers' does not exist in any script attached to'Bare'"},
                 false},
                {"Flags",
                 CallHeader(NetworkViewID::Allocated(999), 0),
                 {"Could't invoke RPC function 'Flags' because the networkView 'AllocatedID: 999' doesn't exist"},
                 false},
            };
            // NotMarked is not a call name of the peer: it is delivered to the
            // handler as a name of another marked method would be.
            for (const Row& row : rows)
            {
                ClearLogged();
                Journal().clear();
                NetKitRpcParameters call;
                // The call holds a bare pointer into this copy, which therefore has to live until
                // ReceiveRPC returns.
                NetBitStream payload = row.payload;
                call.input = payload.GetData();
                call.bitCount = UInt32(payload.GetNumberOfBitsUsed());
                call.sender = client->Address();
                call.sender.binaryAddress = kLoopback;
                call.functionName = row.name;
                call.recipient = &network.GetPeer();
                ReceiveRPC(call);
                // No frame runs in this loop, so the journal has to be fetched by hand; otherwise
                // the check for an empty one would pass even if a method had run.
                GatherJournal();
                EXPECT_EQ(Journal(), "") << row.name;
                for (const std::string& error : row.errors)
                {
                    EXPECT_EQ(CountLogged(error), 1) << error;
                    for (const LoggedEntry& entry : Logged())
                    {
                        if (entry.message == error && row.withView)
                        {
                            // The entry has to point at the network view, not at the script or the
                            // game object.
                            EXPECT_EQ(entry.instanceID, target.GetInstanceID()) << error;
                        }
                    }
                }
            }

            // A view whose group the sender may not send: ignored.
            network.SetDebugLevel(1);
            ClearLogged();
            NetBitStream payload = Ints({1});
            NetKitRpcParameters call;
            call.input = payload.GetData();
            call.bitCount = UInt32(payload.GetNumberOfBitsUsed());
            // An address no player has. Shared with one integer is a call that would otherwise
            // run, so the sender is the only reason it is ignored.
            call.sender = SystemAddress(kLoopback, 9);
            call.functionName = "Shared";
            call.recipient = &network.GetPeer();
            ReceiveRPC(call);
            GatherJournal();
            EXPECT_EQ(Journal(), "");
            EXPECT_EQ(CountLogged("RPC Shared is ignored since the group of the network view is disabled."), 1);
        });
}

TEST(RemoteCallTest, TheFirstScriptThatTakesTheCallRunsItAndFailuresMoveOn)
{
    RunInFreshProcess(
        []
        {
            NetworkManager& network = StartServer();
            std::unique_ptr<NetKitTestPeer> client = Join(network);
            MakeTarget("Target", kTargetID, {"Receiver", "SecondReceiver"});
            struct Row
            {
                const char* name;
                NetBitStream payload;
                std::string journal;
            };
            // Shared stops at the first script that takes it. Fallback is not taken by Receiver
            // and passes to the second. Throws writes its line in Receiver, fails, and is then
            // tried in the second script as well, so both lines appear.
            const std::vector<Row> rows = {
                {"Shared", Ints({5}), "Receiver.Shared 5\n"},
                {"Fallback", Ints({6}), "Second.Fallback 6\n"},
                {"Throws", Ints({7}), "Receiver.Throws 7\nSecond.Throws 7\n"},
            };
            for (const Row& row : rows)
            {
                Journal().clear();
                ClearLogged();
                ASSERT_TRUE(SendCall(*client, ServerAddress(network), row.name, row.payload, 1));
                // Waiting for the exact journal is also the check: had both scripts run Shared in
                // one frame, the text would never be equal and the wait would time out.
                EXPECT_TRUE(RunFrames({client.get()}, [&] { return Journal() == row.journal; })) << Journal();
            }
            // The log is cleared before each row, so what is left here belongs to Throws. That row
            // has to stay last.
            bool thrown = false;
            for (const LoggedEntry& entry : Logged())
            {
                if (entry.message.find("thrown by an RPC") != std::string::npos)
                {
                    thrown = true;
                    EXPECT_NE(entry.stackTrace.find("Receiver"), std::string::npos) << entry.stackTrace;
                }
            }
            EXPECT_TRUE(thrown);

            // A method returning an enumerator runs on as a coroutine.
            Journal().clear();
            ASSERT_TRUE(SendCall(*client, ServerAddress(network), "Routine", Ints({8}), 1));
            // The first part runs when the call arrives and the rest in the player loop, so frames
            // are run until the second line is there; the comparison below then checks the order
            // and that neither part ran twice.
            EXPECT_TRUE(RunFrames({client.get()}, [&] { return JournalHas("Routine resumed 8"); }));
            EXPECT_EQ(Journal(), "Routine start 8\nRoutine resumed 8\n");
        });
}
