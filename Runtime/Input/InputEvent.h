#pragma once

#include "Runtime/Math/Vector2.h"

#include <cstdint>

// One event for the immediate-mode GUI, field for field what the managed
// Event mirrors. Made empty it is an ignored event (type 11) with every other
// field 0. Positions are pixels from the top left. The record owns its
// command name: copies make their own heap copy, so no two records share one.
struct InputEvent
{
    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Replaces the command name with a copy of name (null for none), freeing
    // the previous copy. name may be the record's own.
    void SetCommandName(const char* name);

    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };

    int type = kIgnore;
    Vector2f mousePosition;
    Vector2f delta;
    int button = 0;
    int modifiers = 0;
    float pressure = 0.0F;
    int clickCount = 0;
    // A UTF-16 code unit.
    uint16_t character = 0;
    uint16_t keycode = 0;
    // Owned (length plus one byte); null for every event but a command.
    // Set it through SetCommandName.
    char* commandName = nullptr;
};
