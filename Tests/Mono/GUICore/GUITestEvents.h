#pragma once

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"

// A pointer event of the given type at a screen position.
inline InputEvent PointerEvent(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}

// Queues one event and runs the GUI dispatch over it, as a frame's input step does.
inline void DispatchGUIEvent(const InputEvent& event)
{
    GetGUIManager().QueueEvent(event);
    GetGUIManager().DispatchQueuedEvents();
}
