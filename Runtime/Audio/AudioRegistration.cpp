/*
 * Enters the five audio classes in the object system, each with its registration hook and, where
 * it has them, a start-up and a clean-up hook.
 */
#include "Runtime/Audio/AudioRegistration.h"

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassIDs.h"

void RegisterAudioClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDAudioManager, &AudioManager::RegisterClass, &AudioManager::InitializeClass,
                                     &AudioManager::CleanupClass);
    Object::RegisterClassIDCallbacks(kClassIDAudioBehaviour, &AudioBehaviour::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDAudioClip, &AudioClip::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDAudioListener, &AudioListener::RegisterClass,
                                     &AudioListener::InitializeClass, nullptr);
    // The start-up hook also hands the audio manager the sources' rolloff callback; without it the
    // kit's own inverse distance would stay in use.
    Object::RegisterClassIDCallbacks(kClassIDAudioSource, &AudioSource::RegisterClass, &AudioSource::InitializeClass,
                                     nullptr);
}
