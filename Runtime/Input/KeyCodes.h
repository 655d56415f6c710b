#pragma once

// Key codes: one numbering shared by keyboard keys, mouse buttons and
// joystick buttons. The codes index the input manager's key-state bit sets;
// every code that has a meaning also has a name (KeyNames.h).

enum KeyCodeRange
{
    // 0 is also "no key" in an input axis.
    kKeyNone = 0,
    // Mouse button n is kMouseButton0 + n (buttons 0-6).
    kMouseButton0 = 323,
    kMouseButtonCount = 7,
    // Joystick buttons: joystick J (0 = any joystick, 1-11 one joystick),
    // button B (0-19) is kJoystickButton0 + kJoystickButtonsPerJoystick * J + B.
    kJoystickButton0 = 330,
    kJoystickButtonsPerJoystick = 20,
    kJoystickNameCount = 12,
    // Key codes are 0 to kKeyCodeCount - 1; the key-state bit sets have this
    // many bits.
    kKeyCodeCount = 570,
};
