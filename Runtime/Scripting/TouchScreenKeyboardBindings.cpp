// Bindings of OrvexEngine.TouchScreenKeyboard and OrvexEngine.iPhoneKeyboard:
// pointer wrappers of a keyboard record made through the shell's keyboard
// operations, from the constructor binding until Destroy.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Utilities/UTF8ToUTF16.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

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

// Whether the string holds exactly the UTF-16 form of the text; false for
// text that is not well-formed UTF-8.
bool StringHoldsText(MonoString* string, const std::string& text)
{
    const int length = GetScriptingStringLength(string);
    const UInt16* chars = GetScriptingStringChars(string);
    const UInt8* source = reinterpret_cast<const UInt8*>(text.data());
    const UInt8* end = source + text.size();
    int compared = 0;
    while (source < end)
    {
        UInt16 units[64];
        UInt16* produced = units;
        const UTF8ConversionResult result =
            ConvertUTF8ToUTF16Range(&source, end, &produced, units + std::size(units), false);
        const int count = int(produced - units);
        if ((result != kConversionOK && result != kTargetExhausted) || count == 0 || count > length - compared ||
            std::memcmp(units, chars + compared, size_t(count) * sizeof(UInt16)) != 0)
            return false;
        compared += count;
    }
    return compared == length;
}

// A field copies the keyboard's text back in every repaint: while the text
// stays the same it gets the string it got before, kept in the wrapper's
// m_Text, instead of a new one each frame.
MonoString* KeyboardGetText(MonoObject* self)
{
    void* record = GetPointerWrapperAddress(self);
    const ScriptKeyboardFunctions* keyboard = gKeyboard.load();
    if (record == nullptr || keyboard == nullptr)
        return CreateScriptingStringOrEmpty("");
    const std::string text = keyboard->getText(record);
    thread_local WrapperFieldCache keptTextCache;
    MonoClassField* keptText = FindWrapperField(self, "m_Text", keptTextCache);
    MonoString* kept = nullptr;
    if (keptText != nullptr)
        mono_field_get_value(self, keptText, &kept);
    if (kept != nullptr && StringHoldsText(kept, text))
        return kept;
    MonoString* result = CreateScriptingStringFromStdString(text);
    if (keptText != nullptr)
        mono_field_set_value(self, keptText, result);
    return result;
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
