#pragma once

// A channel group of the audio kit: its input is its channels and its child
// groups' outputs; its DSP chain runs in order, then its volume applies, then
// the result goes to its parent. A group other than the master without a
// parent is not heard. Owned by its system.

#include <cstdint>
#include <string>
#include <vector>

class AudioKitSystem;
class AudioKitDSP;

class AudioKitChannelGroup
{
public:
    int setVolume(float volume);
    int getVolume(float* volume) const;
    // Makes group a child of this one (taking it from its former parent).
    int addGroup(AudioKitChannelGroup* group);
    int getParentGroup(AudioKitChannelGroup** parent) const;
    // Appends the DSP at the output end of the chain: it runs last.
    int addDSP(AudioKitDSP* dsp);
    int getNumDSPs(int* count) const;
    int getName(std::string* name) const;
    // Channels move to the master group, children lose their parent. The
    // master group cannot be released (it goes with the system).
    int release();

private:
    friend class AudioKitSystem;
    friend class AudioKitMixer;
    friend class AudioKitDSP;
    friend class AudioKitChannel;
    AudioKitChannelGroup(AudioKitSystem* system, std::string name, uint32_t id);
    ~AudioKitChannelGroup();

    AudioKitSystem* m_System;
    std::string m_Name;
    uint32_t m_ID;
    float m_Volume = 1.0f;
    AudioKitChannelGroup* m_Parent = nullptr;
    std::vector<AudioKitChannelGroup*> m_Children;
    std::vector<AudioKitDSP*> m_Chain;
    // The mixer's: this group's index in the block it is planning (set under
    // the kit mutex as a block starts).
    int m_MixIndex = 0;
};
