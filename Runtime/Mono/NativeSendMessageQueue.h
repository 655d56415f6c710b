#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <string>
#include <vector>

// One argument of a message that native code sends to scripts. Texts and
// elements are owned; destroying an argument frees its elements depth first.
struct NativeSendMessageArgument
{
    enum Kind
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kList = 5,
    };

    // Any other kind means no argument.
    int kind = kNone;
    int integer = 0;
    float floating = 0.0F;
    // UTF-8; empty stands for none.
    std::string text;
    // The elements of a list, each of any kind, lists included. (The count is
    // the vector's size.)
    std::vector<NativeSendMessageArgument> elements;
};

// Call method M on the game object found by name N with argument A.
struct NativeSendMessageRequest
{
    // Empty stands for none.
    std::string objectName;
    std::string methodName;
    NativeSendMessageArgument argument;
};

// The process-wide queue through which native code outside the frame (a
// platform callback, a plug-in, another thread) sends messages to scripts.
// Any thread may add; the player loop drains it once a frame on the main
// thread. Every request is delivered once or reported and dropped; nothing is
// retried.
class NativeSendMessageQueue
{
public:
    // Appends a request under the mutex; the texts are copied. Safe from any
    // thread and from script code running inside Process (such a request is
    // delivered in the same drain).
    void Add(const char* objectName, const char* methodName, const NativeSendMessageArgument& argument);

    // Delivers every request in arrival order, then empties the list. The
    // mutex is held for the whole drain, script calls included, so another
    // thread's request waits for the next frame. Per request: the object is
    // looked up like GameObject.Find (active objects only; a leading "/"
    // accepts only root objects); not found prints "SendMessage: object %s not
    // found!" and the argument is not converted; found, the argument is
    // converted and the message sent to the script behaviours of its game
    // object; when none had the method, "SendMessage: object %s does not have
    // receiver for function %s!" is printed. Main thread.
    void Process();

    // The number of requests waiting.
    size_t GetRequestCount();

private:
    Mutex m_Mutex;
    std::vector<NativeSendMessageRequest> m_Requests;
};

// The queue, made empty on first use and kept until the process ends.
NativeSendMessageQueue& GetNativeSendMessageQueue();

// The managed value of an argument: a boxed Int32 (kind 2), a boxed Single
// (3), a string (4; invalid UTF-8 gives the empty string), an object array
// of the converted elements (5), null for any other kind. Lists nest at most
// 10 deep: a value below that (counted with a process-wide depth, main
// thread) converts to null without a message.
MonoObject* ConvertSendMessageArgument(const NativeSendMessageArgument& argument);
