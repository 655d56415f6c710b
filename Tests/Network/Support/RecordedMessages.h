#pragma once

// The script messages a networking test records through the network
// manager's observer (name and argument, -1 without one), and how often one
// was sent.

#include <string>
#include <utility>
#include <vector>

namespace NetworkTestMessages
{
inline std::vector<std::pair<std::string, int>> gMessages;

// The observer: NetworkManager::ObserveMessagesForTests(&RecordMessage, nullptr).
inline void RecordMessage(const char* name, int argument, void*)
{
    gMessages.emplace_back(name, argument);
}

inline int CountMessages(const std::string& name, int argument)
{
    int count = 0;
    for (const auto& message : gMessages)
        count += message.first == name && message.second == argument ? 1 : 0;
    return count;
}
} // namespace NetworkTestMessages
