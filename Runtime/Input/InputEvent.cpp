/*
 * Duplicates and frees an event's one heap-owned field, its command name. Copying, assigning and
 * setting all go through the same helper, so the destructor can delete its pointer without asking
 * where it came from.
 */
#include "Runtime/Input/InputEvent.h"

#include <cstring>

namespace
{
char* CopyCommandName(const char* name)
{
    // Null stays null, unlike an empty name, which gets a one-byte buffer.
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    // The extra byte carries the terminator: "Copy" takes 5 bytes.
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keycode(other.keycode), commandName(CopyCommandName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    // Self-assignment works because the setter duplicates the name before freeing it.
    SetCommandName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old copy goes: name may point into it.
    char* copy = CopyCommandName(name);
    delete[] commandName;
    commandName = copy;
}
