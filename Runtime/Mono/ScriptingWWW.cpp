#include "Runtime/Mono/ScriptingWWW.h"

#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/object.h>

#include <cstring>

WWW* ScriptingWWWGetNative(MonoObject* wwwObject)
{
    if (wwwObject == nullptr)
        return nullptr;
    const int offset = FindFieldOffset(mono_object_get_class(wwwObject), kScriptingNativePtrField);
    if (offset < 0)
        return nullptr;
    WWW* native = nullptr;
    std::memcpy(&native, reinterpret_cast<const char*>(wwwObject) + offset, sizeof(native));
    return native;
}

bool CoroutineWaitForWWW(MonoObject* wwwObject, WWW::CoroutineCallback* continuation, Object* behaviour, void* userData,
                         WWW::CoroutineCleanup* cleanup)
{
    return WWW::WaitForYield(ScriptingWWWGetNative(wwwObject), continuation, behaviour, userData, cleanup);
}
