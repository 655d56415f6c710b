#include "Runtime/Serialize/LoadRepairQueue.h"

#include <utility>

void LoadRepairQueue::Add(Object& object, AfterLoadMode mode)
{
    m_Entries.push_back(Entry{object.GetInstanceID(), mode});
}

void LoadRepairQueue::CheckPending()
{
    // By index: a check may queue more.
    while (m_CheckedCount < m_Entries.size())
    {
        const InstanceID instanceID = m_Entries[m_CheckedCount++].instanceID;
        // Looked up again: a repair may have destroyed an object queued before.
        if (Object* object = Object::LookupInstanceID(instanceID))
            object->CheckConsistency();
    }
}

void LoadRepairQueue::Drain()
{
    if (m_HoldCount > 0)
        return;
    Hold();
    std::vector<Entry> round;
    while (!m_Entries.empty())
    {
        CheckPending();
        round.clear();
        round.swap(m_Entries);
        m_CheckedCount = 0;
        for (const Entry& entry : round)
        {
            if (Object* object = Object::LookupInstanceID(entry.instanceID))
                object->AfterLoad(entry.mode);
        }
    }
    Release();
}
