#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/Object.h"

#include <cstddef>
#include <vector>

// The work list that wakes objects the loader has just made live: each one's
// CheckConsistency (the repairs of what its file said), then its
// AfterLoad(mode). A repair resolves references, and resolving can read or
// integrate further objects; those are queued here instead of being woken
// inside the repair, so that no chain of references (a deep hierarchy) nests
// calls. Every queued object is checked before any object checked with it
// wakes; objects queued by an AfterLoad are checked and woken after that
// round. Main thread only.
class LoadRepairQueue
{
public:
    // Queues the object; the next Drain checks and wakes it.
    void Add(Object& object, AfterLoadMode mode);
    // Checks and wakes everything queued, until nothing is left. Nothing
    // happens while held or already draining (the outer drain does it).
    void Drain();
    // Runs CheckConsistency on every queued object not checked yet, also on
    // those the checks queue.
    void CheckPending();

    // While held, Drain does nothing: a caller that checks and wakes a batch
    // of its own queues what the batch reads meanwhile, then releases and
    // drains.
    void Hold() { ++m_HoldCount; }
    void Release() { --m_HoldCount; }
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    struct Entry
    {
        InstanceID instanceID;
        AfterLoadMode mode;
    };

    std::vector<Entry> m_Entries;
    // Entries [0, m_CheckedCount) have been checked.
    std::size_t m_CheckedCount = 0;
    int m_HoldCount = 0;
};
