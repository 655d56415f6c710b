// The queue through which native code sends messages to scripts, drained by
// the player loop.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/NativeSendMessageQueue.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The kind says which field counts; the helpers here set the kind and the one field that belongs
// to it.
NativeSendMessageArgument Integer(int value)
{
    NativeSendMessageArgument argument;
    argument.kind = NativeSendMessageArgument::kInteger;
    argument.integer = value;
    return argument;
}

NativeSendMessageArgument Floating(float value)
{
    NativeSendMessageArgument argument;
    argument.kind = NativeSendMessageArgument::kFloat;
    argument.floating = value;
    return argument;
}

// Takes UTF-8 bytes unchecked; a test below passes invalid ones on purpose.
NativeSendMessageArgument Text(const char* value)
{
    NativeSendMessageArgument argument;
    argument.kind = NativeSendMessageArgument::kText;
    argument.text = value;
    return argument;
}

// Elements may be lists themselves, which is how Nested builds its levels.
NativeSendMessageArgument ArgumentList(std::vector<NativeSendMessageArgument> elements)
{
    NativeSendMessageArgument argument;
    argument.kind = NativeSendMessageArgument::kList;
    argument.elements = std::move(elements);
    return argument;
}

// A list of lists, depth levels in all, with value innermost.
NativeSendMessageArgument Nested(int depth, const NativeSendMessageArgument& value)
{
    NativeSendMessageArgument argument = value;
    // Each round wraps the value so far in a new one-element list. Depth 0 returns the value
    // itself, depth 2 with 7 gives [[7]].
    for (int level = 0; level < depth; ++level)
        argument = ArgumentList({argument});
    return argument;
}

