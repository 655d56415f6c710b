// Script behaviours per second through the script-field walk (10 000
// behaviours of a typical field mix written into one buffer and read back),
// beside the binary transfer of a native record with the same fields over
// the same number of records (the raw baseline).
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Benchmarks/EngineApi/EngineApiBenchmarkRuntime.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Measures serialization of script instances against an equivalent C++ struct, for writing and for
// reading. WriteAll and ReadAll own the buffer and transfer setup and call a visitor for each of
// the 10000 indices; the visitors decide whether a script instance or a native record is
// transferred. main creates the behaviours and collects their instances before the benchmarks run,
// and gives each instance and its matching record the same asset. The read benchmarks first write
// a buffer with the same visitor family, since the data carries no index to find a record by.
const int kRecords = 10000;

// The same fields as the script TypicalFields, as an engine class has them.
struct TypicalRecord
{
    SInt32 health = 100;
    float speed = 3.5F;
    bool alive = true;
    std::string title = "crate";
    Vector3f position{1.0F, 2.0F, 3.0F};
    ColorRGBAf tint{1.0F, 0.5F, 0.25F, 1.0F};
    PPtr<Object> asset;
    std::vector<SInt32> scores{10, 20, 30, 40};

    // One template serves both directions: the transfer type decides whether the fields are
    // written or filled in. The order of the calls is the layout of the data, so it has to be the
    // same for writing and reading.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(health, "health");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(alive, "alive");
        // Follows the bool so that the title begins at an aligned offset. Reading runs the same
        // step, which keeps both directions at the same position.
        transfer.Align();
        transfer.Transfer(title, "title");
        transfer.Transfer(position, "position");
        transfer.Transfer(tint, "tint");
        transfer.Transfer(asset, "asset");
        transfer.Transfer(scores, "scores");
    }
};

// Raw pointers to the script objects of the behaviours that main holds until the benchmarks are
// over. Entry i is the counterpart of gRecords[i].
std::vector<MonoObject*> gInstances;
// One class is enough for the whole walk, because every behaviour gets the same script.
MonoClass* gClass = nullptr;
std::vector<TypicalRecord> gRecords(kRecords);

// Starts with a new buffer on each call, so the growth of the buffer is part of the measured
// write, equally for scripts and records. The transfer is completed before the buffer is returned.
template <class Visit> dynamic_array<UInt8> WriteAll(Visit visit)
{
    dynamic_array<UInt8> data(kMemSerializationTemp);
    MemoryCacheWriter writer(data);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(writer, 0);
    for (int index = 0; index < kRecords; ++index)
        visit(transfer, index);
    transfer.CompleteWriting();
    return data;
}

// Reads the records back to back from a single buffer. Nothing separates them, so each visit has
// to consume exactly what its write counterpart produced, or all the later records would start at
// the wrong offset.
template <class Visit> void ReadAll(dynamic_array<UInt8>& data, Visit visit)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, data.size(), 0);
    for (int index = 0; index < kRecords; ++index)
        visit(transfer, index);
    transfer.EndRead();
}

// The visitors capture nothing and work on the globals, so a script visitor may only run after
// main has filled gInstances and gClass.
auto gWriteScript = [](BinaryWriteTransfer& transfer, int index)
{ TransferScriptInstance(transfer, gInstances[index], gClass); };
auto gReadScript = [](BinaryReadTransfer& transfer, int index)
{ TransferScriptInstance(transfer, gInstances[index], gClass); };
auto gWriteNative = [](BinaryWriteTransfer& transfer, int index) { gRecords[index].Transfer(transfer); };
auto gReadNative = [](BinaryReadTransfer& transfer, int index) { gRecords[index].Transfer(transfer); };

void BM_NativeRecordWrite(benchmark::State& state)
{
    // Using the size of the finished buffer keeps the whole write from being optimized away.
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteAll(gWriteNative).size());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ScriptBehaviourWrite(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteAll(gWriteScript).size());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_NativeRecordRead(benchmark::State& state)
{
    // Written once before the timed loop, so only reading is measured. Each pass stores the same
    // values into the same records, which leaves every iteration with equal work.
    dynamic_array<UInt8> data = WriteAll(gWriteNative);
    for (auto _ : state)
        ReadAll(data, gReadNative);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ScriptBehaviourRead(benchmark::State& state)
{
    // Produced by the script walk itself, so the read meets the layout that the same walk wrote.
    dynamic_array<UInt8> data = WriteAll(gWriteScript);
    for (auto _ : state)
        ReadAll(data, gReadScript);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
} // namespace

// An iteration covers 10000 records, hence milliseconds as the unit.
BENCHMARK(BM_NativeRecordWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptBehaviourWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeRecordRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptBehaviourRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!StartEngineApiBenchmarkRuntime(ORVEX_ENGINE_API_TEST_DATA_DIR, "EngineApiScripts.dll"))
        return 1;
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ObjectHandle<MonoScript> script = ProduceForTest<MonoScript>();
    // The names have to be stored before the rebuild, which works from them, and both steps
    // precede handing the script to a behaviour.
    script->SetClassNames("TypicalFields", "", "EngineApiScripts.dll");
    script->RebuildFromStoredNames();
    std::vector<ObjectHandle<MonoBehaviour>> behaviours;
    MonoObject* assetWrapper = ScriptingObjectOf(asset.get());
    for (int index = 0; index < kRecords; ++index)
    {
        behaviours.push_back(ProduceForTest<MonoBehaviour>());
        // The script is assigned before the instance is asked for; a null instance ends the
        // program, so gInstances never holds null.
        behaviours.back()->SetScript(PPtr<MonoScript>(script.get()));
        MonoObject* instance = behaviours.back()->GetInstance();
        if (instance == nullptr)
            return 1;
        gClass = mono_object_get_class(instance);
        // A reference field takes the object pointer itself as its value. Without this step the
        // script side would transfer an unset reference while the native record has a real one.
        mono_field_set_value(instance, mono_class_get_field_from_name(gClass, "asset"), assetWrapper);
        gInstances.push_back(instance);
        gRecords[index].asset = PPtr<Object>(asset.get());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the behaviours while the script and the asset still exist. The pointers in
    // gInstances must not be used after this.
    behaviours.clear();
    return 0;
}
