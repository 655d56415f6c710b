/*
 * Runs blocks of audio through an OpenAL Soft EAX reverb and hands back the mixed result. Setters
 * store raw values in atomics and raise a version; Process, on the mixer thread, opens the device
 * when the channel count changes, applies the parameters if the version moved, then queues the
 * input and renders the same number of frames. ToEFX holds the conversion from the kit's units to
 * the effect's.
 */
#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"

#include "Runtime/Audio/Kit/AudioKitOpenALStream.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>

namespace
{
// One row per parameter. The row number is the public parameter index, so the order must agree
// with the cases in ToEFX.
struct ParameterInfo
{
    const char* name;
    float initial;
    // The EAX reverb effect's parameter that takes it (the dry level goes to
    // the direct path's filter instead).
    ALenum efx;
};

// The names, the starting values (those of a reverb filter's defaults) and
// the effect parameters.
const ParameterInfo kParameters[AudioKitSFXReverb::kParameterCount] = {
    {"Dry Level", 0.0f, AL_NONE},
    {"Room", 0.0f, AL_EAXREVERB_GAIN},
    {"Room HF", 0.0f, AL_EAXREVERB_GAINHF},
    {"Decay Time", 1.0f, AL_EAXREVERB_DECAY_TIME},
    {"Decay HF Ratio", 0.5f, AL_EAXREVERB_DECAY_HFRATIO},
    {"Reflections", -10000.0f, AL_EAXREVERB_REFLECTIONS_GAIN},
    {"Reflect Delay", 0.0f, AL_EAXREVERB_REFLECTIONS_DELAY},
    {"Reverb", 0.0f, AL_EAXREVERB_LATE_REVERB_GAIN},
    {"Reverb Delay", 0.04f, AL_EAXREVERB_LATE_REVERB_DELAY},
    {"Diffusion", 100.0f, AL_EAXREVERB_DIFFUSION},
    {"Density", 100.0f, AL_EAXREVERB_DENSITY},
    {"HF Reference", 5000.0f, AL_EAXREVERB_HFREFERENCE},
    {"Room LF", 0.0f, AL_EAXREVERB_GAINLF},
    {"LF Reference", 250.0f, AL_EAXREVERB_LFREFERENCE},
};

// Millibels are hundredths of a decibel, hence 20 * 100 = 2000: 0 gives 1, -2000 gives 0.1 and
// -10000 gives 0.00001.
float Gain(float millibels)
{
    return std::pow(10.0f, millibels / 2000.0f);
}

float Clamp(float value, float low, float high)
{
    // NaN goes to the low end.
    return value >= low ? std::min(value, high) : low;
}
} // namespace

// All that depends on the channel count. Process replaces it as a whole when the count changes.
struct AudioKitSFXReverbState
{
    AudioKitOpenALStream stream;
    int channels = 0;
    ALuint effect = 0;
    ALuint slot = 0;
    ALuint dryFilter = 0;
    // Remembers a failed Open, so that Process does not try to open a device again on every block.
    // A different channel count clears it by replacing the state.
    bool failed = false;
};

// A rate of zero or below falls back to 44100.
AudioKitSFXReverb::AudioKitSFXReverb(int rate) : m_Rate(rate > 0 ? rate : 44100)
{
    for (int i = 0; i < kParameterCount; ++i)
        m_Values[i].store(kParameters[i].initial);
}

AudioKitSFXReverb::~AudioKitSFXReverb()
{
    if (m_State && m_State->stream.IsStarted())
    {
        // The effect, slot and filter names belong to this context, so it must be current on the
        // destroying thread before they are deleted, and they go before the stream is closed.
        alcSetThreadContext(static_cast<ALCcontext*>(m_State->stream.GetContext()));
        if (const ALuint source = m_State->stream.GetSource(); source != 0)
        {
            // The source lets go of the slot first: OpenAL refuses to delete an effect slot that a
            // source still sends to.
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
            alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        }
        alDeleteAuxiliaryEffectSlots(1, &m_State->slot);
        alDeleteEffects(1, &m_State->effect);
        alDeleteFilters(1, &m_State->dryFilter);
        m_State->stream.Close();
    }
}

void AudioKitSFXReverb::SetParameter(int index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    // The value is stored before the version is raised, so a mixer that sees the new version also
    // sees the new value.
    m_Values[index].store(value);
    m_Version.fetch_add(1);
}

float AudioKitSFXReverb::GetParameter(int index) const
{
    // Returns the value as it was set, not the clamped one the effect receives.
    return index >= 0 && index < kParameterCount ? m_Values[index].load() : 0.0f;
}

const char* AudioKitSFXReverb::GetParameterName(int index)
{
    return index >= 0 && index < kParameterCount ? kParameters[index].name : "";
}

