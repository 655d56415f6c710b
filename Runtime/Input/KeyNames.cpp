/*
 * Translates between key codes and their names. A single constructor fills the code-to-name table
 * from fixed entries and numbered ranges, then derives the reverse table from it, so a name is
 * only ever entered once. Lookups go through GetTables, which makes the order of calls irrelevant:
 * whichever comes first builds both tables.
 */
#include "Runtime/Input/KeyNames.h"

#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Utilities/Format.h"

#include <map>

namespace
{
struct KeyNameTables
{
    std::map<int, std::string> keyToName;
    std::map<std::string, int> nameToKey;

    KeyNameTables();
    void Add(int key, const std::string& name) { keyToName[key] = name; }
    void AddRange(int firstKey, int lastKey, const char* nameFormat, int firstNumber);
};

// Names the codes firstKey to lastKey, both included, counting up from firstNumber. For 282 to 296
// with "f%d" from 1, code 296 gives 1 + 296 - 282 = 15, so "f15".
void KeyNameTables::AddRange(int firstKey, int lastKey, const char* nameFormat, int firstNumber)
{
    for (int key = firstKey; key <= lastKey; ++key)
        Add(key, Format(nameFormat, firstNumber + key - firstKey));
}

KeyNameTables::KeyNameTables()
{
    // Fixed names in ascending code order.
    Add(8, "backspace");
    Add(9, "tab");
    Add(12, "clear");
    Add(13, "return");
    Add(19, "pause");
    Add(27, "escape");
    Add(32, "space");
    // Printable characters named by themselves (code = ASCII value); '%' (37)
    // and the upper-case letters have no code.
    for (int key = 33; key <= 36; ++key)
        Add(key, std::string(1, char(key)));
    for (int key = 38; key <= 64; ++key)
        Add(key, std::string(1, char(key)));
    for (int key = 91; key <= 122; ++key)
        Add(key, std::string(1, char(key)));
    Add(127, "delete");
    AddRange(160, 255, "world %d", 0);
    AddRange(256, 265, "[%d]", 0);
    Add(266, "[.]");
    Add(267, "[/]");
    Add(268, "[*]");
    Add(269, "[-]");
    Add(270, "[+]");
    Add(271, "enter");
    Add(272, "equals");
    Add(273, "up");
    Add(274, "down");
    Add(275, "right");
    Add(276, "left");
    Add(277, "insert");
    Add(278, "home");
    Add(279, "end");
    Add(280, "page up");
    Add(281, "page down");
    AddRange(282, 296, "f%d", 1);
    static const char* const kModifierNames[] = {
        "numlock",     "caps lock", "scroll lock", "right shift", "left shift",   "right ctrl",
        "left ctrl",   "right alt", "left alt",    "right cmd",   "left cmd",     "left super",
        "right super", "alt gr",    "compose",     "help",        "print screen", "sys req",
        "break",       "menu",      "power",       "euro",        "undo",
    };
    // The 23 names take codes 300 to 322 by position, so inserting or moving one shifts the codes
    // after it. A further name would land on 323, the first mouse button, and be overwritten
    // below.
    int key = 300;
    for (const char* name : kModifierNames)
        Add(key++, name);
    AddRange(kMouseButton0, kMouseButton0 + kMouseButtonCount - 1, "mouse %d", 0);

    for (int joystick = 0; joystick < kJoystickNameCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            // "joystick 3 button 2" is 330 + 20 * 3 + 2 = 392. The last one, joystick 11 button
            // 19, is 569, the highest key code.
            const int code = kJoystickButton0 + kJoystickButtonsPerJoystick * joystick + button;
            if (joystick == 0)
                Add(code, Format("joystick button %d", button));
            else
                Add(code, Format("joystick %d button %d", joystick, button));
        }
    }

    // Must run after all names are added. Codes come in ascending order and emplace keeps an
    // existing entry, so a name shared by two codes would map to the lower one.
    for (const auto& entry : keyToName)
        nameToKey.emplace(entry.second, entry.first);
}

const KeyNameTables& GetTables()
{
    // Built on first use (thread-safe static initialisation), kept until exit.
    static const KeyNameTables tables;
    return tables;
}
} // namespace

void InitKeyNameMap()
{
    GetTables();
}

std::string KeyToString(int key)
{
    const KeyNameTables& tables = GetTables();
    std::map<int, std::string>::const_iterator found = tables.keyToName.find(key);
    return found != tables.keyToName.end() ? found->second : std::string();
}

int StringToKey(const std::string& name)
{
    const KeyNameTables& tables = GetTables();
    std::map<std::string, int>::const_iterator found = tables.nameToKey.find(name);
    // An unknown name gives the same 0 as the empty one, so callers cannot tell a misspelt button
    // from none.
    return found != tables.nameToKey.end() ? found->second : kKeyNone;
}
