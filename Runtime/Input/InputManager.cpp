/*
 * Turns key changes and joystick values into per-frame key states and named axis values.
 * SetKeyState records presses and releases in two edge sets beside the held set, and the key and
 * button queries only read these sets. ProcessInput merges the joystick rows, then hands this
 * manager to each axis for its update. InputEndFrame must follow the frame's last query, since it
 * empties the edge sets; without it a press would be reported again in the next frame.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/TimeManager.h"

#include <cmath>

InputManager::InputManager(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_KeysHeld(kKeyCodeCount), m_KeysDown(kKeyCodeCount), m_KeysUp(kKeyCodeCount)
{
    // Builds the name tables before MakeDefault looks up its button names in them.
    InitKeyNameMap();
    MakeDefault();
}

InputManager::~InputManager() = default;

void InputManager::CheckConsistency()
{
    ResetInput();
}

void InputManager::Reset()
{
    // MakeDefault appends, so without this the 17 default axes would be added to the old ones. Key
    // states are left alone here; ResetInput clears those.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

namespace
{
// One row of the default axis table. Buttons are held as key names and become codes only in
// MakeDefault. Names repeat on purpose: "Fire1" has a keyboard and mouse row and a joystick row,
// and the button queries look at both.
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    int axis;
    int joyNum;
    bool invert;
};

// In this order; an empty text is no button.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0F, 0.001F, 3.0F, true, 0, 0, false},
    {"Vertical", 0, "up", "down", "w", "s", 3.0F, 0.001F, 3.0F, true, 0, 0, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Fire3", 0, "left cmd", "", "mouse 2", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Jump", 0, "space", "", "", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Mouse X", 1, "", "", "", "", 0.0F, 0.0F, 0.1F, false, 0, 0, false},
    {"Mouse Y", 1, "", "", "", "", 0.0F, 0.0F, 0.1F, false, 1, 0, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0F, 0.0F, 0.1F, false, 2, 0, false},
    {"Window Shake X", 3, "", "", "", "", 0.0F, 0.0F, 0.1F, false, 0, 0, false},
    {"Window Shake Y", 3, "", "", "", "", 0.0F, 0.0F, 0.1F, false, 1, 0, false},
    {"Horizontal", 2, "", "", "", "", 0.0F, 0.19F, 1.0F, false, 0, 0, false},
    {"Vertical", 2, "", "", "", "", 0.0F, 0.19F, 1.0F, false, 1, 0, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0F, 0.001F, 1000.0F, false, 0, 0, false},
};
} // namespace

void InputManager::MakeDefault()
{
    for (const DefaultAxis& entry : kDefaultAxes)
    {
        InputAxis axis(entry.name);
        axis.SetType(entry.type);
        // An empty text is not in the name table, so it becomes 0, which AnyKeyIn skips. "left
        // ctrl" becomes 306.
        axis.SetPositiveButton(StringToKey(entry.positive));
        axis.SetNegativeButton(StringToKey(entry.negative));
        axis.SetAltPositiveButton(StringToKey(entry.altPositive));
        axis.SetAltNegativeButton(StringToKey(entry.altNegative));
        axis.SetGravity(entry.gravity);
        axis.SetDeadZone(entry.dead);
        axis.SetSensitivity(entry.sensitivity);
        axis.SetSnap(entry.snap);
        axis.SetAxis(entry.axis);
        axis.SetJoystickNumber(entry.joyNum);
        axis.SetInvert(entry.invert);
        m_Axes.push_back(axis);
    }
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerIfExists();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0F);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 takes, per axis, the value of largest magnitude over the
    // joysticks.
    std::array<float, kJoystickAxisCount>& merged = m_Joysticks[0];
    // Starts from 0 each frame, so a value from the previous merge cannot outlive the joystick
    // that gave it.
    merged.fill(0.0F);
    for (size_t row = 1; row < m_Joysticks.size(); ++row)
    {
        const std::array<float, kJoystickAxisCount>& joystick = m_Joysticks[row];
        for (size_t axis = 0; axis < merged.size(); ++axis)
        {
            // Compares magnitudes but keeps the sign: 0.4 and -0.7 merge to -0.7. The comparison
            // is strict, so at equal magnitude the lower row wins.
            if (std::fabs(joystick[axis]) > std::fabs(merged[axis]))
                merged[axis] = joystick[axis];
        }
    }

    // Comes after the merge so that an axis reading row 0 through the manager gets this frame's
    // values.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::SetKeyState(int key, bool down)
{
    if (!IsKeyCode(key))
        return;
    // Edges come from comparing the change with the old held bit, so a repeated press while the
    // key is held sets no second down edge, and a release of a key that is not held sets no up
    // edge. Press and release within one frame leave both edge bits set and the held bit clear.
    const bool held = m_KeysHeld.Test(size_t(key));
    if (down && !held)
        m_KeysDown.Set(size_t(key));
    else if (!down && held)
        m_KeysUp.Set(size_t(key));
    m_KeysHeld.Assign(size_t(key), down);
}

bool InputManager::GetKey(int key) const
{
    return IsKeyCode(key) && (m_KeysHeld.Test(size_t(key)) || m_KeysDown.Test(size_t(key)));
}

bool InputManager::GetKeyDown(int key) const
{
    return IsKeyCode(key) && m_KeysDown.Test(size_t(key));
}

bool InputManager::GetKeyUp(int key) const
{
    return IsKeyCode(key) && m_KeysUp.Test(size_t(key));
}

bool InputManager::AnyKeyIn(const InputAxis& axis, const DynamicBitSet& keys)
{
    const int buttons[] = {axis.GetPositiveButton(), axis.GetNegativeButton(), axis.GetAltPositiveButton(),
                           axis.GetAltNegativeButton()};
    for (int key : buttons)
    {
        // Code 0 is a valid index into the sets, so without the kKeyNone test a set bit 0 would
        // make every axis with an unused button slot read as pressed. The range test matters
        // because axes can also be loaded from the data file.
        if (key != kKeyNone && IsKeyCode(key) && keys.Test(size_t(key)))
            return true;
    }
    return false;
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // The search goes on past a matching name whose keys are up, so a later axis of the same
        // name can still answer. The axis type is not checked here, unlike in GetButtonDown and
        // GetButtonUp.
        if (axis.GetName() == name && (AnyKeyIn(axis, m_KeysHeld) || AnyKeyIn(axis, m_KeysDown)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetType() == InputAxis::kKeyOrMouseButton && axis.GetName() == name && AnyKeyIn(axis, m_KeysDown))
            return true;
    }
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetType() == InputAxis::kKeyOrMouseButton && axis.GetName() == name && AnyKeyIn(axis, m_KeysUp))
            return true;
    }
    return false;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (!IsJoystickEntry(joystick, axis))
        return 0.0F;
    return m_Joysticks[size_t(joystick)][size_t(axis)];
}

void InputManager::SetJoystickPositionForTests(int joystick, int axis, float value)
{
    if (IsJoystickEntry(joystick, axis))
        m_Joysticks[size_t(joystick)][size_t(axis)] = value;
}

void InputManager::InputEndFrame()
{
    // The held set is kept: a key held for three frames answers GetKeyDown in the first only, but
    // GetKey in all three.
    m_KeysDown.Initialize(kKeyCodeCount);
    m_KeysUp.Initialize(kKeyCodeCount);
    m_MouseDelta = Vector3f();
    m_WindowMovement = Vector2f();
    m_InputString.clear();
}

// Clears the held set as well, without setting up edges. A key still physically down then reads as
// released, and its later release finds the held bit clear and reports nothing. The mouse
// position, the input string and the composition string keep their values.
void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    m_KeysHeld.Initialize(kKeyCodeCount);
    m_KeysDown.Initialize(kKeyCodeCount);
    m_KeysUp.Initialize(kKeyCodeCount);
    for (std::array<float, kJoystickAxisCount>& row : m_Joysticks)
        row.fill(0.0F);
    m_MouseDelta = Vector3f();
    m_WindowMovement = Vector2f();
}

static Object* ProduceInputManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<InputManager>(label, mode, __FILE__, __LINE__);
}

void InputManager::RegisterClass()
{
    RegisterDerivedClass<InputManager>(&ProduceInputManager);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager& GetInputManager()
{
    // The cast is unchecked and relies on this slot holding an InputManager.
    return static_cast<InputManager&>(GetGameManager(ManagerContext::kInputManager));
}

InputManager* GetInputManagerIfExists()
{
    // A null pointer stays null through the cast, so callers must test the result.
    return static_cast<InputManager*>(GetGameManagerIfExists(ManagerContext::kInputManager));
}
