#pragma once

// How the game service's answers reach the scripts' social platform: a reply
// is a static method of the managed GameCenterPlatform called by name, either
// at once from the completion handler or later from a queue that the player
// loop drains one reply per frame. Usable from any thread before the first
// frame.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

// The argument value that means "call with no argument".
constexpr int32_t kGameCenterNoArgument = -1000;

// One pending reply. The name is one of the bridge's literals, never freed.
struct GameCenterCallbackRecord
{
    const char* methodName;
    int32_t argument;
};

// Pushes a reply, under the queue's recursive mutex (a delivered method may
// push in turn).
void GameCenterQueueCallback(const char* methodName);
void GameCenterQueueCallback(const char* methodName, int32_t value);
// Delivers the oldest queued reply, if any, holding the queue's mutex during
// the managed call (a push from another thread waits for it). A method the
// managed class lacks is reported and the record dropped all the same.
void GameCenterProcessCallbackQueue();
// Drops every queued reply (the application ends, or a test starts afresh).
void GameCenterClearCallbackQueue();
// Queued replies.
int GameCenterGetQueuedCallbackCount();

// Calls the static method now: with an object (a reference, or the address of
// a value-type record) and an index, with one object, or with one value. A
// thread other than the main one is attached to the game service's domain
// for the call and detached afterwards; when the attach table is full,
// nothing is called and an error names the method.
void GameCenterCallStatic(const char* methodName, void* objectOrRecord, int32_t index);
void GameCenterCallStatic(const char* methodName, MonoObject* object);
void GameCenterCallStatic(const char* methodName, int32_t value);

// Attaches a completion handler's thread (other than the main one) to the
// game service's domain for the handler's whole run, for handlers that make
// managed objects before they answer. IsUsable is false when the attach table
// was full: the handler must not touch managed code then.
class GameCenterHandlerAttach
{
public:
    GameCenterHandlerAttach();
    ~GameCenterHandlerAttach();
    GameCenterHandlerAttach(const GameCenterHandlerAttach&) = delete;
    GameCenterHandlerAttach& operator=(const GameCenterHandlerAttach&) = delete;

    bool IsUsable() const { return m_Usable; }

private:
    bool m_Attached;
    bool m_Usable;
};

// The domain completion handlers on other threads attach to; until the
// platform state records one, the runtime's root domain (every assembly loads
// into it).
void SetGameCenterDomain(MonoDomain* domain);
MonoDomain* GetGameCenterDomain();

// Puts GameCenterProcessCallbackQueue on the player loop's end-of-frame seam.
void InstallGameCenterPlayerLoopSeam();
