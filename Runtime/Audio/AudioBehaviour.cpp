/*
 * Registers the shared base class of the audio components without a factory, since it is abstract.
 */
#include "Runtime/Audio/AudioBehaviour.h"

AudioBehaviour::AudioBehaviour(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

AudioBehaviour::~AudioBehaviour() = default;

void AudioBehaviour::RegisterClass()
{
    RegisterDerivedClass<AudioBehaviour>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
