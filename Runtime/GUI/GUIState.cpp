#include "Runtime/GUI/GUIState.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

GUIState& GetGUIState()
{
    static GUIState state;
    return state;
}

MonoObject* GetInGameWindowsIDList()
{
    const ScriptingGCHandle handle = GetGUIState().m_InGameWindowsIDList.idListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

void RebindInGameWindowsIDList(MonoClass* idListClass)
{
    ScriptGUIState& windows = GetGUIState().m_InGameWindowsIDList;
    // The old handle belongs to the runtime that made it; after a reload in
    // the same runtime it is freed, after a runtime restart it is gone.
    if (windows.idListHandle != 0 && IsScriptingRuntimeStarted())
        mono_gchandle_free(windows.idListHandle);
    windows.idListHandle = CreateBoundScriptingObjectHandle(&windows, idListClass);
}
