#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Records every log entry, from any thread, while it exists.
class LogRecorder
{
public:
    LogRecorder() : m_Previous(GetLogCallback())
    {
        Entries().clear();
        SetLogCallback(Record, true);
    }
    ~LogRecorder() { SetLogCallback(m_Previous, false); }

    std::vector<std::string> GetMessages() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Entries();
    }

    bool Contains(const std::string& message) const
    {
        const std::vector<std::string> messages = GetMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Entries()
    {
        static std::vector<std::string> entries;
        return entries;
    }
    static void Record(const char* message, const char*, LogType)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().push_back(message);
    }

    LogEntryCallback m_Previous;
};
