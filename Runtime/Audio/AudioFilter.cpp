/*
 * Manages the kit DSP behind a built-in audio filter and gathers the DSPs of a game object for the
 * chains that play them. The DSP is made on first need, by GetDSP or AddToManager, and from then
 * on enabling and disabling only switch its bypass. CollectAudioFilterDSPs walks the components
 * and asks built-in filters directly and script filters through the seams.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioCustomFilterSeams.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

AudioFilter::AudioFilter(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::RegisterClass()
{
    RegisterDerivedClass<AudioFilter>(nullptr);
}

void AudioFilter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    Update();
}

AudioKitDSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioFilter::CreateDSP()
{
    if (m_DSP != nullptr || m_DSPType == kNoDSPType)
        return;
    // Without a running kit m_DSP stays null, so the next GetDSP or AddToManager tries again.
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr || manager->GetSystem() == nullptr)
        return;
    // The kit's answer is not looked at: without a DSP the filter is left
    // out of the chains.
    AudioKitDSP* dsp = nullptr;
    manager->GetSystem()->createDSPByType(m_DSPType, &dsp);
    m_DSP = dsp;
    if (m_DSP != nullptr)
        m_DSP->setBypass(!GetEnabled());
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::AddToManager()
{
    if (m_DSP == nullptr)
        CreateDSP();
    // The parameters are pushed before the bypass is cleared, so the effect is not heard with
    // unset values. Update runs even when no DSP could be made, so an override must allow for a
    // null m_DSP.
    Update();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

void CollectAudioFilterDSPs(Orvex::GameObject* gameObject, std::vector<AudioKitDSP*>& dsps, bool create)
{
    if (gameObject == nullptr)
        return;
    const AudioCustomFilterSeams& seams = GetAudioCustomFilterSeams();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Object* component = gameObject->GetComponentPtrAtIndex(i);
        AudioKitDSP* dsp = nullptr;
        if (AudioFilter* filter = DynamicCast<AudioFilter>(component))
            dsp = filter->GetDSP();
        if (dsp == nullptr && seams.getDSP != nullptr)
            if (MonoBehaviour* behaviour = DynamicCast<MonoBehaviour>(component))
                dsp = seams.getDSP(*behaviour, create);
        if (dsp != nullptr)
            dsps.push_back(dsp);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
