// Bindings of OrvexEngine.Input: touches from the platform's touch table,
// keys, mouse buttons and named buttons from the input manager, the emulated
// mouse position and the text-composition state.
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <type_traits>

// Touches and the mouse position leave the bindings by value; the touch
// record is copied whole from the table's slot.
static_assert(std::is_trivially_copyable_v<Touch> && std::is_standard_layout_v<Touch> && sizeof(Touch) == 32);
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);
static_assert(std::is_trivially_copyable_v<Vector2f> && std::is_standard_layout_v<Vector2f> && sizeof(Vector2f) == 8);

namespace
{
unsigned ActiveTouchCount()
{
    const EngineSeams& seams = GetEngineSeams();
    return seams.getActiveTouchCount != nullptr ? seams.getActiveTouchCount() : 0U;
}

// Mouse button n is key 323 + n, wrapping in unsigned arithmetic: a button
// whose key falls outside 0..569 lands on a code the input manager answers
// false for.
int MouseButtonKey(int button)
{
    return int(unsigned(kMouseButton0) + unsigned(button));
}

int GetTouchCount()
{
    return int(ActiveTouchCount());
}

Touch GetTouchBinding(int index)
{
    Touch touch;
    if (index < 0 || unsigned(index) >= ActiveTouchCount())
    {
        RaiseFormattedEngineException("Index out of bounds.");
        return touch;
    }
    const EngineSeams& seams = GetEngineSeams();
    if (seams.getTouch == nullptr || !seams.getTouch(unsigned(index), touch))
        RaiseFormattedEngineException("Internal error.");
    return touch;
}

Vector3f GetMousePosition()
{
    const Vector2f& position = GetInputManager().GetMousePosition();
    return Vector3f(position.x, position.y, 0.0F);
}

bool GetMouseButton(int button)
{
    return GetInputManager().GetKey(MouseButtonKey(button));
}

bool GetMouseButtonDown(int button)
{
    return GetInputManager().GetKeyDown(MouseButtonKey(button));
}

bool GetMouseButtonUp(int button)
{
    return GetInputManager().GetKeyUp(MouseButtonKey(button));
}

// 0 is no key; any code outside 0..569 is refused.
bool GetKeyDownInt(int key)
{
    if (key == kKeyNone)
        return false;
    if (key < 0 || key >= kKeyCodeCount)
    {
        RaiseFormattedEngineException("Invalid KeyCode enum.");
        return false;
    }
    return GetInputManager().GetKeyDown(key);
}

bool GetButton(MonoString* name)
{
    return GetInputManager().GetButton(MonoStringToUTF8(name));
}

bool GetButtonDown(MonoString* name)
{
    return GetInputManager().GetButtonDown(MonoStringToUTF8(name));
}

bool GetButtonUp(MonoString* name)
{
    return GetInputManager().GetButtonUp(MonoStringToUTF8(name));
}

void ResetInputAxes()
{
    RunEngineStep(GetEngineSeams().resetPlatformInput);
}

MonoString* GetCompositionString()
{
    return CreateScriptingStringFromStdString(GetInputManager().GetCompositionString());
}

void INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    GetInputManager().SetCompositionCursorPos(*position);
}
} // namespace

void RegisterInputBindings()
{
    AddInternalCall("OrvexEngine.Input::get_touchCount", &GetTouchCount);
    AddInternalCall("OrvexEngine.Input::GetTouch", &GetTouchBinding);
    AddInternalCall("OrvexEngine.Input::get_mousePosition", &GetMousePosition);
    AddInternalCall("OrvexEngine.Input::GetMouseButton", &GetMouseButton);
    AddInternalCall("OrvexEngine.Input::GetMouseButtonDown", &GetMouseButtonDown);
    AddInternalCall("OrvexEngine.Input::GetMouseButtonUp", &GetMouseButtonUp);
    AddInternalCall("OrvexEngine.Input::GetKeyDownInt", &GetKeyDownInt);
    AddInternalCall("OrvexEngine.Input::GetButton", &GetButton);
    AddInternalCall("OrvexEngine.Input::GetButtonDown", &GetButtonDown);
    AddInternalCall("OrvexEngine.Input::GetButtonUp", &GetButtonUp);
    AddInternalCall("OrvexEngine.Input::ResetInputAxes", &ResetInputAxes);
    AddInternalCall("OrvexEngine.Input::get_compositionString", &GetCompositionString);
    AddInternalCall("OrvexEngine.Input::INTERNAL_set_compositionCursorPos", &INTERNAL_set_compositionCursorPos);
}
