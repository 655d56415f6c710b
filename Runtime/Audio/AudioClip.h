#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class AudioKitSound;
#include "Runtime/Mono/ScriptingTypes.h"

// Where a streamed clip's bytes lie: a slice of a resource file. A clip
// streams from a file exactly when the path is not empty.
struct StreamedResource
{
    UInt32 m_Offset = 0;
    UInt32 m_Size = 0;
    std::string m_Source;
};

// One piece of audio: encoded bytes stored with the asset, a slice of a
// resource file streamed beside it, or samples a script makes at run time.
// It turns them into one kit sound, hands out paused channels to play it,
// and exchanges samples with scripts as floats. Sounds are made on the main
// thread, or on the loading thread for a clip read there; the PCM callbacks
// of script-fed clips run on the kit's mixer thread.
class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, kClassIDAudioClip, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioClip(MemLabel label, ObjectCreationMode mode);
    // Releases every sound; frees the bytes.
    ~AudioClip() override;

    // Object: LoadSound, unless the loading thread did it already.
    void AfterLoad(AfterLoadMode mode) override;
    void AfterLoadThreaded() override;
    int GetRuntimeMemorySize() const override;

    // Makes the clip's sound again (ReleaseSounds first); false when the kit
    // refused the bytes (no log entry) and the clip stays silent.
    bool LoadSound();
    // Reads the clip again from its file when its bytes were freed, then
    // LoadSound; a script-fed clip makes its user sound again.
    bool ReloadAndLoadSound();
    void ReleaseSounds();
    // A paused channel for one playback, or a default handle.
    AudioKitChannel CreateChannel();
    bool IsReadyToPlay() const { return true; }

    // A script-fed clip: length in sample frames; stream or one sample read
    // at creation.
    bool InitUserSound(const std::string& name, int lengthSamples, short channels, int frequency, bool threeD,
                       bool stream);

    // Samples as floats, interleaved; frames and offset in sample frames.
    void SetData(const float* samples, int frames, int offset);
    void GetData(float* destination, int frames, int offset);

    unsigned int GetSampleCount() const;
    float GetLengthSeconds() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; }
    int GetStream() const { return m_Stream; }
    void SetStream(int stream) { m_Stream = stream; }
    bool Get3D() const { return m_3D; }
    void Set3D(bool threeD) { m_3D = threeD; }
    bool GetUseHardware() const { return m_UseHardware; }
    void SetUseHardware(bool useHardware) { m_UseHardware = useHardware; }
    const dynamic_array<UInt8>& GetAudioData() const { return m_AudioData; }
    void SetAudioData(const UInt8* data, size_t size) { m_AudioData.assign(data, data + size); }
    const StreamedResource& GetStreamedResource() const { return m_StreamedResource; }
    void SetStreamedResource(const StreamedResource& resource) { m_StreamedResource = resource; }
    AudioKitSound* GetSound() const { return m_Sound; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }
    bool IsUserSound() const { return m_IsUserSound; }

    // The kit's mode bits for the clip.
    uint32_t GetMode() const;
    // The create-sound record for the clip.
    AudioKitCreateSoundInfo FillCreateSoundInfo() const;

    // The kit's PCM callbacks of script-fed clips (mixer thread).
    static int PCMReadCallback(AudioKitSound* sound, void* data, unsigned int dataLength);
    static int PCMSetPositionCallback(AudioKitSound* sound, int subSound, unsigned int position, unsigned int timeUnit);

    static void RegisterClass();

private:
    AudioKitSound* CreateSound();
    void ReadSoundFormat();
    void InitScriptCallbacks();
    AudioKitChannel GetFreeStreamChannel();
    bool IsStreamed() const { return (GetMode() & kAudioKitCreateStream) != 0; }
    template <class TransferFunction> void TransferAudioData(TransferFunction& transfer);

    int m_Frequency = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_BitsPerSample = 0;
    dynamic_array<UInt8> m_AudioData;
    int m_Stream = 0;
    StreamedResource m_StreamedResource;
    bool m_IsUserSound = false;
    int m_UserLengthSamples = 0;
    bool m_UserStream = true;
    AudioKitSound* m_Sound = nullptr;
    std::vector<std::pair<AudioKitSound*, AudioKitChannel>> m_StreamInstances;
    MonoDomain* m_ScriptDomain = nullptr;
    MonoMethod* m_PCMReaderMethod = nullptr;
    MonoMethod* m_PCMSetPositionMethod = nullptr;
};

// The resource-image slot of the "resS" side file a streamed clip reads.
constexpr int kStreamedResourceImageSlot = 2;

template <class TransferFunction> void AudioClip::TransferAudioData(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // A streaming clip of a file with a streamed image takes its slice
        // of the image in place of the bytes.
        if (m_Stream == 2 && transfer.GetResourceImage(kStreamedResourceImageSlot) != nullptr)
        {
            transfer.SetActiveResourceImage(kStreamedResourceImageSlot);
            ResourceImageRange range;
            const bool read = transfer.GetResourceImageRange(range);
            transfer.SetActiveResourceImage(-1);
            if (read)
            {
                m_StreamedResource.m_Offset = range.offset;
                m_StreamedResource.m_Size = range.size;
                m_StreamedResource.m_Source = range.path;
                m_AudioData.clear();
                return;
            }
        }
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Format, "m_Format", kNotEditableMask);
    transfer.Transfer(m_Type, "m_Type", kNotEditableMask);
    transfer.Transfer(m_3D, "m_3D", kNotEditableMask);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kNotEditableMask);
    TransferAudioData(transfer);
}
