/*
 * Turns a clip's stored bytes, streamed resource or script-fed samples into kit sounds and starts
 * channels on them. GetMode and FillCreateSoundInfo describe the sound from the clip's fields, and
 * CreateSound hands both to the audio manager; LoadSound adds releasing the old sounds and reading
 * the format back. A sample plays from the one m_Sound, while software streams keep a list of
 * sound and channel pairs for overlapping playbacks. InitUserSound sets up script-fed clips, whose
 * samples the kit pulls through static callbacks. SetData and GetData convert between floats and
 * the locked samples.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MixerThreadScriptScope.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Sound types kept as compressed samples when a clip keeps its bytes.
bool IsCompressedSampleType(int type)
{
    switch (type)
    {
    case 22:
    case 13:
    case 9:
    case 20:
    case 2:
    case 10:
    case 21:
    case 17:
    case 12:
        return true;
    default:
        return false;
    }
}

// x × scale truncated toward zero and held inside [low, high]; NaN gives 0.
int64_t SaturatedSample(float x, double scale, int64_t low, int64_t high)
{
    if (std::isnan(x))
        return 0;
    // Full scale is not symmetric: for 16 bits 1.0 gives 32768 and is held at 32767, -1.0 gives
    // -32768 and 0.5 gives 16384.
    const double value = std::trunc(static_cast<double>(x) * scale);
    // The limits are compared in double before the cast, because casting a value outside the
    // integer's range is undefined; this also catches infinities.
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<int64_t>(value);
}

// Floats into samples of a format; formats other than 1, 2, 3, 4 and 5
// receive nothing.
void ConvertFloatToPCM(const float* in, size_t count, void* out, int format)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
    {
        switch (format)
        {
        case 1:
            bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(SaturatedSample(in[i], 128.0, -128, 127)));
            break;
        case 2:
        {
            const int16_t value = static_cast<int16_t>(SaturatedSample(in[i], 32768.0, -32768, 32767));
            std::memcpy(bytes + i * 2, &value, 2);
            break;
        }
        case 3:
        {
            // The low 24 bits are stored lowest byte first; -1 becomes FF FF FF, since the cast to
            // unsigned keeps the two's complement pattern.
            const uint32_t value = static_cast<uint32_t>(SaturatedSample(in[i], 8388608.0, -8388608, 8388607));
            bytes[i * 3 + 0] = static_cast<uint8_t>(value);
            bytes[i * 3 + 1] = static_cast<uint8_t>(value >> 8);
            bytes[i * 3 + 2] = static_cast<uint8_t>(value >> 16);
            break;
        }
        case 4:
        {
            const int32_t value = static_cast<int32_t>(SaturatedSample(in[i], 2147483648.0, INT32_MIN, INT32_MAX));
            std::memcpy(bytes + i * 4, &value, 4);
            break;
        }
        case 5:
            std::memcpy(bytes + i * 4, in + i, 4);
            break;
        default:
            return;
        }
    }
}

// Samples of a format into floats; false (nothing written) for a format
// without a conversion.
bool ConvertPCMToFloat(const void* in, size_t count, float* out, int format)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    for (size_t i = 0; i < count; ++i)
    {
        switch (format)
        {
        case 1:
            out[i] = static_cast<int8_t>(bytes[i]) * (1.0f / 128.0f);
            break;
        case 2:
        {
            int16_t value;
            std::memcpy(&value, bytes + i * 2, 2);
            out[i] = value * (1.0f / 32768.0f);
            break;
        }
        case 3:
        {
            // The three bytes go to the top of the word so that shifting right by 8 copies the
            // sign down: 00 00 80 becomes 0x80000000, then -8388608, and the result is -1.0.
            const int32_t value = static_cast<int32_t>((static_cast<uint32_t>(bytes[i * 3]) << 8) |
                                                       (static_cast<uint32_t>(bytes[i * 3 + 1]) << 16) |
                                                       (static_cast<uint32_t>(bytes[i * 3 + 2]) << 24)) >>
                                  8;
            out[i] = static_cast<float>(value * (1.0 / 8388608.0));
            break;
        }
        case 4:
        {
            int32_t value;
            std::memcpy(&value, bytes + i * 4, 4);
            out[i] = static_cast<float>(value * (1.0 / 2147483648.0));
            break;
        }
        case 5:
            std::memcpy(out + i, bytes + i * 4, 4);
            break;
        default:
            return false;
        }
    }
    return true;
}

// Invokes a one-argument script method of a clip, attached when called on
// the mixer thread. False when nothing ran or the script threw (logged).
bool InvokeClipCallback(AudioClip& clip, MonoDomain* domain, MonoMethod* method, void** arguments)
{
    MixerThreadScriptScope scope(domain);
    if (!scope.CanRunScripts())
        return false;
    MonoObject* wrapper = ScriptingObjectOf(&clip);
    if (wrapper == nullptr || method == nullptr)
        return false;
    // Mono stores a script exception here instead of raising it through the native caller.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, wrapper, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, clip.GetInstanceID(), nullptr);
    return exception == nullptr;
}

AudioClip* ClipOfSound(AudioKitSound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != kAudioKitOK)
        return nullptr;
    return static_cast<AudioClip*>(userData);
}
// The bytes of `frames` frames from frame `offset` of a sample, locked, with
// the sound's own format. The conversion follows that format: the stored
// "m_Format" may name another (it is kept where not 0), and converting by it
// would run past the locked bytes. False (logged) when the kit refuses.
struct LockedFrames
{
    // A lock may come back in two pieces; region2 is null or length2 is 0 when one piece holds it
    // all.
    void* region1 = nullptr;
    void* region2 = nullptr;
    unsigned int length1 = 0;
    unsigned int length2 = 0;
    int format = 0;
    int64_t length = 0;
};

bool LockFrames(AudioKitSound& sound, int channelCount, int bitsPerSample, int frames, int offset, LockedFrames& locked)
{
    int type = 0;
    int channels = 0;
    int bits = 0;
    sound.getFormat(&type, &locked.format, &channels, &bits);
    // Stereo at 16 bits gives 4 bytes per frame, so 50 frames from frame 100 lock 200 bytes at
    // byte 400. The 64-bit products keep large counts from wrapping before the range test.
    const int64_t frameBytes = static_cast<int64_t>(channelCount) * (bitsPerSample / 8);
    const int64_t at = static_cast<int64_t>(offset) * frameBytes;
    locked.length = static_cast<int64_t>(frames) * frameBytes;
    const int result = at < 0 || at > UINT_MAX || locked.length > UINT_MAX
                           ? kAudioKitErrInvalidParameter
                           : sound.lock(static_cast<unsigned int>(at), static_cast<unsigned int>(locked.length),
                                        &locked.region1, &locked.region2, &locked.length1, &locked.length2);
    if (result != kAudioKitOK)
    {
        ErrorString(AudioKitErrorString(result));
        return false;
    }
    // The samples now stay locked until the caller passes the same four values to unlock; after
    // false there is nothing to unlock.
    return true;
}
} // namespace

AudioClip::AudioClip(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

AudioClip::~AudioClip()
{
    // Sounds go first: their user data points at this clip, and streams opened from memory read
    // m_AudioData.
    ReleaseSounds();
    m_StreamInstances.clear();
    m_AudioData.clear();
}

void AudioClip::RegisterClass()
{
    RegisterDerivedClass<AudioClip>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                    { return ConstructObjectWithLabel<AudioClip>(label, mode, __FILE__, __LINE__); });
}

void AudioClip::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // With the threaded flag set, making the sound is left to AfterLoadThreaded.
    if ((mode & kAfterLoadThreadedFlag) != 0)
        return;
    LoadSound();
}

void AudioClip::AfterLoadThreaded()
{
    LoadSound();
}

uint32_t AudioClip::GetMode() const
{
    uint32_t mode = kAudioKit3DCustomRolloff | kAudioKitMPEGSearch | kAudioKitLoopNormal;
    mode |= m_3D ? kAudioKit3D : kAudioKit2D;
    // The order of these tests decides which source wins: script-fed, then streamed resource, then
    // the clip's own bytes. FillCreateSoundInfo and CreateSound test in the same order and must
    // keep agreeing with it.
    if (m_IsUserSound)
        return mode | kAudioKitOpenUser | kAudioKitSoftware | (m_UserStream ? kAudioKitCreateStream : 0u);
    if (!m_StreamedResource.m_Source.empty())
        return mode | kAudioKitSoftware | kAudioKitCreateStream;
    if (m_Stream == 1 && IsCompressedSampleType(m_Type))
        return mode | kAudioKitOpenMemory | kAudioKitSoftware | kAudioKitCreateCompressedSample;
    if (m_Stream == 1)
        return mode | kAudioKitOpenMemory | kAudioKitSoftware | kAudioKitCreateStream;
    return mode | kAudioKitOpenMemory | kAudioKitSoftware;
}

AudioKitCreateSoundInfo AudioClip::FillCreateSoundInfo() const
{
    AudioKitCreateSoundInfo info;
    info.length = m_AudioData.size();
    info.numChannels = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    info.suggestedSoundType = m_Type;
    // This is how the static callbacks find their clip again, through ClipOfSound, so the pointer
    // must be stored as an AudioClip.
    info.userData = const_cast<AudioClip*>(this);
    if (m_IsUserSound)
    {
        // Float samples; the product is checked by InitUserSound.
        info.length = static_cast<unsigned int>(m_UserLengthSamples) * 4u * static_cast<unsigned int>(m_Channels);
        info.pcmReadCallback = &AudioClip::PCMReadCallback;
        info.pcmSetPositionCallback = &AudioClip::PCMSetPositionCallback;
    }
    else if (!m_StreamedResource.m_Source.empty())
    {
        info.length = m_StreamedResource.m_Size;
        info.fileOffset = m_StreamedResource.m_Offset;
    }
    return info;
}

AudioKitSound* AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return nullptr;
    const AudioKitCreateSoundInfo info = FillCreateSoundInfo();
    const uint32_t mode = GetMode();
    if (m_IsUserSound)
        return m_Sound = manager->CreateSound(GetName(), info, mode, m_UseHardware);
    if (!m_StreamedResource.m_Source.empty())
        return m_Sound = manager->CreateSound(m_StreamedResource.m_Source.c_str(), info, mode, m_UseHardware);
    // m_Sound is left as it was here. A sample clip reaches this point on a second call, since its
    // bytes are dropped after the first success.
    if (m_AudioData.empty())
        return nullptr;
    // With kAudioKitOpenMemory the name argument carries the address of the bytes, and info.length
    // their count.
    m_Sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), info, mode, m_UseHardware);
    // The kit holds its own copy of a sample's bytes. Bytes the kit refused
    // are kept: nothing holds a copy of them.
    if ((mode & kAudioKitCreateStream) == 0 && m_Sound != nullptr)
        m_AudioData.clear();
    return m_Sound;
}

bool AudioClip::LoadSound()
{
    // CreateSound overwrites m_Sound without releasing it, so the old sounds must go first.
    ReleaseSounds();
    if (CreateSound() == nullptr)
        return false;
    const bool streamed = IsStreamed();
    // The first sound of a software stream joins the list with an empty channel, ready for
    // GetFreeStreamChannel to hand out. From here the list owns it and m_Sound merely refers to
    // it.
    if (streamed && !m_UseHardware)
        m_StreamInstances.emplace_back(m_Sound, AudioKitChannel());
    // The format has to be read while the sound exists, before a hardware stream is released
    // below.
    ReadSoundFormat();
    if (streamed && m_UseHardware)
    {
        // Hardware streams are made per playback.
        m_Sound->release();
        m_Sound = nullptr;
    }
    return true;
}

void AudioClip::ReadSoundFormat()
{
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    m_Sound->getFormat(&type, &format, &channels, &bits);
    // A type or format the clip already has is kept; the other fields are replaced by what the kit
    // reports.
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    m_Channels = channels;
    m_BitsPerSample = bits;
    float frequency = 0.0f;
    int priority = 0;
    m_Sound->getDefaults(&frequency, &priority);
    m_Frequency = static_cast<int>(frequency);
    uint32_t mode = 0;
    m_Sound->getMode(&mode);
    m_3D = (mode & kAudioKit3D) != 0;
}

bool AudioClip::ReloadAndLoadSound()
{
    // No format is read back for these clips, so the values set by InitUserSound stay.
    if (m_IsUserSound)
    {
        ReleaseSounds();
        return CreateSound() != nullptr;
    }
    // A sample clip dropped its bytes once the kit had copied them, so they are read from disk
    // again before LoadSound; a clip that is not persistent skips this step.
    if (m_AudioData.empty() && m_StreamedResource.m_Source.empty() && IsPersistent())
        if (PersistentManagerInterface* persistent = GetPersistentManagerInterface())
            persistent->ReloadFromDisk(this);
    return LoadSound();
}

void AudioClip::ReleaseSounds()
{
    // With a list, m_Sound names one of its entries, so releasing both would release that sound
    // twice.
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->release();
    }
    else
    {
        for (auto& [sound, channel] : m_StreamInstances)
        {
            channel.stop();
            if (sound != nullptr)
                sound->release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

AudioKitChannel AudioClip::GetFreeStreamChannel()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr || manager->GetSystem() == nullptr)
        return AudioKitChannel();
    for (auto& [sound, channel] : m_StreamInstances)
    {
        // m_Sound follows the entry under test, so after a return from the loop it names the sound
        // that plays.
        m_Sound = sound;
        bool playing = false;
        bool paused = false;
        // A query that fails counts as not busy, so an entry whose channel no longer answers can
        // be reused.
        const bool busy = (channel.isPlaying(&playing) == kAudioKitOK && playing) ||
                          (channel.getPaused(&paused) == kAudioKitOK && paused);
        if (busy)
            continue;
        // The instance's last channel may still name the source that played
        // it: that source lets go of it first.
        if (AudioSource* source = GetAudioSourceOfChannel(channel))
            source->Stop();
        AudioKitChannel fresh;
        if (manager->GetSystem()->playSound(sound, true, &fresh) == kAudioKitOK && fresh)
        {
            channel = fresh;
            return fresh;
        }
    }
    // No entry could be used: another sound is made from the same source and joins the list, so
    // three overlapping playbacks need three entries.
    if (CreateSound() == nullptr)
        return AudioKitChannel();
    AudioKitChannel channel = manager->PlaySound(m_Sound, true);
    m_StreamInstances.emplace_back(m_Sound, channel);
    return channel;
}

AudioKitChannel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return AudioKitChannel();
    AudioKitChannel channel;
    if (!IsStreamed())
        channel = manager->PlaySound(m_Sound, true);
    else if (m_UseHardware)
    {
        // A hardware stream keeps one sound at a time: the one from the previous playback is
        // released before the next is made.
        if (m_Sound != nullptr)
            m_Sound->release();
        m_Sound = nullptr;
        if (CreateSound() != nullptr)
            channel = manager->PlaySound(m_Sound, true);
    }
    else
        channel = GetFreeStreamChannel();
    // m_3D is applied per playback, so a change made after the sound was created still takes
    // effect.
    if (channel)
        channel.setMode(m_3D ? kAudioKit3D : kAudioKit2D);
    return channel;
}

bool AudioClip::InitUserSound(const std::string& name, int lengthSamples, short channels, int frequency, bool threeD,
                              bool stream)
{
    Reset();
    ReleaseSounds();
    // The fields from here on must be set before CreateSound, which reads them through GetMode,
    // FillCreateSoundInfo and GetName.
    m_IsUserSound = true;
    // A length whose float bytes do not fit the kit's record makes no sound.
    const uint64_t bytes =
        static_cast<uint64_t>(std::max(lengthSamples, 0)) * 4u * static_cast<uint64_t>(std::max<int>(channels, 0));
    // 600,000,000 stereo samples would need 4,800,000,000 bytes, above the 32-bit limit of
    // 4,294,967,295, so the length becomes 0; 44,100 need 352,800 and pass.
    m_UserLengthSamples = bytes <= UINT_MAX ? std::max(lengthSamples, 0) : 0;
    m_UserStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = threeD;
    m_Format = kAudioKitFormatPCMFloat;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // The methods are looked up first, so they are in place if the kit asks for samples while it
    // creates the sound.
    InitScriptCallbacks();
    CreateSound();
    DontDestroyOnLoadIfPlaying(this);
    return true;
}

void AudioClip::InitScriptCallbacks()
{
    // The current domain is remembered because a callback may arrive on the mixer thread, where
    // InvokeClipCallback needs it to attach.
    m_ScriptDomain = mono_domain_get();
    m_PCMReaderMethod = nullptr;
    m_PCMSetPositionMethod = nullptr;
    if (m_ScriptDomain == nullptr)
        return;
    if (MonoObject* wrapper = ScriptingObjectOf(this))
    {
        MonoClass* klass = mono_object_get_class(wrapper);
        // The lookup goes by name and a parameter count of one, and gives null when the class
        // lacks the method; renaming the script method would therefore silence the clip without an
        // error.
        m_PCMReaderMethod = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
        m_PCMSetPositionMethod = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
    }
}

int AudioClip::PCMReadCallback(AudioKitSound* sound, void* data, unsigned int dataLength)
{
    AudioClip* clip = ClipOfSound(sound);
    AudioManager* manager = GetAudioManagerIfExists();
    ScriptAudioBuffers* pool = manager != nullptr ? manager->GetScriptBufferPool() : nullptr;
    // Without the pool (a start-up that failed late) the kit's zero-filled
    // block stays silent.
    if (clip == nullptr || pool == nullptr || clip->m_PCMReaderMethod == nullptr)
        return kAudioKitOK;
    // User sounds are 4-byte floats: a block of 4096 bytes asks for 1024 values, all channels
    // together.
    const int count = static_cast<int>(dataLength / 4);
    MonoArray* array = pool->GetReaderBuffer(count);
    if (array == nullptr)
        return kAudioKitOK;
    // The array is shared by every fed clip: a reader that writes nothing
    // (or no reader at all) gives silence, not the last clip's samples.
    std::memset(mono_array_addr_with_size(array, sizeof(float), 0), 0, static_cast<size_t>(count) * sizeof(float));
    void* arguments[] = {array};
    // On an exception the kit's zero-filled block stays silent.
    if (InvokeClipCallback(*clip, clip->m_ScriptDomain, clip->m_PCMReaderMethod, arguments))
        std::memcpy(data, mono_array_addr_with_size(array, sizeof(float), 0),
                    static_cast<size_t>(count) * sizeof(float));
    return kAudioKitOK;
}

int AudioClip::PCMSetPositionCallback(AudioKitSound* sound, int, unsigned int position, unsigned int)
{
    AudioClip* clip = ClipOfSound(sound);
    AudioManager* manager = GetAudioManagerIfExists();
    if (clip == nullptr || manager == nullptr || manager->GetScriptBufferPool() == nullptr ||
        clip->m_PCMSetPositionMethod == nullptr)
        return kAudioKitOK;
    int value = static_cast<int>(position);
    // A value type is passed to Mono by address, while the array in PCMReadCallback is passed as
    // the object itself.
    void* arguments[] = {&value};
    InvokeClipCallback(*clip, clip->m_ScriptDomain, clip->m_PCMSetPositionMethod, arguments);
    return kAudioKitOK;
}

unsigned int AudioClip::GetSampleCount() const
{
    unsigned int length = 0;
    if (m_Sound != nullptr)
        m_Sound->getLength(&length, kAudioKitTimeUnitPCM);
    return length;
}

float AudioClip::GetLengthSeconds() const
{
    unsigned int length = 0;
    if (m_Sound == nullptr || m_Sound->getLength(&length, kAudioKitTimeUnitMS) != kAudioKitOK)
        return 0.0f;
    // The kit reports whole milliseconds, so 1500 gives 1.5 and finer detail is lost.
    return static_cast<float>(length / 1000.0);
}

void AudioClip::SetData(const float* samples, int frames, int offset)
{
    if (IsStreamed())
    {
        ErrorStringObject("Cannot set data on streamed sample", GetInstanceID());
        return;
    }
    if (m_Sound == nullptr)
        return;
    const unsigned int sampleCount = GetSampleCount();
    // The test for a positive count comes first because the comparison is unsigned, where -1 would
    // look like a huge length. 1000 frames for a clip of 800 are cut to 800, with 200 reported as
    // discarded.
    if (frames > 0 && static_cast<unsigned int>(frames) > sampleCount)
    {
        WarningString(Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(),
                             static_cast<int>(static_cast<unsigned int>(frames) - sampleCount)));
        frames = static_cast<int>(sampleCount);
    }
    // Fewer than 8 bits would make sampleBytes 0, and the divisions for a lock in two pieces would
    // divide by zero.
    if (frames <= 0 || m_BitsPerSample < 8)
        return;
    LockedFrames locked;
    if (!LockFrames(*m_Sound, m_Channels, m_BitsPerSample, frames, offset, locked))
        return;
    const int sampleBytes = m_BitsPerSample / 8;
    const int format = locked.format;
    void* const region1 = locked.region1;
    void* const region2 = locked.region2;
    const unsigned int length1 = locked.length1;
    const unsigned int length2 = locked.length2;
    if (region2 == nullptr || length2 == 0)
        ConvertFloatToPCM(samples, static_cast<size_t>(frames) * m_Channels, region1, format);
    else
    {
        // Lengths are in bytes: at 16 bits a first piece of 600 bytes takes 300 values, and the
        // second continues at samples + 300.
        const size_t first = length1 / sampleBytes;
        ConvertFloatToPCM(samples, first, region1, format);
        ConvertFloatToPCM(samples + first, length2 / sampleBytes, region2, format);
    }
    m_Sound->unlock(region1, region2, length1, length2);
}

void AudioClip::GetData(float* destination, int frames, int offset)
{
    if (IsStreamed())
    {
        ErrorStringObject("Cannot get data from streamed sample", GetInstanceID());
        return;
    }
    if (m_Sound == nullptr)
        return;
    const unsigned int sampleCount = GetSampleCount();
    if (frames > 0 && static_cast<unsigned int>(frames) > sampleCount)
    {
        WarningString(Format("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(),
                             static_cast<int>(sampleCount)));
        // After this cut the part of destination beyond the clip's length keeps its old contents.
        frames = static_cast<int>(sampleCount);
    }
    if (frames <= 0 || m_BitsPerSample < 8)
        return;
    LockedFrames locked;
    if (!LockFrames(*m_Sound, m_Channels, m_BitsPerSample, frames, offset, locked))
        return;
    const int sampleBytes = m_BitsPerSample / 8;
    const int format = locked.format;
    const int64_t length = locked.length;
    void* const region1 = locked.region1;
    void* const region2 = locked.region2;
    const unsigned int length1 = locked.length1;
    const unsigned int length2 = locked.length2;
    // Stays true when the two pieces exceed the requested length: then the warning is the only
    // report and destination is left alone.
    bool converted = true;
    if (region2 == nullptr || length2 == 0)
        converted = ConvertPCMToFloat(region1, static_cast<size_t>(frames) * m_Channels, destination, format);
    else if (static_cast<int64_t>(length1) + length2 > length)
        WarningString(Format("Array can not hold the number of samples (%d)",
                             static_cast<int>(static_cast<int64_t>(length1) + length2 - length)));
    else
    {
        const size_t first = length1 / sampleBytes;
        converted = ConvertPCMToFloat(region1, first, destination, format) &&
                    ConvertPCMToFloat(region2, length2 / sampleBytes, destination + first, format);
    }
    if (!converted)
        ErrorString("Conversion from this format NOT supported");
    // Reached on each path after a successful lock, a failed conversion included, so the sample is
    // not left locked.
    m_Sound->unlock(region1, region2, length1, length2);
}

int AudioClip::GetRuntimeMemorySize() const
{
    unsigned int kitBytes = 0;
    if (m_Sound != nullptr)
        m_Sound->getMemoryInfo(&kitBytes);
    switch (m_Stream)
    {
    case 0:
        return static_cast<int>(kitBytes);
    case 1:
        // Two amounts add up here: the kit's memory and the bytes the clip itself holds, the
        // latter by capacity since that is what is allocated.
        if (m_Type == kAudioKitSoundTypeOggVorbis)
            return static_cast<int>(kitBytes + m_AudioData.capacity());
        if (m_Type == 22 || m_Type == 9)
            return static_cast<int>(m_AudioData.capacity());
        return static_cast<int>(kitBytes);
    case 2:
    {
        unsigned int size = 0;
        unsigned int unit = 0;
        AudioManager* manager = GetAudioManagerIfExists();
        // The stream buffer size is a setting of the whole kit system, not of this clip; without a
        // system the answer is 0.
        if (manager != nullptr && manager->GetSystem() != nullptr)
            manager->GetSystem()->getStreamBufferSize(&size, &unit);
        return static_cast<int>(size);
    }
    default:
        return 0;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)
