#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The value types native code reads and writes in place: each managed value
// type's size and field offsets must be those of its engine type. The
// bindings enter their records before the engine assembly loads; the loaded
// assembly is checked against them once it is in.

struct ScriptingValueTypeLayout
{
    // A value type of the engine namespace.
    const char* managedName;
    std::size_t nativeSize;
    // Field name and its offset in the native type.
    std::vector<std::pair<const char*, std::size_t>> fields;
};

// Appends records to the table.
void AddScriptingValueTypeLayouts(const std::vector<ScriptingValueTypeLayout>& layouts);
const std::vector<ScriptingValueTypeLayout>& GetScriptingValueTypeLayouts();

// Checks every record against the image. On the first mismatch (a missing
// class or field, a size or an offset that differs) returns false with a
// sentence naming the type and the field.
bool CheckScriptingValueTypeLayouts(MonoImage* engineImage, std::string& sentence);
