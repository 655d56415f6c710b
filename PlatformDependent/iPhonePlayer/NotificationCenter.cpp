/*
 * Keeps observers in one list in order of registration, and Post calls those whose name matches
 * exactly, synchronously, before it returns.
 */
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

int NotificationCenter::AddObserver(const std::string& name, Observer observer)
{
    const int token = m_NextToken++;
    m_Entries.push_back(Entry{token, name, std::move(observer)});
    return token;
}

void NotificationCenter::RemoveObserver(int token)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [token](const Entry& entry) { return entry.token == token; }),
                    m_Entries.end());
}

void NotificationCenter::Post(const std::string& name, const void* object)
{
    // An observer may add or remove observers: call a copy.
    const std::vector<Entry> entries = m_Entries;
    // Because of the copy, an observer removed during this post is still called, and one added
    // waits for the next.
    for (const Entry& entry : entries)
        if (entry.name == name)
            entry.observer(name, object);
}
