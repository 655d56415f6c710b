#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct InputEvent;

// The managed side of one immediate-mode GUI call: the managed Event made
// from the engine's InputEvent and read back, and the calls of the engine
// assembly's GUIUtility around a script's OnGUI. Main thread.

// The GUI record of a script behaviour, made on its first GUI call. Its first
// word is the pinned handle of the behaviour's managed IDList, whose native
// pointer field points back at the record; the native control-ID list
// follows it.
struct ScriptGUIState
{
    ScriptingGCHandle idListHandle = 0;
    IDList idList;
};

// A new managed Event (common class entry 76) holding a copy of the event,
// field by field by name; the command name is copied into engine-owned
// storage that lives as long as the process (one copy per distinct name).
// Null when the runtime has no Event class.
MonoObject* CreateManagedEvent(const InputEvent& event);
// The managed Event's fields copied back into out, the command name into
// out's own storage (its previous name freed); false (out untouched) for
// null.
bool ReadManagedEvent(MonoObject* managedEvent, InputEvent& out);
// The event's type, mouse position and delta written into the managed Event
// through the same field list; its other fields (the command name among
// them) stay as they are. Nothing for null.
void WriteManagedEventPointer(const InputEvent& event, MonoObject* managedEvent);

// GUIUtility.SetBeginGUIArguments (entry 79) with the five values, then
// GUIUtility.BeginGUI (entry 80) without arguments. A missing entry is
// skipped; an exception is logged.
void CallSetBeginGUIArguments(MonoObject* managedEvent, int mode, InstanceID instanceID, bool useGUILayout,
                              MonoObject* idList);
// GUIUtility.EndGUI (entry 81) with the two flags and the ID list.
void CallEndGUI(bool useGUILayout, bool flag, MonoObject* idList);
// GUIUtility.EndGUIFromException(exception), looked up by name on each call;
// true when the managed GUI accepted the exception as the end of its pass.
// False when the method is missing or answered anything but true.
bool CallEndGUIFromException(MonoObject* exception);
// The class whose EndGUIFromException is called; null (the default) means
// the engine assembly's GUIUtility, found by name.
void SetEndGUIFromExceptionClass(MonoClass* klass);
