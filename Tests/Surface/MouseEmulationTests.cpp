/*
 * Feeds hand-made touches to the touch input code and checks the mouse state and GUI events that
 * come out. Send updates one finger and passes it on together with the set of all fingers.
 * InputEndFrame then closes the old frame, and BeginTouchFrame turns the gathered touches into
 * buttons, a position and events. Results are read from the InputManager and from gEvents, which
 * the host callback fills.
 */
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<InputEvent> gEvents;

class MouseEmulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelForTests();
        m_Input = ProduceForTest<InputManager>();
        SetGameManager(ManagerContext::kInputManager, m_Input.get());
        gEvents.clear();
        GetSurfaceHost() = SurfaceHost();
        // Touches count y from the top and the mouse position counts it from the bottom, so the
        // conversion needs this height.
        GetSurfaceHost().getScreenHeight = [] { return 480; };
        GetSurfaceHost().queueGUIEvent = [](const InputEvent& event) { gEvents.push_back(event); };
        InitPlatformInput();
        // The emulation remembers the previous frame: start from no fingers.
        BeginTouchFrame();
        gEvents.clear();
    }
    void TearDown() override
    {
        // Fingers are dropped while the InputManager is still registered, because BeginTouchFrame
        // changes its button state.
        InitPlatformInput();
        BeginTouchFrame();
        SetGameManager(ManagerContext::kInputManager, nullptr);
        GetSurfaceHost() = SurfaceHost();
    }

    static void Send(PlatformTouch& touch, int phase, Vector2f at, const PlatformTouchSet& all)
    {
        // Has to come before the location is overwritten. A finger that has just begun has no
        // earlier place, so it starts with no movement.
        touch.previousLocation = phase == kTouchBegan ? at : touch.location;
        touch.location = at;
        touch.phase = phase;
        ProcessTouches(PlatformTouchSet{&touch}, all);
    }

    ObjectHandle<InputManager> m_Input;
};
} // namespace

TEST_F(MouseEmulationTest, TwoFingersHoldLeftAndRightAtTheirMeanAndDragWithButtonOne)
{
    PlatformTouch a;
    PlatformTouch b;
    a.tapCount = 2;
    Send(a, kTouchBegan, Vector2f(10, 100), {&a, &b});
    Send(b, kTouchBegan, Vector2f(30, 200), {&a, &b});
    m_Input->InputEndFrame();
    BeginTouchFrame();
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKey(324));
    EXPECT_FALSE(m_Input->GetKey(325));
    // The mean of the fingers is (20, 150); from the bottom of a 480 high screen y is 330.
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 20.0F);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 480.0F - 150.0F);
    // Drag (button 1), then the two button-down events.
    ASSERT_EQ(gEvents.size(), 3u);
    EXPECT_EQ(gEvents[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(gEvents[0].button, 1);
    // Events keep y from the top, so this is 150 and not the 330 of the mouse position.
    EXPECT_FLOAT_EQ(gEvents[0].mousePosition.y, 150.0F);
    EXPECT_FLOAT_EQ(gEvents[0].pressure, 1.0F);
    EXPECT_EQ(gEvents[0].clickCount, 2);
    EXPECT_EQ(gEvents[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(gEvents[1].button, 0);
    EXPECT_EQ(gEvents[2].type, InputEvent::kMouseDown);
    EXPECT_EQ(gEvents[2].button, 1);

    // Lifting both: the buttons go up in the frame that reports the ends.
    gEvents.clear();
    Send(a, kTouchEnded, Vector2f(10, 100), {&a, &b});
    Send(b, kTouchEnded, Vector2f(30, 200), {&a, &b});
    m_Input->InputEndFrame();
    BeginTouchFrame();
    // Fingers that ended still count in the frame that reports their end.
    EXPECT_EQ(GetActiveTouchCount(), 2u);
    EXPECT_FALSE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKey(324));
    EXPECT_TRUE(m_Input->GetKeyUp(323));
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].type, InputEvent::kMouseUp);
    EXPECT_EQ(gEvents[0].button, 0);
    EXPECT_EQ(gEvents[1].type, InputEvent::kMouseUp);
    EXPECT_EQ(gEvents[1].button, 1);
    EXPECT_EQ(gEvents[1].clickCount, 1);
}

TEST_F(MouseEmulationTest, KeyPressedAndReleasedInOneFrameStillReadsHeld)
{
    m_Input->SetKeyState(323, true);
    m_Input->SetKeyState(323, false);
    // A tap shorter than a frame must not get lost, so the release takes effect only when
    // InputEndFrame closes the frame.
    EXPECT_TRUE(m_Input->GetKey(323));
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKey(323));
}
