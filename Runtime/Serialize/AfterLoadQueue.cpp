/*
 * Groups loaded objects by class as they are added, then walks the groups in enum order to call
 * each object. Entries hold only IDs, so each pass looks its objects up anew and skips those that
 * are gone. No pass empties the groups, so a second one visits the same entries again.
 */
#include "Runtime/Serialize/AfterLoadQueue.h"

#include <algorithm>

void AfterLoadQueue::Reserve(std::size_t count)
{
    for (std::vector<Entry>& group : m_Groups)
        group.reserve(count);
}

void AfterLoadQueue::Add(Object& object)
{
    const Entry entry = {object.GetInstanceID(), object.GetClassID()};
    Group group;
    // The exact class tests come before the component test, so a class that also derives from
    // Component still gets its own group.
    if (entry.classID == kClassIDMonoBehaviour)
        group = kScriptBehaviours;
    else if (entry.classID == kClassIDRigidbody)
        group = kRigidbodies;
    else if (entry.classID == kClassIDGameObject || IsDerivedFromClassID(entry.classID, kClassIDComponent))
        group = kGameObjectsAndComponents;
    else
        group = kOther;
    m_Groups[group].push_back(entry);
}

void AfterLoadQueue::CallAfterLoad(const std::vector<Entry>& entries, AfterLoadMode mode)
{
    for (const Entry& entry : entries)
    {
        // Looked up right before the call, since an earlier entry's AfterLoad may have destroyed
        // this object.
        Object* object = Object::IDToPointer(entry.instanceID);
        if (object != nullptr)
            object->AfterLoad(mode);
    }
}

void AfterLoadQueue::AfterLoadAll(AfterLoadMode mode)
{
    for (const std::vector<Entry>& group : m_Groups)
        CallAfterLoad(group, mode);
}

void AfterLoadQueue::SortAndAfterLoadAll(AfterLoadMode mode)
{
    Sort();
    AfterLoadAll(mode);
}

void AfterLoadQueue::Sort()
{
    for (std::vector<Entry>& group : m_Groups)
        std::sort(group.begin(), group.end(),
                  [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
}

void AfterLoadQueue::CheckConsistencyAll()
{
    for (const std::vector<Entry>& group : m_Groups)
    {
        for (const Entry& entry : group)
        {
            if (Object* object = Object::LookupInstanceID(entry.instanceID))
                object->CheckConsistency();
        }
    }
}
