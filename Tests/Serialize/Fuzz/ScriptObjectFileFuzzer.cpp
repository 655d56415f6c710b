// Feeds arbitrary bytes, with the managed runtime started once per process
// and the test scripts loaded, to the serialized-file reader (every listed
// object read, script assets then woken as after a load) and to the read
// transfers of a script asset and a script behaviour. Stored class,
// namespace and assembly names and script references thus reach the script
// binding. The bytes are also read as the script fields of a behaviour bound
// to a script with every field kind (after the behaviour's own fields), which
// is then written, remapped and described; what it writes must read back into
// a fresh instance and write again to the same bytes. Any crash, hang,
// out-of-bounds access or unequal round trip is a fault.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Tests/Serialize/Fuzz/FuzzFileObjects.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// A bound script whose instance ID a behaviour's data may name.
MonoScript* gBoundScript = nullptr;
// The script with every field kind, and the own fields of a behaviour bound
// to it (written once; the fuzzed bytes follow them).
MonoScript* gFieldKindsScript = nullptr;
dynamic_array<UInt8> gBehaviourHeader(kMemSerializationTemp);

// Every visited reference is moved to another ID.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int) override { return id == 0 ? 0 : id + 2; }
};

void IgnoreLogEntry(std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

void FuzzWholeFile(const std::uint8_t* data, std::size_t size)
{
    std::vector<Object*> objects = ReadFuzzFileObjects(data, size);
    WakeUseAndDestroy(objects);
}

void FuzzObjectData(ClassID classID, const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    std::vector<Object*> objects = {Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)};
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    objects.front()->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    WakeUseAndDestroy(objects);
}
MonoBehaviour* ProduceFieldKindsBehaviour()
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(PPtr<MonoScript>(gFieldKindsScript));
    return behaviour;
}

void FuzzScriptFields(const std::uint8_t* data, std::size_t size)
{
    std::vector<UInt8> joined(gBehaviourHeader.begin(), gBehaviourHeader.end());
    joined.insert(joined.end(), data, data + size);
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    bytes.assign(joined.data(), joined.data() + joined.size());
    std::vector<Object*> objects = {ProduceFieldKindsBehaviour()};
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(objects.front());
    ReadObjectFromBuffer(behaviour, bytes, 0);
    if (behaviour.GetInstance() != nullptr)
    {
        dynamic_array<UInt8> written(kMemSerializationTemp);
        WriteObjectToBuffer(behaviour, written, 0);
        ShiftingFunctor functor;
        PPtrRemapTransfer remap(&functor, 0, true);
        behaviour.VirtualRedirectTransfer(remap);
        TypeTree tree;
        GenerateTypeTree(behaviour, tree);

        // What was written reads back into a fresh instance unchanged.
        objects.push_back(ProduceFieldKindsBehaviour());
        ReadObjectFromBuffer(*objects.back(), written, 0);
        dynamic_array<UInt8> again(kMemSerializationTemp);
        WriteObjectToBuffer(*objects.back(), again, 0);
        if (again.size() != written.size() || std::memcmp(again.data(), written.data(), written.size()) != 0)
            std::abort();
    }
    WakeUseAndDestroy(objects);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log and the runtime print to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        std::abort();
    if (MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames()) == nullptr)
        std::abort();
    gBoundScript =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    gBoundScript->SetClassNames("BaseUpdateScript", "", "GameScripts.dll");
    gBoundScript->RebuildFromStoredNames();
    MonoBehaviour::InitializeClass();
    gFieldKindsScript =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    gFieldKindsScript->SetClassNames("FieldKindsScript", "", "GameScripts.dll");
    gFieldKindsScript->RebuildFromStoredNames();
    // The behaviour's own fields: written with the field walk switched off.
    MonoBehaviour* behaviour = ProduceFieldKindsBehaviour();
    if (behaviour->GetInstance() == nullptr)
        std::abort();
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    auto walk = seams.transferScriptFieldsWrite;
    seams.transferScriptFieldsWrite = nullptr;
    WriteObjectToBuffer(*behaviour, gBehaviourHeader, 0);
    seams.transferScriptFieldsWrite = walk;
    DestroySingleObject(behaviour);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetLogPreprocessCallback(&IgnoreLogEntry);
    FuzzWholeFile(data, size);
    FuzzObjectData(kClassIDMonoScript, data, size);
    FuzzObjectData(kClassIDMonoBehaviour, data, size);
    FuzzScriptFields(data, size);
    return 0;
}
