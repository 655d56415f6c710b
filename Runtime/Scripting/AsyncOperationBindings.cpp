// Bindings of OrvexEngine.AsyncOperation: a handle's state and the release of
// its reference.
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

namespace
{
// A handle a script made itself holds no operation: it is never done.
MonoBoolean GetIsDone(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(GetPointerWrapperAddress(self));
    return operation != nullptr && operation->IsDone() ? 1 : 0;
}

// The handle's finalizer, on the runtime's finalizer thread: the reference
// count is atomic, and the last release deletes the operation there.
void InternalDestroy(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(GetPointerWrapperAddress(self));
    if (operation == nullptr)
        return;
    SetPointerWrapperAddress(self, nullptr);
    operation->Release();
}
} // namespace

void RegisterAsyncOperationBindings()
{
    AddInternalCall("OrvexEngine.AsyncOperation::get_isDone", &GetIsDone);
    AddInternalCall("OrvexEngine.AsyncOperation::InternalDestroy", &InternalDestroy);
}
