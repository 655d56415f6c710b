/*
 * Delivers input and repaint events to the GUI scripts. QueueEvent fills a queue that
 * DispatchQueuedEvents drains, while Repaint builds its own event; both end in DoGUIEvent. There a
 * layout pass over the receivers comes first, because only running a script reveals its depth; the
 * entries are then sorted, keyboard focus is settled, and the real event goes front to back, or
 * back to front for a repaint. Scripts answer by setting members such as m_Depth while they are
 * being called, so these are reset before a layout call and read straight after it.
 */
#include "Runtime/GUI/GUIManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
GUIManager* gGUIManager = nullptr;

// Shift in the event's modifier bits.
constexpr int kShiftModifier = 1;
// Tab, and the character of Shift-Tab.
constexpr int kTabCharacter = 9;
constexpr int kBackTabCharacter = 25;

// ID 0 stands for no behaviour and gives null without a lookup. Callers must test the result
// before each use, since an earlier script call may have destroyed the object.
MonoBehaviour* ResolveBehaviour(InstanceID id)
{
    return id != 0 ? ObjectAsClass<MonoBehaviour>(Object::IDToPointer(id)) : nullptr;
}

// Managed code marks an event as used by changing its type, so the event is read back into a
// native record to find out. A failed read counts as not used.
bool IsUsed(MonoObject* managedEvent)
{
    InputEvent after;
    return ReadManagedEvent(managedEvent, after) && after.type == InputEvent::kUsed;
}
} // namespace

GUIManager::GUIManager() = default;

GUIManager::~GUIManager()
{
    m_GUIList.clear();
    m_EventQueue.clear();
    m_SortedBehaviours.clear();
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseMove)
    {
        // A move never enters the queue, so a burst of moves costs no dispatches; the next repaint
        // picks up the newest position from here.
        m_LastEvent = event;
        return;
    }
    if (event.type == InputEvent::kIgnore)
        return;
    // Buttons past the mask's width are not tracked (a shift by them is
    // undefined).
    const bool trackedButton = event.button >= 0 && event.button < 32;
    // One bit per held button: button 1 going down sets the value 2 in the mask, and its release
    // clears that bit again.
    if (event.type == InputEvent::kMouseDown && trackedButton)
        m_PressedButtons |= 1U << event.button;
    else if (event.type == InputEvent::kMouseUp && trackedButton)
        m_PressedButtons &= ~(1U << event.button);
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
    {
        const TimeManager* time = GetTimeManagerIfExists();
        m_LastInputTime = time != nullptr ? float(time->GetRealtime()) : 0.0F;
    }
    m_LastEvent = event;
    m_EventQueue.push_back(event);
}

