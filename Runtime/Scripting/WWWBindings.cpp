// Bindings of OrvexEngine.WWW: a script's HTTP request, started by its
// constructor, read by its properties and released by Dispose or the
// finalizer.
//
// The platform download is always a plain download whose bytes may be handed
// out (type 1, security policy 1), so the bytes need no test of either.
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
WWW* WWWRequestOf(MonoObject* self)
{
    return static_cast<WWW*>(GetPointerWrapperAddress(self));
}

// The readers' request; raises (and does not return) once disposed.
WWW* WWWRequestOrRaise(MonoObject* self)
{
    WWW* request = WWWRequestOf(self);
    if (request == nullptr)
        RaiseNullExceptionWithMessage("%s", "WWW class has already been disposed.");
    return request;
}

// Header pairs (name, value, name, value, ...): a repeated name keeps its
// last value, an odd last element is ignored. The request refuses names and
// values it may not send.
void InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerPairs)
{
    const std::string urlText = MonoStringToUTF8(url);
    WWWHeaders headers;
    const int pairLength = GetScriptingArrayLength(headerPairs);
    for (int i = 0; i + 1 < pairLength; i += 2)
        headers[MonoStringToUTF8(mono_array_get(headerPairs, MonoString*, i))] =
            MonoStringToUTF8(mono_array_get(headerPairs, MonoString*, i + 1));
    const UInt8* data = nullptr;
    int dataLength = -1;
    if (postData != nullptr)
    {
        data = reinterpret_cast<const UInt8*>(mono_array_addr_with_size(postData, 1, 0));
        dataLength = GetScriptingArrayLength(postData);
    }
    WWW* request = WWW::Create(urlText.c_str(), data, dataLength, headers, false, 0);
    MarkOwnedByManagedObject(request);
    SetPointerWrapperAddress(self, request);
    if (request != nullptr)
        request->Retain();
}

// From Dispose (cancel) on the main thread, or from the finalizer (no cancel)
// on the runtime's finalizer thread: the request's count has its own lock.
void DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    WWW* request = WWWRequestOf(self);
    if (request == nullptr)
        return;
    if (ScriptingBoolToBool(cancel))
        request->Cancel();
    SetPointerWrapperAddress(self, nullptr);
    request->Release();
}

MonoBoolean GetWWWIsDone(MonoObject* self)
{
    WWW* request = WWWRequestOrRaise(self);
    return request != nullptr && request->IsDone() ? 1 : 0;
}

MonoString* GetWWWError(MonoObject* self)
{
    WWW* request = WWWRequestOrRaise(self);
    const char* error = request != nullptr ? request->GetError() : nullptr;
    return error != nullptr ? CreateScriptingString(error) : nullptr;
}

MonoString* GetWWWResponseHeadersString(MonoObject* self)
{
    WWW* request = WWWRequestOrRaise(self);
    return request != nullptr ? CreateScriptingStringFromStdString(request->GetResponseHeaders()) : nullptr;
}

// What bytes hands out: nothing until the transfer has finished, then every
// received byte.
size_t FinishedSize(WWW& request)
{
    if (!request.HasDownloaded() || request.GetData() == nullptr)
        return 0;
    return request.GetSize();
}

// A new copy on every call: empty until the transfer has finished, then
// every received byte.
MonoArray* GetWWWBytes(MonoObject* self)
{
    WWW* request = WWWRequestOrRaise(self);
    if (request == nullptr)
        return nullptr;
    MonoClass* byteClass = GetScriptingClassTable().GetClass(kScriptingByte);
    const size_t size = FinishedSize(*request);
    const UInt8* data = request->GetData();
    MonoArray* bytes = mono_array_new(mono_domain_get(), byteClass, uintptr_t(size));
    if (size != 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), data, size);
    return bytes;
}

// The length of the array bytes would give, without making it: a script
// learns how large a reply is before it decides to copy it.
int GetWWWSize(MonoObject* self)
{
    WWW* request = WWWRequestOrRaise(self);
    if (request == nullptr)
        return 0;
    const size_t size = FinishedSize(*request);
    return size > size_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int(size);
}
} // namespace

void RegisterWWWBindings()
{
    AddInternalCall("OrvexEngine.WWW::InitWWW", &InitWWW);
    AddInternalCall("OrvexEngine.WWW::DestroyWWW", &DestroyWWW);
    AddInternalCall("OrvexEngine.WWW::get_isDone", &GetWWWIsDone);
    AddInternalCall("OrvexEngine.WWW::get_error", &GetWWWError);
    AddInternalCall("OrvexEngine.WWW::get_responseHeadersString", &GetWWWResponseHeadersString);
    AddInternalCall("OrvexEngine.WWW::get_bytes", &GetWWWBytes);
    AddInternalCall("OrvexEngine.WWW::get_size", &GetWWWSize);
}
