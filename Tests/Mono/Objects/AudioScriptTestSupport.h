#pragma once

// Audio in the script player tests: the manager's kit restarted on the
// loopback output, mixed on request.

#include "Runtime/Audio/Kit/AudioKitChannel.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class AudioClip;
class AudioManager;

// Block frames of the kit's default DSP buffer.
constexpr unsigned int kLoopbackBlockFrames = 1024;

// The manager's kit on the loopback output, with the attacher the player's
// main installs.
AudioManager& StartLoopbackAudio();
// blocks stereo blocks mixed on the kit's mixer thread.
std::vector<float> RenderLoopback(AudioManager& manager, int blocks);
// A mono 2D clip fed by the AudioFeed script (a ramp going on from block to
// block), playing.
AudioKitChannel PlayFedClip(AudioClip& clip);

// Five threads attach to the scripting domain, so that four of them hold the
// whole attach table, and stay attached until released.
class AttachTableHolders
{
public:
    // Returns once every thread has tried to attach.
    AttachTableHolders();
    // Releases the rest and joins every thread.
    ~AttachTableHolders();
    AttachTableHolders(const AttachTableHolders&) = delete;
    AttachTableHolders& operator=(const AttachTableHolders&) = delete;

    // Whether some thread got an entry.
    bool AnyHolds() const { return m_Releasing >= 0; }
    // One holder detaches; returns once it has.
    void ReleaseOne();

private:
    static constexpr int kHolders = 5;
    static constexpr int kEveryone = 99;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Attached = 0;
    int m_Released = -1;
    int m_Releasing = -1;
    bool m_Holds[kHolders] = {};
    std::vector<std::thread> m_Threads;
};
