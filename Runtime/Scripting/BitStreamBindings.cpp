// Bindings of OrvexEngine.BitStream, and the state of a script observed by a
// network view: OnSerializeNetworkView receives a new stream bound to the
// view's state packer for the length of the call. The binding is cleared
// after the call, so that a stream a script kept raises an exception instead
// of reaching a packer that is gone.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// The packer the stream is bound to; null (with the exception raised) when
// the call it was made for has ended.
StatePacker* PackerOf(MonoObject* self)
{
    StatePacker* packer = self != nullptr ? static_cast<StatePacker*>(GetPointerWrapperAddress(self)) : nullptr;
    if (packer == nullptr)
        RaiseNullExceptionWithMessage("The BitStream is only valid during the OnSerializeNetworkView call it was "
                                      "given to");
    return packer;
}

MonoBoolean GetIsReading(MonoObject* self)
{
    StatePacker* packer = PackerOf(self);
    return packer != nullptr && packer->IsReading();
}

MonoBoolean GetIsWriting(MonoObject* self)
{
    StatePacker* packer = PackerOf(self);
    return packer != nullptr && !packer->IsReading();
}

void SerializeBool(MonoObject* self, MonoBoolean* value)
{
    if (StatePacker* packer = PackerOf(self))
    {
        bool flag = *value != 0;
        packer->Serialize(flag);
        *value = flag;
    }
}

// A managed char is 16 bits; the stream carries its low 8.
void SerializeChar(MonoObject* self, mono_unichar2* value)
{
    if (StatePacker* packer = PackerOf(self))
    {
        char byte = char(*value & 0xFF);
        packer->Serialize(byte);
        if (packer->IsReading())
            *value = mono_unichar2(UInt8(byte));
    }
}

void SerializeInt(MonoObject* self, SInt32* value)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value);
}

void SerializeFloat(MonoObject* self, float* value, float maxDelta)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void SerializeVector3(MonoObject* self, Vector3f* value, float maxDelta)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void SerializeQuaternion(MonoObject* self, Quaternionf* value, float maxDelta)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void SerializeViewID(MonoObject* self, NetworkViewID* value)
{
    if (StatePacker* packer = PackerOf(self))
        packer->Serialize(*value);
}

// The script's OnSerializeNetworkView with a stream bound to the packer and
// the info when the method declares it. Nothing runs for an inactive
// behaviour, one without a script instance or a script without the method.
void SerializeScriptState(Orvex::Component& component, StatePacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    MonoObject* instance = behaviour.GetInstance();
    MonoMethod* method = behaviour.GetCachedMethod(kScriptMethodSerializeNetView);
    MonoClass* streamClass = GetScriptingClassTable().GetClass(kScriptingBitStream);
    if (!behaviour.IsActive() || instance == nullptr || method == nullptr || streamClass == nullptr)
        return;
    MonoObject* stream = mono_object_new(mono_domain_get(), streamClass);
    SetPointerWrapperAddress(stream, &packer);
    NetworkMessageInfo argument = info;
    void* arguments[] = {stream, &argument};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    SetPointerWrapperAddress(stream, nullptr);
    if (exception != nullptr)
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr);
}
} // namespace

void RegisterBitStreamBindings()
{
    AddInternalCall("OrvexEngine.BitStream::get_isReading", reinterpret_cast<const void*>(&GetIsReading));
    AddInternalCall("OrvexEngine.BitStream::get_isWriting", reinterpret_cast<const void*>(&GetIsWriting));
    AddInternalCall("OrvexEngine.BitStream::Serializeb", reinterpret_cast<const void*>(&SerializeBool));
    AddInternalCall("OrvexEngine.BitStream::Serializec", reinterpret_cast<const void*>(&SerializeChar));
    AddInternalCall("OrvexEngine.BitStream::Serializei", reinterpret_cast<const void*>(&SerializeInt));
    AddInternalCall("OrvexEngine.BitStream::Serializef", reinterpret_cast<const void*>(&SerializeFloat));
    AddInternalCall("OrvexEngine.BitStream::Serializev", reinterpret_cast<const void*>(&SerializeVector3));
    AddInternalCall("OrvexEngine.BitStream::Serializeq", reinterpret_cast<const void*>(&SerializeQuaternion));
    AddInternalCall("OrvexEngine.BitStream::Serializen", reinterpret_cast<const void*>(&SerializeViewID));
}

void InstallNetworkViewScriptSerializer()
{
    gNetworkViewScriptSerializer = &SerializeScriptState;
}
