/*
 * Brings Game Center results to static methods of the scripts' platform class, in two ways.
 * GameCenterQueueCallback stores a method name and an optional number from whichever thread calls
 * it, and GameCenterProcessCallbackQueue, hooked into the player loop, runs the oldest entry, one
 * per call. GameCenterCallStatic instead calls at once on the current thread, which
 * GameCenterHandlerAttach first attaches to the scripting domain when it is not the main thread.
 */
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"

#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

#include <atomic>
#include <deque>
#include <mutex>

#include <mono/metadata/appdomain.h>

namespace
{
// Function-local statics: usable from any thread before main's first frame,
// whatever the order of static initialisation.
std::recursive_mutex& QueueMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::deque<GameCenterCallbackRecord>& Queue()
{
    static std::deque<GameCenterCallbackRecord> queue;
    return queue;
}

std::atomic<MonoDomain*> gGameCenterDomain{nullptr};

MonoClass* GameCenterPlatformClass()
{
    return GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform);
}

void CallStaticAttached(const char* methodName, void** arguments)
{
    GameCenterHandlerAttach attach;
    if (!attach.IsUsable())
    {
        ErrorString(Format("Game Center could not call %s: no thread attachment is free for this thread.", methodName));
        return;
    }
    CallStaticMethodByName(GameCenterPlatformClass(), methodName, arguments);
}
} // namespace

void GameCenterQueueCallback(const char* methodName)
{
    GameCenterQueueCallback(methodName, kGameCenterNoArgument);
}

void GameCenterQueueCallback(const char* methodName, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    // Stores the pointer, not the text, so methodName must stay valid until the entry has run; a
    // string literal does.
    Queue().push_back(GameCenterCallbackRecord{methodName, value});
}

void GameCenterProcessCallbackQueue()
{
    // Held during the managed call, so pushes from other threads wait for it. The mutex is
    // recursive because a script may queue another callback from inside the call.
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    std::deque<GameCenterCallbackRecord>& queue = Queue();
    if (queue.empty())
        return;
    // Copied: a push from inside the call may move the deque's elements.
    GameCenterCallbackRecord record = queue.front();
    if (record.methodName != nullptr)
    {
        void* arguments[] = {&record.argument};
        // kGameCenterNoArgument marks a method without parameters, so that number cannot itself be
        // sent as a value.
        CallStaticMethodByName(GameCenterPlatformClass(), record.methodName,
                               record.argument == kGameCenterNoArgument ? nullptr : arguments);
    }
    queue.pop_front();
}

void GameCenterClearCallbackQueue()
{
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    Queue().clear();
}

int GameCenterGetQueuedCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(QueueMutex());
    return int(Queue().size());
}

void GameCenterCallStatic(const char* methodName, void* objectOrRecord, int32_t index)
{
    // Mono takes an object as the pointer itself but a value type by address, hence &index.
    void* arguments[] = {objectOrRecord, &index};
    CallStaticAttached(methodName, arguments);
}

void GameCenterCallStatic(const char* methodName, MonoObject* object)
{
    void* arguments[] = {object};
    CallStaticAttached(methodName, arguments);
}

void GameCenterCallStatic(const char* methodName, int32_t value)
{
    void* arguments[] = {&value};
    CallStaticAttached(methodName, arguments);
}

GameCenterHandlerAttach::GameCenterHandlerAttach() : m_Attached(false), m_Usable(true)
{
    // The main thread is usable as it is. m_Attached stays false, so the destructor does not
    // detach it.
    if (Thread::CurrentThreadIsMainThread())
        return;
    m_Attached = AttachToScriptingDomain(GetGameCenterDomain()) != nullptr;
    m_Usable = m_Attached;
}

GameCenterHandlerAttach::~GameCenterHandlerAttach()
{
    if (m_Attached)
        DetachFromScriptingDomain();
}

void SetGameCenterDomain(MonoDomain* domain)
{
    MonoDomain* expected = nullptr;
    // Swaps only while the stored domain is null: the first non-null domain stays and later calls
    // change nothing.
    gGameCenterDomain.compare_exchange_strong(expected, domain);
}

MonoDomain* GetGameCenterDomain()
{
    MonoDomain* domain = gGameCenterDomain.load();
    // Before a domain is set, handlers attach to Mono's root domain.
    return domain != nullptr ? domain : mono_get_root_domain();
}

void InstallGameCenterPlayerLoopSeam()
{
    GetPlayerLoopSeams().gameCenterProcessCallbackQueue = &GameCenterProcessCallbackQueue;
}
