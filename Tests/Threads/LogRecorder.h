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
        Types().clear();
        SetLogCallback(Record, true);
    }
    ~LogRecorder() { SetLogCallback(m_Previous, false); }

    std::vector<std::string> GetMessages() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Entries();
    }

    // The type of each entry, in the order of GetMessages.
    std::vector<LogType> GetTypes() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Types();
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
    static std::vector<LogType>& Types()
    {
        static std::vector<LogType> types;
        return types;
    }
    static void Record(const char* message, const char*, LogType type)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().push_back(message);
        Types().push_back(type);
    }

    LogEntryCallback m_Previous;
};
