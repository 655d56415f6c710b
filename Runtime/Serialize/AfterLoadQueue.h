#pragma once

// Decides in which order a batch of freshly made objects gets AfterLoad:
// other objects (assets, managers) first, then rigid bodies, then game objects
// and components, then script behaviours. Made on the stack for one batch,
// filled, processed once and thrown away; main thread only.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/Object.h"

#include <vector>

class AfterLoadQueue
{
public:
    struct Entry
    {
        InstanceID instanceID;
        ClassID classID;
    };

    // Room for count entries in each group.
    void Reserve(std::size_t count);
    void Add(Object& object);
    // AfterLoad(mode) on every entry's object in group order, each group in
    // insertion order. Entries whose object is gone and cannot be loaded are
    // skipped silently.
    void AfterLoadAll(AfterLoadMode mode);
    // The same with each group first sorted by ascending InstanceID.
    void SortAndAfterLoadAll(AfterLoadMode mode);
    // Sorts each group by ascending InstanceID.
    void Sort();
    // CheckConsistency on every entry's object, in the order AfterLoadAll
    // wakes them; entries whose object is gone are skipped.
    void CheckConsistencyAll();

private:
    enum Group
    {
        kOther,
        kRigidbodies,
        kGameObjectsAndComponents,
        kScriptBehaviours,
        kGroupCount
    };

    static void CallAfterLoad(const std::vector<Entry>& entries, AfterLoadMode mode);

    std::vector<Entry> m_Groups[kGroupCount];
};