// The journal text expected for Nested: Brackets(2, \"i:7\") is \"[[i:7]]\".
std::string Brackets(int depth, const std::string& inner)
{
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

// Runs one frame and returns what the player printed meanwhile.
std::string FramePrints()
{
    // Captures cannot be nested, so this one is ended before returning. Requests queued beforehand
    // are delivered inside PlayerLoop, their complaints landing in the returned text.
    testing::internal::CaptureStdout();
    PlayerLoop();
    return testing::internal::GetCapturedStdout();
}

TEST(NativeSendMessageQueueTest, ArgumentsArriveConvertedByKind)
{
    RunInScriptPlayer(
        []
        {
            MonoBehaviour* receiver = AddScript(MakeGameObject("Target"), "Receiver");
            const std::string ping = "Ping:" + IDText(*receiver) + ":";
            // No argument reaches a method without parameters.
            NativeSendMessageArgument unknown;
            // A kind outside the known ones has to behave like no argument at all, so it shares
            // the loop with the default-constructed argument.
            unknown.kind = 7;
            for (const NativeSendMessageArgument& none : {NativeSendMessageArgument(), unknown})
            {
                GetNativeSendMessageQueue().Add("Target", "Hello", none);
                EXPECT_EQ(FramePrints(), "");
                EXPECT_EQ(TakeJournal(), "Hello:" + IDText(*receiver));
            }

            struct Case
            {
                const char* label;
                NativeSendMessageArgument argument;
                std::string expected;
            };
            // Ten levels are carried over. Nine lists put the value on level ten, where it still
            // arrives. With eleven lists the eleventh is itself too deep and becomes null, so the
            // text equals that of ten. Invalid UTF-8 arrives as an empty string.
            const Case cases[] = {
                {"integer", Integer(-42), "i:-42"},
                {"float", Floating(1.5F), "f:1.5"},
                {"text", Text("grüß"), "s:grüß"},
                {"invalid UTF-8 text", Text("\xff\xfe"), "s:"},
                {"list of three", ArgumentList({Integer(1), Floating(2.5F), Text("three")}), "[i:1,f:2.5,s:three]"},
                {"empty list", ArgumentList({}), "[]"},
                {"nine levels", Nested(9, Integer(7)), Brackets(9, "i:7")},
                // The value inside the tenth list is the eleventh level: null.
                {"ten levels", Nested(10, Integer(7)), Brackets(10, "null")},
                {"eleven levels", Nested(11, Integer(7)), Brackets(10, "null")},
            };
            for (const Case& test : cases)
            {
                // One request per frame, with the journal taken each time, so a wrong conversion
                // is reported under its own label.
                GetNativeSendMessageQueue().Add("Target", "Ping", test.argument);
                EXPECT_EQ(FramePrints(), "") << test.label;
                EXPECT_EQ(TakeJournal(), ping + test.expected) << test.label;
            }
        });
}

TEST(NativeSendMessageQueueTest, RequestsArriveInOrderAndAUndeliverableOneIsReported)
{
    RunInScriptPlayer(
        []
        {
            MonoBehaviour* root = AddScript(MakeGameObject("Target"), "Receiver");
            Orvex::GameObject& holder = MakeGameObject("Holder");
            MonoBehaviour* nested = AddScript(MakeGameObject("Nested", &holder), "Receiver");
            AddScript(MakeGameObject("Mute"), "Silent");
            NativeSendMessageQueue& queue = GetNativeSendMessageQueue();
            // Nothing is delivered yet: the seven requests wait for the frame below, which takes
            // them in this order.
            queue.Add("Target", "Ping", Integer(1));
            queue.Add("/Target", "Ping", Integer(2));
            // A leading slash finds only root objects.
            queue.Add("/Nested", "Hello", NativeSendMessageArgument());
            queue.Add("Holder/Nested", "Hello", NativeSendMessageArgument());
            queue.Add("Nowhere", "Hello", NativeSendMessageArgument());
            queue.Add("Mute", "Hello", NativeSendMessageArgument());
            // Null names are accepted and act as empty ones, hence the two spaces in the last
            // message expected below.
            queue.Add(nullptr, nullptr, NativeSendMessageArgument());
            EXPECT_EQ(FramePrints(), "SendMessage: object /Nested not found!\n"
                                     "SendMessage: object Nowhere not found!\n"
                                     "SendMessage: object Mute does not have receiver for function Hello!\n"
                                     "SendMessage: object  not found!\n");
            // Requests that find no object or no receiver do not hold up the others. Nested hears
            // Hello once, through its full path.
            EXPECT_EQ(TakeJournal(),
                      "Ping:" + IDText(*root) + ":i:1 Ping:" + IDText(*root) + ":i:2 Hello:" + IDText(*nested));
            // Each frame empties the queue: nothing is retried.
            EXPECT_EQ(queue.GetRequestCount(), 0u);
            EXPECT_EQ(FramePrints(), "");
        });
}

TEST(NativeSendMessageQueueTest, AScriptsRequestArrivesInTheSameDrainAnotherThreadsInTheNextFrame)
{
    RunInScriptPlayer(
        []
        {
            AddScript(MakeGameObject("Relay"), "Relay");
            MonoBehaviour* relayed = AddScript(MakeGameObject("Relayed"), "Receiver");
            NativeSendMessageQueue& queue = GetNativeSendMessageQueue();

            // The Relay script queues a further request while this one is being delivered. The
            // drain goes on until that one is delivered too, so one frame gives both journal
            // entries and leaves the queue empty.
            queue.Add("Relay", "Forward", NativeSendMessageArgument());
            PlayerLoop();
            EXPECT_EQ(TakeJournal(), "Forward Hello:" + IDText(*relayed));
            EXPECT_EQ(queue.GetRequestCount(), 0u);

            queue.Add("Relay", "ForwardFromThread", NativeSendMessageArgument());
            PlayerLoop();
            // The thread is joined before the count is read, so that its request is certain to be
            // in the queue. The journal shows that the frame before did not deliver it.
            EXPECT_FALSE(JoinQueueingThread());
            EXPECT_EQ(TakeJournal(), "ForwardFromThread");
            EXPECT_EQ(queue.GetRequestCount(), 1u);
            // The waiting request is delivered by the next frame without being queued again.
            PlayerLoop();
            EXPECT_EQ(TakeJournal(), "Hello:" + IDText(*relayed));
        });
}
} // namespace
