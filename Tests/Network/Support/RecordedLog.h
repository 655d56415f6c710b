#pragma once

// The log lines a networking test records through the log's preprocess
// callback, and the questions the tests ask of them.

#include <string>
#include <vector>

namespace NetworkTestLog
{
struct LogEntry
{
    std::string message;
    int mode = 0;
    std::string file;
};

inline std::vector<LogEntry> gLog;

// The preprocess callback: records every line with its mode and file.
inline void RecordLog(std::string& message, std::string&, std::string&, int, std::string& file, int&, int mode, int)
{
    gLog.push_back({message, mode, file});
}

// Lines equal to message, of the given mode (any mode when negative).
inline int CountLog(const std::string& message, int mode = -1)
{
    int count = 0;
    for (const LogEntry& entry : gLog)
        count += entry.message == message && (mode < 0 || entry.mode == mode) ? 1 : 0;
    return count;
}

inline bool LogContains(const std::string& part)
{
    for (const LogEntry& entry : gLog)
    {
        if (entry.message.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Every line with its mode, for failure messages.
inline std::string LogText()
{
    std::string text;
    for (const LogEntry& entry : gLog)
        text += "[" + std::to_string(entry.mode) + "] " + entry.message + "\n";
    return text;
}
} // namespace NetworkTestLog
