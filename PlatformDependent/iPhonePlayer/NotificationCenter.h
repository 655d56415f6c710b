#pragma once

// The default notification centre stand-in: observers by notification name,
// called in the order they were added when a notification is posted with its
// object. Main thread only.

#include <functional>
#include <string>
#include <vector>

class NotificationCenter
{
public:
    typedef std::function<void(const std::string& name, const void* object)> Observer;

    static NotificationCenter& Default();

    // Returns a token for RemoveObserver.
    int AddObserver(const std::string& name, Observer observer);
    void RemoveObserver(int token);
    void Post(const std::string& name, const void* object);

private:
    struct Entry
    {
        int token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> m_Entries;
    int m_NextToken = 1;
};
