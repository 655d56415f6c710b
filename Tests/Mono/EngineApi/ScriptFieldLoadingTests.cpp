// Script behaviours with their fields read from serialized files and on the
// loading thread.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Tests/Mono/EngineApi/ScriptFieldTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace
{
// File-relative references through a fixed table: (0, local ID) <-> ID.
class FixedMapper : public LocalIdentifierMapper
{
public:
    // The mapper replaces the global one for as long as it lives and puts the previous one back
    // when destroyed. Nested mappers must therefore be destroyed in reverse order of creation.
    FixedMapper() : m_Previous(GetLocalIdentifierMapper()) { SetLocalIdentifierMapper(this); }
    ~FixedMapper() override { SetLocalIdentifierMapper(m_Previous); }
    // Mapping a local ID again overwrites its entry. That lets a test point local ID 1 at another
    // script without rewriting the file's bytes.
    void Map(SInt32 localID, InstanceID id) { m_IDs[localID] = id; }
    // Searches by value, so its cost grows with the table, which holds two entries in these tests.
    // If two local IDs named the same object, the lower one would be returned, since the map is
    // ordered by local ID.
    LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID id) override
    {
        for (const auto& [localID, mapped] : m_IDs)
        {
            if (mapped == id)
                return LocalObjectIdentifier{0, localID};
        }
        return LocalObjectIdentifier{};
    }
    InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier) override
    {
        auto found = m_IDs.find(identifier.localIdentifierInFile);
        // Only file index 0 is known here. An identifier from another file, or one that was not
        // mapped, gives instance ID 0, which stands for null.
        return identifier.localSerializedFileIndex == 0 && found != m_IDs.end() ? found->second : 0;
    }

private:
    std::map<SInt32, InstanceID> m_IDs;
    LocalIdentifierMapper* m_Previous;
};

class ScriptFieldLoadingTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The flag lasts as long as the process, so the class set-up still runs once when the test
        // runner repeats the suite.
        static std::once_flag once;
        std::call_once(once, [] { MonoBehaviour::InitializeClass(); });
    }
};

// Reads local ID 2 of the file as a new object.
Object* ReadFromFile(std::vector<UInt8>& file)
{
    // The whole file is passed as a single block whose pointer goes straight into the caller's
    // vector, so that vector must stay unchanged while the file is being read.
    unsigned char* blocks[] = {file.data()};
    SerializedFile serialized;
    if (!serialized.InitializeMemoryBlocks("script file", blocks, file.size(), 0, 0))
        return nullptr;
    Object* object = nullptr;
    bool changed = false;
    // The object comes back through the last argument, which stays null if nothing was produced.
    // The callers wrap the result in an ObjectHandle, which then owns it, and assert that it is
    // not null.
    serialized.ReadObject(2, 0, kCreateObjectDefault, true, nullptr, &changed, object);
    return object;
}

TEST_F(ScriptFieldLoadingTest, BehaviourLoadsItsFieldsAndReportsAChangedLayout)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    // The last argument is null, so the script and the asset are the objects that get local IDs
    // below.
    CallStatic("AllFields", "Fill", {source.behaviour->GetInstance(), ScriptingObjectOf(asset.get()), nullptr});
    ObjectHandle<MonoScript> changed = MakeTestScript("Selection");

    FixedMapper mapper;
    // These local IDs must agree with those given to the writer: 1 is the script, 2 the behaviour
    // itself and 3 the asset. The writer turns instance IDs into them, and this mapper turns them
    // back during the read.
    mapper.Map(1, source.script->GetInstanceID());
    mapper.Map(3, asset->GetInstanceID());
    SerializedFileWriter writer;
    writer.MapInstanceID(source.script->GetInstanceID(), 0, 1);
    writer.MapInstanceID(asset->GetInstanceID(), 0, 3);
    // Only the behaviour is stored. The script and the asset are not in the file; their references
    // resolve to the live objects through the mapper.
    writer.AddObject(2, *source.behaviour);
    std::vector<UInt8> file = writer.WriteToMemory();

    {
        // The inner scope ends this log and the first loaded behaviour before the file is read
        // again, so the second log starts with no entries of its own.
        ScriptLog log;
        ObjectHandle<MonoBehaviour> loaded(static_cast<MonoBehaviour*>(ReadFromFile(file)));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetInstance(), nullptr);
        EXPECT_EQ(Describe(loaded->GetInstance()), Describe(source.behaviour->GetInstance()));
        EXPECT_EQ(log.ErrorCount(), 0);
    }

    // The script now names a class whose fields differ: the stored bytes are
    // read as that class lays them out and the reader reports the mismatch.
    mapper.Map(1, changed->GetInstanceID());
    ScriptLog log;
    ObjectHandle<Object> mismatched(ReadFromFile(file));
    ASSERT_NE(mismatched, nullptr);
    int reported = 0;
    for (const ScriptLogEntry& entry : log.Entries())
    {
        // rfind with position 0 matches only at the start of the text, so this is a prefix test.
        // The rest of the message after "(Read " is left out of the comparison.
        reported +=
            entry.message.rfind("A script behaviour has a different serialization layout when loading. (Read ", 0) == 0
                ? 1
                : 0;
    }
    EXPECT_EQ(reported, 1);
}

