// Bindings of OrvexEngine.TouchScreenKeyboard and OrvexEngine.iPhoneKeyboard:
// pointer wrappers of a keyboard record made through the shell's keyboard
// operations, from the constructor binding until Destroy.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <atomic>

#include <mono/metadata/object.h>

namespace
{
// Read by the finalizer thread too.
std::atomic<const ScriptKeyboardFunctions*> gKeyboard{nullptr};

// A second construction on one wrapper leaves the earlier record unreferenced,
// as the managed side destroys before it constructs again.
void KeyboardConstructorHelper(MonoObject* self, KeyboardOpenArguments arguments)
{
    const std::string text = MonoStringToUTF8(arguments.text);
    const std::string placeholder = MonoStringToUTF8(arguments.hintText);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (keyboard == nullptr)
        return;
    void* record = keyboard->open(text, int(arguments.layoutKind), arguments.autocorrection != 0,
                                  arguments.multiline != 0, arguments.secure != 0, arguments.alert != 0, placeholder);
    SetPointerWrapperAddress(self, record);
}

MonoString* KeyboardGetText(MonoObject* self)
{
    void* record = GetPointerWrapperAddress(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (record == nullptr || keyboard == nullptr)
        return CreateScriptingStringOrEmpty("");
    return CreateScriptingStringFromStdString(keyboard->getText(record));
}

MonoBoolean KeyboardGetDone(MonoObject* self)
{
    void* record = GetPointerWrapperAddress(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    return record != nullptr && keyboard != nullptr && keyboard->isDone(record) ? 1 : 0;
}

// Both keyboard classes; also the finalizers' call, on the finalizer thread.
void DestroyKeyboard(MonoObject* self)
{
    void* record = GetPointerWrapperAddress(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (record == nullptr || keyboard == nullptr)
        return;
    SetPointerWrapperAddress(self, nullptr);
    keyboard->destroy(record);
}
} // namespace

void SetScriptKeyboardFunctions(const ScriptKeyboardFunctions* functions)
{
    gKeyboard.store(functions);
}

void RegisterTouchScreenKeyboardBindings()
{
    AddInternalCall("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                    reinterpret_cast<const void*>(&KeyboardConstructorHelper));
    AddInternalCall("OrvexEngine.TouchScreenKeyboard::get_text", reinterpret_cast<const void*>(&KeyboardGetText));
    AddInternalCall("OrvexEngine.TouchScreenKeyboard::get_done", reinterpret_cast<const void*>(&KeyboardGetDone));
    AddInternalCall("OrvexEngine.TouchScreenKeyboard::Destroy", reinterpret_cast<const void*>(&DestroyKeyboard));
}

void RegisterIPhoneKeyboardBindings()
{
    AddInternalCall("OrvexEngine.iPhoneKeyboard::Destroy", reinterpret_cast<const void*>(&DestroyKeyboard));
}
