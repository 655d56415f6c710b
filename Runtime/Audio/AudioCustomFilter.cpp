/*
 * Runs a script's audio filter method as a DSP on the mixer thread, with one filter object bound
 * to one MonoBehaviour. CreateDSP registers the read callback with the filter itself as user data
 * and leaves the DSP bypassed until SetBypass or InstanceChanged lifts that. The enabled flag,
 * script object, method and domain are stored as atomics, which the callback loads for each block.
 * WillReleaseInstance has to run before the script object goes away, since it cuts the callback
 * off and waits. InstallSeams publishes these operations as function hooks that pass the filter
 * around as void*.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioCustomFilterSeams.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MixerThreadScriptScope.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentSeams.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
AudioKitSystem* GetAudioSystemIfExists()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetSystem() : nullptr;
}

// The pointer must have started as an AudioCustomFilter*, as the create hook returns it, because a
// static_cast from void* checks nothing.
AudioCustomFilter* FilterOf(void* filter)
{
    return static_cast<AudioCustomFilter*>(filter);
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour)
    : m_Behaviour(behaviour), m_BehaviourID(behaviour.GetInstanceID())
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    ReleaseDSP();
}

// Does nothing without an audio system, so m_DSP may still be null afterwards and a later
// GetOrCreateDSP tries again. When a DSP exists already, only the domain is refreshed.
void AudioCustomFilter::CreateDSP()
{
    if (m_DSP == nullptr)
    {
        AudioKitSystem* system = GetAudioSystemIfExists();
        if (system == nullptr)
            return;
        AudioKitDSPDescription description;
        description.channels = 0;
        description.read = &AudioCustomFilterReadCallback;
        // The callback gets back to this object through the raw pointer, so the filter must
        // outlive its DSP; the destructor releases the DSP for that reason.
        description.userData = this;
        AudioKitDSP* dsp = nullptr;
        if (!CheckAudioKitResult(system->createDSP(&description, &dsp)))
            dsp = nullptr;
        m_DSP = dsp;
        TakeBehaviourState();
        if (m_DSP != nullptr)
            m_DSP->setBypass(true);
    }
    m_Domain.store(mono_domain_get());
}

AudioKitDSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    // Makes a repeated release harmless, such as the releaseDSP hook followed by the destructor.
    if (m_DSP == nullptr)
        return;
    // Stopping the source forgets it here (through the seam).
    if (AudioSource* source = m_PlayingSource)
        source->Stop();
    m_PlayingSource = nullptr;
    CheckAudioKitResult(m_DSP->release());
    m_DSP = nullptr;
}

void AudioCustomFilter::TakeBehaviourState()
{
    m_Enabled.store(m_Behaviour.GetEnabled());
    m_ScriptObject.store(m_Behaviour.GetInstance());
    m_Method.store(m_Behaviour.GetCachedMethod(kScriptMethodAudioFilterRead));
}

void AudioCustomFilter::SetBypass(bool bypass)
{
    // The state is refreshed before the bypass changes, so a DSP that is being switched on finds
    // the current object and method in its first block.
    TakeBehaviourState();
    if (m_DSP != nullptr)
        m_DSP->setBypass(bypass);
}

void AudioCustomFilter::WillReleaseInstance()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->setBypass(true);
    m_ScriptObject.store(nullptr);
    m_Method.store(nullptr);
    // The mixer starts no block with a bypassed DSP; one already running
    // finishes first. (On the mixer thread itself nothing is waited for.)
    if (AudioKitSystem* system = GetAudioSystemIfExists())
        system->waitForDSPIdle(m_DSP);
}

void AudioCustomFilter::InstanceChanged()
{
    // Bypass is lifted only when the behaviour is both enabled and active: enabled on an inactive
    // object gives !(true && false), which is bypassed.
    SetBypass(!(m_Behaviour.GetEnabled() && m_Behaviour.IsActive()));
}

int AudioCustomFilterReadCallback(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int inChannels,
                                  int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != kAudioKitOK ||
        userData == nullptr)
        return kAudioKitOK;
    AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(userData);
    // The kit copied the input to the output: a block left alone passes.
    if (!filter.m_Enabled.load())
        return kAudioKitOK;
    AudioManager* manager = GetAudioManagerIfExists();
    ScriptAudioBuffers* pool = manager != nullptr ? manager->GetScriptBufferPool() : nullptr;
    if (pool == nullptr)
        return kAudioKitOK;
    filter.m_InCallback.store(true);
    {
        MixerThreadScriptScope scope(filter.m_Domain.load());
        // Counts single floats, not frames: 1024 frames of 2 channels make 2048 samples, or 8192
        // bytes to copy each way.
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(inChannels);
        MonoArray* array = scope.CanRunScripts() ? pool->GetFilterBuffer(static_cast<int>(count)) : nullptr;
        // Both pointers are loaded once into locals, so clearing the members later doesn't affect
        // this block. That is why WillReleaseInstance has to wait for a running block as well as
        // store nulls.
        MonoObject* object = filter.m_ScriptObject.load();
        MonoMethod* method = filter.m_Method.load();
        if (array != nullptr && object != nullptr && method != nullptr)
        {
            float* data = reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0));
            std::memcpy(data, in, count * sizeof(float));
            int channels = inChannels;
            // Mono takes a reference argument as the object pointer itself but a value type by
            // address, hence array beside &channels.
            void* arguments[] = {array, &channels};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, object, arguments, &exception);
            // The script works on the managed array, and its result reaches the output only if it
            // returned normally. After an exception the output keeps the unfiltered input, even if
            // the array was half changed.
            if (exception != nullptr)
                LogScriptingException(exception, filter.m_BehaviourID, nullptr);
            else
                std::memcpy(out, data, count * sizeof(float));
        }
    }
    // Cleared after the inner block closes, so the script scope has already ended when the flag
    // drops.
    filter.m_InCallback.store(false);
    return kAudioKitOK;
}

void AudioCustomFilter::InstallSeams()
{
    ScriptComponentSeams& script = GetScriptComponentSeams();
    script.createAudioCustomFilter = [](MonoBehaviour& behaviour) -> void*
    { return new AudioCustomFilter(behaviour); };
    script.setAudioFilterBypass = [](void* filter, bool bypass) { FilterOf(filter)->SetBypass(bypass); };
    script.deleteAudioCustomFilter = [](void* filter) { delete FilterOf(filter); };
    script.getAudioFilterDSP = [](void* filter, bool create)
    { return create ? FilterOf(filter)->GetOrCreateDSP() : FilterOf(filter)->GetDSP(); };
    script.audioFilterInstanceWillRelease = [](void* filter) { FilterOf(filter)->WillReleaseInstance(); };
    script.audioFilterInstanceChanged = [](void* filter) { FilterOf(filter)->InstanceChanged(); };

    AudioCustomFilterSeams& audio = GetAudioCustomFilterSeams();
    audio.getDSP = [](MonoBehaviour& behaviour, bool create)
    { return create ? behaviour.GetAudioCustomFilterDSP() : behaviour.GetExistingAudioFilterDSP(); };
    audio.setPlayingSource = [](void* filter, AudioSource* source) { FilterOf(filter)->SetPlayingSource(source); };
    // Frees the DSP but keeps the filter object, so a later request with create set can build a
    // new DSP on it.
    audio.releaseDSP = [](MonoBehaviour& behaviour)
    {
        if (void* filter = behaviour.GetExistingAudioCustomFilter())
            FilterOf(filter)->ReleaseDSP();
    };
}
