#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex
{
class GameObject;
}
class AudioListener;
class AudioReverbZone;
class AudioSource;
class AudioKitChannelGroup;
class AudioKitSound;
class AudioKitSystem;
class ScriptAudioBuffers;

// Where a listener or a source updates: not decided yet, in the fixed step
// (the object or an ancestor has a Rigidbody), or once per frame.
enum AudioVelocityStep
{
    kAudioVelocityUnknown = 0,
    kAudioVelocityFixed = 1,
    kAudioVelocityDynamic = 2,
};

typedef ListNode<AudioSource> AudioSourceNode;
typedef ListNode<AudioListener> AudioListenerNode;

// A source's place in the scheduled list: the start delay in mixer samples
// after the next update's clock reading, and one stored word.
struct AudioSourceScheduleNode : public AudioSourceNode
{
    explicit AudioSourceScheduleNode(AudioSource* source) : AudioSourceNode(source) {}
    uint64_t delay = 0;
    uint32_t word = 0;
};

// A failing kit result logged as an error with the kit's text; true on
// success.
bool CheckAudioKitResult(int result);

// The owner of the audio kit (manager slot 3, read from "mainData"): brings
// the kit up with its settings, falls back to the no-sound output without a
// driver, rebuilds it when the speaker mode changes and runs the kit's
// update every frame. Clips make their sounds and channels through it.
// Main thread only; the script buffer pool is also used by the mixer thread.
class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, kClassIDAudioManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioManager(MemLabel label, ObjectCreationMode mode);
    // Closes the kit, then releases the system.
    ~AudioManager() override;

    // Object: starts the kit when it has no system yet, rebuilds it when the
    // speaker mode it was started for is not the stored one, then applies
    // volume and 3D settings whenever a system exists.
    void AfterLoad(AfterLoadMode mode) override;

    // Start-up; false after a failure (logged with its step's prefix), with
    // what was made kept.
    bool InitSystem();
    // Only with a system: the groups, every clip's sounds and the kit go;
    // then, always, the script buffers. The system object survives.
    void CloseSystem();
    // CloseSystem, InitSystem, then every clip loads its sound again, every
    // source is set up again and every listener puts its filters back.
    void ReloadSystem();
    // Per frame: scheduled starts, listeners, playing sources, then the
    // kit's update. Nothing without a system.
    void Update();
    // Per fixed step: listeners, then playing sources. Nothing without a
    // system.
    void FixedUpdate() override;
    // true pauses the playing sources (and every source's one-shots); false
    // plays the paused ones again and resumes every one-shot.
    void SetPause(bool pause);

    // Enabled listeners; the last added is the one the sources measure from.
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetListener() const;
    // The reverb zones updated every frame, activated again after a restart
    // and released with the kit (once each).
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    // The playing list (taking the source from wherever it was).
    void AddSource(AudioSource& source);
    // Into the scheduled list with its delay (mixer samples) and word; out
    // of the playing and paused lists.
    void ScheduleSource(AudioSource& source, uint64_t delay, uint32_t word = 0);
    // Out of every list.
    void RemoveSource(AudioSource& source);
    // Under the kit's DSP lock with one clock reading: each scheduled source
    // gets its start delay and paused state and joins the playing list.
    void ProcessScheduledSources();
    // Listener 0 of the kit, in the kit's order (forward before up).
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                               const Vector3f& forward);
    // Fixed when the object or an ancestor has a Rigidbody, else dynamic.
    static AudioVelocityStep GetAutomaticVelocityUpdateMode(Orvex::GameObject* gameObject);
    // The kit's output rate in frames a second (0 without a started kit):
    // scripts' delays at 44,100 Hz are converted to it.
    int GetOutputRate() const;

    // For tests: the lists' members in order.
    std::vector<AudioSource*> GetPlayingSources();
    std::vector<AudioSource*> GetPausedSources();
    std::vector<AudioSource*> GetScheduledSources();

    // A sound through the kit (null, without a log entry, when the kit
    // refuses or there is no system). A stream offers MPEG to the hardware
    // decoder first and falls back to MPEG on an unsupported format. New
    // sounds do not loop.
    AudioKitSound* CreateSound(const char* nameOrData, const AudioKitCreateSoundInfo& info, uint32_t mode,
                               bool useHardware);
    // A paused channel on any free voice; a default handle on failure.
    AudioKitChannel PlaySound(AudioKitSound* sound, bool paused);

    AudioKitSystem* GetSystem() const { return m_System; }
    AudioKitChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    AudioKitChannelGroup* GetSourceGroup() const { return m_SourceGroup; }
    ScriptAudioBuffers* GetScriptBufferPool() const { return m_ScriptBufferPool.get(); }

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetDefaultSpeakerMode(int speakerMode) { m_DefaultSpeakerMode = speakerMode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }

    // The kit's system callback: on a device-list change (type 0) selects
    // driver 0 when there is one.
    static int DeviceListChanged(AudioKitSystem* system, int type, void* data1, void* data2);

    // The 3D rolloff callback start-up installs (the audio sources'); none
    // until set, and the kit's own inverse distance serves meanwhile.
    static void SetRolloffCallback(AudioKitRolloffCallback callback);

    // The platform record start-up hands the kit's init (ignored on this
    // platform): the session category, 2 when "Override IPod Music" is set,
    // else 1, and whether other audio may keep playing.
    struct PlatformRecord
    {
        int audioSessionCategory = 1;
        bool forceSpeakerOutput = false;
        bool mixWithOthers = true;
    };
    const PlatformRecord& GetPlatformRecord() const { return m_PlatformRecord; }

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    bool InitOutput();

    float m_Volume = 1.0f;
    float m_CurrentVolume = 1.0f;
    float m_RolloffScale = 1.0f;
    // Stored and read back; never handed to the kit.
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    AudioKitSystem* m_System = nullptr;
    AudioKitChannelGroup* m_MasterGroup = nullptr;
    AudioKitChannelGroup* m_SourceGroup = nullptr;
    int m_DefaultSpeakerMode = kAudioKitSpeakerModeStereo;
    int m_ActiveSpeakerMode = kAudioKitSpeakerModeStereo;
    int m_DriverSpeakerMode = kAudioKitSpeakerModeStereo;
    int m_DSPBufferSize = 0;
    PlatformRecord m_PlatformRecord;
    std::unique_ptr<ScriptAudioBuffers> m_ScriptBufferPool;
    List<AudioSourceNode> m_Sources;
    List<AudioSourceNode> m_PausedSources;
    List<AudioListenerNode> m_Listeners;
    List<AudioSourceScheduleNode> m_ScheduledSources;
    std::vector<AudioReverbZone*> m_ReverbZones;
};

// The manager of slot 3, or null.
AudioManager* GetAudioManagerIfExists();

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kDebugPropertyMask);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}
