#pragma once

#include <string>
#include <vector>

// The errors found while a shader's programs are read: message and line (-1
// when no line applies), in the order they were found.
class ShaderErrors
{
public:
    struct Error
    {
        std::string message;
        int line;
    };

    void AddShaderError(const std::string& message, int line);

    const std::vector<Error>& GetErrors() const { return m_Errors; }
    bool HasErrors() const { return !m_Errors.empty(); }
    void Clear() { m_Errors.clear(); }

private:
    std::vector<Error> m_Errors;
};
