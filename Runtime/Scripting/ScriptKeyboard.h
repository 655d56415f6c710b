#pragma once

// The on-screen keyboard as the keyboard bindings reach it. The keyboard
// lives in the application shell, above the engine: the shell installs its
// operations at start-up. Without them a script keyboard gets no record and
// reads as "" and not done.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <string>

// The managed KeyboardOpenArguments, handed by value to the constructor
// binding; the flags are 0 or 1. Both strings may be null.
struct KeyboardOpenArguments
{
    MonoString* text;
    MonoString* hintText;
    std::uint32_t layoutKind;
    std::uint32_t autocorrection;
    std::uint32_t multiline;
    std::uint32_t secure;
    std::uint32_t alert;
};

static_assert(sizeof(void*) != 8 || sizeof(KeyboardOpenArguments) == 40);

// A keyboard record: made (which shows the keyboard), read and destroyed
// through these. destroy may run on the runtime's finalizer thread.
struct ScriptKeyboardFunctions
{
    void* (*open)(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                  bool alert, const std::string& placeholder);
    std::string (*getText)(void* record);
    bool (*isDone)(void* record);
    void (*destroy)(void* record);
};

// Installs the operations (null removes them); the functions must stay valid
// while records made through them live.
void SetScriptKeyboardFunctions(const ScriptKeyboardFunctions* functions);
