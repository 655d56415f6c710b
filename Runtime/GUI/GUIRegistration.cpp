/*
 * Connects the GUI to the engine, the player loop and the scripting host through function slots.
 * Registration only stores pointers; the manager and the clip stack come into being when the
 * create slot is called.
 */
#include "Runtime/GUI/GUIRegistration.h"

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponentSeams.h"

namespace
{
void CreateGUIManagerAndClipStack()
{
    CreateGUIManager();
    CreateGUIClipStack();
}

void DispatchQueuedGUIEvents()
{
    // The loop's slots stay filled whether or not a manager exists, so the wrappers check for one
    // and otherwise do nothing.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->DispatchQueuedEvents();
}

void RepaintGUI()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint();
}

void AddToGUIList(MonoBehaviour& behaviour)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddGUIScript(behaviour);
}
} // namespace

void RegisterGUIClasses()
{
    EngineSeams& engine = GetEngineSeams();
    engine.createGUIManager = &CreateGUIManagerAndClipStack;
    // Needs no wrapper, as deleting a null manager has no effect.
    engine.deleteGUIManager = &DeleteGUIManager;
    engine.deleteGUIClipStack = &DeleteGUIClipStack;
    PlayerLoopSeams& loop = GetPlayerLoopSeams();
    loop.dispatchQueuedGUIEvents = &DispatchQueuedGUIEvents;
    loop.guiRepaint = &RepaintGUI;
    GetScriptComponentSeams().addToGUIList = &AddToGUIList;
    SetRebindGUIIDListFunction(&RebindInGameWindowsIDList);
}