// A script read in the same step as a behaviour that uses it has not had its
// AfterLoad when the behaviour reads its fields: the fields still load, as
// the script's class lays them out.
TEST_F(ScriptFieldLoadingTest, BehaviourReadBeforeItsScriptFinishedLoadingKeepsItsFields)
{
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    CallStatic("AllFields", "Fill", {source.behaviour->GetInstance(), ScriptingObjectOf(asset.get()), nullptr});
    // Read, not yet loaded: its names are set, its class not looked up.
    ObjectHandle<MonoScript> unfinished = ProduceForTest<MonoScript>();
    unfinished->SetClassNames("AllFields", "", "EngineApiScripts.dll");
    // Guards the premise of the test: if the class had already been looked up, the read below
    // would not exercise the unfinished state.
    ASSERT_EQ(unfinished->GetScriptType(), kScriptTypeNotInitialized);

    FixedMapper mapper;
    // The bytes are written for source.script, but on reading local ID 1 resolves to the
    // unfinished script. Both name the same class, so the stored layout fits.
    mapper.Map(1, unfinished->GetInstanceID());
    mapper.Map(3, asset->GetInstanceID());
    SerializedFileWriter writer;
    writer.MapInstanceID(source.script->GetInstanceID(), 0, 1);
    writer.MapInstanceID(asset->GetInstanceID(), 0, 3);
    writer.AddObject(2, *source.behaviour);
    std::vector<UInt8> file = writer.WriteToMemory();

    ScriptLog log;
    ObjectHandle<MonoBehaviour> loaded(static_cast<MonoBehaviour*>(ReadFromFile(file)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(Describe(loaded->GetInstance()), Describe(source.behaviour->GetInstance()));
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(ScriptFieldLoadingTest, AnInstanceTheCollectorLostGetsItsValuesBackFromItsFile)
{
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    // Both references are null, so the stored fields need no object outside the file.
    CallStatic("AllFields", "Fill", {source.behaviour->GetInstance(), nullptr, nullptr});
    SerializedFileWriter writer;
    writer.MapInstanceID(source.script->GetInstanceID(), 0, 1);
    // Here the script is stored too, as local ID 1, so the manager can load the behaviour and its
    // script from the file alone and no FixedMapper is needed.
    writer.AddObject(1, *source.script);
    writer.AddObject(2, *source.behaviour);
    // Writing made the array's null element an object.
    const std::string stored = Describe(source.behaviour->GetInstance());
    const std::string path = MakeTemporaryFolder("script-fields") + "/scripted";
    ASSERT_TRUE(writer.WriteToFile(path));

    PathNamePersistentManager manager(0, 2);
    // The manager turns the path and local ID 2 into an instance ID, and looking that ID up yields
    // the object loaded from the file.
    MonoBehaviour* loaded =
        static_cast<MonoBehaviour*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, 2)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(Describe(loaded->GetInstance()), stored);

    // A new instance in place of the lost one has its class's defaults until
    // its fields are read from the file again.
    loaded->RebuildMonoInstance(nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    // Without this check the last comparison could pass even if ReloadFromDisk did nothing,
    // because the values might never have been lost.
    EXPECT_NE(Describe(loaded->GetInstance()), stored);
    EXPECT_TRUE(manager.ReloadFromDisk(loaded));
    EXPECT_EQ(Describe(loaded->GetInstance()), stored);

    // The script is looked up while the behaviour still exists. Neither object is held by an
    // ObjectHandle, so both are destroyed by hand, the behaviour before the script it uses.
    Object* script = Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    DestroySingleObject(loaded);
    DestroySingleObject(script);
}

// Reads script fields on the loading thread.
class ReadFieldsOperation : public PreloadManagerOperation
{
public:
    // The bytes are copied into the operation, but the instance is kept as a bare pointer. The
    // caller's behaviour has to keep that object alive until the wait is over.
    ReadFieldsOperation(MonoObject* instance, const std::vector<UInt8>& bytes) : m_Instance(instance), m_Bytes(bytes) {}
    void Perform() override
    {
        // The result is stored before SetDone, so whoever sees the operation as done can read
        // consumed.
        consumed = ReadScriptFields(m_Instance, m_Bytes, kThreadedSerialization);
        SetDone();
    }
    std::size_t consumed = 0;

private:
    MonoObject* m_Instance;
    std::vector<UInt8> m_Bytes;
};

// Reads bytes into instance on the loading thread and waits; the bytes consumed.
std::size_t ReadOnTheLoadingThread(MonoObject* instance, const std::vector<UInt8>& bytes)
{
    ReadFieldsOperation* operation = new ReadFieldsOperation(instance, bytes);
    GetPreloadManager().AddToQueue(operation);
    // Blocks until the queue is empty, so the managed object is not touched by both threads at
    // once.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    // The count must be taken out before Release, after which the operation may no longer exist.
    const std::size_t consumed = operation->consumed;
    operation->Release();
    return consumed;
}

TEST_F(ScriptFieldLoadingTest, FieldsReadOnTheLoadingThreadKeepTheirValues)
{
    // Mono requires a native thread to be attached to the domain before it works with managed
    // objects. This seam is what does it for the loading thread, so the test stops here if it is
    // not set.
    ASSERT_NE(GetEngineSeams().attachThreadToScriptingDomain, nullptr);
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    ScriptBehaviour source = MakeScriptBehaviour("AllFields");
    ScriptBehaviour target = MakeScriptBehaviour("AllFields");
    CallStatic("AllFields", "Fill",
               {source.behaviour->GetInstance(), ScriptingObjectOf(asset.get()), source.behaviour->GetInstance()});
    // These bytes hold references as instance IDs rather than file-local ones, so the read
    // resolves them without a mapper.
    const std::vector<UInt8> written = WriteScriptFields(source.behaviour->GetInstance());

    // A count equal to the whole size shows that the reader used every byte, neither stopping
    // early nor leaving a tail.
    EXPECT_EQ(ReadOnTheLoadingThread(target.behaviour->GetInstance(), written), written.size());
    EXPECT_EQ(Describe(target.behaviour->GetInstance()), Describe(source.behaviour->GetInstance()));
}

TEST_F(ScriptFieldLoadingTest, CurveFieldsReadOnTheLoadingThreadGetTheirCurvesThere)
{
    ScriptBehaviour source = MakeScriptBehaviour("CurveHolder");
    ScriptBehaviour target = MakeScriptBehaviour("CurveHolder");
    // Only the source is filled, so the curve described at the end must have reached the target
    // through the bytes.
    CallStatic("CurveProbe", "Fill", {source.behaviour->GetInstance()});
    const std::vector<UInt8> written = WriteScriptFields(source.behaviour->GetInstance());

    // The target's field is null: the loading thread makes its curve.
    EXPECT_EQ(ReadOnTheLoadingThread(target.behaviour->GetInstance(), written), written.size());
    EXPECT_EQ(StringResult(CallStatic("CurveProbe", "DescribeHolder", {target.behaviour->GetInstance()})),
              "(0 1 0 2)(1 3 4 0) pre 4 post 2 after 77");
}
} // namespace
