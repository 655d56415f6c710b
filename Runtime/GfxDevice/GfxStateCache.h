#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <map>
#include <memory>

// The render-state cache every device keeps per descriptor kind: equal
// descriptors (field by field) always give the same immutable state object,
// so that setting a state costs a pointer comparison when nothing changed.
// State derives from the Device*State of its descriptor and is default
// constructible; the device's translate fills the GL values of a new state
// after its descriptor copy. States live as long as the cache (the device).
template <class Descriptor, class State> class GfxStateCache
{
public:
    // translate(const Descriptor&, State&) runs once per new descriptor.
    template <class Translate> const State* Get(const Descriptor& descriptor, Translate&& translate)
    {
        typename StateMap::iterator found = m_States.find(descriptor);
        if (found != m_States.end())
            return found->second.get();
        std::unique_ptr<State> state = std::make_unique<State>();
        state->sourceState = descriptor;
        translate(descriptor, *state);
        const State* result = state.get();
        m_States.emplace(descriptor, std::move(state));
        return result;
    }

    // For devices without GL values to translate.
    const State* Get(const Descriptor& descriptor)
    {
        return Get(descriptor, [](const Descriptor&, State&) {});
    }

    size_t size() const { return m_States.size(); }

private:
    struct Less
    {
        bool operator()(const Descriptor& a, const Descriptor& b) const { return DescriptorLess(a, b); }
    };
    typedef std::map<Descriptor, std::unique_ptr<State>, Less> StateMap;

    StateMap m_States;
};
