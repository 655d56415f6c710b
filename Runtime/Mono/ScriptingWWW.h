#pragma once

#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

// The native download behind a managed OrvexEngine.WWW: its native-pointer
// field, found by name. Null for a null object, a class without the field or
// an unset pointer.
WWW* ScriptingWWWGetNative(MonoObject* wwwObject);

// The coroutine scheduler's step for a yielded OrvexEngine.WWW: with its
// native request set, the coroutine continues once the request is done
// (WWW::SetCoroutineCallback); without one nothing more happens. Answers
// whether a wait was made.
bool CoroutineWaitForWWW(MonoObject* wwwObject, WWW::CoroutineCallback* continuation, Object* behaviour, void* userData,
                         WWW::CoroutineCleanup* cleanup);
