#pragma once

// A transfer visitor for tests: records every field name in visiting order,
// descending into types that have their own Transfer, and writes back the
// values it was told to (by name) so that reads can be checked as well.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class TransferRecorder
{
public:
    template <class T> void Transfer(T& value, const char* name)
    {
        m_Names.push_back(name);
        if constexpr (std::is_arithmetic_v<T>)
        {
            m_Values.push_back(static_cast<double>(value));
            auto replacement = m_Replacements.find(name);
            if (replacement != m_Replacements.end())
                value = static_cast<T>(replacement->second);
        }
        else
        {
            value.Transfer(*this);
        }
    }
    void Align() { m_Names.push_back("<align>"); }

    std::vector<std::string> m_Names;
    std::vector<double> m_Values;
    std::map<std::string, double> m_Replacements;
};
