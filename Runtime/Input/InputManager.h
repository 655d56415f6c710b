#pragma once

#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <array>
#include <string>
#include <vector>

// The state of every key and mouse button for the current frame, the mouse,
// and the named virtual axes scripts read. The platform layer feeds key
// changes (SetKeyState) and mouse data as they happen; the player loop moves
// the axes once per frame (ProcessInput) and clears the per-frame state after
// the frame is presented (InputEndFrame). The axes are stored in the main data
// file as "m_Axes". Main thread only.
class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, kClassIDInputManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Joystick table: row 0 merges rows 1-11 (one per joystick); each row has
    // one value per joystick axis.
    static constexpr int kJoystickRowCount = 12;
    static constexpr int kJoystickAxisCount = 20;

    // All key states clear, the joystick table zero, the default axes.
    InputManager(MemLabel label, ObjectCreationMode mode);
    ~InputManager() override;

    // The manager's consistency check after loading: ResetInput.
    void CheckConsistency() override;
    // Empties the axes and the composition string, then MakeDefault.
    void Reset() override;

    // Appends the default axes ("Horizontal", "Vertical", "Fire1", ... and
    // their joystick twins), in their fixed order.
    void MakeDefault();

    // Once per frame, before the frame's scripts: merges the joysticks into
    // row 0, then updates every axis in order with the time manager's delta
    // time (0 without a time manager).
    void ProcessInput();
    // The same with an explicit delta time in seconds.
    void ProcessInput(float deltaTime);

    // Records a key change. Codes outside 0-569 are ignored.
    void SetKeyState(int key, bool down);
    // Held, or went down this frame: a press and release within one frame still
    // reads as held for that frame.
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    // Whether any axis of that exact name has a key that GetKey reports.
    bool GetButton(const std::string& name) const;
    // The same over key axes (type 0) only, with the went-down / went-up
    // state. A name that no axis has gives false.
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // 0 when the joystick row or the axis index is out of range.
    float GetJoystickPosition(int joystick, int axis) const;
    // Tests only: nothing in the engine writes the joystick table. Ignored
    // out of range.
    void SetJoystickPositionForTests(int joystick, int axis, float value);

    // After the frame is presented: clears the went-down and went-up states,
    // the mouse delta, the window movement and the input string.
    void InputEndFrame();
    // Clears all input state: axis values, the three key-state sets, the
    // joystick table, the mouse delta and the window movement.
    void ResetInput();

    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // Mouse movement of this frame: x, y and the scroll wheel in z.
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    // Mouse position in pixels, written by the platform layer.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // Window movement of this frame; nothing on this platform moves the
    // window, so it is only ever cleared.
    const Vector2f& GetWindowMovement() const { return m_WindowMovement; }

    // Text typed this frame.
    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    // Text an input method is composing, and where its cursor is.
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }

    // A GUI text field has keyboard focus; the player loop resets input at the
    // end of such a frame.
    bool GetTextFieldInput() const { return m_TextFieldInput != 0; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input ? 1 : 0; }
    // Set by a script's quit request, cleared by its cancel; the application
    // shell ends the process after the frame while it is set.
    bool GetQuitRequested() const { return m_QuitRequested != 0; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested ? 1 : 0; }

    static void RegisterClass();

private:
    static bool IsKeyCode(int key) { return key >= 0 && key < kKeyCodeCount; }
    static bool IsJoystickEntry(int joystick, int axis)
    {
        return joystick >= 0 && joystick < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount;
    }
    static bool AnyKeyIn(const InputAxis& axis, const DynamicBitSet& keys);

    std::vector<InputAxis> m_Axes;
    DynamicBitSet m_KeysHeld;
    DynamicBitSet m_KeysDown;
    DynamicBitSet m_KeysUp;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    Vector2f m_WindowMovement;
    std::array<std::array<float, kJoystickAxisCount>, kJoystickRowCount> m_Joysticks{};
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    UInt8 m_TextFieldInput = 0;
    UInt8 m_QuitRequested = 0;
};

// The manager of manager-context slot 1.
InputManager& GetInputManager();
InputManager* GetInputManagerIfExists();

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kDebugPropertyMask);
}
