#pragma once

// Script code called by the audio kit's callbacks. The main thread (a
// channel's setPosition, a test mixing in place) calls straight in; any other
// thread (the mixer) is attached to the domain for the call and detached
// again. No handle from the attach means the thread is not attached (no
// attacher is installed, or other threads hold the attach table): then no
// managed code may run at all, since the runtime does not know the thread.
class MixerThreadScriptScope
{
public:
    explicit MixerThreadScriptScope(void* domain);
    ~MixerThreadScriptScope();
    MixerThreadScriptScope(const MixerThreadScriptScope&) = delete;
    MixerThreadScriptScope& operator=(const MixerThreadScriptScope&) = delete;

    // Whether managed code may run on this thread now.
    bool CanRunScripts() const { return m_CanRun; }

private:
    bool m_Attached = false;
    bool m_CanRun = false;
};
