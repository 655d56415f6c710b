/*
 * Edits a group's volume, its place in the tree of groups and its chain of DSPs. Parent and child
 * point at each other, as do chain and DSP, so an edit changes both sides under one hold of the
 * kit mutex. Groups and DSPs passed in are looked up in the system's lists before use.
 */
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"

#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitLock.h"
#include "Runtime/Audio/Kit/AudioKitPanner.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <algorithm>

AudioKitChannelGroup::AudioKitChannelGroup(AudioKitSystem* system, std::string name, uint32_t id)
    : m_System(system), m_Name(std::move(name)), m_ID(id)
{
}

AudioKitChannelGroup::~AudioKitChannelGroup() = default;

int AudioKitChannelGroup::setVolume(float volume)
{
    AudioKitLock kitLock(m_System);
    m_Volume = AudioKitPanner::Sanitize(volume, 0.0f, 1000.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitChannelGroup::getVolume(float* volume) const
{
    if (volume == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *volume = m_Volume;
    return kAudioKitOK;
}

int AudioKitChannelGroup::addGroup(AudioKitChannelGroup* group)
{
    AudioKitLock kitLock(m_System);
    const auto& groups = m_System->m_Groups;
    // A pointer missing from the list is refused without being read. The walk below starts at this
    // group itself: with A over B over C, C taking A visits C, B, A and refuses, and A taking A
    // refuses at once.
    if (group == nullptr || group == m_System->m_Master ||
        std::find(groups.begin(), groups.end(), group) == groups.end())
        return kAudioKitErrInvalidParameter;
    // No cycles: this group may not hang below the new child.
    for (const AudioKitChannelGroup* at = this; at != nullptr; at = at->m_Parent)
        if (at == group)
            return kAudioKitErrInvalidParameter;
    // Adding a child that this group already holds moves it to the end of the list, without a
    // second entry.
    if (group->m_Parent != nullptr)
    {
        auto& siblings = group->m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    group->m_Parent = this;
    m_Children.push_back(group);
    return kAudioKitOK;
}

int AudioKitChannelGroup::getParentGroup(AudioKitChannelGroup** parent) const
{
    if (parent == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *parent = m_Parent;
    return kAudioKitOK;
}

int AudioKitChannelGroup::addDSP(AudioKitDSP* dsp)
{
    AudioKitLock kitLock(m_System);
    const auto& dsps = m_System->m_DSPs;
    if (dsp == nullptr || std::find(dsps.begin(), dsps.end(), dsp) == dsps.end())
        return kAudioKitErrInvalidParameter;
    // Unlinked first, so that the DSP does not end up in two chains while m_Group can name only
    // one.
    m_System->RemoveDSPFromGraph(dsp);
    m_Chain.push_back(dsp);
    dsp->m_Group = this;
    return kAudioKitOK;
}

int AudioKitChannelGroup::getNumDSPs(int* count) const
{
    if (count == nullptr)
        return kAudioKitErrInvalidParameter;
    AudioKitLock kitLock(m_System);
    *count = static_cast<int>(m_Chain.size());
    return kAudioKitOK;
}

int AudioKitChannelGroup::getName(std::string* name) const
{
    if (name == nullptr)
        return kAudioKitErrInvalidParameter;
    *name = m_Name;
    return kAudioKitOK;
}

int AudioKitChannelGroup::release()
{
    AudioKitSystem* system = m_System;
    // The lock is dropped on return, after the delete, so nothing past the delete may read a
    // member.
    AudioKitLock kitLock(system);
    if (this == system->m_Master)
        return kAudioKitErrInvalidParameter;
    for (AudioKitChannelSlot& slot : system->m_Slots)
        if (slot.active && slot.group == this)
            slot.group = system->m_Master;
    // Children do not move up to this group's parent: they go unheard at least until addGroup
    // places them again.
    for (AudioKitChannelGroup* child : m_Children)
        child->m_Parent = nullptr;
    if (m_Parent != nullptr)
    {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The DSPs outlive the group, so their pointers back to it must be cleared or they would
    // dangle.
    for (AudioKitDSP* dsp : m_Chain)
        dsp->m_Group = nullptr;
    auto& groups = system->m_Groups;
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    // The mixer's block plan holds no group pointers: freeing now is safe.
    delete this;
    return kAudioKitOK;
}
