// Bindings of OrvexEngine.TouchScreenKeyboard and OrvexEngine.iPhoneKeyboard:
// pointer wrappers of a keyboard record made through the shell's keyboard
// operations, from the constructor binding until Destroy, together with the
// text last read from it.
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <atomic>
#include <cstdint>
#include <string>

#include <mono/metadata/object.h>

namespace
{
// Read by the finalizer thread too.
std::atomic<const ScriptKeyboardFunctions*> gKeyboard{nullptr};

// What a keyboard wrapper's m_Ptr holds: the keyboard record and the string
// last handed out for its text. A field copies the keyboard's text back in
// every repaint; while the text stays the same it gets that string again
// instead of a new one each frame.
struct KeyboardBinding
{
    void* record = nullptr;
    std::string text;
    // A strong handle of the string made from text; 0 before the first read.
    std::uint32_t textHandle = 0;
};

KeyboardBinding* BindingOf(MonoObject* self)
{
    return static_cast<KeyboardBinding*>(GetPointerWrapperAddress(self));
}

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
    KeyboardBinding* binding = record != nullptr ? new KeyboardBinding{record, std::string(), 0} : nullptr;
    MarkOwnedByManagedObject(binding);
    SetPointerWrapperAddress(self, binding);
}

MonoString* KeyboardGetText(MonoObject* self)
{
    KeyboardBinding* binding = BindingOf(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (binding == nullptr || keyboard == nullptr)
        return CreateScriptingStringOrEmpty("");
    std::string text = keyboard->getText(binding->record);
    if (binding->textHandle != 0 && text == binding->text)
        return reinterpret_cast<MonoString*>(mono_gchandle_get_target(binding->textHandle));
    MonoString* result = CreateScriptingStringFromStdString(text);
    if (binding->textHandle != 0)
        mono_gchandle_free(binding->textHandle);
    binding->textHandle = result != nullptr ? mono_gchandle_new(reinterpret_cast<MonoObject*>(result), 0) : 0;
    binding->text = std::move(text);
    return result;
}

MonoBoolean KeyboardGetDone(MonoObject* self)
{
    KeyboardBinding* binding = BindingOf(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    return binding != nullptr && keyboard != nullptr && keyboard->isDone(binding->record) ? 1 : 0;
}

// Both keyboard classes; also the finalizers' call, on the finalizer thread.
void DestroyKeyboard(MonoObject* self)
{
    KeyboardBinding* binding = BindingOf(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (binding == nullptr || keyboard == nullptr)
        return;
    SetPointerWrapperAddress(self, nullptr);
    keyboard->destroy(binding->record);
    if (binding->textHandle != 0)
        mono_gchandle_free(binding->textHandle);
    delete binding;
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
