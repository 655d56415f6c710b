#include "Runtime/Audio/MixerThreadScriptScope.h"

#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Threads/Thread.h"

MixerThreadScriptScope::MixerThreadScriptScope(void* domain)
{
    if (Thread::CurrentThreadIsMainThread())
    {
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
    if (m_Attached)
        DetachFromScriptingDomain();
}
