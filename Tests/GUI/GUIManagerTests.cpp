// The GUI manager's queue without scripts: what each event type leaves in
// the queue, the last event and the pressed buttons.

#include "Runtime/GUI/GUIManager.h"

#include <gtest/gtest.h>

namespace
{
InputEvent Mouse(int type, int button, float x = 0.0F)
{
    InputEvent event;
    event.type = type;
    event.button = button;
    event.mousePosition = Vector2f(x, 0.0F);
    return event;
}

TEST(GUIManagerQueueTest, MovesAndIgnoredEventsAreNotQueuedAndButtonsAreTracked)
{
    GUIManager manager;
    manager.QueueEvent(Mouse(InputEvent::kMouseMove, 0, 5.0F));
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(manager.GetLastEvent().mousePosition.x, 5.0F);
    manager.QueueEvent(Mouse(InputEvent::kIgnore, 0, 9.0F));
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(manager.GetLastEvent().mousePosition.x, 5.0F);

    manager.QueueEvent(Mouse(InputEvent::kMouseDown, 2, 7.0F));
    EXPECT_TRUE(manager.AnyTouchesOnScreen());
    EXPECT_EQ(manager.GetLastEvent().type, InputEvent::kMouseDown);
    manager.QueueEvent(Mouse(InputEvent::kMouseUp, 2));
    EXPECT_FALSE(manager.AnyTouchesOnScreen());
    EXPECT_EQ(manager.GetQueuedEventCount(), 2u);

    // Buttons past the mask's 32 bits (or negative) are queued but not
    // tracked: a shift by them would be undefined.
    for (int button : {32, 40, -1})
        manager.QueueEvent(Mouse(InputEvent::kMouseDown, button));
    EXPECT_FALSE(manager.AnyTouchesOnScreen());
    EXPECT_EQ(manager.GetQueuedEventCount(), 5u);
}

TEST(GUIManagerQueueTest, ANewManagerHasNoCurrentScriptAndIgnoresTheMouseMarkOutsideRepaints)
{
    GUIManager manager;
    EXPECT_EQ(manager.GetDepth(), 1);
    EXPECT_FALSE(manager.CurrentScriptHasKeyboardFocus());
    manager.SetKeyboardScriptInstanceID(0);
    EXPECT_FALSE(manager.CurrentScriptHasKeyboardFocus());
    manager.SetMouseUsed(true);
    EXPECT_FALSE(manager.GetMouseUsed());
}
} // namespace
