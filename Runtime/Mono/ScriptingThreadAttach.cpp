#include "Runtime/Mono/ScriptingThreadAttach.h"

#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Threads/Mutex.h"

#include <pthread.h>

#include <mono/metadata/threads.h>

// The runtime's API for GC-safe regions entered and left in different frames
// (mono/utils/mono-threads-api.h, which Debian's mono-2 headers leave out).
// stackdata: an address in the caller's frame, where the thread's live stack
// begins for the collector while it is in the region.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackdata);
extern "C" void mono_threads_exit_gc_safe_region_unbalanced(void* cookie, void** stackdata);

namespace
{
constexpr int kAttachTableSize = 4;

struct AttachEntry
{
    pthread_t thread{};
    MonoThread* runtimeThread = nullptr;
    int count = 0;
};

Mutex gAttachMutex;
AttachEntry gAttachTable[kAttachTableSize];

// The calling thread's entry; null when it has none. The caller holds the
// mutex.
AttachEntry* FindCallingThreadEntry()
{
    const pthread_t self = pthread_self();
    for (AttachEntry& entry : gAttachTable)
    {
        if (entry.count > 0 && pthread_equal(entry.thread, self))
            return &entry;
    }
    return nullptr;
}

void* Identity()
{
    return reinterpret_cast<void*>(pthread_self());
}
} // namespace

void* AttachToScriptingDomain(MonoDomain* domain)
{
    MutexAutoLock lock(gAttachMutex);
    // The whole table is searched first: an in-order scan that claimed the
    // first free entry would give a thread whose entry follows a free one a
    // second entry, and its first detach would detach it while the other
    // entry still counts.
    if (AttachEntry* entry = FindCallingThreadEntry())
    {
        ++entry->count;
        return Identity();
    }
    for (AttachEntry& entry : gAttachTable)
    {
        if (entry.count == 0)
        {
            entry.thread = pthread_self();
            entry.runtimeThread = mono_thread_attach(domain);
            entry.count = 1;
            return Identity();
        }
    }
    return nullptr;
}

bool DetachFromScriptingDomain()
{
    MutexAutoLock lock(gAttachMutex);
    AttachEntry* entry = FindCallingThreadEntry();
    if (entry == nullptr)
        return false;
    if (--entry->count == 0)
    {
        mono_thread_detach(entry->runtimeThread);
        *entry = AttachEntry();
    }
    return true;
}

int GetScriptingAttachCount()
{
    MutexAutoLock lock(gAttachMutex);
    const AttachEntry* entry = FindCallingThreadEntry();
    return entry != nullptr ? entry->count : 0;
}

void* EnterScriptingSafeRegion()
{
    void* stackdata = nullptr;
    return mono_threads_enter_gc_safe_region_unbalanced(&stackdata);
}

void LeaveScriptingSafeRegion(void* cookie)
{
    void* stackdata = nullptr;
    mono_threads_exit_gc_safe_region_unbalanced(cookie, &stackdata);
}

void InstallMonoScriptingDomainAttacher()
{
    SetScriptingDomainAttacher([](void* domain) { return AttachToScriptingDomain(static_cast<MonoDomain*>(domain)); });
}
