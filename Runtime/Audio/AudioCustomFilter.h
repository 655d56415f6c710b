#pragma once

// A script's audio filter: a behaviour whose script has OnAudioFilterRead
// gets a kit DSP whose read callback hands each mixed block to the script on
// the mixer thread, through the manager's shared filter array, and plays what
// the script wrote back. The DSP sits in the wet group of a source on the same
// object, on the master group for a listener, or is played as the channel of a
// source without a clip.
//
// Main thread, except the read callback. The callback reads only what the
// filter copies for it (the behaviour's enabled flag, its script object and
// method) in atomics; before the behaviour's instance goes, the DSP is
// bypassed and a running block is waited for, so no callback runs script code
// of a released instance.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <atomic>

class AudioKitDSP;
class AudioSource;
class MonoBehaviour;
struct AudioKitDSPState;

class AudioCustomFilter
{
public:
    // Makes the DSP at once (when the kit is up).
    explicit AudioCustomFilter(MonoBehaviour& behaviour);
    // Releases the DSP.
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // An existing DSP only takes the current domain again; otherwise a new one
    // is made (a failure is logged), bypassed, for the current domain.
    void CreateDSP();
    AudioKitDSP* GetOrCreateDSP();
    AudioKitDSP* GetDSP() const { return m_DSP; }
    // Stops a source that plays the DSP, then releases it (the kit waits for a
    // running callback); a failure is logged.
    void ReleaseDSP();

    // The bypass, with the callback's copies of the behaviour taken anew.
    void SetBypass(bool bypass);
    // Bypassed, and no block runs the script any more, before the instance goes.
    void WillReleaseInstance();
    // The new instance is taken, and the bypass follows enabled and active.
    void InstanceChanged();

    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    MonoBehaviour& GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback.load(); }

    // Fills the script component's and the audio sources' seams (the audio
    // manager's class start-up); they stay filled.
    static void InstallSeams();

private:
    friend int AudioCustomFilterReadCallback(AudioKitDSPState* state, float* in, float* out, unsigned int frames,
                                             int inChannels, int outChannels);

    // The callback's copies, from the behaviour (main thread).
    void TakeBehaviourState();

    std::atomic<MonoDomain*> m_Domain{nullptr};
    AudioKitDSP* m_DSP = nullptr;
    MonoBehaviour& m_Behaviour;
    InstanceID m_BehaviourID;
    std::atomic<bool> m_InCallback{false};
    AudioSource* m_PlayingSource = nullptr;
    std::atomic<bool> m_Enabled{false};
    std::atomic<MonoObject*> m_ScriptObject{nullptr};
    std::atomic<MonoMethod*> m_Method{nullptr};
};

// The read callback of a filter's kit DSP (mixer thread): hands the block to
// the script and plays what it wrote back; always the kit's OK result.
int AudioCustomFilterReadCallback(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int inChannels,
                                  int outChannels);
