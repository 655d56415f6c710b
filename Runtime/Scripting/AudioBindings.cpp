// Bindings of the audio classes: sources played, stopped and set from
// scripts, and clips scripts make, fill and read. Each class registers at its
// own place in the order.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

#include <mono/metadata/object.h>

#include <cstdint>

namespace
{
// Delays from scripts count samples at this rate.
constexpr double kScriptDelayRate = 44100.0;

AudioSource* AsSource(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<AudioSource>(self);
}

AudioClip* AsClip(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<AudioClip>(self);
}

// AudioSource ---------------------------------------------------------------

MonoBoolean AudioSourceGetMute(MonoObject* self)
{
    AudioSource* source = AsSource(self);
    return source != nullptr && source->GetMute();
}

void AudioSourceSetMute(MonoObject* self, std::uint8_t mute)
{
    if (AudioSource* source = AsSource(self))
        source->SetMute(ScriptingBoolToBool(mute));
}

float AudioSourceGetPitch(MonoObject* self)
{
    AudioSource* source = AsSource(self);
    return source != nullptr ? source->GetPitch() : 0.0F;
}

void AudioSourceSetPitch(MonoObject* self, float pitch)
{
    if (AudioSource* source = AsSource(self))
        source->SetPitch(pitch);
}

float AudioSourceGetVolume(MonoObject* self)
{
    AudioSource* source = AsSource(self);
    return source != nullptr ? source->GetVolume() : 0.0F;
}

// Clamped to 0..1 by the source.
void AudioSourceSetVolume(MonoObject* self, float volume)
{
    if (AudioSource* source = AsSource(self))
        source->SetVolume(volume);
}

void AudioSourceSetLoop(MonoObject* self, std::uint8_t loop)
{
    if (AudioSource* source = AsSource(self))
        source->SetLoop(ScriptingBoolToBool(loop));
}

void AudioSourceStop(MonoObject* self)
{
    if (AudioSource* source = AsSource(self))
        source->Stop();
}

// The delay arrives in samples at 44 100 Hz and is played in samples at the
// output rate.
void AudioSourcePlay(MonoObject* self, std::uint64_t delay)
{
    AudioSource* source = AsSource(self);
    if (source == nullptr)
        return;
    if (delay != 0)
    {
        const AudioManager* manager = GetAudioManagerIfExists();
        const int outputRate = manager != nullptr ? manager->GetOutputRate() : 0;
        if (outputRate > 0)
            delay = std::uint64_t(double(delay) * (double(outputRate) / kScriptDelayRate));
    }
    source->Play(delay);
}

MonoObject* AudioSourceGetClip(MonoObject* self)
{
    AudioSource* source = AsSource(self);
    return source != nullptr ? ScriptingObjectOf(source->GetClip()) : nullptr;
}

// A null or destroyed clip clears the source's clip; the same clip again
// leaves a playing source alone.
void AudioSourceSetClip(MonoObject* self, MonoObject* clip)
{
    if (AudioSource* source = AsSource(self))
        source->SetClip(ScriptingObjectToObject<AudioClip>(clip));
}

// The clip first: without one, nothing happens, not even on a destroyed
// source.
void AudioSourcePlayOneShot(MonoObject* self, MonoObject* clipWrapper, float volumeScale)
{
    AudioClip* clip = ScriptingObjectToObject<AudioClip>(clipWrapper);
    if (clip == nullptr)
        return;
    if (AudioSource* source = AsSource(self))
        source->PlayOneShot(*clip, volumeScale);
}

// AudioClip -----------------------------------------------------------------

// A new clip and its wrapper; Init_Internal gives it its format.
MonoObject* AudioClipConstruct()
{
    Object* clip = Object::Produce(kClassIDAudioClip, 0, kMemBaseObject, kCreateObjectDefault);
    return ScriptingObjectOf(clip);
}

void AudioClipInit(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                   std::uint8_t threeD, std::uint8_t stream)
{
    AudioClip* clip = AsClip(self);
    if (clip == nullptr)
        return;
    clip->InitUserSound(MonoStringToUTF8(name), lengthSamples, short(channels), frequency, ScriptingBoolToBool(threeD),
                        ScriptingBoolToBool(stream));
}

float AudioClipGetLength(MonoObject* self)
{
    AudioClip* clip = AsClip(self);
    return clip != nullptr ? clip->GetLengthSeconds() : 0.0F;
}

int AudioClipGetSamples(MonoObject* self)
{
    AudioClip* clip = AsClip(self);
    return clip != nullptr ? int(clip->GetSampleCount()) : 0;
}

int AudioClipGetChannels(MonoObject* self)
{
    AudioClip* clip = AsClip(self);
    return clip != nullptr ? clip->GetChannelCount() : 0;
}

int AudioClipGetFrequency(MonoObject* self)
{
    AudioClip* clip = AsClip(self);
    return clip != nullptr ? clip->GetFrequency() : 0;
}

// Whether the clip has its sound, making it now from the clip's data when it
// has none yet; false when it cannot be made.
MonoBoolean AudioClipGetIsReadyToPlay(MonoObject* self)
{
    AudioClip* clip = AsClip(self);
    if (clip == nullptr)
        return false;
    if (clip->GetSound() != nullptr)
        return true;
    const bool hasData = !clip->GetAudioData().empty() || !clip->GetStreamedResource().m_Source.empty();
    return hasData && clip->LoadSound();
}

// The frame count of a sample array for the clip: whole frames only. Zero
// with a log entry for a clip without channels (made and not initialised).
int FramesOf(const AudioClip& clip, MonoArray* samples, const char* operation)
{
    const int channels = clip.GetChannelCount();
    if (channels <= 0)
    {
        ErrorStringObject(Format("Cannot %s the AudioClip '%s': it has no channels (it was not initialised).",
                                 operation, clip.GetName()),
                          clip.GetInstanceID());
        return 0;
    }
    const unsigned int length = samples != nullptr ? unsigned(mono_array_length(samples)) : 0U;
    return int(length / unsigned(channels));
}

void AudioClipSetData(MonoObject* self, MonoArray* samples, int offsetSamples)
{
    AudioClip* clip = AsClip(self);
    if (clip == nullptr)
        return;
    const int frames = FramesOf(*clip, samples, "set data on");
    if (samples == nullptr || clip->GetChannelCount() <= 0)
        return;
    clip->SetData(mono_array_addr(samples, float, 0), frames, offsetSamples);
}

void AudioClipGetData(MonoObject* self, MonoArray* samples, int offsetSamples)
{
    AudioClip* clip = AsClip(self);
    if (clip == nullptr)
        return;
    const int frames = FramesOf(*clip, samples, "get data from");
    if (samples == nullptr || clip->GetChannelCount() <= 0)
        return;
    clip->GetData(mono_array_addr(samples, float, 0), frames, offsetSamples);
}
} // namespace

