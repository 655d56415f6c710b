#include "Runtime/Audio/MixerThreadScriptScope.h"

#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// A mixer thread's lasting attachment.
struct MixerAttachment
{
    // Set from the thread's start to its end by the kit's hook.
    bool onMixer = false;
    bool attached = false;
    // A scope opened since the last block ended.
    bool calledInBlock = false;
    // Scopes open now (a callback's script may log through a script handler).
    int depth = 0;
    // The GC-safe region the thread waits in between its scopes.
    void* safeRegion = nullptr;
};
constinit thread_local MixerAttachment tMixer;

void ReleaseMixerAttachment()
{
    if (!tMixer.attached)
        return;
    LeaveScriptingSafeRegion(tMixer.safeRegion);
    tMixer.safeRegion = nullptr;
    DetachFromScriptingDomain();
    tMixer.attached = false;
}
} // namespace

MixerThreadScriptScope::MixerThreadScriptScope(void* domain)
{
    if (Thread::CurrentThreadIsMainThread())
    {
        m_CanRun = true;
        return;
    }
    if (tMixer.onMixer)
    {
        tMixer.calledInBlock = true;
        if (!tMixer.attached)
        {
            void* handle = nullptr;
            AttachToScriptingDomainIfNeeded(&handle, domain);
            if (handle == nullptr)
                return;
            tMixer.attached = true;
        }
        else if (tMixer.depth == 0)
        {
            LeaveScriptingSafeRegion(tMixer.safeRegion);
            tMixer.safeRegion = nullptr;
        }
        ++tMixer.depth;
        m_OnMixer = true;
        m_CanRun = true;
        return;
    }
    void* handle = nullptr;
    AttachToScriptingDomainIfNeeded(&handle, domain);
    m_Attached = handle != nullptr;
    m_CanRun = m_Attached;
}

MixerThreadScriptScope::~MixerThreadScriptScope()
{
    if (m_OnMixer)
    {
        if (--tMixer.depth == 0)
            tMixer.safeRegion = EnterScriptingSafeRegion();
        return;
    }
    if (m_Attached)
        DetachFromScriptingDomain();
}

void MixerThreadScriptScope::OnMixerThread(AudioKitMixerThreadEvent event)
{
    switch (event)
    {
    case AudioKitMixerThreadEvent::Started:
        tMixer = MixerAttachment();
        tMixer.onMixer = true;
        break;
    case AudioKitMixerThreadEvent::BlockMixed:
        if (!tMixer.calledInBlock)
            ReleaseMixerAttachment();
        tMixer.calledInBlock = false;
        break;
    case AudioKitMixerThreadEvent::Ending:
        ReleaseMixerAttachment();
        tMixer.onMixer = false;
        break;
    }
}
