#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{
// Start-up's kit settings.
const int kAudioChannelCount = 100;
const unsigned int kAudioStreamBufferBytes = 64000;
const int kAudioDSPBufferCount = 4;
const int kScriptReaderBufferFloats = 4096;

std::atomic<AudioKitRolloffCallback> gAudioRolloffCallback{nullptr};

// A failing start-up step: its prefix and the kit's text, as an error.
bool AudioStartupFailed(const char* prefix, int result)
{
    ErrorString(std::string(prefix) + AudioKitErrorString(result));
    return false;
}

// The loop's steps: the manager is looked up afresh each time.
void AudioManagerUpdateStep()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->Update();
}

void AudioManagerFixedUpdateStep()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->FixedUpdate();
}

template <class Visit> void ForEachAudioClip(Visit visit)
{
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(kClassIDAudioClip, &ids, false);
    for (InstanceID id : ids)
        if (AudioClip* clip = static_cast<AudioClip*>(Object::LookupInstanceID(id)))
            visit(*clip);
}
} // namespace

AudioManager::AudioManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

AudioManager::~AudioManager()
{
    CloseSystem();
    if (m_System != nullptr)
    {
        m_System->release();
        m_System = nullptr;
    }
}

void AudioManager::RegisterClass()
{
    RegisterDerivedClass<AudioManager>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AudioManager>(label, mode, __FILE__, __LINE__); });
}

void AudioManager::InitializeClass()
{
    AudioDecoders::Register();
    GetPlayerLoopSeams().audioUpdate = &AudioManagerUpdateStep;
    GetPlayerLoopSeams().audioFixedUpdate = &AudioManagerFixedUpdateStep;
}

void AudioManager::CleanupClass()
{
    GetPlayerLoopSeams().audioUpdate = nullptr;
    GetPlayerLoopSeams().audioFixedUpdate = nullptr;
}

void AudioManager::SetRolloffCallback(AudioKitRolloffCallback callback)
{
    gAudioRolloffCallback.store(callback);
}

void AudioManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A start-up made here was made for the stored speaker mode: a failed
    // one is not tried again at once (its failure is logged once).
    const bool startedNow = m_System == nullptr;
    if (startedNow)
    {
        InitSystem();
        if (m_System == nullptr)
            return;
    }
    if (!startedNow && m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadSystem();
        if (m_System == nullptr)
            return;
    }
    m_CurrentVolume = m_Volume;
    AudioKitChannelGroup* master = nullptr;
    if (m_System->getMasterChannelGroup(&master) == kAudioKitOK && master != nullptr)
        master->setVolume(m_CurrentVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

bool AudioManager::InitSystem()
{
    AudioKitSystem::setDebugLevel(0);
    if (m_System == nullptr)
    {
        if (const int result = AudioKitSystem::create(&m_System); result != kAudioKitOK)
        {
            m_System = nullptr;
            return AudioStartupFailed("FMOD failed to initialize ... ", result);
        }
        m_System->setUserData(this);
    }
    if (!InitOutput())
        return false;
    if (const int result = m_System->setStreamBufferSize(kAudioStreamBufferBytes, kAudioKitTimeUnitRawBytes);
        result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to initialize ... ", result);
    if (const int result = m_System->setCallback(&AudioManager::DeviceListChanged); result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to setup system callbacks ... ", result);
    if (AudioKitRolloffCallback rolloff = gAudioRolloffCallback.load())
        if (const int result = m_System->set3DRolloffCallback(rolloff); result != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to setup channel callbacks ... ", result);
    if (const int result = m_System->getMasterChannelGroup(&m_MasterGroup); result != kAudioKitOK)
    {
        m_MasterGroup = nullptr;
        return AudioStartupFailed("FMOD failed to setup channel groups ... ", result);
    }
    if (const int result = m_System->createChannelGroup(nullptr, &m_SourceGroup); result != kAudioKitOK)
    {
        m_SourceGroup = nullptr;
        return AudioStartupFailed("FMOD failed to setup channel groups ... ", result);
    }
    m_SourceGroup->setVolume(1.0f);
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;

    unsigned int blockFrames = 0;
    int blockCount = 0;
    m_System->getDSPBufferSize(&blockFrames, &blockCount);
    int rate = 0;
    int outputChannels = 0;
    int maxInputChannels = 0;
    m_System->getSoftwareFormat(&rate, &outputChannels, &maxInputChannels);
    AudioDecoders::SetModuleRate(rate);
    m_ScriptBufferPool = std::make_unique<ScriptAudioBuffers>(
        kScriptReaderBufferFloats, static_cast<int>(blockFrames) * std::max(outputChannels, maxInputChannels));
    return true;
}

bool AudioManager::InitOutput()
{
    int drivers = 0;
    if (const int result = m_System->getNumDrivers(&drivers); result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to getting number of drivers fails ... ", result);
    if (drivers == 0)
    {
        if (const int result = m_System->setOutput(kAudioKitOutputNoSound); result != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to initialize nosound device... ", result);
    }
    int driver = 0;
    m_System->getDriver(&driver);
    unsigned int caps = 0;
    int minFrequency = 0;
    int maxFrequency = 0;
    if (const int result = m_System->getDriverCaps(driver, &caps, &minFrequency, &maxFrequency, &m_DriverSpeakerMode);
        result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to get driver capabilities ... ", result);

    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    if (m_ActiveSpeakerMode != kAudioKitSpeakerModePrologic && m_DriverSpeakerMode < m_ActiveSpeakerMode)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    if (const int result = m_System->setSpeakerMode(m_ActiveSpeakerMode); result != kAudioKitOK)
        WarningString(std::string("FMOD failed to set speaker mode ... ") + AudioKitErrorString(result));

    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const bool overrideIPodMusic = settings != nullptr && settings->GetOverrideIPodMusic();
    m_PlatformRecord.audioSessionCategory = overrideIPodMusic ? 2 : 1;
    m_PlatformRecord.forceSpeakerOutput = false;
    m_PlatformRecord.mixWithOthers = !overrideIPodMusic;

    if (m_DSPBufferSize != 0)
    {
        if (const int result =
                m_System->setDSPBufferSize(static_cast<unsigned int>(m_DSPBufferSize), kAudioDSPBufferCount);
            result != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to set DSP Buffer size ... ", result);
    }
    if (const int result = m_System->init(kAudioChannelCount, 0, &m_PlatformRecord); result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to initialize ... ", result);
    return true;
}

int AudioManager::DeviceListChanged(AudioKitSystem* system, int type, void*, void*)
{
    if (type != kAudioKitSystemCallbackDeviceListChanged)
        return kAudioKitOK;
    int drivers = 0;
    if (const int result = system->getNumDrivers(&drivers); result != kAudioKitOK)
        return result;
    if (drivers == 0)
        return kAudioKitOK;
    const int result = system->setDriver(0);
    if (result != kAudioKitOK)
        ErrorString(Format("FMOD failed to initialize default device...(%s)", AudioKitErrorString(result)));
    return result;
}

void AudioManager::CloseSystem()
{
    if (m_System != nullptr)
    {
        if (m_SourceGroup != nullptr)
            m_SourceGroup->release();
        m_SourceGroup = nullptr;
        // The master group belongs to the system: close frees it.
        m_MasterGroup = nullptr;
        ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSounds(); });
        m_System->close();
    }
    m_ScriptBufferPool.reset();
}

void AudioManager::ReloadSystem()
{
    CloseSystem();
    InitSystem();
    ForEachAudioClip([](AudioClip& clip) { clip.ReloadAndLoadSound(); });
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    m_System->update();
}

void AudioManager::FixedUpdate()
{
}

AudioKitSound* AudioManager::CreateSound(const char* nameOrData, const AudioKitCreateSoundInfo& info, uint32_t mode,
                                         bool useHardware)
{
    if (m_System == nullptr)
        return nullptr;
    AudioKitCreateSoundInfo record = info;
    if ((mode & kAudioKitCreateStream) != 0)
    {
        if (record.suggestedSoundType == kAudioKitSoundTypeMPEG)
            record.suggestedSoundType = kAudioKitSoundTypeHardwareDecoder;
        record.decoderPolicy = useHardware ? 0 : 1;
    }
    AudioKitSound* sound = nullptr;
    int result = m_System->createSound(nameOrData, mode, &record, &sound);
    if (result == kAudioKitErrUnsupportedFormat)
    {
        record.suggestedSoundType = kAudioKitSoundTypeMPEG;
        result = m_System->createSound(nameOrData, mode, &record, &sound);
    }
    if (result != kAudioKitOK || sound == nullptr)
        return nullptr;
    sound->setMode(kAudioKitLoopOff);
    return sound;
}

AudioKitChannel AudioManager::PlaySound(AudioKitSound* sound, bool paused)
{
    AudioKitChannel channel;
    if (m_System == nullptr || sound == nullptr)
        return AudioKitChannel();
    if (m_System->playSound(sound, paused, &channel) != kAudioKitOK)
        return AudioKitChannel();
    return channel;
}

AudioManager* GetAudioManagerIfExists()
{
    return static_cast<AudioManager*>(GetGameManagerIfExists(ManagerContext::kAudioManager));
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