void GUIManager::DispatchQueuedEvents()
{
    while (!m_EventQueue.empty())
    {
        // The event is passed by reference and may be rewritten, so it has to stay in the queue
        // until the call returns. Events that scripts queue meanwhile are appended and handled by
        // this same loop.
        DoGUIEvent(m_EventQueue.front(), true);
        m_EventQueue.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(false);
    // A copy, so that neither the new type nor a rewritten mouse position reaches the stored last
    // event.
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

void GUIManager::AddGUIScript(MonoBehaviour& behaviour)
{
    m_GUIList.push_back(behaviour.GetGUINode());
}

void GUIManager::SetMouseUsed(bool used)
{
    if (m_InRepaint)
        m_MouseUsed = used;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    // The null test also covers the state before any call: both IDs are then 0 and would otherwise
    // compare as equal.
    return ResolveBehaviour(m_CurrentBehaviour) != nullptr && m_CurrentBehaviour == m_KeyboardFocusID;
}

void GUIManager::SetHasKeyboardControl(bool)
{
    m_HasKeyboardControl = true;
}

bool GUIManager::DoWindows(const InputEvent& event)
{
    // The windows work on a managed copy. Only whether it was used is read back from it; the
    // native event stays unchanged for the behaviours called afterwards.
    MonoObject* managedEvent = CreateManagedEvent(event);
    m_WindowsUsedEvent = false;
    MonoObject* windowsList = GetInGameWindowsIDList();
    CallSetBeginGUIArguments(managedEvent, 0, 0, true, windowsList);
    int mode = 0;
    int zero = 0;
    void* arguments[] = {&mode, windowsList, &zero};
    CallStaticMethod(GetScriptingClassTable().GetMethod(kScriptingBeginWindows), arguments);
    return IsUsed(managedEvent);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool queued)
{
    MonoBehaviour* dialog = GetUserAuthorizationManager().GetDialogBehaviour();
    // With nobody to call, the mouse-used flag is cleared here, because the repaint pass that
    // normally resets it will not run.
    if (dialog == nullptr && m_GUIList.empty())
    {
        m_MouseUsed = false;
        return;
    }
    // A withheld pointer is moved far off screen, so position tests in scripts miss while the
    // event itself is still delivered.
    if (const ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->IsPointerWithheld())
        event.mousePosition = Vector2f(-10000.0F, -10000.0F);

    const ScriptingClassTable& table = GetScriptingClassTable();
    // Kept because the layout pass below overwrites the event's type, which is put back before the
    // real dispatch.
    const int incomingType = event.type;
    int direction = 0;
    if (event.type == InputEvent::kKeyDown &&
        (event.character == kTabCharacter || event.character == kBackTabCharacter))
    {
        const bool backwards = (event.modifiers & kShiftModifier) != 0 || event.character == kBackTabCharacter;
        // Tab gives 1; Tab with Shift, or the back-tab character, gives -1. A direction of 0 means
        // that no Tab search is under way.
        direction = backwards ? -1 : 1;
        if (MonoMethod* begin = table.GetMethod(kScriptingBeginTabControlSearch))
            CallStaticMethod(begin, nullptr);
    }

    // Borrows the kept storage for this event and hands it back, emptied, on
    // every way out.
    std::vector<InstanceID> receivers;
    receivers.swap(m_ReceiverStorage);
    struct ReturnStorage
    {
        std::vector<InstanceID>& receivers;
        std::vector<InstanceID>& storage;
        ~ReturnStorage()
        {
            receivers.clear();
            if (receivers.capacity() > storage.capacity())
                storage.swap(receivers);
        }
    } returnStorage{receivers, m_ReceiverStorage};
    // While the authorization dialog exists it is the sole receiver, and the listed behaviours get
    // neither layout nor event.
    if (dialog != nullptr)
        receivers.push_back(dialog->GetInstanceID());
    else
        CollectReceivers(event, receivers);
    if (receivers.empty())
        return;

    event.type = InputEvent::kLayout;
    DoWindows(event);
    LayoutReceivers(event, receivers);
    // The list sort is stable, so behaviours of equal depth keep the order of the GUI list. Focus
    // is settled after it because the fallback is the front entry.
    m_SortedBehaviours.sort([](const DispatchEntry& a, const DispatchEntry& b) { return a.depth < b.depth; });
    KeepOrMoveKeyboardFocus();
    event.type = incomingType;

    bool used = false;
    if (queued)
    {
        used = DispatchSorted(event);
        if (incomingType == InputEvent::kMouseDown)
        {
            if (!used)
            {
                // A click on no control takes keyboard control from all.
                int none = 0;
                void* arguments[] = {&none};
                CallStaticMethod(table.GetMethod(kScriptingInternalSetKeyboardControl), arguments);
            }
            // Once set, the flag survives later events of the frame; the next repaint pass clears
            // it.
            m_MouseUsed = m_MouseUsed || used;
        }
        else if (incomingType == InputEvent::kMouseUp)
            m_MouseUsed = m_MouseUsed || used;
    }
    else
        RepaintSorted(event);

    // If a control used the Tab key itself, as a text field may, the search is not completed and
    // the direction is not passed on.
    if (direction != 0 && !used)
    {
        if (MonoMethod* end = table.GetMethod(kScriptingEndTabControlSearch))
        {
            void* arguments[] = {&direction};
            CallStaticMethod(end, arguments);
        }
    }
}

void GUIManager::CollectReceivers(InputEvent& event, std::vector<InstanceID>& receivers)
{
    receivers.reserve(size_t(m_GUIList.size()));
    // The list is moved aside and each behaviour moved back just before it
    // is looked at: a call that enables or disables behaviours changes the
    // real list, never the part still to walk.
    List<ListNode<MonoBehaviour>> pending;
    pending.swap(m_GUIList);
    while (!pending.empty())
    {
        // Pushing the node onto the real list also takes it off the pending one, which is what
        // brings the loop to its end.
        ListNode<MonoBehaviour>& node = pending.front();
        m_GUIList.push_back(node);
        MonoBehaviour* behaviour = node.GetData();
        if (behaviour->GetUseGUILayout())
        {
            receivers.push_back(behaviour->GetInstanceID());
            continue;
        }
        // Without a layout phase there is no depth to sort by, so this behaviour gets the real
        // event at once, ahead of the sorted ones, and whether it used the event is not looked at.
        m_Depth = 1;
        m_HasKeyboardControl = false;
        behaviour->DoGUI(event, false, false, false, 0);
    }
}

void GUIManager::LayoutReceivers(InputEvent& event, const std::vector<InstanceID>& receivers)
{
    m_SortedBehaviours.clear();
    for (size_t index = 0; index < receivers.size(); ++index)
    {
        MonoBehaviour* behaviour = ResolveBehaviour(receivers[index]);
        if (behaviour == nullptr)
            continue;
        // Both members are defaults that the script may change during the call. The entry is built
        // right after it, before the next behaviour resets them.
        m_HasKeyboardControl = false;
        m_Depth = 1;
        behaviour->DoGUI(event, true, true, index + 1 == receivers.size(), 0);
        m_SortedBehaviours.push_back(DispatchEntry{m_Depth, receivers[index], m_HasKeyboardControl});
    }
}

void GUIManager::KeepOrMoveKeyboardFocus()
{
    // Focus stays only with a behaviour that is alive and took part in this layout. Otherwise it
    // passes to the front entry, the one with the lowest depth, or to none when there are no
    // entries.
    if (ResolveBehaviour(m_KeyboardFocusID) != nullptr)
    {
        for (const DispatchEntry& entry : m_SortedBehaviours)
        {
            if (entry.behaviour == m_KeyboardFocusID)
                return;
        }
    }
    m_KeyboardFocusID = m_SortedBehaviours.empty() ? 0 : m_SortedBehaviours.front().behaviour;
}

bool GUIManager::DispatchSorted(InputEvent& event)
{
    // The windows take the event just before the first entry of depth 1 or
    // more (the last entry when there is none), and that entry closes its
    // pass with the windows flag.
    bool windowsDone = false;
    for (auto entry = m_SortedBehaviours.begin(); entry != m_SortedBehaviours.end(); ++entry)
    {
        const bool last = std::next(entry) == m_SortedBehaviours.end();
        bool windowsFlag = false;
        // With depths -1, 0 and 2 the windows come after the first two entries and before the
        // third. With -1 and 0 they come just before the 0.
        if (!windowsDone && (entry->depth >= 1 || last))
        {
            // Windows that use the event end the pass, so the entries behind them never see it.
            if (DoWindows(event))
                return true;
            windowsDone = true;
            windowsFlag = true;
        }
        MonoBehaviour* behaviour = ResolveBehaviour(entry->behaviour);
        if (behaviour == nullptr)
            continue;
        m_CurrentBehaviour = entry->behaviour;
        if (behaviour->DoGUI(event, true, true, windowsFlag, 0))
            return true;
    }
    return false;
}

void GUIManager::RepaintSorted(InputEvent& event)
{
    m_InRepaint = true;
    // Cleared before the calls, since SetMouseUsed stores a value only during this pass and
    // scripts report afresh in it.
    m_MouseUsed = false;
    DoWindows(event);
    // Back to front: the lowest depth draws last, on top. The windows flag
    // goes to the first entry met whose front neighbour has depth 0 or less
    // (or that is the front entry): the same entry the input pass gives it.
    bool windowsFlagGiven = false;
    for (auto entry = m_SortedBehaviours.rbegin(); entry != m_SortedBehaviours.rend(); ++entry)
    {
        bool windowsFlag = false;
        if (!windowsFlagGiven)
        {
            const auto frontNeighbour = std::next(entry);
            // Depths -1, 0, 2 are walked as 2, 0, -1, and the 2 gets the flag because its
            // neighbour is 0. With 1 and 2 the flag goes to the 1, the front entry.
            if (frontNeighbour == m_SortedBehaviours.rend() || frontNeighbour->depth <= 0)
            {
                windowsFlag = true;
                windowsFlagGiven = true;
            }
        }
        MonoBehaviour* behaviour = ResolveBehaviour(entry->behaviour);
        if (behaviour == nullptr)
            continue;
        m_CurrentBehaviour = entry->behaviour;
        behaviour->DoGUI(event, true, true, windowsFlag, 0);
    }
    m_InRepaint = false;
}

GUIManager& GetGUIManager()
{
    // Must not be called before CreateGUIManager or after DeleteGUIManager; code that may run then
    // uses GetGUIManagerPtr.
    return *gGUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return gGUIManager;
}

void CreateGUIManager()
{
    if (gGUIManager == nullptr)
        gGUIManager = new GUIManager();
}

void DeleteGUIManager()
{
    delete gGUIManager;
    // Reset so that later pointer checks see no manager and a new one can be created.
    gGUIManager = nullptr;
}
