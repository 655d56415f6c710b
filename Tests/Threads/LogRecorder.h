#pragma once

#include "Tests/Support/LogCapture.h"

#include <string>
#include <vector>

// Records every log entry, from any thread, while it exists: the shared
// capture, with each entry's log type beside its text.
class LogRecorder : public LogCapture
{
public:
    std::vector<std::string> GetMessages() const { return Messages(); }

    // The type of each entry, in the order of GetMessages.
    std::vector<LogType> GetTypes() const
    {
        std::vector<LogType> types;
        for (const LoggedEntry& entry : Entries())
            types.push_back(LogTypeFromMode(entry.mode));
        return types;
    }
};
