/*
 * Feeds the kit's listener from the transform of a game object and puts that object's filters on
 * the master group. AddToManager records a starting position, joins the manager's list and applies
 * the filters. The manager then calls both Update and FixedUpdate, and the velocity mode lets just
 * one of them reach UpdateListener, so each movement is measured once.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"

AudioListener::AudioListener(MemLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveListener(*this);
    m_Node.RemoveFromList();
}

void AudioListener::RegisterClass()
{
    RegisterDerivedClass<AudioListener>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AudioListener>(label, mode, __FILE__, __LINE__); });
}

void AudioListener::InitializeClass()
{
    // A component added later may be a filter, so the whole chain is applied again in component
    // order.
    RegisterMessageCallback(
        kClassIDAudioListener, kOnDidAddComponent,
        [](Object* receiver, int, MessageData&) { static_cast<AudioListener*>(receiver)->ApplyFilters(); },
        kOnDidAddComponent.parameterType);
}

void AudioListener::AddToManager()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // Taken before the first update, so that a listener enabled at (100, 0, 0) does not report a
    // jump from the origin as velocity.
    if (transform != nullptr)
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveListener(*this);
    else
        m_Node.RemoveFromList();
}

void AudioListener::DecideVelocityUpdateMode()
{
    // Decided once, at the first step; a rigidbody added afterwards does not change the mode.
    if (m_VelocityUpdateMode == kAudioVelocityUnknown)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObjectPtr());
}

void AudioListener::Update()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kAudioVelocityDynamic)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kAudioVelocityFixed)
        UpdateListener();
}

void AudioListener::UpdateListener()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManagerIfExists();
    // Distance over the step times its inverse length: 0.5 units in a step of 0.02 s is 0.5 * 50 =
    // 25 units per second. Without a time manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetListenerAttributes(position, velocity, up, forward);
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKitChannelGroup* master = manager != nullptr ? manager->GetMasterGroup() : nullptr;
    if (gameObject == nullptr || master == nullptr)
        return;
    std::vector<AudioKitDSP*> dsps;
    CollectAudioFilterDSPs(gameObject, dsps, true);
    for (AudioKitDSP* dsp : dsps)
    {
        // Each DSP is first taken out of wherever it is connected, so this method can run
        // repeatedly without linking a DSP twice, and the order on the master group is rebuilt.
        CheckAudioKitResult(dsp->remove());
        master->addDSP(dsp);
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (AudioFilter* filter = DynamicCast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i)))
            filter->ReleaseDSP();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