void RegisterAudioClipBindings()
{
    AddInternalCall("OrvexEngine.AudioClip::Construct_Internal", &AudioClipConstruct);
    AddInternalCall("OrvexEngine.AudioClip::Init_Internal", &AudioClipInit);
    AddInternalCall("OrvexEngine.AudioClip::get_length", &AudioClipGetLength);
    AddInternalCall("OrvexEngine.AudioClip::get_samples", &AudioClipGetSamples);
    AddInternalCall("OrvexEngine.AudioClip::get_channels", &AudioClipGetChannels);
    AddInternalCall("OrvexEngine.AudioClip::get_frequency", &AudioClipGetFrequency);
    AddInternalCall("OrvexEngine.AudioClip::get_isReadyToPlay", &AudioClipGetIsReadyToPlay);
    AddInternalCall("OrvexEngine.AudioClip::SetData", &AudioClipSetData);
    AddInternalCall("OrvexEngine.AudioClip::GetData", &AudioClipGetData);
}

void RegisterAudioSourceBindings()
{
    AddInternalCall("OrvexEngine.AudioSource::get_volume", &AudioSourceGetVolume);
    AddInternalCall("OrvexEngine.AudioSource::set_volume", &AudioSourceSetVolume);
    AddInternalCall("OrvexEngine.AudioSource::get_pitch", &AudioSourceGetPitch);
    AddInternalCall("OrvexEngine.AudioSource::set_pitch", &AudioSourceSetPitch);
    AddInternalCall("OrvexEngine.AudioSource::get_mute", &AudioSourceGetMute);
    AddInternalCall("OrvexEngine.AudioSource::set_mute", &AudioSourceSetMute);
    AddInternalCall("OrvexEngine.AudioSource::set_loop", &AudioSourceSetLoop);
    AddInternalCall("OrvexEngine.AudioSource::get_clip", &AudioSourceGetClip);
    AddInternalCall("OrvexEngine.AudioSource::set_clip", &AudioSourceSetClip);
    AddInternalCall("OrvexEngine.AudioSource::Play", &AudioSourcePlay);
    AddInternalCall("OrvexEngine.AudioSource::INTERNAL_CALL_Stop", &AudioSourceStop);
    AddInternalCall("OrvexEngine.AudioSource::PlayOneShot", &AudioSourcePlayOneShot);
}
