/*
 * Moves managed script objects through the script-field walk and back. Writing, reading and
 * describing all call TransferScriptInstance with the instance's own class and differ only in the
 * transfer object, so written bytes can be fed back to the reader under the same flags. The other
 * helpers create the objects, build byte sequences by hand and bind a MonoBehaviour to a
 * MonoScript. Objects are created in the current Mono domain, so the runtime has to be running
 * first.
 */
#include "Tests/Mono/EngineApi/ScriptFieldTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

MonoObject* NewScriptObject(const char* className)
{
    MonoClass* klass = ScriptClass(className);
    EXPECT_NE(klass, nullptr) << className;
    // EXPECT_NE records the failure but carries on, so this return keeps a null class away from
    // mono_object_new; the caller then gets null.
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    RunDefaultConstructorLogged(object);
    return object;
}

std::vector<UInt8> WriteScriptFields(MonoObject* instance, int flags)
{
    dynamic_array<UInt8> data(kMemSerializationTemp);
    MemoryCacheWriter writer(data);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, flags);
    TransferScriptInstance(transfer, instance, mono_object_get_class(instance));
    transfer.CompleteWriting();
    return std::vector<UInt8>(data.begin(), data.end());
}

std::size_t ReadScriptFields(MonoObject* instance, const std::vector<UInt8>& bytes, int flags, std::size_t objectSize)
{
    // Declared before the view, reader and transfer, the copy is destroyed after them, so the
    // pointers given to assign_external stay valid for the whole read.
    std::vector<UInt8> copy = bytes;
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(copy.data(), copy.data() + copy.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    // The read ends at the smaller of the two sizes: 12 bytes with an objectSize of 8 end at 8,
    // and with the default SIZE_MAX at 12.
    transfer.SetupRead(source, 0, std::min(objectSize, copy.size()), flags);
    TransferScriptInstance(transfer, instance, mono_object_get_class(instance));
    return transfer.EndRead();
}

void DescribeScriptFields(MonoObject* instance, TypeTree& tree)
{
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Script", nullptr, 0);
    TransferScriptInstance(transfer, instance, mono_object_get_class(instance));
    transfer.EndTransfer();
}

void AppendInt(std::vector<UInt8>& bytes, SInt32 value)
{
    UInt8 raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

void AppendFloat(std::vector<UInt8>& bytes, float value)
{
    UInt8 raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
}

MonoObject* CallStatic(const char* className, const char* method, std::vector<void*> arguments)
{
    return CallScript(className, method, arguments.empty() ? nullptr : arguments.data());
}

std::string Describe(MonoObject* allFields)
{
    return StringResult(CallStatic("AllFields", "Describe", {allFields}));
}

ObjectHandle<MonoScript> MakeTestScript(const char* className)
{
    ObjectHandle<MonoScript> script = ProduceForTest<MonoScript>();
    script->SetClassNames(className, "", "EngineApiScripts.dll");
    script->RebuildFromStoredNames();
    return script;
}

ObjectHandle<MonoBehaviour> MakeBehaviour(MonoScript& script)
{
    ObjectHandle<MonoBehaviour> behaviour = ProduceForTest<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(&script));
    return behaviour;
}

ScriptBehaviour MakeScriptBehaviour(const char* className)
{
    ScriptBehaviour made;
    made.script = MakeTestScript(className);
    // The script has to exist first, because the behaviour is bound to a reference to it.
    made.behaviour = MakeBehaviour(*made.script);
    return made;
}
