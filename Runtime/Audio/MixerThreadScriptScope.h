#pragma once

// Script code called by the audio kit's callbacks. The main thread (a
// channel's setPosition, a test mixing in place) calls straight in. The kit's
// mixer thread attaches to the domain at its first call and stays attached
// while calls come block after block, waiting between them in a GC-safe
// region; it detaches after a block without a call (the filters and script
// clips went away) and as it ends (through the kit's mixer-thread hook, which
// the audio manager installs). Any other thread is attached for the call and
// detached again. No handle from the attach means the thread is not attached
// (no attacher is installed, or other threads hold the attach table): then no
// managed code may run at all, since the runtime does not know the thread.

#include "Runtime/Audio/Kit/AudioKitSystem.h"

class MixerThreadScriptScope
{
public:
    explicit MixerThreadScriptScope(void* domain);
    ~MixerThreadScriptScope();
    MixerThreadScriptScope(const MixerThreadScriptScope&) = delete;
    MixerThreadScriptScope& operator=(const MixerThreadScriptScope&) = delete;

    // Whether managed code may run on this thread now.
    bool CanRunScripts() const { return m_CanRun; }

    // The kit's mixer-thread hook.
    static void OnMixerThread(AudioKitMixerThreadEvent event);

private:
    // Attached for this scope only.
    bool m_Attached = false;
    // Inside the mixer thread's lasting attachment.
    bool m_OnMixer = false;
    bool m_CanRun = false;
};
