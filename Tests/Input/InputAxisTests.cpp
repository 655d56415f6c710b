/*
 * Drives one InputAxis from an InputManager and compares its smoothed value and its raw value with
 * worked numbers. Key tests go through Frame, which sets both keys, updates the axis and ends the
 * input frame; joystick, mouse and window tests call Update themselves. A key axis carries its
 * value from one frame to the next, so the order of the Frame calls within a test matters. The
 * fixture's sensitivity and gravity of 3 make one frame worth a step of 0.3.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr float kFrame = 0.1F;
// Repeated steps of 0.3 pick up float rounding. Values that are clamped or snapped are compared
// exactly instead.
constexpr float kTolerance = 1e-5F;

class InputAxisTest : public testing::Test
{
protected:
    // Runs once, before the first test, because SetUp needs the object model to produce its
    // InputManager.
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }

    void SetUp() override
    {
        m_Input = ProduceForTest<InputManager>();
        m_Right = StringToKey("right");
        m_Left = StringToKey("left");
        m_Axis.SetPositiveButton(m_Right);
        m_Axis.SetNegativeButton(m_Left);
        m_Axis.SetSensitivity(3.0F);
        m_Axis.SetGravity(3.0F);
    }

    // One frame with the given keys held; returns the value.
    float Frame(bool positive, bool negative)
    {
        m_Input->SetKeyState(m_Right, positive);
        m_Input->SetKeyState(m_Left, negative);
        // The axis has to read the keys after they are set and before InputEndFrame closes the
        // frame.
        m_Axis.Update(*m_Input, kFrame);
        m_Input->InputEndFrame();
        return m_Axis.GetValue();
    }

    ObjectHandle<InputManager> m_Input;
    InputAxis m_Axis{"Test"};
    int m_Right = 0;
    int m_Left = 0;
};

TEST_F(InputAxisTest, KeyHeldRisesAtSensitivityAndFallsAtGravity)
{
    // The fourth step would reach 1.2 and is held at 1. The raw value is 1 from the first frame
    // on.
    const float rising[] = {0.3F, 0.6F, 0.9F, 1.0F, 1.0F};
    for (float expected : rising)
    {
        EXPECT_NEAR(Frame(true, false), expected, kTolerance);
        EXPECT_EQ(m_Axis.GetValueRaw(), 1.0F);
    }
    // From 0.1 another step of 0.3 would cross to -0.2, but gravity stops at 0.
    const float falling[] = {0.7F, 0.4F, 0.1F, 0.0F, 0.0F};
    for (float expected : falling)
    {
        EXPECT_NEAR(Frame(false, false), expected, kTolerance);
        EXPECT_EQ(m_Axis.GetValueRaw(), 0.0F);
    }
    EXPECT_EQ(m_Axis.GetValue(), 0.0F);
}

TEST_F(InputAxisTest, SnapJumpsToZeroWhenTheOppositeKeyIsPressed)
{
    m_Axis.SetSnap(true);
    // 5 * 0.1 lifts the value to 0.5 in a single frame; the usual 3 is then put back for the way
    // down.
    m_Axis.SetSensitivity(5.0F);
    ASSERT_NEAR(Frame(true, false), 0.5F, kTolerance);
    m_Axis.SetSensitivity(3.0F);

    // Without the snap, 0.5 would only have begun to fall. The frame of the press gives exactly 0,
    // and movement to the other side starts one frame later.
    EXPECT_EQ(Frame(false, true), 0.0F);
    EXPECT_EQ(m_Axis.GetValueRaw(), -1.0F);
    EXPECT_NEAR(Frame(false, true), -0.3F, kTolerance);
}

TEST_F(InputAxisTest, WithoutSnapGravityHelpsBackFromTheOtherSide)
{
    // Five steps of 0.3 make 1.5, more than enough to be held at exactly -1.
    for (int frame = 0; frame < 5; ++frame)
        Frame(false, true);
    ASSERT_EQ(m_Axis.GetValue(), -1.0F);
    // -1 + 0.3 is still below 0, so gravity adds another 0.3.
    EXPECT_NEAR(Frame(true, false), -0.4F, kTolerance);
}

TEST_F(InputAxisTest, BothKeysKeepTheValueWithRawZero)
{
    Frame(true, false);
    Frame(true, false);
    // Two frames built up 0.6. With both keys held neither sensitivity nor gravity moves it.
    EXPECT_NEAR(Frame(true, true), 0.6F, kTolerance);
    EXPECT_EQ(m_Axis.GetValueRaw(), 0.0F);
}

TEST_F(InputAxisTest, AlternativeButtonsCountAsTheirDirection)
{
    // Button 0 takes the key away from the main slot, so only the alternative one can raise the
    // value.
    m_Axis.SetPositiveButton(0);
    m_Axis.SetAltPositiveButton(m_Right);
    EXPECT_NEAR(Frame(true, false), 0.3F, kTolerance);
}

TEST_F(InputAxisTest, InvertedKeyAxisKeepsItsDirectionAcrossFrames)
{
    m_Axis.SetInvert(true);
    EXPECT_NEAR(Frame(true, false), -0.3F, kTolerance);
    EXPECT_EQ(m_Axis.GetValueRaw(), -1.0F);
    // The carried value is already inverted. Flipping it again each frame would make the axis
    // swing between the two sides.
    EXPECT_NEAR(Frame(true, false), -0.6F, kTolerance);
    // Gravity pulls towards 0 from the negative side too: -0.6 + 0.3 = -0.3.
    EXPECT_NEAR(Frame(false, false), -0.3F, kTolerance);
}

struct JoystickCase
{
    float position;
    float sensitivity;
    float dead;
    bool invert;
    float value;
};

TEST_F(InputAxisTest, JoystickAxisAppliesScaleDeadZoneAndInvert)
{
    // Travel beyond the dead zone is stretched back to the full range: 0.81 is 1 - 0.19, so 0.5
    // gives 0.31 / 0.81, about 0.383. A position of 0.15 lies inside the zone and gives 0, and 2.0
    // is held at 1.
    const JoystickCase cases[] = {
        {0.5F, 1.0F, 0.19F, false, (0.5F - 0.19F) / 0.81F},
        {0.5F, 1.0F, 0.19F, true, -(0.5F - 0.19F) / 0.81F},
        {-0.5F, 1.0F, 0.19F, false, -(0.5F - 0.19F) / 0.81F},
        {0.15F, 1.0F, 0.19F, false, 0.0F},
        {-0.15F, 1.0F, 0.19F, false, 0.0F},
        {2.0F, 1.0F, 0.19F, false, 1.0F},
        {-2.0F, 1.0F, 0.19F, false, -1.0F},
        {0.3F, 2.0F, 0.0F, false, 0.6F},
        // A dead zone of 1 leaves only full deflection.
        {1.0F, 1.0F, 1.0F, false, 1.0F},
        {0.9F, 1.0F, 1.0F, false, 0.0F},
    };
    m_Axis.SetType(InputAxis::kJoystickAxis);
    m_Axis.SetJoystickNumber(2);
    m_Axis.SetAxis(5);
    for (const JoystickCase& entry : cases)
    {
        m_Input->SetJoystickPositionForTests(2, 5, entry.position);
        m_Axis.SetSensitivity(entry.sensitivity);
        m_Axis.SetDeadZone(entry.dead);
        m_Axis.SetInvert(entry.invert);
        m_Axis.Update(*m_Input, kFrame);
        EXPECT_NEAR(m_Axis.GetValue(), entry.value, kTolerance) << entry.position << " dead " << entry.dead;
        // The raw value skips scale, dead zone and clamping, so a position of 2 stays 2. Only the
        // inversion applies to it.
        EXPECT_EQ(m_Axis.GetValueRaw(), entry.invert ? -entry.position : entry.position);
    }
}

TEST_F(InputAxisTest, MouseAxesScaleTheSelectedMovement)
{
    m_Input->SetMouseDelta(Vector3f(4.0F, -6.0F, 2.0F));
    m_Axis.SetType(InputAxis::kMouseMovement);
    m_Axis.SetSensitivity(0.5F);
    // Movement times sensitivity, without the frame length: 4 * 0.5 = 2. Axis 3 gives the same
    // result as axis 2.
    const float expected[] = {2.0F, -3.0F, 1.0F, 1.0F};
    for (int axis = 0; axis < 4; ++axis)
    {
        m_Axis.SetAxis(axis);
        m_Axis.Update(*m_Input, kFrame);
        EXPECT_EQ(m_Axis.GetValue(), expected[axis]) << axis;
    }
    m_Axis.SetInvert(true);
    m_Axis.SetAxis(0);
    m_Axis.Update(*m_Input, kFrame);
    EXPECT_EQ(m_Axis.GetValue(), -2.0F);
    EXPECT_EQ(m_Axis.GetValueRaw(), -4.0F);
}

TEST_F(InputAxisTest, WindowAxesReadNoMovementAndUnknownTypesKeepTheirValue)
{
    // Leaves 0.3 in the axis, so that a kept value can be told from one set to 0.
    Frame(true, false);
    m_Axis.SetType(7);
    m_Axis.Update(*m_Input, kFrame);
    EXPECT_NEAR(m_Axis.GetValue(), 0.3F, kTolerance);

    m_Axis.SetType(InputAxis::kWindowMovement);
    m_Axis.Update(*m_Input, kFrame);
    EXPECT_EQ(m_Axis.GetValue(), 0.0F);
}
} // namespace
