#pragma once

// Holds a system's kit mutex for a scope.

#include "Runtime/Audio/Kit/AudioKitSystem.h"

class AudioKitLock
{
public:
    explicit AudioKitLock(AudioKitSystem* system) : m_System(system) { m_System->Lock(); }
    ~AudioKitLock() { m_System->Unlock(); }
    AudioKitLock(const AudioKitLock&) = delete;
    AudioKitLock& operator=(const AudioKitLock&) = delete;

private:
    AudioKitSystem* m_System;
};
