/*
 * Builds a Recast context in the object's own byte buffer, lends it out through Get and ends its
 * life by hand.
 */
#include "Runtime/NavMesh/OrvexContext.h"

#include <Recast.h>

#include <new>

namespace
{
class EmptyHooksContext : public rcContext
{
public:
    explicit EmptyHooksContext(bool state) : rcContext(state) {}

protected:
    void doResetLog() override {}
    void doLog(const rcLogCategory, const char*, const int) override {}
    void doResetTimers() override {}
    void doStartTimer(const rcTimerLabel) override {}
    void doStopTimer(const rcTimerLabel) override {}
    int doGetAccumulatedTime(const rcTimerLabel) const override { return -1; }
};
} // namespace

OrvexContext::OrvexContext(bool state)
{
    // A library context that outgrows the buffer fails the build here instead of overwriting its
    // neighbours.
    static_assert(sizeof(EmptyHooksContext) <= kStorageSize && alignof(EmptyHooksContext) <= alignof(std::max_align_t));
    new (m_Storage) EmptyHooksContext(state);
}

OrvexContext::~OrvexContext()
{
    // Placement new has no matching delete, so the destructor is called explicitly.
    Get().~rcContext();
}

rcContext& OrvexContext::Get()
{
    return *std::launder(reinterpret_cast<EmptyHooksContext*>(m_Storage));
}
