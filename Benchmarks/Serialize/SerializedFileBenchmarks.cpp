// Reading a serialized file of 10 000 small objects through SerializedFile,
// beside a plain fread of the same file.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kObjectCount = 10000;
// Ties three places together: the class declaration, the registration in BenchFilePath and the
// Produce calls all use this ID, so they must agree.
constexpr ClassID kBenchClassID = 210;

// A small asset: a name, a few numbers, a position and two references.
class BenchObject : public Object
{
    DECLARE_OBJECT_CLASS(BenchObject, Object, kBenchClassID, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    BenchObject(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass()
    {
        RegisterDerivedClass<BenchObject>(
            [](MemLabel label, ObjectCreationMode mode) -> Object*
            { return ConstructObjectWithLabel<BenchObject>(label, mode, __FILE__, __LINE__); });
    }

    std::string m_Name;
    SInt32 m_Layer = 0;
    float m_Weight = 0;
    bool m_Enabled = false;
    Vector3f m_Position;
    std::vector<PPtr<Object>> m_References;
};

// The order of these calls is the field order in the serialized data, with the base class first.
// Adding, removing or reordering a field changes what the benchmarks write and read back, and
// therefore their byte counts.
template <class TransferFunction> void BenchObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Enabled, "m_Enabled");
    // The bool before this can leave the stream off a four-byte boundary, so padding comes before
    // the floats of the position.
    transfer.Align();
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_References, "m_References");
}

IMPLEMENT_OBJECT_SERIALIZE(BenchObject)

// Builds the file once per process.
const std::string& BenchFilePath()
{
    // The initializer of a function-local static runs on the first call only; later calls just
    // return the stored path. It also registers the class, so this function has to be called
    // before anything produces a BenchObject.
    static const std::string path = []
    {
        Object::RegisterClassIDCallbacks(kBenchClassID, &BenchObject::RegisterClass, nullptr, nullptr);
        Object::InitializeClassRegistry();
        // The process ID keeps two benchmark processes running at once from overwriting or
        // deleting each other's file.
        const std::string filePath = "/tmp/orvex-serialize-bench-" + std::to_string(getpid()) + ".assets";
        SerializedFileWriter writer;
        // Gives objects 1 to 10000 the instance IDs -2 to -20000, the same formula as the
        // references below use. All are mapped before the first object is added, because an object
        // may refer to one that is added after it.
        for (int index = 1; index <= kObjectCount; ++index)
            writer.MapInstanceID(-2 * index, 0, index);
        BenchObject* object =
            static_cast<BenchObject*>(Object::Produce(kBenchClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // One object is refilled for every entry and destroyed before WriteToFile, so the writer
        // has to take its contents during AddObject and cannot keep the pointer for later.
        for (int index = 1; index <= kObjectCount; ++index)
        {
            object->m_Name = "Object number " + std::to_string(index);
            object->m_Layer = index % 32;
            object->m_Weight = float(index) * 0.5F;
            object->m_Enabled = (index & 1) != 0;
            object->m_Position = Vector3f(float(index), 1, 2);
            object->m_References.assign(2, PPtr<Object>());
            // Each object refers to the next one in a ring: index 1 gets -4, which is object 2,
            // and index 10000 wraps through 0 + 1 to -2, which is object 1. The second reference
            // keeps its default value.
            object->m_References[0].SetInstanceID(-2 * (index % kObjectCount + 1));
            writer.AddObject(index, *object);
        }
        DestroySingleObject(object);
        writer.WriteToFile(filePath);
        return filePath;
    }();
    return path;
}

// Gets the size by seeking to the end. The benchmarks call it outside their timed loops.
std::size_t FileLength(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fclose(file);
    return std::size_t(length);
}

// Opens the file and reads every object, producing it.
void BM_SerializedFileReadAllObjects(benchmark::State& state)
{
    const std::string& path = BenchFilePath();
    std::vector<Object*> objects(kObjectCount);
    for (auto _ : state)
    {
        // Constructed inside the loop, so opening the file and tearing down the reader count
        // towards the measured time.
        SerializedFile file;
        file.InitializeRead(path, nullptr, kSerializedFileCacheBlockSize, 2, 0);
        for (int index = 0; index < kObjectCount; ++index)
        {
            // The slot still holds the pointer destroyed in the previous iteration. Null makes
            // ReadObject produce a new object rather than fill an existing one.
            objects[index] = nullptr;
            file.ReadObject(index + 1, 0, kCreateObjectDefault, true, nullptr, nullptr, objects[index]);
        }
        // Destroying the objects is cleanup, so the clock stops for it.
        state.PauseTiming();
        for (Object* object : objects)
            DestroySingleObject(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * int64_t(FileLength(path)));
}
BENCHMARK(BM_SerializedFileReadAllObjects)->Unit(benchmark::kMillisecond);

// The same reads into objects that already exist (transfer cost only).
void BM_SerializedFileReadIntoExisting(benchmark::State& state)
{
    // Must precede the Produce calls below, since the first call registers the class.
    const std::string& path = BenchFilePath();
    std::vector<Object*> objects(kObjectCount);
    for (Object*& object : objects)
        object = Object::Produce(kBenchClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // Opened once before the loop, so unlike the benchmark above the time excludes opening.
    SerializedFile file;
    file.InitializeRead(path, nullptr, kSerializedFileCacheBlockSize, 2, 0);
    for (auto _ : state)
    {
        for (int index = 0; index < kObjectCount; ++index)
            file.ReadObject(index + 1, 0, kCreateObjectDefault, true, nullptr, nullptr, objects[index]);
    }
    for (Object* object : objects)
        DestroySingleObject(object);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * int64_t(FileLength(path)));
}
BENCHMARK(BM_SerializedFileReadIntoExisting)->Unit(benchmark::kMillisecond);

// A plain fread of the whole file.
void BM_FreadWholeFile(benchmark::State& state)
{
    const std::string& path = BenchFilePath();
    const std::size_t length = FileLength(path);
    std::vector<char> buffer(length);
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t read = std::fread(buffer.data(), 1, length, file);
        std::fclose(file);
        // Marks the result and the buffer contents as used, so the compiler cannot drop the read.
        benchmark::DoNotOptimize(read);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(length));
    // fread knows nothing of objects; counting the same 10000 per pass makes the items-per-second
    // figure comparable with the other two benchmarks.
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_FreadWholeFile)->Unit(benchmark::kMillisecond);
} // namespace

// Written out instead of using BENCHMARK_MAIN so that the file can be built before the run and
// deleted after it.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the file up front, so its cost does not fall within whichever benchmark runs first.
    BenchFilePath();
    benchmark::RunSpecifiedBenchmarks();
    std::remove(BenchFilePath().c_str());
    benchmark::Shutdown();
    return 0;
}
