/*
 * Holds one process-wide callback in an atomic, so that installing it may overlap with threads
 * attaching through it.
 */
#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"

#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include <atomic>

namespace
{
std::atomic<ScriptingDomainAttacher> gAttacher{nullptr};
} // namespace

void SetScriptingDomainAttacher(ScriptingDomainAttacher attacher)
{
    gAttacher.store(attacher);
}

void AttachToScriptingDomainIfNeeded(void** handle, void* domain)
{
    if (handle == nullptr)
        return;
    *handle = nullptr;
    // Loaded once, so the pointer checked for null is the one called, whatever is stored
    // meanwhile.
    const ScriptingDomainAttacher attacher = gAttacher.load();
    if (attacher == nullptr || GetMainRunLoop().IsLoopThread())
        return;
    *handle = attacher(domain);
}
