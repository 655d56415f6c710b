#pragma once

#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The process-wide state of the immediate-mode controls: the counter that
// hands out control IDs and the in-game windows' control-ID list. The
// windows' record has the layout of a behaviour's GUI record, so every
// managed IDList points at one kind of record. Main thread only.
struct GUIState
{
    // The next control ID; 1 at process start, only ever incremented, so an
    // ID is never handed out twice.
    int m_NextControlID = 1;
    // Its handle is the pinned managed IDList of the windows (0 until the
    // first assembly load binds one).
    ScriptGUIState m_InGameWindowsIDList;
};

GUIState& GetGUIState();

// The managed IDList of the in-game windows; null before any binding.
MonoObject* GetInGameWindowsIDList();
// After an assembly reload: the windows' record gets a new managed IDList of
// the class (bound to the record, pinned); the previous handle is freed.
void RebindInGameWindowsIDList(MonoClass* idListClass);