// Levels go through Gain, percentages are divided by 100, and times, ratios and frequencies pass
// as they are, each then clamped. A Room of 1000 becomes a gain of about 3.16 and is cut to 1; a
// Diffusion of 50 becomes 0.5. An unknown index gives 0.
float AudioKitSFXReverb::ToEFX(int index, float value)
{
    switch (index)
    {
    case 0: // the dry path's gain
        return Clamp(Gain(value), AL_LOWPASS_MIN_GAIN, AL_LOWPASS_MAX_GAIN);
    case 1:
        return Clamp(Gain(value), AL_EAXREVERB_MIN_GAIN, AL_EAXREVERB_MAX_GAIN);
    case 2:
        return Clamp(Gain(value), AL_EAXREVERB_MIN_GAINHF, AL_EAXREVERB_MAX_GAINHF);
    case 3:
        return Clamp(value, AL_EAXREVERB_MIN_DECAY_TIME, AL_EAXREVERB_MAX_DECAY_TIME);
    case 4:
        return Clamp(value, AL_EAXREVERB_MIN_DECAY_HFRATIO, AL_EAXREVERB_MAX_DECAY_HFRATIO);
    case 5:
        return Clamp(Gain(value), AL_EAXREVERB_MIN_REFLECTIONS_GAIN, AL_EAXREVERB_MAX_REFLECTIONS_GAIN);
    case 6:
        return Clamp(value, AL_EAXREVERB_MIN_REFLECTIONS_DELAY, AL_EAXREVERB_MAX_REFLECTIONS_DELAY);
    case 7:
        return Clamp(Gain(value), AL_EAXREVERB_MIN_LATE_REVERB_GAIN, AL_EAXREVERB_MAX_LATE_REVERB_GAIN);
    case 8:
        return Clamp(value, AL_EAXREVERB_MIN_LATE_REVERB_DELAY, AL_EAXREVERB_MAX_LATE_REVERB_DELAY);
    case 9:
        return Clamp(value / 100.0f, AL_EAXREVERB_MIN_DIFFUSION, AL_EAXREVERB_MAX_DIFFUSION);
    case 10:
        return Clamp(value / 100.0f, AL_EAXREVERB_MIN_DENSITY, AL_EAXREVERB_MAX_DENSITY);
    case 11:
        return Clamp(value, AL_EAXREVERB_MIN_HFREFERENCE, AL_EAXREVERB_MAX_HFREFERENCE);
    case 12:
        return Clamp(Gain(value), AL_EAXREVERB_MIN_GAINLF, AL_EAXREVERB_MAX_GAINLF);
    case 13:
        return Clamp(value, AL_EAXREVERB_MIN_LFREFERENCE, AL_EAXREVERB_MAX_LFREFERENCE);
    default:
        return 0.0f;
    }
}

bool AudioKitSFXReverb::Open(int channels)
{
    // The state is made before anything can fail, so that Process has a place to record the
    // failure for this channel count.
    m_State = std::make_unique<AudioKitSFXReverbState>();
    m_State->channels = channels;
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr)
        return false;
    const ALCint layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    // The device renders floats at the same rate and layout as the source. HRTF and the output
    // limiter are off because either would alter the dry signal.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                                 m_Rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS, 1, 0};
    // Start closes the device when it fails. Two buffers: each render takes
    // exactly the block queued before it.
    if (!m_State->stream.Start(device, attributes, channels, m_Rate, 2) || !m_State->stream.ReclaimPlayed())
        return false;
    alGenEffects(1, &m_State->effect);
    alEffecti(m_State->effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alGenAuxiliaryEffectSlots(1, &m_State->slot);
    alGenFilters(1, &m_State->dryFilter);
    alFilteri(m_State->dryFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    alSource3i(m_State->stream.GetSource(), AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_State->slot), 0,
               AL_FILTER_NULL);
    // The version counter starts at 1, so 0 makes the next Process apply every parameter to the
    // new effect.
    m_AppliedVersion = 0;
    // OpenAL keeps the first error until it is read, so this one test covers the calls above.
    return alGetError() == AL_NO_ERROR;
}

void AudioKitSFXReverb::Apply()
{
    float v[kParameterCount];
    for (int i = 0; i < kParameterCount; ++i)
        v[i] = ToEFX(i, m_Values[i].load());
    const ALuint effect = m_State->effect;
    // The dry level (0) goes to the direct path's filter below.
    for (int i = 1; i < kParameterCount; ++i)
        alEffectf(effect, kParameters[i].efx, v[i]);
    // A slot takes the effect's values when the effect is set on it.
    alAuxiliaryEffectSloti(m_State->slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    // Only the overall gain varies; a high-frequency gain of 1 keeps the filter from dulling the
    // dry signal.
    alFilterf(m_State->dryFilter, AL_LOWPASS_GAIN, v[0]);
    alFilterf(m_State->dryFilter, AL_LOWPASS_GAINHF, 1.0f);
    // A source copies the filter's values when the filter is set on it, so this must follow the
    // changes above.
    alSourcei(m_State->stream.GetSource(), AL_DIRECT_FILTER, static_cast<ALint>(m_State->dryFilter));
}

bool AudioKitSFXReverb::Process(const float* in, float* out, unsigned int frames, int channels)
{
    if (channels != 1 && channels != 2)
        return false;
    if (!m_State || m_State->channels != channels)
    {
        m_State.reset();
        if (!Open(channels))
            m_State->failed = true;
    }
    if (m_State->failed || !m_State->stream.ReclaimPlayed())
        return false;
    // The version is read before Apply loads the values. A change that lands during Apply leaves
    // the counter ahead of the saved number and is applied at the next block.
    if (const unsigned int version = m_Version.load(); version != m_AppliedVersion)
    {
        Apply();
        m_AppliedVersion = version;
    }
    if (!m_State->stream.Queue(in, static_cast<int>(frames)))
        return false;
    // Rendering exactly the frames just queued keeps output in step with input. The earlier
    // returns leave out unwritten.
    alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_State->stream.GetDevice()), out, static_cast<ALCsizei>(frames));
    return true;
}
