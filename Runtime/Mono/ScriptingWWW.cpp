/*
 * Reads the native WWW pointer out of a managed object's memory and hands it to WWW::WaitForYield
 * for a coroutine's wait.
 */
#include "Runtime/Mono/ScriptingWWW.h"

#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

WWW* ScriptingWWWGetNative(MonoObject* wwwObject)
{
    if (wwwObject == nullptr)
        return nullptr;
    MonoClassField* field = GetScriptingNativePtrField(mono_object_get_class(wwwObject));
    if (field == nullptr)
        return nullptr;
    // For a reference type this offset already counts from the object's start, so no header size
    // is subtracted before adding it.
    const int offset = int(mono_field_get_offset(field));
    WWW* native = nullptr;
    std::memcpy(&native, reinterpret_cast<const char*>(wwwObject) + offset, sizeof(native));
    return native;
}

bool CoroutineWaitForWWW(MonoObject* wwwObject, WWW::CoroutineCallback* continuation, Object* behaviour, void* userData,
                         WWW::CoroutineCleanup* cleanup)
{
    // A null native pointer is passed on unchecked; WaitForYield's answer is returned as is.
    return WWW::WaitForYield(ScriptingWWWGetNative(wwwObject), continuation, behaviour, userData, cleanup);
}
