#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsHeld(const InputManager& input, int key)
{
    return key != kKeyNone && input.GetKey(key);
}
} // namespace

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value of an inverted axis is kept inverted between frames:
    // undo that here and invert again at the end.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrMouseButton:
        UpdateKeys(input, deltaTime);
        break;
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        m_RawValue = m_Axis == 0 ? delta.x : (m_Axis == 1 ? delta.y : delta.z);
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
        UpdateJoystick(input);
        break;
    case kWindowMovement:
    {
        const Vector2f& movement = input.GetWindowMovement();
        m_RawValue = m_Axis == 0 ? movement.x : movement.y;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    default:
        // Unknown types keep their value.
        break;
    }

    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::UpdateKeys(const InputManager& input, float deltaTime)
{
    const bool positive = IsHeld(input, m_PositiveButton) || IsHeld(input, m_AltPositiveButton);
    const bool negative = IsHeld(input, m_NegativeButton) || IsHeld(input, m_AltNegativeButton);

    if (positive && !negative)
    {
        m_RawValue = 1.0F;
        if (m_Snap && m_Value < 0.0F)
        {
            m_Value = 0.0F;
            return;
        }
        m_Value += deltaTime * m_Sensitivity;
        // Still coming back from the other side: gravity helps.
        if (m_Value < 0.0F)
            m_Value += deltaTime * m_Gravity;
        m_Value = std::min(m_Value, 1.0F);
    }
    else if (negative && !positive)
    {
        m_RawValue = -1.0F;
        if (m_Snap && m_Value > 0.0F)
        {
            m_Value = 0.0F;
            return;
        }
        m_Value -= deltaTime * m_Sensitivity;
        if (m_Value > 0.0F)
            m_Value -= deltaTime * m_Gravity;
        m_Value = std::max(m_Value, -1.0F);
    }
    else if (!positive && !negative)
    {
        m_RawValue = 0.0F;
        if (m_Gravity != 0.0F)
        {
            const float step = deltaTime * m_Gravity;
            if (m_Value > 0.0F)
                m_Value = std::max(m_Value - step, 0.0F);
            else if (m_Value < 0.0F)
                m_Value = std::min(m_Value + step, 0.0F);
        }
    }
    else
    {
        // Both directions held: the value stays where it is.
        m_RawValue = 0.0F;
    }
}

void InputAxis::UpdateJoystick(const InputManager& input)
{
    m_RawValue = input.GetJoystickPosition(m_JoyNum, m_Axis);
    const float scaled = m_RawValue * m_Sensitivity;
    // Full deflection is taken before the dead-zone formula, which gives the
    // same 1 there but divides by zero for a dead zone of 1.
    if (scaled >= 1.0F)
        m_Value = 1.0F;
    else if (scaled <= -1.0F)
        m_Value = -1.0F;
    else if (scaled > -m_Dead && scaled < m_Dead)
        m_Value = 0.0F;
    else if (scaled > 0.0F)
        m_Value = (scaled - m_Dead) / (1.0F - m_Dead);
    else
        m_Value = -(std::fabs(scaled) - m_Dead) / (1.0F - m_Dead);
}
