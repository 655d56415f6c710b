// Bindings of OrvexEngine.Coroutine.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// The managed wrapper's finalizer, on the runtime's finalizer thread: the
// record belongs to the main thread, so it is only queued here.
void ReleaseCoroutine(MonoObject* self)
{
    if (self == nullptr)
        return;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    if (field == nullptr)
        return;
    Coroutine* coroutine = nullptr;
    mono_field_get_value(self, field, &coroutine);
    QueueCoroutineRelease(coroutine);
}
} // namespace

void RegisterCoroutineBindings()
{
    AddInternalCall("OrvexEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&ReleaseCoroutine));
}
