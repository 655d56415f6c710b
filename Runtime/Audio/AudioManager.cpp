/*
 * Starts, drives and shuts down the audio kit, and keeps the lists through which sources,
 * listeners and reverb zones are updated. AfterLoad runs InitSystem on the first load; on a later
 * one a changed speaker mode runs ReloadSystem, which closes the kit, starts it again and rebuilds
 * what the close released. The player loop enters through the three steps that InitializeClass
 * installs. A scheduled source waits in its own list until ProcessScheduledSources starts it and
 * lists it in m_Sources, and a game pause moves playing sources to m_PausedSources.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/MixerThreadScriptScope.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{
// Start-up's kit settings.
const int kAudioChannelCount = 100;
const unsigned int kAudioStreamBufferBytes = 64000;
// Used only together with a stored m_DSPBufferSize: a size of 1024 frames then gives 4 * 1024 =
// 4096 frames of buffered mix.
const int kAudioDSPBufferCount = 4;
const int kScriptReaderBufferFloats = 4096;

std::atomic<AudioKitRolloffCallback> gAudioRolloffCallback{nullptr};

// A failing start-up step: its prefix and the kit's text, as an error.
bool AudioStartupFailed(const char* prefix, int result)
{
    // The result is false in every case, so a start-up step can log its failure and leave in one
    // return statement.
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

void AudioManagerSetPauseStep(bool pause)
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetPause(pause);
}

// Every live object of the class (or derived from it), in ID order.
template <class T, class Visit> void ForEachAudioObject(Visit visit)
{
    // The IDs are gathered before the first visit and each is looked up again, so an object that
    // an earlier visit destroyed gives null and is passed over. The cast holds because the query
    // asks only for T and classes derived from it.
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(T::GetClassIDStatic(), &ids, false);
    for (InstanceID id : ids)
        if (T* object = static_cast<T*>(Object::LookupInstanceID(id)))
            visit(*object);
}

template <class Visit> void ForEachAudioClip(Visit visit)
{
    ForEachAudioObject<AudioClip>(visit);
}

// Walks a list whose members may move to another list on the way: the next
// node is read before the visit.
template <class Node, class Visit> void ForEachNode(List<Node>& list, Visit visit)
{
    for (auto it = list.begin(); it != list.end();)
    {
        Node& node = *it;
        ++it;
        visit(node);
    }
}

template <class Node> std::vector<AudioSource*> ListedSources(List<Node>& list)
{
    // The pointers are copied, so a caller can pause or stop sources while it walks the result;
    // the vector does not follow later changes of the list.
    std::vector<AudioSource*> sources;
    for (Node& node : list)
        sources.push_back(node.GetData());
    return sources;
}
} // namespace

bool CheckAudioKitResult(int result)
{
    // Only the kit's OK counts as success. The caller decides whether a failure stops it; here it
    // is just logged.
    if (result == kAudioKitOK)
        return true;
    ErrorString(AudioKitErrorString(result));
    return false;
}

AudioManager::AudioManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

AudioManager::~AudioManager()
{
    // CloseSystem has to come first: it gives back groups, sounds and DSPs while the system still
    // exists. It leaves the system object itself alive for a reload, so the object is released
    // here.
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
    // Codecs, filter seams and mixer hook are put in place at class start-up, before a loaded
    // manager starts the kit in AfterLoad.
    AudioDecoders::Register();
    AudioCustomFilter::InstallSeams();
    AudioKitSystem::SetMixerThreadHook(&MixerThreadScriptScope::OnMixerThread);
    GetPlayerLoopSeams().audioUpdate = &AudioManagerUpdateStep;
    GetPlayerLoopSeams().audioFixedUpdate = &AudioManagerFixedUpdateStep;
    GetPlayerLoopSeams().audioSetPause = &AudioManagerSetPauseStep;
}

void AudioManager::CleanupClass()
{
    // The mixer hook and the loop steps are taken back; the codecs and the filter seams stay as
    // they are.
    AudioKitSystem::SetMixerThreadHook(nullptr);
    GetPlayerLoopSeams().audioUpdate = nullptr;
    GetPlayerLoopSeams().audioFixedUpdate = nullptr;
    GetPlayerLoopSeams().audioSetPause = nullptr;
}

void AudioManager::SetRolloffCallback(AudioKitRolloffCallback callback)
{
    // The callback is only stored here. InitSystem hands it to the kit, so one set while the kit
    // runs takes effect at the next reload.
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
        // Null here means that the system object could not be created. A start-up step that failed
        // later leaves the object in place.
        if (m_System == nullptr)
            return;
    }
    // Reached with a kit from an earlier load: only a changed speaker mode needs the costly
    // reload, while volume and 3D settings are simply pushed again below.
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
    // After CloseSystem the object still exists, so a reload skips the creation and starts the
    // same system again.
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
    // With no callback stored the kit is not given one and keeps its own rolloff.
    if (AudioKitRolloffCallback rolloff = gAudioRolloffCallback.load())
        if (const int result = m_System->set3DRolloffCallback(rolloff); result != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to setup channel callbacks ... ", result);
    if (const int result = m_System->getMasterChannelGroup(&m_MasterGroup); result != kAudioKitOK)
    {
        // Set back to null on failure, because CloseSystem and the listener's ApplyFilters take a
        // non-null group as usable.
        m_MasterGroup = nullptr;
        return AudioStartupFailed("FMOD failed to setup channel groups ... ", result);
    }
    if (const int result = m_System->createChannelGroup(nullptr, &m_SourceGroup); result != kAudioKitOK)
    {
        m_SourceGroup = nullptr;
        return AudioStartupFailed("FMOD failed to setup channel groups ... ", result);
    }
    m_SourceGroup->setVolume(1.0f);
    // InitOutput may have lowered the mode to what the driver can do. The requested mode is
    // recorded instead, since AfterLoad compares it with the stored one; keeping the lowered mode
    // would cause a reload at every load on such a device.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;

    unsigned int blockFrames = 0;
    int blockCount = 0;
    m_System->getDSPBufferSize(&blockFrames, &blockCount);
    int rate = 0;
    int outputChannels = 0;
    int maxInputChannels = 0;
    m_System->getSoftwareFormat(&rate, &outputChannels, &maxInputChannels);
    // If the format query failed, the rate is still 0 and SetModuleRate keeps its last value.
    AudioDecoders::SetModuleRate(rate);
    // The second size must hold one whole mixed block at the widest channel count: 1024 frames
    // with 2 output and 6 input channels need 1024 * 6 = 6144 floats.
    m_ScriptBufferPool = std::make_unique<ScriptAudioBuffers>(
        kScriptReaderBufferFloats, static_cast<int>(blockFrames) * std::max(outputChannels, maxInputChannels));
    return true;
}

bool AudioManager::InitOutput()
{
    int drivers = 0;
    if (const int result = m_System->getNumDrivers(&drivers); result != kAudioKitOK)
        return AudioStartupFailed("FMOD failed to getting number of drivers fails ... ", result);
    // A machine without drivers still gets a running kit, on the no-sound output, so the rest of
    // the start-up is the same for it.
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
    // The lower of the requested and the driver's mode is used, by enum order; Prologic is exempt
    // and is passed on as requested.
    if (m_ActiveSpeakerMode != kAudioKitSpeakerModePrologic && m_DriverSpeakerMode < m_ActiveSpeakerMode)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    // A refused speaker mode is only a warning, and the start-up goes on with the mode the kit
    // has.
    if (const int result = m_System->setSpeakerMode(m_ActiveSpeakerMode); result != kAudioKitOK)
        WarningString(std::string("FMOD failed to set speaker mode ... ") + AudioKitErrorString(result));

    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const bool overrideIPodMusic = settings != nullptr && settings->GetOverrideIPodMusic();
    m_PlatformRecord.audioSessionCategory = overrideIPodMusic ? 2 : 1;
    m_PlatformRecord.forceSpeakerOutput = false;
    m_PlatformRecord.mixWithOthers = !overrideIPodMusic;

    // Zero means no stored size: the kit's own block size and count stay. The size is set before
    // init, which opens the output with it.
    if (m_DSPBufferSize != 0)
    {
        if (const int result =
                m_System->setDSPBufferSize(static_cast<unsigned int>(m_DSPBufferSize), kAudioDSPBufferCount);
            result != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to set DSP Buffer size ... ", result);
    }
    int result = m_System->init(kAudioChannelCount, 0, &m_PlatformRecord);
    // Preset to no sound, so if the query writes nothing the retry below is not taken. When
    // no-sound output was chosen above, a failed init is not retried either, since the retry would
    // repeat the same attempt.
    int output = kAudioKitOutputNoSound;
    m_System->getOutput(&output);
    if (result == kAudioKitErrOutputInit && (output == kAudioKitOutputAutoDetect || output == kAudioKitOutputDevice))
    {
        // A device that is listed but cannot be opened (a machine without a
        // sound card lists OpenAL Soft's default device): the no-sound
        // output, as for a machine without drivers, so that the game runs
        // silent instead of without its audio.
        PrintConsole("No sound device could be opened: running without sound. ALSOFT_DRIVERS chooses OpenAL Soft's "
                     "backend (null: none), ALSOFT_LOGLEVEL=3 shows its reasons.\n");
        if (const int noSound = m_System->setOutput(kAudioKitOutputNoSound); noSound != kAudioKitOK)
            return AudioStartupFailed("FMOD failed to initialize nosound device... ", noSound);
        result = m_System->init(kAudioChannelCount, 0, &m_PlatformRecord);
    }
    if (result != kAudioKitOK)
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
    // With no device left there is nothing to switch to, and the current driver is kept. Once a
    // device is listed again, the next notice selects driver 0.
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
        // The order matters: sources let go of their channels and DSPs first, while groups and
        // sounds still exist, and the clips' sounds are released only after the sources that may
        // play them. The kit closes last, when its users have dropped their pointers.
        ForEachAudioObject<AudioSource>([](AudioSource& source) { source.ReleaseAudioResources(); });
        ForEachAudioObject<AudioListener>([](AudioListener& listener) { listener.ReleaseFilterDSPs(); });
        // Zones are records, not objects: the listed ones are all there are.
        for (AudioReverbZone* zone : m_ReverbZones)
            zone->ReleaseReverb();
        // Every other script filter too: closing the kit frees its DSP, and a
        // filter that kept the pointer would hand the freed DSP back.
        ForEachAudioObject<MonoBehaviour>(
            [](MonoBehaviour& behaviour)
            {
                if (void* filter = behaviour.GetExistingAudioCustomFilter())
                    static_cast<AudioCustomFilter*>(filter)->ReleaseDSP();
            });
        if (m_SourceGroup != nullptr)
            m_SourceGroup->release();
        m_SourceGroup = nullptr;
        // The master group belongs to the system: close frees it.
        m_MasterGroup = nullptr;
        ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSounds(); });
        m_System->close();
    }
    // The pool goes after the close, so the script buffers outlast the running mixer. InitSystem
    // makes a new one, sized for the new format.
    m_ScriptBufferPool.reset();
}

void AudioManager::ReloadSystem()
{
    CloseSystem();
    InitSystem();
    // Clips come back first, because the sources loaded below need their sounds.
    ForEachAudioClip([](AudioClip& clip) { clip.ReloadAndLoadSound(); });
    ForEachAudioObject<MonoBehaviour>(
        [](MonoBehaviour& behaviour)
        {
            // Asking for the DSP comes before the sources and listeners are restored, so that it
            // is there when they collect their filter chains. The bypass is then set from the
            // enabled flag, as a new DSP starts bypassed.
            if (behaviour.GetAudioCustomFilterDSP() != nullptr)
                static_cast<AudioCustomFilter*>(behaviour.GetExistingAudioCustomFilter())
                    ->SetBypass(!behaviour.GetEnabled());
        });
    ForEachAudioObject<AudioSource>([](AudioSource& source) { source.AfterLoad(kAfterLoadDefault); });
    // The listeners never left the list during the reload, but the master group is new, so their
    // filters have to be put on it again.
    for (AudioListenerNode& node : m_Listeners)
        node->ApplyFilters();
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->Activate();
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    // A zone is listed once however often it is added, so Update and the reload handle it once.
    // This keeps a pointer only; the zone must be removed before it goes.
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), &zone) == m_ReverbZones.end())
        m_ReverbZones.push_back(&zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.erase(std::remove(m_ReverbZones.begin(), m_ReverbZones.end(), &zone), m_ReverbZones.end());
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // Scheduled sources are started first, so they are updated in this same frame. Listeners come
    // before sources, which measure their distance from the listener's last position, and the
    // kit's own update comes last, to take in the changes of the frame.
    ProcessScheduledSources();
    ForEachNode(m_Listeners, [](AudioListenerNode& node) { node->Update(); });
    ForEachNode(m_Sources, [](AudioSourceNode& node) { node->Update(); });
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->UpdateReverb();
    m_System->update();
}

void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    // The same order as in Update, but without starting scheduled sources or updating the kit:
    // this step exists for objects whose velocity is measured at the physics rate.
    ForEachNode(m_Listeners, [](AudioListenerNode& node) { node->FixedUpdate(); });
    ForEachNode(m_Sources, [](AudioSourceNode& node) { node->FixedUpdate(); });
}

void AudioManager::SetPause(bool pause)
{
    if (pause)
    {
        ForEachNode(m_Sources,
                    [this](AudioSourceNode& node)
                    {
                        AudioSource& source = *node;
                        // Only a playing source is moved to m_PausedSources, so a source that was
                        // already paused or stopped is not started by the resume. One-shots are
                        // paused for every listed source, whether its main sound plays or not.
                        if (source.IsPlaying())
                        {
                            source.Pause();
                            m_PausedSources.push_back(node);
                        }
                        source.PauseOneShots();
                    });
        return;
    }
    // Play may take the node out of this list while it is being walked, which ForEachNode allows
    // for.
    ForEachNode(m_PausedSources, [](AudioSourceNode& node) { node->Play(0); });
    ForEachNode(m_Sources, [](AudioSourceNode& node) { node->ResumeOneShots(); });
}

void AudioManager::AddListener(AudioListener& listener)
{
    m_Listeners.push_back(listener.GetListenerNode());
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.GetListenerNode().RemoveFromList();
}

AudioListener* AudioManager::GetListener() const
{
    auto& listeners = const_cast<List<AudioListenerNode>&>(m_Listeners);
    // The listener added last is the current one: with A and then B added the answer is B, and
    // once B is removed it is A again.
    return listeners.empty() ? nullptr : listeners.back().GetData();
}

void AudioManager::AddSource(AudioSource& source)
{
    m_Sources.push_back(source.GetPlayingNode());
}

void AudioManager::ScheduleSource(AudioSource& source, uint64_t delay, uint32_t word)
{
    // A scheduled source leaves the playing list, so Update does not touch it before its channel
    // is started. The delay counts in ticks of the kit's DSP clock and is added to the clock only
    // when the schedule is processed.
    source.GetPlayingNode().RemoveFromList();
    AudioSourceScheduleNode& node = source.GetScheduleNode();
    node.delay = delay;
    node.word = word;
    m_ScheduledSources.push_back(node);
}

void AudioManager::RemoveSource(AudioSource& source)
{
    source.GetScheduleNode().RemoveFromList();
    // The same node serves m_Sources and m_PausedSources, so this one removal covers a playing and
    // a paused source.
    source.GetPlayingNode().RemoveFromList();
}

void AudioManager::ProcessScheduledSources()
{
    if (m_System == nullptr || m_ScheduledSources.empty())
        return;
    // The mixer is held while the clock is read and the channels are started, so sources scheduled
    // with the same delay in one frame share one clock value and begin on the same sample. No path
    // may leave before the unlock.
    m_System->lockDSP();
    unsigned int high = 0;
    unsigned int low = 0;
    m_System->getDSPClock(&high, &low);
    const uint64_t clock = (static_cast<uint64_t>(high) << 32) | low;
    for (AudioSourceScheduleNode& node : m_ScheduledSources)
    {
        AudioSource& source = *node;
        AudioKitChannel channel = source.GetMainChannel();
        if (node.delay != 0)
        {
            // The sum is made in 64 bits so a carry reaches the high word: clock 0x1FFFFFFF0 plus
            // delay 0x20 is 0x200000010, which is passed as high 2 and low 0x10. The delay is set
            // before the channel is unpaused; otherwise it could sound too early.
            const uint64_t start = clock + node.delay;
            channel.setDelay(static_cast<unsigned int>(start >> 32), static_cast<unsigned int>(start & 0xffffffffu));
        }
        // The source's own flag is used instead of a plain false, so a source paused while it
        // waited stays silent.
        channel.setPaused(source.GetPauseFlag());
        // The playing node is a different node from the one being walked, so the loop is not
        // disturbed. The schedule list is emptied only after the loop.
        m_Sources.push_back(source.GetPlayingNode());
    }
    m_System->unlockDSP();
    m_ScheduledSources.clear();
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward)
{
    if (m_System == nullptr)
        return;
    const AudioKitVector kitPosition{position.x, position.y, position.z};
    const AudioKitVector kitVelocity{velocity.x, velocity.y, velocity.z};
    const AudioKitVector kitForward{forward.x, forward.y, forward.z};
    const AudioKitVector kitUp{up.x, up.y, up.z};
    // The kit takes forward before up, the reverse of this method's parameters.
    m_System->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp);
}

AudioVelocityStep AudioManager::GetAutomaticVelocityUpdateMode(Orvex::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return kAudioVelocityDynamic;
    if (gameObject->FindComponent(kClassIDRigidbody) != nullptr)
        return kAudioVelocityFixed;
    const Transform* transform = gameObject->QueryTransform();
    // A rigidbody on an ancestor moves this object too, so the whole parent chain is searched.
    // Such objects change position in the fixed step, and measuring them per frame would give
    // uneven velocities.
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (parent->GetGameObjectPtr() != nullptr && parent->GetGameObjectPtr()->FindComponent(kClassIDRigidbody))
            return kAudioVelocityFixed;
    return kAudioVelocityDynamic;
}

int AudioManager::GetOutputRate() const
{
    int rate = 0;
    // Zero stands for no rate, either without a system or when the query fails, so callers must
    // not divide by the result unchecked.
    if (m_System == nullptr || m_System->getSoftwareFormat(&rate, nullptr, nullptr) != kAudioKitOK)
        return 0;
    return rate;
}

std::vector<AudioSource*> AudioManager::GetPlayingSources()
{
    return ListedSources(m_Sources);
}

std::vector<AudioSource*> AudioManager::GetPausedSources()
{
    return ListedSources(m_PausedSources);
}

std::vector<AudioSource*> AudioManager::GetScheduledSources()
{
    return ListedSources(m_ScheduledSources);
}

AudioKitSound* AudioManager::CreateSound(const char* nameOrData, const AudioKitCreateSoundInfo& info, uint32_t mode,
                                         bool useHardware)
{
    if (m_System == nullptr)
        return nullptr;
    // A copy, because the type and the decoder policy are changed for the attempts while the
    // caller's record stays as it was.
    AudioKitCreateSoundInfo record = info;
    if ((mode & kAudioKitCreateStream) != 0)
    {
        // An MPEG stream is first offered as the hardware type, whatever useHardware says; that
        // flag sets only the decoder policy.
        if (record.suggestedSoundType == kAudioKitSoundTypeMPEG)
            record.suggestedSoundType = kAudioKitSoundTypeHardwareDecoder;
        record.decoderPolicy = useHardware ? 0 : 1;
    }
    AudioKitSound* sound = nullptr;
    int result = m_System->createSound(nameOrData, mode, &record, &sound);
    // The decoders here answer unsupported for the hardware type, so an MPEG stream goes 13, then
    // 24, then here back to 13, and opens with the software decoder. Data of another unsupported
    // type also gets this one try as MPEG.
    if (result == kAudioKitErrUnsupportedFormat)
    {
        record.suggestedSoundType = kAudioKitSoundTypeMPEG;
        result = m_System->createSound(nameOrData, mode, &record, &sound);
    }
    if (result != kAudioKitOK || sound == nullptr)
        return nullptr;
    // A new sound starts without looping, whatever the mode bits of the creation asked for.
    sound->setMode(kAudioKitLoopOff);
    return sound;
}

AudioKitChannel AudioManager::PlaySound(AudioKitSound* sound, bool paused)
{
    AudioKitChannel channel;
    if (m_System == nullptr || sound == nullptr)
        return AudioKitChannel();
    // On failure a fresh, empty channel is returned instead of the local one, which the kit may
    // have partly filled.
    if (m_System->playSound(sound, paused, &channel) != kAudioKitOK)
        return AudioKitChannel();
    return channel;
}

AudioManager* GetAudioManagerIfExists()
{
    return static_cast<AudioManager*>(GetGameManagerIfExists(ManagerContext::kAudioManager));
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
