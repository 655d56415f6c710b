#pragma once

// The log entries a test records through the log's preprocess callback (made
// on any thread), and the questions tests ask of them. A LogCapture records
// while it exists; a test that keeps recording for its whole run installs
// TestLog::RecordLog itself.

#include "Runtime/Utilities/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

// One recorded log entry.
struct LoggedEntry
{
    std::string message;
    int mode = 0;
    int instanceID = 0;
    // Where the entry says it was logged.
    std::string file;
    int line = 0;
};

namespace TestLog
{
inline std::mutex gLogMutex;
// Read and cleared directly only by tests that log on one thread.
inline std::vector<LoggedEntry> gLog;

// The preprocess callback: records every entry with what it says of itself.
inline void RecordLog(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode,
                      int instanceID)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.push_back(LoggedEntry{message, mode, instanceID, file, line});
}

inline std::vector<LoggedEntry> LoggedEntries()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLog;
}

inline void ClearLog()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog.clear();
}

// Entries whose text equals message, of the given mode (any mode when negative).
inline int CountLog(const std::string& message, int mode = -1)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    int count = 0;
    for (const LoggedEntry& entry : gLog)
        count += entry.message == message && (mode < 0 || entry.mode == mode) ? 1 : 0;
    return count;
}

// Whether an entry's text holds part.
inline bool LogContains(const std::string& part)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    for (const LoggedEntry& entry : gLog)
    {
        if (entry.message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Every entry with its mode, one a line, for failure messages.
inline std::string LogText()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    std::string text;
    for (const LoggedEntry& entry : gLog)
        text += "[" + std::to_string(entry.mode) + "] " + entry.message + "\n";
    return text;
}
} // namespace TestLog

// Records every log entry while it exists.
class LogCapture
{
public:
    LogCapture()
    {
        TestLog::ClearLog();
        SetLogPreprocessCallback(&TestLog::RecordLog);
    }
    ~LogCapture() { SetLogPreprocessCallback(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedEntry> Entries() const { return TestLog::LoggedEntries(); }
    // The entries' texts, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const LoggedEntry& entry : Entries())
            messages.push_back(entry.message);
        return messages;
    }
    // Entries whose text equals message.
    int Count(const std::string& message) const { return TestLog::CountLog(message); }
    bool Contains(const std::string& message) const { return Count(message) > 0; }
    bool Empty() const { return Entries().empty(); }
};
