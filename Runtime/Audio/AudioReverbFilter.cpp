/*
 * Turns a preset number or hand-set levels into the parameters of a reverb DSP. Values flow one
 * way: Update lets ApplyPreset overwrite the settings from the selected row, then pushes them to
 * the DSP by index. The constructor and Reset share one set of defaults, and CheckConsistency
 * clamps the stored settings only, so a clamped value reaches the DSP with the next Update.
 */
#include "Runtime/Audio/AudioReverbFilter.h"

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"

#include <algorithm>

namespace
{
void ClampSetting(float& value, float low, float high)
{
    value = std::clamp(value, low, high);
}
} // namespace

AudioReverbFilter::AudioReverbFilter(MemLabel label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = kSFXReverbDSPType;
    // The settings have no initialisers in the class, so they are indeterminate until this runs.
    SetDefaults();
}

void AudioReverbFilter::RegisterClass()
{
    RegisterDerivedClass<AudioReverbFilter>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AudioReverbFilter>(label, mode, __FILE__, __LINE__); });
}

void AudioReverbFilter::SetDefaults()
{
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    // This number has no row in the preset table, so ApplyPreset leaves the defaults above as they
    // are.
    m_ReverbPreset = kUserPreset;
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampSetting(m_DryLevel, -10000.0f, 0.0f);
    ClampSetting(m_Room, -10000.0f, 0.0f);
    ClampSetting(m_RoomHF, -10000.0f, 0.0f);
    ClampSetting(m_RoomRolloff, -10000.0f, 0.0f);
    ClampSetting(m_DecayTime, 0.1f, 20.0f);
    ClampSetting(m_DecayHFRatio, 0.1f, 2.0f);
    ClampSetting(m_ReflectionsLevel, -10000.0f, 1000.0f);
    ClampSetting(m_ReverbLevel, -10000.0f, 2000.0f);
    ClampSetting(m_ReverbDelay, 0.0f, 0.1f);
    ClampSetting(m_Diffusion, 0.0f, 100.0f);
    ClampSetting(m_Density, 0.0f, 100.0f);
    ClampSetting(m_HFReference, 20.0f, 20000.0f);
    ClampSetting(m_RoomLF, -10000.0f, 0.0f);
    ClampSetting(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::ApplyPreset()
{
    const AudioKitReverbProperties* row = GetAudioReverbPreset(m_ReverbPreset);
    if (row == nullptr)
        return;
    m_Room = static_cast<float>(row->room);
    m_RoomHF = static_cast<float>(row->roomHF);
    m_RoomLF = static_cast<float>(row->roomLF);
    m_ReflectionsLevel = static_cast<float>(row->reflections);
    m_ReverbLevel = static_cast<float>(row->reverb);
    m_DecayTime = row->decayTime;
    m_DecayHFRatio = row->decayHFRatio;
    m_ReverbDelay = row->reverbDelay;
    m_HFReference = row->hfReference;
    m_LFReference = row->lfReference;
    m_Diffusion = row->diffusion;
    m_Density = row->density;
}

void AudioReverbFilter::Update()
{
    // Runs before the DSP test, so the settings follow the preset even without a DSP. While a row
    // is selected, a hand edit of a setting it covers lasts only until this call.
    ApplyPreset();
    if (m_DSP == nullptr)
        return;
    // The place in this array is the kit's parameter index, so the order is fixed: m_DecayTime is
    // index 3 and m_LFReference index 13.
    const float parameters[] = {m_DryLevel,    m_Room,        m_RoomHF,    m_DecayTime,  m_DecayHFRatio,
                                m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay,
                                m_Diffusion,   m_Density,     m_HFReference, m_RoomLF,   m_LFReference};
    for (int index = 0; index < 14; ++index)
        m_DSP->setParameter(index, parameters[index]);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)
