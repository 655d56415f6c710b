// The GUI event record owns its command name: copies never share one.

#include "Runtime/Input/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Fills the plain fields with distinctive values, so that a field forgotten by a copy shows up in
// ExpectSameFields.
InputEvent Command(const char* name)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.mousePosition = Vector2f(3.0F, 4.0F);
    event.delta = Vector2f(-1.0F, 2.0F);
    event.button = 2;
    event.modifiers = 1;
    event.pressure = 0.5F;
    event.clickCount = 2;
    event.character = 9;
    event.keycode = 273;
    event.SetCommandName(name);
    return event;
}

// Leaves out commandName on purpose: the pointers of two records have to differ, so callers
// compare the text themselves.
void ExpectSameFields(const InputEvent& a, const InputEvent& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.mousePosition, b.mousePosition);
    EXPECT_EQ(a.delta, b.delta);
    EXPECT_EQ(a.button, b.button);
    EXPECT_EQ(a.modifiers, b.modifiers);
    EXPECT_EQ(a.pressure, b.pressure);
    EXPECT_EQ(a.clickCount, b.clickCount);
    EXPECT_EQ(a.character, b.character);
    EXPECT_EQ(a.keycode, b.keycode);
}

TEST(InputEventTest, ADefaultEventIsIgnoredWithEveryOtherFieldEmpty)
{
    const InputEvent event;
    EXPECT_EQ(event.type, InputEvent::kIgnore);
    EXPECT_EQ(event.commandName, nullptr);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.character, 0);
}

TEST(InputEventTest, CopiesAndAssignmentsOwnSeparateCommandNames)
{
    const InputEvent source = Command("Copy");
    InputEvent copied(source);
    ExpectSameFields(copied, source);
    ASSERT_NE(copied.commandName, nullptr);
    // Equal text is not enough. A shared pointer would be freed by both records.
    EXPECT_NE(copied.commandName, source.commandName);
    EXPECT_STREQ(copied.commandName, "Copy");

    // Assignment over a record holding another name frees that name (a leak
    // shows under AddressSanitizer) and copies the source's.
    InputEvent assigned = Command("A much longer earlier command name");
    assigned = source;
    ExpectSameFields(assigned, source);
    EXPECT_NE(assigned.commandName, source.commandName);
    EXPECT_STREQ(assigned.commandName, "Copy");

    // A nameless source leaves the target nameless.
    assigned = InputEvent();
    EXPECT_EQ(assigned.commandName, nullptr);

    // "Cut!" is as long as "Copy", so it fits the copied buffer with its terminator. Writing
    // through the copy must leave the source's text alone.
    std::strcpy(copied.commandName, "Cut!");
    EXPECT_STREQ(source.commandName, "Copy");
}

TEST(InputEventTest, SelfAssignmentAndRenamingFromItsOwnNameKeepTheName)
{
    InputEvent event = Command("Paste");
    InputEvent& same = event;
    // Self-assignment must not free the name before copying it, or it would read freed memory.
    event = same;
    EXPECT_STREQ(event.commandName, "Paste");
    // The argument points into the buffer being replaced, so the new text has to be copied before
    // the old buffer is freed. Skipping one character of "Paste" leaves "aste".
    event.SetCommandName(event.commandName + 1);
    EXPECT_STREQ(event.commandName, "aste");
    // A null name clears the stored one instead of being read as a string.
    event.SetCommandName(nullptr);
    EXPECT_EQ(event.commandName, nullptr);
}
} // namespace
