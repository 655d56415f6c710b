#pragma once

#include "Runtime/Audio/AudioFilter.h"

// The reverb filter: the kit's SFX reverb DSP driven by sixteen settings, one
// of which selects a reverb preset (0..26; 27 or any other number keeps the
// settings as they are). Not registered in the player: no stored object has
// one; tests register and make it themselves.
class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, kClassIDAudioReverbFilter, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The number of the kit's SFX reverb DSP, and "user settings".
    static constexpr int kSFXReverbDSPType = 17;
    static constexpr int kUserPreset = 27;

    AudioReverbFilter(MemLabel label, ObjectCreationMode mode);

    // Object: the component's check, then each setting clamped to its range.
    void CheckConsistency() override;
    void Reset() override;
    // The selected preset's row into the settings, then the fourteen kit
    // parameters in index order (when there is a DSP).
    void Update() override;
    // Rows 0..26 set the levels, times, references, diffusion and density;
    // the dry level, the room rolloff and the reflections delay stay.
    void ApplyPreset();

    static void RegisterClass();

    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    // Stored and clamped; the kit's reverb has no such parameter.
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;

private:
    void SetDefaults();
};

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
