#pragma once

// Collects the log entries made while it exists (any thread).

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    std::vector<std::string> GetMessages() const;
    bool Contains(const std::string& message) const;

private:
    static void Callback(const char* message, const char* strippedStackTrace, LogType type);

    mutable Mutex m_Mutex;
    std::vector<std::string> m_Messages;
    LogEntryCallback m_Previous;
};
