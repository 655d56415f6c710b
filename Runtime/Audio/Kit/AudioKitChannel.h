#pragma once

// A handle to one playing voice of the audio kit: a slot and the generation
// the slot had when the voice started. Once the voice ended, was stopped or
// was stolen, every call answers invalid handle (36). Copyable; a default
// handle names nothing.

#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <cstdint>

class AudioKitChannelGroup;

class AudioKitChannel
{
public:
    AudioKitChannel() = default;
    AudioKitChannel(AudioKitSystem* system, uint32_t slot, uint32_t generation)
        : m_System(system), m_Slot(slot), m_Generation(generation)
    {
    }

    // True when the handle names a voice (alive or not).
    explicit operator bool() const { return m_System != nullptr; }
    bool operator==(const AudioKitChannel& other) const = default;

    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int isPlaying(bool* playing) const;
    int stop();
    // Starts the voice at this sample-clock frame (high and low words); only
    // while it has not been un-paused yet.
    int setDelay(unsigned int clockHigh, unsigned int clockLow);
    int setPosition(unsigned int position, unsigned int timeUnit);
    int getPosition(unsigned int* position, unsigned int timeUnit) const;
    // Loop off or normal, 2D or 3D.
    int setMode(uint32_t mode);
    int getMode(uint32_t* mode) const;
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int setPan(float pan);
    int setFrequency(float frequency);
    int getFrequency(float* frequency) const;
    int setMute(bool mute);
    int setPriority(int priority);
    int setChannelGroup(AudioKitChannelGroup* group);
    int getChannelGroup(AudioKitChannelGroup** group) const;
    int set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    // Angles in degrees, outside volume 0..1.
    int set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int set3DConeOrientation(const AudioKitVector* orientation);
    int set3DPanLevel(float level);
    int set3DSpread(float degrees);
    int set3DDopplerLevel(float level);
    int setUserData(void* userData);
    int getUserData(void** userData) const;

    // Read-only state, for tests.
    int get3DAttributes(AudioKitVector* position, AudioKitVector* velocity) const;
    int get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    int get3DConeOrientation(AudioKitVector* orientation) const;
    int get3DPanLevel(float* level) const;
    int get3DSpread(float* degrees) const;
    int get3DDopplerLevel(float* level) const;
    int getPan(float* pan) const;
    int getMute(bool* mute) const;
    int getPriority(int* priority) const;

    // For tests: the sample-clock frame of the voice's first mixed frame, or
    // -1 while it has mixed none.
    int getStartFrame(int64_t* frame) const;
    // For tests: the Doppler factor and the per-input-channel left/right gains
    // the last 3D/2D computation gave.
    int getMixGains(float gains[kAudioKitMaxInputChannels][2], float* doppler) const;

    AudioKitSystem* GetSystem() const { return m_System; }
    uint32_t GetSlot() const { return m_Slot; }
    uint32_t GetGeneration() const { return m_Generation; }

private:
    AudioKitSystem* m_System = nullptr;
    uint32_t m_Slot = 0;
    uint32_t m_Generation = 0;
};
