#pragma once

// Audio in the script player tests: the manager's kit restarted on the
// loopback output, mixed on request.

#include "Runtime/Audio/Kit/AudioKitChannel.h"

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
