#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <vector>

class AudioKitChannelGroup;
class AudioKitDSP;
class AudioSource;

// How the distance gain of a source's 3D channels is computed.
enum RolloffKind
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

// A fire-and-forget clip playing beside a source's main channel. Its channel
// carries the record's address with bit 0 set (records are at least 2-byte
// aligned), so the rolloff finds the owning source.
struct alignas(8) OneShotChannel
{
    AudioKitChannel channel;
    AudioClip* clip = nullptr;
    float volumeScale = 0.0f;
    AudioSource* source = nullptr;
};

// The source of a kit channel's user data: the source on a main channel, a
// one-shot record's owner, or null.
AudioSource* GetAudioSourceOfChannel(const AudioKitChannel& channel);
// The kit's 3D rolloff callback: the gain of the channel's source at the
// distance, 0 for a channel without one. Called on the main thread during
// the kit's gain computations.
float AudioSourceRolloffCallback(AudioKitChannel* channel, float distance);

// The component that makes sound: its clip on a main channel, any number of
// one-shots on further channels, all through a dry and a wet channel group
// of its own under the master group. Starts wait for the audio manager's
// next update; every frame (or fixed step on physics-driven objects) each
// channel follows the game object with a velocity for the Doppler shift,
// and takes its pan level and spread from distance curves. Main thread only.
class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, kClassIDAudioSource, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioSource(MemLabel label, ObjectCreationMode mode);
    // Releases the groups and leaves the manager's lists. Its channels were
    // stopped by the deactivation that precedes every destruction.
    ~AudioSource() override;

    // Object.
    void AfterLoad(AfterLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Component: nothing at a level unload (the source plays on).
    void Deactivate(Orvex::DeactivateOperation operation) override;
    // Behaviour: the per-step update, in the step the velocity mode chose.
    void Update() override;
    void FixedUpdate() override;

    // Playback.
    // (Re)starts the main channel at the manager's next update, delay mixer
    // samples after its clock reading.
    void Play(uint64_t delay);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    void Pause();
    bool IsPlaying() const;
    void PauseOneShots();
    void ResumeOneShots();
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const { return m_AudioClip; }

    // Settings: stored, then applied to the main and every one-shot channel.
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPan(float pan);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetBypassEffects(bool bypass);
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    float GetVolume() const { return m_Volume; }
    float GetPitch() const { return m_Pitch; }
    float GetPan() const { return m_Pan; }
    int GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    bool GetLoop() const { return m_Loop; }
    bool GetMute() const { return m_Mute; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    // Channel and filter plumbing.
    void ApplyChannelSettings();
    void EnsureChannelGroups();
    void ReleaseChannelGroups();
    void AssignChannelGroup(AudioKitChannel& channel);
    // The DSPs of the game object's filters, in component order; custom
    // filters are made only with create. Whether any was found.
    bool CollectFilterDSPs(std::vector<AudioKitDSP*>& dsps, bool create);
    // Puts the filter DSPs into the wet group (the played one aside).
    void AttachFilters();
    void UpdateChannels();
    bool UpdateChannel3D(AudioKitChannel& channel);
    // The audio system goes down: stop, release filter DSPs and groups.
    void ReleaseAudioResources();
    float GetRolloffGain(float distance);

    // The manager's view.
    AudioSourceNode& GetPlayingNode() { return m_PlayingNode; }
    AudioSourceScheduleNode& GetScheduleNode() { return m_ScheduleNode; }
    const AudioKitChannel& GetMainChannel() const { return m_Channel; }
    bool GetPauseFlag() const { return m_Pause; }
    const std::vector<OneShotChannel*>& GetOneShots() const { return m_OneShots; }
    AudioKitChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKitChannelGroup* GetWetGroup() const { return m_WetGroup; }
    AudioVelocityStep GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    static void RegisterClass();
    static void InitializeClass();

protected:
    // Plays on awake while the world runs; the source joins the manager's
    // lists only by playing.
    void AddToManager() override;
    // Stop.
    void RemoveFromManager() override;

private:
    // The step's position and velocity, from the last position before it.
    void BeginStep();
    void UpdateStep();
    float ClipFrequency(const AudioClip* clip) const;
    template <class Apply> void ForEachChannel(Apply apply);

    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_RolloffCustomCurve;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    std::vector<OneShotChannel*> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    AudioSourceNode m_PlayingNode;
    AudioSourceScheduleNode m_ScheduleNode;
    AudioKitChannel m_Channel;
    AudioKitChannelGroup* m_DryGroup = nullptr;
    AudioKitChannelGroup* m_WetGroup = nullptr;
    bool m_PlayOnAwake = true;
    AudioVelocityStep m_VelocityUpdateMode = kAudioVelocityUnknown;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_Pause = true;
    AudioKitDSP* m_PlayedFilterDSP = nullptr;
    // The current step's position and velocity.
    Vector3f m_StepPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_StepVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}
