#pragma once

// The names of the key codes (KeyCodes.h), as the settings file stores an
// input axis's buttons: lower-case texts such as "left ctrl", "mouse 0" or
// "joystick 3 button 2". Both tables are built once, on first use, and live
// until process exit. Names are matched exactly (case and spaces count).

#include <string>

// Builds both tables; does nothing when they are built already. Safe from any
// thread.
void InitKeyNameMap();

// The code's name; empty for a code without a name (also outside 0-569).
std::string KeyToString(int key);
// The name's code; 0 for a name that is not in the table (also the empty
// name).
int StringToKey(const std::string& name);
