// Bindings of the GUI's global drawing state (GUI) and of the clip stack and
// GUI matrix (GUIClip).
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// GUI

MonoBoolean GUIGetUsePageScrollbars()
{
    // Fixed answer; a getter alone is registered, so scripts cannot change it through these
    // bindings.
    return 1;
}

// Repaint requests come from editor-only controls; the player repaints every
// frame anyway.
void GUIInternalRepaintEditorWindow() {}

void GUIInternalSetEnabled(MonoBoolean enabled)
{
    // MonoBoolean is an integer type in Mono's headers, so flags are turned into a C++ bool on the
    // way in and into 1 or 0 on the way out.
    SetGUIEnabled(ScriptingBoolToBool(enabled));
}

// The colors arrive as addresses of managed structs and are read as ColorRGBAf without conversion,
// which relies on the Color entry of the layout table. All three are dereferenced, so none may be
// null.
void GUIUpdateColors(const ColorRGBAf* color, const ColorRGBAf* backgroundColor, const ColorRGBAf* contentColor)
{
    SetGUIColor(*color);
    SetGUIBackgroundColor(*backgroundColor);
    SetGUIContentColor(*contentColor);
}

int GUIGetDepth()
{
    return GetGUIManager().GetDepth();
}

void GUISetDepth(int depth)
{
    GetGUIManager().SetDepth(depth);
}

MonoObject* GUIGetBlitMaterial()
{
    return ScriptingObjectOf(GetGUIBlitMaterial());
}

MonoObject* GUIGetBlendMaterial()
{
    return ScriptingObjectOf(GetGUIBlendMaterial());
}

void GUIInitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

// GUIClip

// Runs a clip operation on the native copy of the managed event and writes
// the pointer fields it may change back; the command name never crosses. A
// null event is served by an ignored one.
template <class Operation> void WithManagedEvent(MonoObject* managedEvent, Operation&& operation)
{
    // Lives on this stack frame, so an operation must not keep the event's address beyond its own
    // run.
    InputEvent event;
    ReadManagedEvent(managedEvent, event);
    operation(event);
    // Has to come after the operation: written earlier, the script's event would get back the
    // pointer fields it came with and miss the change.
    WriteManagedEventPointer(event, managedEvent);
}

void GUIClipBegin(MonoObject* managedEvent, int type)
{
    WithManagedEvent(managedEvent, [type](InputEvent& event) { GetGUIClip().Begin(event, type); });
}

// Takes no event, unlike Begin and Pop, so no pointer fields are written back to the script here.
void GUIClipEnd(int type)
{
    GetGUIClip().End(type);
}

void GUIClipEndThroughException()
{
    GetGUIClip().EndThroughException();
}

void GUIClipPush(MonoObject* managedEvent, int type, const Rectf* screenRect, const Vector2f* scrollOffset,
                 const Vector2f* renderOffset, MonoBoolean resetOffset)
{
    // Capturing by reference is fine because the operation runs before WithManagedEvent returns,
    // while the arguments still exist.
    WithManagedEvent(managedEvent,
                     [&](InputEvent& event)
                     {
                         GetGUIClip().Push(event, type, *screenRect, *scrollOffset, *renderOffset,
                                           ScriptingBoolToBool(resetOffset));
                     });
}

void GUIClipPop(MonoObject* managedEvent, int type)
{
    WithManagedEvent(managedEvent, [type](InputEvent& event) { GetGUIClip().Pop(event, type); });
}

// The 64-byte matrix leaves by value.
Matrix4x4f GUIClipGetMatrix()
{
    return GetGUIClip().GetMatrix();
}

// A new matrix goes through the event as well, so the script's pointer fields are refreshed in the
// same call.
void GUIClipSetMatrix(MonoObject* managedEvent, int type, const Matrix4x4f* matrix)
{
    WithManagedEvent(managedEvent, [&](InputEvent& event) { GetGUIClip().SetMatrix(event, type, *matrix); });
}

// Leaves by value like the matrix, so the managed Rect has to match Rectf field by field; the
// layout table checks that.
Rectf GUIClipGetVisibleRect()
{
    return GetGUIClip().GetVisibleRect();
}

MonoBoolean GUIClipGetEnabled()
{
    return GetGUIClip().GetEnabled() ? 1 : 0;
}

void GUIClipGetAbsoluteMousePosition(Vector2f* position)
{
    *position = GetGUIClip().GetAbsoluteMousePosition();
}

// Works in place: one address supplies the point and receives the result, which is computed in
// full before it is stored. The two unclip calls below follow the same contract.
void GUIClipClipVector2(Vector2f* point)
{
    *point = GetGUIClip().Clip(*point);
}

void GUIClipUnclipVector2(Vector2f* point)
{
    *point = GetGUIClip().Unclip(*point);
}

void GUIClipUnclipRect(Rectf* rect)
{
    *rect = GetGUIClip().Unclip(*rect);
}
} // namespace

// GUI and GUIClip are registered separately, so both functions must run before scripts can use
// both classes.
void RegisterGUIBindings()
{
    AddInternalCall("OrvexEngine.GUI::get_usePageScrollbars", &GUIGetUsePageScrollbars);
    AddInternalCall("OrvexEngine.GUI::InternalRepaintEditorWindow", &GUIInternalRepaintEditorWindow);
    AddInternalCall("OrvexEngine.GUI::Internal_SetEnabled", &GUIInternalSetEnabled);
    AddInternalCall("OrvexEngine.GUI::INTERNAL_CALL_Internal_UpdateColors", &GUIUpdateColors);
    AddInternalCall("OrvexEngine.GUI::get_depth", &GUIGetDepth);
    AddInternalCall("OrvexEngine.GUI::set_depth", &GUISetDepth);
    AddInternalCall("OrvexEngine.GUI::get_blitMaterial", &GUIGetBlitMaterial);
    AddInternalCall("OrvexEngine.GUI::get_blendMaterial", &GUIGetBlendMaterial);
    AddInternalCall("OrvexEngine.GUI::InitializeGUIClipTexture", &GUIInitializeGUIClipTexture);
}

void RegisterGUIClipBindings()
{
    // A name without a parameter list stands for all overloads, so the point and rectangle forms
    // of Unclip need names of their own.
    AddInternalCall("OrvexEngine.GUIClip::Begin", &GUIClipBegin);
    AddInternalCall("OrvexEngine.GUIClip::End", &GUIClipEnd);
    AddInternalCall("OrvexEngine.GUIClip::EndThroughException", &GUIClipEndThroughException);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_Push", &GUIClipPush);
    AddInternalCall("OrvexEngine.GUIClip::Pop", &GUIClipPop);
    AddInternalCall("OrvexEngine.GUIClip::GetMatrix", &GUIClipGetMatrix);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClipSetMatrix);
    AddInternalCall("OrvexEngine.GUIClip::get_visibleRect", &GUIClipGetVisibleRect);
    AddInternalCall("OrvexEngine.GUIClip::get_enabled", &GUIClipGetEnabled);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_GetAbsoluteMousePosition", &GUIClipGetAbsoluteMousePosition);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_Clip_Vector2_icall", &GUIClipClipVector2);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2_icall", &GUIClipUnclipVector2);
    AddInternalCall("OrvexEngine.GUIClip::INTERNAL_CALL_Unclip_Rect_icall", &GUIClipUnclipRect);
}
