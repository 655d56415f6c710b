#pragma once

#include "Runtime/GameCode/Behaviour.h"

// The abstract base of the audio listener and the audio source: they
// register with the audio manager in AddToManager and RemoveFromManager
// instead of with the behaviour managers. Enabled and not registered when
// made.
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, kClassIDAudioBehaviour, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioBehaviour(MemLabel label, ObjectCreationMode mode);
    ~AudioBehaviour() override;

    static void RegisterClass();
};

template <class TransferFunction> void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
