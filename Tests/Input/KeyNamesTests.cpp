/*
 * Checks the table between key codes and key names in both directions, first with samples from its
 * ranges and then over all codes below kKeyCodeCount. A code without a name gives empty text and
 * an unknown name gives 0, so 0 never stands for a named key.
 */
#include "Runtime/Input/KeyNames.h"

#include "Runtime/Input/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
struct KeyNameCase
{
    int code;
    const char* name;
};

// Every range of the table: fixed keys, characters, world keys, keypad,
// function keys, modifiers, mouse buttons and both joystick forms.
const KeyNameCase kKeyNames[] = {
    {8, "backspace"},
    {13, "return"},
    {32, "space"},
    {33, "!"},
    {36, "$"},
    {38, "&"},
    {48, "0"},
    {64, "@"},
    {91, "["},
    {96, "`"},
    {97, "a"},
    {122, "z"},
    {127, "delete"},
    {160, "world 0"},
    {255, "world 95"},
    {256, "[0]"},
    {265, "[9]"},
    {266, "[.]"},
    {270, "[+]"},
    {271, "enter"},
    {273, "up"},
    {276, "left"},
    {281, "page down"},
    {282, "f1"},
    {296, "f15"},
    {300, "numlock"},
    {306, "left ctrl"},
    {310, "left cmd"},
    {313, "alt gr"},
    {322, "undo"},
    {323, "mouse 0"},
    {329, "mouse 6"},
    {330, "joystick button 0"},
    {349, "joystick button 19"},
    {350, "joystick 1 button 0"},
    {392, "joystick 3 button 2"},
    {569, "joystick 11 button 19"},
};

TEST(KeyNamesTest, NamesAndCodesConvertBothWays)
{
    InitKeyNameMap();
    for (const KeyNameCase& entry : kKeyNames)
    {
        EXPECT_EQ(KeyToString(entry.code), entry.name) << entry.code;
        EXPECT_EQ(StringToKey(entry.name), entry.code) << entry.name;
    }
}

TEST(KeyNamesTest, CodesWithoutNameGiveEmptyText)
{
    for (int code : {0, 7, 10, 14, 37, 65, 90, 123, 159, 297, 299, -1, int(kKeyCodeCount), 100000})
        EXPECT_EQ(KeyToString(code), "") << code;
}

TEST(KeyNamesTest, UnknownNamesGiveZero)
{
    // Matching is exact in case and spacing, and numbers past the end of a range are unknown too.
    for (const char* name : {"", "Left Ctrl", "left  ctrl", "A", "joystick 12 button 0", "joystick button 20", "%"})
        EXPECT_EQ(StringToKey(name), 0) << name;
}

TEST(KeyNamesTest, TableHolds478DistinctNames)
{
    std::set<std::string> names;
    int named = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        names.insert(name);
        EXPECT_EQ(StringToKey(name), code) << name;
    }
    // Equal counts of named codes and distinct names mean that no two codes share a name.
    EXPECT_EQ(named, 478);
    EXPECT_EQ(names.size(), 478u);
}
} // namespace
