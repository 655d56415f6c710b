#pragma once

// The static methods of a test script assembly's "Checks" class, called by
// name from a test: the raw result, a string result as text, or a value-type
// result unboxed.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

inline MonoObject* CallChecks(const char* assembly, const char* method, std::vector<void*> arguments)
{
    MonoClass* checks = GetMonoManager().FindClassInAssembly(assembly, "", "Checks");
    EXPECT_NE(checks, nullptr);
    return CallStaticMethodByName(checks, method, arguments.data());
}

inline std::string ChecksText(const char* assembly, const char* method, std::vector<void*> arguments)
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(CallChecks(assembly, method, std::move(arguments))));
}

template <class T> T ChecksValue(const char* assembly, const char* method, std::vector<void*> arguments)
{
    MonoObject* boxed = CallChecks(assembly, method, std::move(arguments));
    EXPECT_NE(boxed, nullptr) << method;
    T value{};
    if (boxed != nullptr)
        std::memcpy(&value, mono_object_unbox(boxed), sizeof(T));
    return value;
}

// The checks of one assembly.
class ScriptChecks
{
public:
    explicit ScriptChecks(const char* assembly) : m_Assembly(assembly) {}

    MonoObject* Call(const char* method, std::vector<void*> arguments = {}) const
    {
        return CallChecks(m_Assembly, method, std::move(arguments));
    }
    std::string Text(const char* method, std::vector<void*> arguments = {}) const
    {
        return ChecksText(m_Assembly, method, std::move(arguments));
    }
    template <class T> T Value(const char* method, std::vector<void*> arguments = {}) const
    {
        return ChecksValue<T>(m_Assembly, method, std::move(arguments));
    }

private:
    const char* m_Assembly;
};
