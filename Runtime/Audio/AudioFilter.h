#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

class AudioKitDSP;
namespace Orvex
{
class GameObject;
}

// The base of an effect the audio kit computes as a built-in DSP unit. The
// filter owns its DSP, makes it on demand and bypasses it while disabled; an
// audio source on the same game object puts the DSP into its wet group, a
// listener onto the master group. The class is not registered: no stored
// object has one until a concrete filter registers it.
class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, kClassIDAudioFilter, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The kit DSP type meaning "none": nothing is made.
    static constexpr int kNoDSPType = 65536;

    AudioFilter(MemLabel label, ObjectCreationMode mode);
    // Releases the DSP.
    ~AudioFilter() override;

    // Object: Behaviour's after-load (which may register or unregister),
    // then the subclass's parameter push.
    void AfterLoad(AfterLoadMode mode) override;

    // The DSP, made first when there is none; null when the kit made none.
    AudioKitDSP* GetDSP();
    // Makes the DSP of the type (bypassed while disabled); nothing when it
    // exists or the type is none.
    void CreateDSP();
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

    static void RegisterClass();

protected:
    // Makes the DSP when needed, pushes the parameters, clears the bypass.
    void AddToManager() override;
    // Bypasses the DSP; it stays where it is in the kit's graph.
    void RemoveFromManager() override;

    int m_DSPType = kNoDSPType;
    AudioKitDSP* m_DSP = nullptr;
};

template <class TransferFunction> void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Appends the filter DSPs of the game object's components, in component
// order: a built-in filter's (made on demand), else a script filter's (made
// only with create). Nothing without a game object.
void CollectAudioFilterDSPs(Orvex::GameObject* gameObject, std::vector<AudioKitDSP*>& dsps, bool create);
