/*
 * Plays a clip, one-shots or a script's filter through kit channels and keeps them in step with
 * the source's settings and position. Play sets up one main channel and puts the source in the
 * manager's scheduled list; PlayOneShot adds records beside it and joins the playing list at once.
 * Of Update and FixedUpdate, the one that matches m_VelocityUpdateMode moves the channels. Setters
 * store a value and push it to the main channel and the one-shots, so ApplyChannelSettings can
 * bring a new channel up to date. Channels feed a dry or a wet group, and filters sit on the wet
 * one.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioCustomFilterSeams.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
AudioKitVector ToKit(const Vector3f& v)
{
    return AudioKitVector{v.x, v.y, v.z};
}

// Marks the record's address with its lowest bit, so that a channel's user data tells a one-shot
// from a source. Both types are aligned to more than one byte, which leaves that bit zero in a
// plain address: 0x1000 is stored as 0x1001, and GetAudioSourceOfChannel clears the bit again.
void* OneShotUserData(OneShotChannel* record)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(record) | 1u);
}

AudioKitSystem* GetAudioSystem()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? manager->GetSystem() : nullptr;
}

// Gives the origin for a component without a game object or a transform.
Vector3f WorldPosition(const Orvex::Component& component)
{
    const Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// A distance curve at n: a single key's value as it stands, else the curve
// evaluated at n held inside the key range. The range of a curve read from a
// file may be crossed (unsorted keys), so n is raised to the first key's
// time, then lowered to the last's, without assuming first <= last.
float EvaluateDistanceCurve(AnimationCurve& curve, float n)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    const std::pair<float, float> range = curve.GetRange();
    if (n < range.first)
        n = range.first;
    if (n > range.second)
        n = range.second;
    return curve.Evaluate(n);
}
} // namespace

// Finds the source behind a channel, whose user data is either the plain source pointer set by
// Play or the marked record set by PlayOneShot. Null when the handle fails or no user data was
// set.
AudioSource* GetAudioSourceOfChannel(const AudioKitChannel& channel)
{
    void* userData = nullptr;
    if (channel.getUserData(&userData) != kAudioKitOK || userData == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    if ((bits & 1u) != 0)
        return reinterpret_cast<OneShotChannel*>(bits & ~uintptr_t(1))->source;
    return static_cast<AudioSource*>(userData);
}

// One function serves the channels of different sources, so the source is looked up through the
// channel itself. A channel without one gets gain 0.
float AudioSourceRolloffCallback(AudioKitChannel* channel, float distance)
{
    AudioSource* source = channel != nullptr ? GetAudioSourceOfChannel(*channel) : nullptr;
    return source != nullptr ? source->GetRolloffGain(distance) : 0.0f;
}

AudioSource::AudioSource(MemLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayingNode(this), m_ScheduleNode(this)
{
    // EvaluateDistanceCurve needs at least one key, so these two curves start with one; the
    // rolloff curve gets its default keys in CheckConsistency.
    m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 0.0f));
    // There is no channel yet, so this only passes the stored values through the setters and their
    // clamps.
    ApplyChannelSettings();
}

AudioSource::~AudioSource()
{
    ReleaseChannelGroups();
    // The nodes are members of this object; left linked, they would leave the manager's lists
    // pointing into freed memory.
    m_ScheduleNode.RemoveFromList();
    m_PlayingNode.RemoveFromList();
}

void AudioSource::RegisterClass()
{
    RegisterDerivedClass<AudioSource>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AudioSource>(label, mode, __FILE__, __LINE__); });
}

void AudioSource::InitializeClass()
{
    // When a component is added to the object, the filter chain is put together again, so a new
    // filter is heard without another Play.
    RegisterMessageCallback(
        kClassIDAudioSource, kOnDidAddComponent,
        [](Object* receiver, int, MessageData&) { static_cast<AudioSource*>(receiver)->AttachFilters(); },
        kOnDidAddComponent.parameterType);
    AudioManager::SetRolloffCallback(&AudioSourceRolloffCallback);
}

// ---------------------------------------------------------------------------
// Object

void AudioSource::Reset()
{
    Super::Reset();
    m_Priority = 128;
    m_Pan = 0.0f;
    m_MaxDistance = 500.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Loop = false;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Mute = false;
    m_PlayOnAwake = true;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    // Emptied curves make the CheckConsistency call below put the default keys back.
    m_RolloffCustomCurve.EraseKeys(0, m_RolloffCustomCurve.GetKeyCount());
    m_PanLevelCustomCurve.EraseKeys(0, m_PanLevelCustomCurve.GetKeyCount());
    m_SpreadCustomCurve.EraseKeys(0, m_SpreadCustomCurve.GetKeyCount());
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 255);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MaxDistance < m_MinDistance + 1e-6f)
        m_MaxDistance = m_MinDistance + 1e-6f;

    // The curve's time is distance divided by m_MaxDistance, so these keys go from full gain at
    // the source to silence at the maximum distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(AnimationCurve::Keyframe(1.0f, 0.0f));
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        m_PanLevelCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        m_SpreadCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, 0.0f));
    // EvaluateDistanceCurve returns a lone key's value as it stands, so it is held to 0..1 here. A
    // lone spread key of 3 becomes 1, which UpdateChannel3D turns into 360 degrees.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        if (curve->GetKeyCount() == 1)
        {
            AnimationCurve::Keyframe key = curve->GetKey(0);
            key.value = std::clamp(key.value, 0.0f, 1.0f);
            curve->Assign(&key, &key + 1);
        }
}

void AudioSource::AfterLoad(AfterLoadMode mode)
{
    const bool active = IsActive();
    // The groups come before the settings, because SetBypassEffects routes the channels into them
    // and does nothing while the target group is null.
    if (active)
        EnsureChannelGroups();
    ApplyChannelSettings();
    // A source that has just appeared has no earlier position. Starting from the present one keeps
    // the next difference in BeginStep from giving a false, large velocity.
    if (active && (mode & (kAfterLoadFromDisk | kAfterLoadInstantiateOrCode | kAfterLoadActivate)) != 0)
        m_LastPosition = WorldPosition(*this);
    Super::AfterLoad(mode);
}

void AudioSource::Deactivate(Orvex::DeactivateOperation operation)
{
    // For a level load neither the base class's deactivation nor the release of the groups takes
    // place.
    if (operation == Orvex::kDeactivateForLevelLoad)
        return;
    Super::Deactivate(operation);
    ReleaseChannelGroups();
}

void AudioSource::AddToManager()
{
    // IsPlaying keeps Play from restarting a source that already sounds, and the last two tests
    // avoid Play's warning about a disabled source.
    if (m_PlayOnAwake && IsWorldRunning() && !IsPlaying() && IsActive() && GetEnabled())
        Play(0);
}

void AudioSource::RemoveFromManager()
{
    Stop();
}

void AudioSource::ReleaseAudioResources()
{
    // The order follows what depends on what: channels stop first, then the filters' DSPs go, then
    // the groups they were attached to. The source itself stays, and a later Play makes the groups
    // again.
    Stop();
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Object* component = gameObject->GetComponentPtrAtIndex(i);
            // An audio filter releases its own DSP; a script's filter is released through a hook,
            // which may be unset and is then passed over.
            if (AudioFilter* filter = DynamicCast<AudioFilter>(component))
                filter->ReleaseDSP();
            else if (MonoBehaviour* behaviour = DynamicCast<MonoBehaviour>(component))
                if (GetAudioCustomFilterSeams().releaseDSP != nullptr)
                    GetAudioCustomFilterSeams().releaseDSP(*behaviour);
        }
    ReleaseChannelGroups();
}

// ---------------------------------------------------------------------------
// Channel groups and filters

void AudioSource::EnsureChannelGroups()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKitSystem* system = manager != nullptr ? manager->GetSystem() : nullptr;
    if (system == nullptr)
        return;
    // Each group is made once and kept. A failure leaves null, so the next call tries again.
    if (m_DryGroup == nullptr && !CheckAudioKitResult(system->createChannelGroup("Dry Group", &m_DryGroup)))
        m_DryGroup = nullptr;
    if (m_WetGroup == nullptr && !CheckAudioKitResult(system->createChannelGroup("Wet Group", &m_WetGroup)))
        m_WetGroup = nullptr;
    AudioKitChannelGroup* master = manager->GetMasterGroup();
    AudioKitChannelGroup* parent = nullptr;
    // When the dry group already sits under the master group, the method ends here, so repeated
    // calls from Play and PlayOneShot do not add the groups again.
    if (m_DryGroup != nullptr)
        m_DryGroup->getParentGroup(&parent);
    if (master == nullptr || (parent == master && parent != nullptr))
        return;
    if (m_DryGroup != nullptr)
        CheckAudioKitResult(master->addGroup(m_DryGroup));
    if (m_WetGroup != nullptr)
        CheckAudioKitResult(master->addGroup(m_WetGroup));
}

void AudioSource::ReleaseChannelGroups()
{
    if (m_DryGroup != nullptr)
        CheckAudioKitResult(m_DryGroup->release());
    // Null makes a second release do nothing and tells EnsureChannelGroups to create a new group.
    m_DryGroup = nullptr;
    if (m_WetGroup != nullptr)
        CheckAudioKitResult(m_WetGroup->release());
    m_WetGroup = nullptr;
}

void AudioSource::AssignChannelGroup(AudioKitChannel& channel)
{
    // Filters are attached to the wet group only, so bypassing effects is just a move of the
    // channel to the dry group.
    AudioKitChannelGroup* target = m_BypassEffects ? m_DryGroup : m_WetGroup;
    AudioKitChannelGroup* current = nullptr;
    if (target == nullptr || channel.getChannelGroup(&current) != kAudioKitOK || current == target)
        return;
    CheckAudioKitResult(channel.setChannelGroup(target));
}

bool AudioSource::CollectFilterDSPs(std::vector<AudioKitDSP*>& dsps, bool create)
{
    CollectAudioFilterDSPs(GetGameObjectPtr(), dsps, create);
    return !dsps.empty();
}

void AudioSource::AttachFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<AudioKitDSP*> dsps;
    CollectFilterDSPs(dsps, true);
    // Each DSP is taken out and put back in collection order, so a repeated call does not insert
    // it twice and a new filter finds its place in the chain.
    for (AudioKitDSP* dsp : dsps)
    {
        // This DSP is being played as a channel: it makes the sound and must not also sit in the
        // group as an effect.
        if (dsp == m_PlayedFilterDSP)
            continue;
        CheckAudioKitResult(dsp->remove());
        CheckAudioKitResult(m_WetGroup->addDSP(dsp));
    }
}

// ---------------------------------------------------------------------------
// Settings

template <class Apply> void AudioSource::ForEachChannel(Apply apply)
{
    // A null record marks the main channel, which lets one callback treat it differently from the
    // one-shots.
    if (m_Channel)
        apply(m_Channel, static_cast<OneShotChannel*>(nullptr));
    for (OneShotChannel* record : m_OneShots)
        apply(record->channel, record);
}

float AudioSource::ClipFrequency(const AudioClip* clip) const
{
    return clip != nullptr ? static_cast<float>(clip->GetFrequency()) : 0.0f;
}

void AudioSource::ApplyChannelSettings()
{
    // Each setter is run with its own stored value, which is how a channel made since the last
    // change receives the settings.
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetBypassEffects(m_BypassEffects);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes first, because SetMaxDistance raises its argument to the minimum it finds
    // stored.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    // Only the main channel's mode follows the clip. Without a clip this step is skipped, so it
    // does not replace the 3D mode Play gave to a filter played as a channel.
    if (m_Channel)
        if (const AudioClip* clip = m_AudioClip)
            m_Channel.setMode(clip->Get3D() ? kAudioKit3D : kAudioKit2D);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    // A one-shot keeps its own scale beneath the source's volume: a volume of 0.5 and a scale of
    // 0.8 play at 0.4.
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel* record)
                   { channel.setVolume(record != nullptr ? m_Volume * record->volumeScale : m_Volume); });
}

void AudioSource::SetPitch(float pitch)
{
    // Stored as given; the range of -3 to 3 is applied in CheckConsistency.
    m_Pitch = pitch;
    const AudioClip* clip = m_AudioClip;
    // Pitch multiplies the clip's own rate: 1.5 on a 44,100 Hz clip gives 66,150 Hz. One-shots use
    // the clip they were started with, and a main channel without a clip keeps its rate.
    ForEachChannel(
        [this, clip](AudioKitChannel& channel, OneShotChannel* record)
        {
            if (record != nullptr)
                channel.setFrequency(m_Pitch * ClipFrequency(record->clip));
            else if (clip != nullptr)
                channel.setFrequency(m_Pitch * ClipFrequency(clip));
        });
}

void AudioSource::SetPan(float pan)
{
    m_Pan = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*) { channel.setPan(m_Pan); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 255);
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*) { channel.setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*) { channel.set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance < 0.0f ? 0.0f : distance;
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*)
                   { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // With a minimum of 10, a request for 5 stores 10.
    m_MaxDistance = distance < m_MinDistance ? m_MinDistance : distance;
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*)
                   { channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots have looping switched off even when m_Loop is set, since UpdateChannels frees a
    // record once its channel has ended, which a looping one would not do.
    ForEachChannel(
        [this](AudioKitChannel& channel, OneShotChannel* record)
        { channel.setMode(record == nullptr && m_Loop ? kAudioKitLoopNormal : kAudioKitLoopOff); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*) { channel.setMute(m_Mute); });
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*) { AssignChannelGroup(channel); });
}

void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    // The kit takes the three cone values in one call, so each cone setter sends the other two
    // along as stored.
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*)
                   { channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*)
                   { channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([this](AudioKitChannel& channel, OneShotChannel*)
                   { channel.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume); });
}

// ---------------------------------------------------------------------------
// Playback

void AudioSource::Play(uint64_t delay)
{
    if (!GetEnabled() || !IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    // Needed before a channel exists, because AttachFilters and AssignChannelGroup do nothing
    // without the groups.
    EnsureChannelGroups();
    AudioClip* clip = m_AudioClip;
    // A clip that is not ready makes the call end silently, and a channel that is already playing
    // goes on.
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    AudioManager* manager = GetAudioManagerIfExists();
    // An existing channel is either resumed where it was paused, in which case the delay is not
    // used, or stopped so that the sound starts over.
    if (m_Channel)
    {
        bool paused = false;
        if (m_Channel.getPaused(&paused) == kAudioKitOK && paused)
        {
            // Paused by the manager (or still waiting for its start): go on.
            ApplyChannelSettings();
            m_Channel.setPaused(false);
            if (manager != nullptr)
                manager->AddSource(*this);
            return;
        }
        Stop();
    }

    if (clip != nullptr)
        m_Channel = clip->CreateChannel();
    else
    {
        // Without a clip the object's first filter may be the sound itself, provided its DSP's
        // user data names a custom filter. A DSP without one leads only to the warning.
        std::vector<AudioKitDSP*> dsps;
        if (CollectFilterDSPs(dsps, true))
        {
            AudioKitDSP* dsp = dsps.front();
            void* customFilter = nullptr;
            dsp->getUserData(&customFilter);
            AudioKitSystem* system = GetAudioSystem();
            if (customFilter != nullptr && system != nullptr)
            {
                if (GetAudioCustomFilterSeams().setPlayingSource != nullptr)
                    GetAudioCustomFilterSeams().setPlayingSource(customFilter, this);
                // Recorded before AttachFilters runs below, which then skips this DSP. The removal
                // takes it out of the wet group, where an earlier AttachFilters may have put it.
                m_PlayedFilterDSP = dsp;
                dsp->remove();
                AudioKitChannel channel;
                if (CheckAudioKitResult(system->playDSP(dsp, true, &channel)))
                {
                    m_Channel = channel;
                    CheckAudioKitResult(m_Channel.setMode(kAudioKit3D));
                }
            }
            else if (customFilter == nullptr)
            {
                const Orvex::GameObject* gameObject = GetGameObjectPtr();
                WarningString(Format("Only custom filters can be played. Please add a custom filter or an audioclip "
                                     "to the audiosource (%s).",
                                     gameObject != nullptr ? gameObject->GetName() : ""));
            }
        }
    }
    if (!m_Channel)
        return;

    AttachFilters();
    // The rolloff callback finds the source through this pointer; without it the callback would
    // return gain 0.
    m_Channel.setUserData(this);
    AssignChannelGroup(m_Channel);
    ApplyChannelSettings();
    // BeginStep fills the position and velocity that UpdateChannel3D reads, so the channel is in
    // place before it is first heard instead of from the next update on.
    BeginStep();
    UpdateChannel3D(m_Channel);
    m_LastPosition = m_StepPosition;
    m_Channel.setPosition(0, kAudioKitTimeUnitPCM);
    // The new channel is not unpaused here. The manager's pass over the scheduled list sets its
    // start and paused state, which lets sources scheduled together start from one clock reading.
    if (manager != nullptr)
        manager->ScheduleSource(*this, delay);
    m_Pause = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!GetEnabled() || !IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    EnsureChannelGroups();
    // Each call gets a record of its own, so one-shots can overlap one another and the main
    // channel.
    OneShotChannel* record = new OneShotChannel();
    record->channel = clip.CreateChannel();
    AttachFilters();
    record->channel.setUserData(OneShotUserData(record));
    record->clip = &clip;
    record->volumeScale = volumeScale;
    record->source = this;
    // The record is not in m_OneShots yet, so nothing else needs undoing when no channel was made.
    if (!record->channel)
    {
        delete record;
        return;
    }
    const AudioKitVector position = ToKit(WorldPosition(*this));
    // Only the position is known to matter now; UpdateChannels supplies the velocity later.
    record->channel.set3DAttributes(&position, nullptr);
    // Must come before ApplyChannelSettings, whose setters reach one-shots only through this
    // vector.
    m_OneShots.push_back(record);
    ApplyChannelSettings();
    // Unlike Play, this starts the sound at once. Joining the playing list is what gets the
    // one-shot moved and, once ended, freed.
    record->channel.setPaused(false);
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->AddSource(*this);
}

void AudioSource::Stop()
{
    if (m_Channel)
        m_Channel.stop();
    m_Channel = AudioKitChannel();
    for (OneShotChannel* record : m_OneShots)
    {
        // The channel stops before its record is deleted, because its user data points at the
        // record and the rolloff callback reads it.
        record->channel.stop();
        delete record;
    }
    m_OneShots.clear();
    // Undoes what Play did for a filter played as a channel: it is detached, the script side is
    // told that no source plays it, and AttachFilters may use it as an effect again.
    if (m_PlayedFilterDSP != nullptr)
    {
        m_PlayedFilterDSP->remove();
        void* customFilter = nullptr;
        m_PlayedFilterDSP->getUserData(&customFilter);
        if (customFilter != nullptr && GetAudioCustomFilterSeams().setPlayingSource != nullptr)
            GetAudioCustomFilterSeams().setPlayingSource(customFilter, nullptr);
        m_PlayedFilterDSP = nullptr;
    }
    // Detaches the object's filters; the next Play or PlayOneShot puts them back through
    // AttachFilters. Nothing new has to be made for that, hence false.
    std::vector<AudioKitDSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (AudioKitDSP* dsp : dsps)
        CheckAudioKitResult(dsp->remove());
    // With or without a manager, both nodes end up outside the lists.
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveSource(*this);
    else
    {
        m_ScheduleNode.RemoveFromList();
        m_PlayingNode.RemoveFromList();
    }
}

void AudioSource::Pause()
{
    // Makes IsPlaying go by the channel's real state from now on. One-shots are not touched;
    // PauseOneShots handles them.
    m_Pause = true;
    if (m_Channel)
        m_Channel.setPaused(true);
}

void AudioSource::PauseOneShots()
{
    for (OneShotChannel* record : m_OneShots)
        record->channel.setPaused(true);
}

void AudioSource::ResumeOneShots()
{
    for (OneShotChannel* record : m_OneShots)
        record->channel.setPaused(false);
}

// Answers for the main channel only. Between Play and the scheduled start the channel is still
// paused, yet the result is true because m_Pause is false. After Pause the channel's own state
// decides, and a handle the kit no longer accepts gives false.
bool AudioSource::IsPlaying() const
{
    if (!m_Channel)
        return false;
    bool playing = false;
    m_Channel.isPlaying(&playing);
    bool paused = false;
    if (m_Channel.getPaused(&paused) != kAudioKitOK)
        return false;
    if (!m_Pause)
        return true;
    return playing && !paused;
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Compares instance IDs, with 0 for no clip, so setting the same clip again does not interrupt
    // playback.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    // The old clip's channel must go first, or SetPitch would apply the new clip's frequency to
    // it.
    Stop();
    m_AudioClip = clip;
}

// ---------------------------------------------------------------------------
// Per-step update

void AudioSource::Update()
{
    // Both update calls settle the mode first, and only the one that matches it moves the
    // channels, so a step is not measured twice.
    UpdateStep();
    if (m_VelocityUpdateMode == kAudioVelocityDynamic)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    UpdateStep();
    if (m_VelocityUpdateMode == kAudioVelocityFixed)
        UpdateChannels();
}

void AudioSource::UpdateStep()
{
    // Decided on the first update and then kept: a Rigidbody added afterwards does not change the
    // mode here.
    if (m_VelocityUpdateMode == kAudioVelocityUnknown)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObjectPtr());
}

void AudioSource::BeginStep()
{
    m_StepPosition = WorldPosition(*this);
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    // A Rigidbody's own velocity is preferred. Otherwise it is the move since m_LastPosition times
    // the inverse frame time: 0.5 units at 60 give 30 units a second. Without a time manager the
    // velocity is 0.
    const Rigidbody* body =
        gameObject != nullptr ? static_cast<const Rigidbody*>(gameObject->FindComponent(kClassIDRigidbody)) : nullptr;
    if (body != nullptr)
        m_StepVelocity = body->GetVelocity();
    else
    {
        const TimeManager* time = GetTimeManagerIfExists();
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        m_StepVelocity = (m_StepPosition - m_LastPosition) * inverseDelta;
    }
}

void AudioSource::UpdateChannels()
{
    if (!GetEnabled() || !IsActive())
        return;
    BeginStep();
    bool updated = false;
    // Ended one-shots go; the others keep their order.
    auto kept = m_OneShots.begin();
    // Compacts the vector in place: kept never passes the record being read, so no unread entry is
    // overwritten. With A, B and C where B has ended, C moves into B's slot and the erase below
    // drops the last entry.
    for (OneShotChannel* record : m_OneShots)
    {
        bool playing = false;
        if (record->channel.isPlaying(&playing) == kAudioKitOK && playing && UpdateChannel3D(record->channel))
        {
            updated = true;
            *kept++ = record;
            continue;
        }
        record->channel.stop();
        delete record;
    }
    m_OneShots.erase(kept, m_OneShots.end());

    if (m_Channel)
    {
        bool paused = false;
        const int result = m_Channel.getPaused(&paused);
        // The handle no longer names a channel, so it is dropped. A paused channel is kept but not
        // moved.
        if (result == kAudioKitErrInvalidHandle)
            m_Channel = AudioKitChannel();
        else if (!paused && UpdateChannel3D(m_Channel))
            updated = true;
    }
    if (updated)
        m_LastPosition = m_StepPosition;
}

// Relies on BeginStep having set this step's position and velocity. False means an empty or
// invalid handle; a channel that has ended but whose handle is still valid gives true, which is
// why UpdateChannels tests for playing itself.
bool AudioSource::UpdateChannel3D(AudioKitChannel& channel)
{
    if (!channel)
        return false;
    bool playing = false;
    if (channel.isPlaying(&playing) == kAudioKitErrInvalidHandle)
        return false;
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform != nullptr)
    {
        const AudioKitVector orientation = ToKit(NormalizeSafe(QuaternionToEuler(transform->GetRotation())));
        channel.set3DConeOrientation(&orientation);
    }
    const AudioKitVector position = ToKit(m_StepPosition);
    const AudioKitVector velocity = ToKit(m_StepVelocity);
    channel.set3DAttributes(&position, &velocity);

    AudioManager* manager = GetAudioManagerIfExists();
    if (const AudioListener* listener = manager != nullptr ? manager->GetListener() : nullptr)
    {
        // n is the distance as a share of the maximum: 250 units with a maximum of 500 give 0.5.
        // Beyond the maximum n exceeds 1 and is held at the curve's last key. A spread value of
        // 0.25 becomes 90 degrees.
        const float distance = Magnitude(m_StepPosition - listener->GetLastPosition());
        const float n = distance / m_MaxDistance;
        channel.set3DPanLevel(EvaluateDistanceCurve(m_PanLevelCustomCurve, n));
        // A filter played as a channel has no spread.
        if (static_cast<const AudioClip*>(m_AudioClip) != nullptr)
            channel.set3DSpread(360.0f * EvaluateDistanceCurve(m_SpreadCustomCurve, n));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rolloff

float AudioSource::GetRolloffGain(float distance)
{
    const float minDistance = m_MinDistance;
    const float maxDistance = m_MaxDistance;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    // Inverse distance, with the part beyond the minimum stretched by the manager's scale. Minimum
    // 1, distance 5 and scale 2 give d = 1 + 2 * 4 = 9 and a gain of 1/9, against 1/5 at scale 1.
    // Closer than the minimum the quotient passes 1 and the last line cuts it to 1.
    case kRolloffLogarithmic:
    {
        const AudioManager* manager = GetAudioManagerIfExists();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        float d = distance;
        if (d > minDistance && scale != 1.0f)
            d = minDistance + scale * (d - minDistance);
        // The lower bound avoids a division by zero when the distance is 0.
        gain = minDistance / std::max(d, 1e-6f);
        break;
    }
    case kRolloffLinear:
        // Without a span between the two distances there is no slope to divide by, so the gain is
        // full. With 10 and 110, a distance of 60 gives 50 / 100 = 0.5.
        if (maxDistance - minDistance <= 0.0f)
            return 1.0f;
        gain = (maxDistance - distance) / (maxDistance - minDistance);
        break;
    case kRolloffCustom:
        if (maxDistance <= 0.0f)
            return 1.0f;
        // Evaluated directly, without the hold to the key range that the pan and spread curves
        // get, so beyond the last key the curve's own behaviour decides.
        gain = m_RolloffCustomCurve.Evaluate(distance / maxDistance);
        break;
    default:
        return 1.0f;
    }
    // Linear gain is negative beyond the maximum distance and custom keys may lie outside 0..1, so
    // the limit is applied to these modes as well.
    return std::clamp(gain, 0.0f, 1.0f);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
