#pragma once

#include <set>
#include <string>

// The messages of one shader parse or program build: an ordered set of
// {message, line, warning}, ordered by line and then by message text. A
// second entry with the line and message of an existing one is dropped, and
// the existing entry keeps its warning flag. Line -1 means no line applies.
class ShaderErrors
{
public:
    struct Error
    {
        std::string message;
        int line = -1;
        bool warning = false;

        bool operator<(const Error& other) const
        {
            return line != other.line ? line < other.line : message < other.message;
        }
    };
    typedef std::set<Error> ErrorContainer;

    void Add(const std::string& message, int line, bool warning = false);
    // True when an entry is not a warning.
    bool HasErrors() const;
    void Clear() { m_Errors.clear(); }
    int GetCount() const { return int(m_Errors.size()); }

    const ErrorContainer& GetErrors() const { return m_Errors; }

private:
    ErrorContainer m_Errors;
};
