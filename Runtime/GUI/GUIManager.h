#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GameCode/PoolNodeAllocator.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <deque>
#include <list>
#include <vector>

class MonoBehaviour;

// The input side of the immediate-mode GUI: events from the platform layer
// wait in a queue; once per frame each is dispatched to the script
// behaviours with OnGUI, in GUI-depth order with the in-game windows placed
// among them, keeping keyboard focus and Tab cycling; after the cameras have
// drawn, the repaint event goes to the same behaviours back to front. One per
// process (GetGUIManager), main thread only, unguarded.
class GUIManager
{
public:
    // Lists and queue empty, depth 1, flags false, no focus.
    GUIManager();
    // Unlinks every listed behaviour and drops the queue.
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // One event from the platform layer: a mouse move only becomes the last
    // event, an ignored event (11) is dropped, anything else also updates the
    // pressed buttons and the last input time and waits for dispatch.
    void QueueEvent(const InputEvent& event);
    // Dispatches the queued events front first, each removed after its
    // dispatch.
    void DispatchQueuedEvents();
    // Clears the text-field-input flag and dispatches a repaint (type 7) made
    // from the last event.
    void Repaint();
    // Dispatches one event; queued is false for the repaint pass. The event's
    // position may be rewritten (a withheld pointer).
    void DoGUIEvent(InputEvent& event, bool queued);

    // A behaviour whose script has OnGUI joins the list through its own
    // node; its removal from the managers unlinks it.
    void AddGUIScript(MonoBehaviour& behaviour);

    // The operations behind the script bindings.
    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // Stored only while the repaint pass calls behaviours.
    void SetMouseUsed(bool used);
    void SetDidGUIWindowsEatLastEvent(bool used) { m_WindowsUsedEvent = used; }
    void SetKeyboardScriptInstanceID(InstanceID id) { m_KeyboardFocusID = id; }
    // Whether the behaviour called last in a dispatch or repaint pass still
    // lives and holds keyboard focus; false before any call.
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    // Marks keyboard control as taken whatever the argument says: the
    // managed GUI only ever reports taking it.
    void SetHasKeyboardControl(bool hasControl);
    bool GetHasKeyboardControl() const { return m_HasKeyboardControl; }
    bool AnyTouchesOnScreen() const { return m_PressedButtons != 0; }
    // Real time (seconds since start-up) of the last mouse down, mouse up or
    // key down.
    float GetCursorFlashOffset() const { return m_LastInputTime; }

    InstanceID GetKeyboardFocusID() const { return m_KeyboardFocusID; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_WindowsUsedEvent; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_EventQueue.size(); }

private:
    // One behaviour of the last layout phase. The behaviour is kept by
    // instance ID and resolved before each call: a script may destroy
    // another GUI behaviour at once in the middle of a pass.
    struct DispatchEntry
    {
        int depth;
        InstanceID behaviour;
        bool hasKeyboardControl;
    };
    typedef std::list<DispatchEntry, PoolNodeAllocator<DispatchEntry>> DispatchList;

    // The in-game windows' GUI pass for the event; whether it used the event.
    bool DoWindows(const InputEvent& event);
    // The instance IDs of the behaviours to call, in list order; behaviours
    // whose layout flag is off are called on the way instead.
    void CollectReceivers(InputEvent& event, std::vector<InstanceID>& receivers);
    void LayoutReceivers(InputEvent& event, const std::vector<InstanceID>& receivers);
    void KeepOrMoveKeyboardFocus();
    // Step through the entries front to back; whether a call used the event.
    bool DispatchSorted(InputEvent& event);
    void RepaintSorted(InputEvent& event);

    List<ListNode<MonoBehaviour>> m_GUIList;
    // Stored records never move while others are appended: the front event
    // is dispatched in place while scripts may queue more.
    std::deque<InputEvent> m_EventQueue;
    int m_Depth = 1;
    bool m_MouseUsed = false;
    bool m_WindowsUsedEvent = false;
    bool m_InRepaint = false;
    DispatchList m_SortedBehaviours;
    // The receivers' storage, kept between events so that a steady frame
    // allocates none; an event dispatched from inside another makes its own.
    std::vector<InstanceID> m_ReceiverStorage;
    bool m_HasKeyboardControl = false;
    int m_KeyboardDirection = 0;
    UInt32 m_PressedButtons = 0;
    float m_LastInputTime = 0.0F;
    InputEvent m_LastEvent;
    InstanceID m_KeyboardFocusID = 0;
    // The behaviour being called, by instance ID; 0 before the first call.
    InstanceID m_CurrentBehaviour = 0;
};

// The process's manager; GetGUIManagerPtr is null outside its life.
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();
// Engine start-up and clean-up.
void CreateGUIManager();
void DeleteGUIManager();
