/*
 * Moves GUI events between the engine's InputEvent and the managed Event object, and calls the
 * managed methods that open and close a GUI pass. Event fields are copied as raw bytes at offsets
 * looked up by name, which are cached and shared by creating, reading and writing; an incomplete
 * set of offsets stops the copy altogether. CallSetBeginGUIArguments opens a pass, and CallEndGUI
 * or CallEndGUIFromException closes it. The offset cache, the kept command names and the class
 * override are static and have no lock, so calls must stay on one thread.
 */
#include "Runtime/Mono/ScriptingGUIUtility.h"

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>
#include <set>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Offsets (object header included) of the managed Event's fields, found by
// name once per class: the managed layout is the runtime's, not InputEvent's.
struct EventFieldOffsets
{
    MonoClass* klass = nullptr;
    // True only when every offset below was found. The copying functions test it first, since an
    // offset of -1 would address memory before the object.
    bool complete = false;
    int type = -1;
    int mousePosition = -1;
    int delta = -1;
    int button = -1;
    int modifiers = -1;
    int pressure = -1;
    int clickCount = -1;
    int character = -1;
    int keyCode = -1;
    int commandName = -1;
};

// Remembers one class at a time: asking for another one overwrites the same static record, and
// with it what earlier returned references show. A class with missing fields is remembered too and
// not searched again.
const EventFieldOffsets& EventOffsetsFor(MonoClass* klass)
{
    static EventFieldOffsets offsets;
    if (offsets.klass == klass)
        return offsets;
    // The reset clears what the previous class left, before the new offsets are filled in.
    offsets = EventFieldOffsets();
    offsets.klass = klass;
    offsets.type = FindFieldOffset(klass, "m_Type");
    offsets.mousePosition = FindFieldOffset(klass, "m_MousePosition");
    offsets.delta = FindFieldOffset(klass, "m_Delta");
    offsets.button = FindFieldOffset(klass, "m_Button");
    offsets.modifiers = FindFieldOffset(klass, "m_Modifiers");
    offsets.pressure = FindFieldOffset(klass, "m_Pressure");
    offsets.clickCount = FindFieldOffset(klass, "m_ClickCount");
    offsets.character = FindFieldOffset(klass, "m_Character");
    offsets.keyCode = FindFieldOffset(klass, "m_KeyCode");
    offsets.commandName = FindFieldOffset(klass, "m_CommandName");
    const int all[] = {offsets.type,      offsets.mousePosition, offsets.delta,      offsets.button,
                       offsets.modifiers, offsets.pressure,      offsets.clickCount, offsets.character,
                       offsets.keyCode,   offsets.commandName};
    offsets.complete = true;
    for (int offset : all)
        offsets.complete = offsets.complete && offset >= 0;
    return offsets;
}

// Visits each InputEvent field but the command name with its managed offset:
// one list of fields for both directions. The name is owned by the record and
// never crosses as it stands (see KeepCommandName).
template <class Event, class Visit>
void ForEachEventField(const EventFieldOffsets& offsets, Event& event, Visit&& visit)
{
    // The visitors copy as many bytes as the native member has, so each managed field must have
    // the same width as its InputEvent counterpart. A field added here also needs its offset in
    // EventFieldOffsets, including the completeness list.
    visit(offsets.type, event.type);
    visit(offsets.mousePosition, event.mousePosition);
    visit(offsets.delta, event.delta);
    visit(offsets.button, event.button);
    visit(offsets.modifiers, event.modifiers);
    visit(offsets.pressure, event.pressure);
    visit(offsets.clickCount, event.clickCount);
    visit(offsets.character, event.character);
    visit(offsets.keyCode, event.keycode);
}

// The managed Event keeps the command name as a bare native pointer and has
// no finalizer to free a copy, so each distinct name is copied once and kept:
// command names are a small fixed vocabulary of the GUI.
const char* KeepCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    static std::set<std::string> names;
    // A repeated name yields the string already stored. Set nodes do not move on later inserts, so
    // the returned pointer stays good for managed Events that still hold it.
    return names.insert(name).first->c_str();
}

// Null selects the lookup by name in CallEndGUIFromException.
MonoClass* gEndGUIFromExceptionClass = nullptr;
} // namespace

