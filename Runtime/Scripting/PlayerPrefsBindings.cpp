// Bindings of OrvexEngine.PlayerPrefs over the platform's preferences store.
// A null key is the empty key; the setters never fail.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <mono/metadata/object.h>

namespace
{
MonoBoolean TrySetInt(MonoString* key, int value)
{
    return PlayerPrefsSetInt(MonoStringToUTF8(key), value) ? 1 : 0;
}

MonoBoolean TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefsSetFloat(MonoStringToUTF8(key), value) ? 1 : 0;
}

MonoBoolean TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefsSetString(MonoStringToUTF8(key), MonoStringToUTF8(value)) ? 1 : 0;
}

// Integers and floats are kept apart: each getter answers its default for a
// value of the other kind.
int GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefsGetInt(MonoStringToUTF8(key), defaultValue);
}

float GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefsGetFloat(MonoStringToUTF8(key), defaultValue);
}

MonoString* GetString(MonoString* key, MonoString* defaultValue)
{
    return CreateScriptingStringFromStdString(
        PlayerPrefsGetString(MonoStringToUTF8(key), MonoStringToUTF8(defaultValue)));
}

MonoBoolean HasKey(MonoString* key)
{
    return PlayerPrefsHasKey(MonoStringToUTF8(key)) ? 1 : 0;
}

void DeleteKey(MonoString* key)
{
    PlayerPrefsDeleteKey(MonoStringToUTF8(key));
}

// The engine's own keys go too.
void DeleteAll()
{
    PlayerPrefsDeleteAll();
}
} // namespace

void RegisterPlayerPrefsBindings()
{
    AddInternalCall("OrvexEngine.PlayerPrefs::TrySetInt", &TrySetInt);
    AddInternalCall("OrvexEngine.PlayerPrefs::TrySetFloat", &TrySetFloat);
    AddInternalCall("OrvexEngine.PlayerPrefs::TrySetSetString", &TrySetSetString);
    AddInternalCall("OrvexEngine.PlayerPrefs::GetInt", &GetInt);
    AddInternalCall("OrvexEngine.PlayerPrefs::GetFloat", &GetFloat);
    AddInternalCall("OrvexEngine.PlayerPrefs::GetString", &GetString);
    AddInternalCall("OrvexEngine.PlayerPrefs::HasKey", &HasKey);
    AddInternalCall("OrvexEngine.PlayerPrefs::DeleteKey", &DeleteKey);
    AddInternalCall("OrvexEngine.PlayerPrefs::DeleteAll", &DeleteAll);
}
