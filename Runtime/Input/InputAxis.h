#pragma once

#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>

class InputManager;

// One named virtual axis: a value that follows held keys (moving at the
// sensitivity, falling back at the gravity), or a scaled reading of the mouse,
// a joystick axis or the window movement. Several axes may share a name; the
// button queries look at all of them.
class InputAxis
{
public:
    enum AxisType
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3,
    };

    // Empty texts, no buttons, type 0, axis 0, joystick 0, value 0, gravity
    // 0, dead zone 0.001, sensitivity 0.1, no snap, no invert.
    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the axis by one frame of deltaTime seconds (game time, the time
    // scale included), reading keys and movement from input.
    virtual void Update(const InputManager& input, float deltaTime);

    DECLARE_SERIALIZE(InputAxis)

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetDescriptiveName() const { return m_DescriptiveName; }
    const std::string& GetDescriptiveNegativeName() const { return m_DescriptiveNegativeName; }

    // Buttons are key codes; 0 is no button.
    int GetPositiveButton() const { return m_PositiveButton; }
    void SetPositiveButton(int key) { m_PositiveButton = key; }
    int GetNegativeButton() const { return m_NegativeButton; }
    void SetNegativeButton(int key) { m_NegativeButton = key; }
    int GetAltPositiveButton() const { return m_AltPositiveButton; }
    void SetAltPositiveButton(int key) { m_AltPositiveButton = key; }
    int GetAltNegativeButton() const { return m_AltNegativeButton; }
    void SetAltNegativeButton(int key) { m_AltNegativeButton = key; }

    // Joystick for joystick axes: 0 all joysticks merged, 1-11 one joystick.
    int GetJoystickNumber() const { return m_JoyNum; }
    void SetJoystickNumber(int joystick) { m_JoyNum = joystick; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    // Mouse: 0 x, 1 y, other the scroll wheel. Joystick: the axis index
    // (0-19). Window: 0 x, other y.
    int GetAxis() const { return m_Axis; }
    void SetAxis(int axis) { m_Axis = axis; }

    // Units per second toward 0 while no key is held.
    float GetGravity() const { return m_Gravity; }
    void SetGravity(float gravity) { m_Gravity = gravity; }
    // Joystick dead zone.
    float GetDeadZone() const { return m_Dead; }
    void SetDeadZone(float dead) { m_Dead = dead; }
    // Keys: units per second toward the held direction. Other types: the
    // scale of the reading.
    float GetSensitivity() const { return m_Sensitivity; }
    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }
    // Jump to 0 when the opposite direction is pressed.
    bool GetSnap() const { return m_Snap; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetInvert() const { return m_Invert; }
    void SetInvert(bool invert) { m_Invert = invert; }

    // The smoothed value and this frame's unsmoothed value.
    float GetValue() const { return m_Value; }
    float GetValueRaw() const { return m_RawValue; }
    // Value and raw value back to 0.
    void ResetValue()
    {
        m_Value = 0.0F;
        m_RawValue = 0.0F;
    }

private:
    void UpdateKeys(const InputManager& input, float deltaTime);
    void UpdateJoystick(const InputManager& input);

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveButton = 0;
    int m_NegativeButton = 0;
    int m_AltPositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_JoyNum = 0;
    int m_Type = kKeyOrMouseButton;
    float m_Value = 0.0F;
    float m_RawValue = 0.0F;
    int m_Axis = 0;
    float m_Gravity = 0.0F;
    float m_Dead = 0.001F;
    float m_Sensitivity = 0.1F;
    bool m_Snap = false;
    bool m_Invert = false;
};

namespace InputAxisDetail
{
// A button as its key name in the file: the name is written for the code, and
// the code is read back from the name (an unknown or empty name gives 0).
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& key, const char* name, int metaFlags)
{
    std::string keyName;
    if (!transfer.IsReading())
        keyName = KeyToString(key);
    transfer.Transfer(keyName, name, metaFlags);
    if (transfer.IsReading())
        key = StringToKey(keyName);
}
} // namespace InputAxisDetail

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    InputAxisDetail::TransferKeyName(transfer, m_NegativeButton, "negativeButton", kDebugPropertyMask);
    InputAxisDetail::TransferKeyName(transfer, m_PositiveButton, "positiveButton", kDebugPropertyMask);
    InputAxisDetail::TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton", kNoTransferFlags);
    InputAxisDetail::TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton", kNoTransferFlags);
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kDebugPropertyMask);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type", kDebugPropertyMask);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
}