MonoObject* CreateManagedEvent(const InputEvent& event)
{
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingEventAgain);
    if (klass == nullptr)
        return nullptr;
    const EventFieldOffsets& offsets = EventOffsetsFor(klass);
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    // With an incomplete layout the object is still returned, but its fields stay zeroed, as
    // mono_object_new runs no constructor.
    if (managed == nullptr || !offsets.complete)
        return managed;
    char* fields = reinterpret_cast<char*>(managed);
    ForEachEventField(offsets, event,
                      [fields](int offset, const auto& value) { std::memcpy(fields + offset, &value, sizeof(value)); });
    // The event's own pointer must not be stored: the record can free its name while the managed
    // object lives on.
    const char* name = KeepCommandName(event.commandName);
    std::memcpy(fields + offsets.commandName, &name, sizeof(name));
    return managed;
}

// Also false for an object whose class lacks one of the fields. Both checks come before the first
// write, so out is never half filled.
bool ReadManagedEvent(MonoObject* managedEvent, InputEvent& out)
{
    if (managedEvent == nullptr)
        return false;
    const EventFieldOffsets& offsets = EventOffsetsFor(mono_object_get_class(managedEvent));
    if (!offsets.complete)
        return false;
    const char* fields = reinterpret_cast<const char*>(managedEvent);
    ForEachEventField(offsets, out,
                      [fields](int offset, auto& value) { std::memcpy(&value, fields + offset, sizeof(value)); });
    const char* name = nullptr;
    std::memcpy(&name, fields + offsets.commandName, sizeof(name));
    // Goes through the setter because out owns its name; copying the pointer like the other fields
    // would leave two owners of the same text.
    out.SetCommandName(name);
    return true;
}

void WriteManagedEventPointer(const InputEvent& event, MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        return;
    const EventFieldOffsets& offsets = EventOffsetsFor(mono_object_get_class(managedEvent));
    // Only three offsets are used below, but a class that lacks any of the fields is left alone
    // entirely.
    if (!offsets.complete)
        return;
    char* fields = reinterpret_cast<char*>(managedEvent);
    std::memcpy(fields + offsets.type, &event.type, sizeof(event.type));
    std::memcpy(fields + offsets.mousePosition, &event.mousePosition, sizeof(event.mousePosition));
    std::memcpy(fields + offsets.delta, &event.delta, sizeof(event.delta));
}

// The arguments are set before BeginGUI runs, since that call takes none itself. The two entries
// are looked up independently, so one still runs if the other is missing.
void CallSetBeginGUIArguments(MonoObject* managedEvent, int mode, InstanceID instanceID, bool useGUILayout,
                              MonoObject* idList)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    if (MonoMethod* setArguments = table.GetMethod(kScriptingSetBeginGUIArguments))
    {
        MonoBoolean layout = useGUILayout ? 1 : 0;
        // Mono takes value types by address and references as they are, hence the mix. The bool is
        // first turned into a MonoBoolean so that the address points at the type the runtime
        // reads.
        void* arguments[] = {managedEvent, &mode, &instanceID, &layout, idList};
        CallStaticMethod(setArguments, arguments);
    }
    if (MonoMethod* begin = table.GetMethod(kScriptingBeginGUI))
        CallStaticMethod(begin, nullptr);
}

void CallEndGUI(bool useGUILayout, bool flag, MonoObject* idList)
{
    MonoMethod* end = GetScriptingClassTable().GetMethod(kScriptingEndGUI);
    if (end == nullptr)
        return;
    MonoBoolean layout = useGUILayout ? 1 : 0;
    MonoBoolean second = flag ? 1 : 0;
    void* arguments[] = {&layout, &second, idList};
    CallStaticMethod(end, arguments);
}

bool CallEndGUIFromException(MonoObject* exception)
{
    // A class that was set but has no such method with one parameter gives false; there is no
    // second try with GUIUtility.
    MonoMethod* method = gEndGUIFromExceptionClass != nullptr
                             ? mono_class_get_method_from_name(gEndGUIFromExceptionClass, "EndGUIFromException", 1)
                             : FindMethodInEngineNamespaces("GUIUtility", "EndGUIFromException");
    if (method == nullptr)
        return false;
    void* arguments[] = {exception};
    return UnboxBoolean(CallStaticMethod(method, arguments));
}

// The pointer is kept until the next call, so it must be replaced or set to null before its class
// is unloaded.
void SetEndGUIFromExceptionClass(MonoClass* klass)
{
    gEndGUIFromExceptionClass = klass;
}
