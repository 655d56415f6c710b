#pragma once

// A fault in a data description: which description file, where in it (a path
// such as objects[3].fields.m_Name) and what is wrong, as a full sentence.
// The data builder stops at the first one.

#include <stdexcept>
#include <string>

class DataError : public std::runtime_error
{
public:
    DataError(const std::string& where, const std::string& message)
        : std::runtime_error(where.empty() ? message : where + ": " + message)
    {
    }
};
