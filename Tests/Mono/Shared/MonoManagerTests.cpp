/*
 * Checks the manager that the shared environment loaded before the first test: which assemblies
 * received an image, how class IDs map to managed classes, how lookups choose among assemblies,
 * and what a failed lookup logs. The tests share this one manager, so a test that changes it must
 * put it back. The assembly names are restored right after the load set is computed, and the
 * script registry is emptied by the end of the test that fills it. Objects made here are inspected
 * through raw field offsets, because no managed code is needed to read them.
 */
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

namespace
{
TEST(MonoManagerTest, LoadsTheEngineAndLaterAssembliesButNeverIndexOne)
{
    MonoManager& manager = GetMonoManager();
    // Three slots are counted although only two hold an image. Index 1 keeps its slot with a null
    // image, so an index stays equal to the position in the name list.
    ASSERT_EQ(manager.GetImageCount(), 3);
    EXPECT_NE(manager.GetImage(0), nullptr);
    EXPECT_EQ(manager.GetImage(1), nullptr);
    EXPECT_NE(manager.GetImage(2), nullptr);
    // The null image at index 1 must be a quiet skip, so no entry of the load log may mention a
    // script assembly being loaded.
    for (const ScriptLogEntry& entry : SharedLoadLog())
        EXPECT_EQ(entry.message.find("Loading script assembly"), std::string::npos) << entry.message;

    const std::string& console = SharedLoadConsole();
    // Position 0 pins this line to the very start of the captured output; the other console checks
    // accept their text at any position.
    EXPECT_EQ(console.find("Begin MonoManager ReloadAssembly\n"), 0U) << console;
    EXPECT_NE(console.find("Loading " + MonoTestManagedFolder() + "/OrvexEngine.dll into Orvex Child Domain\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("Skipped.dll"), std::string::npos) << console;
    EXPECT_NE(console.find("- Completed reload, in "), std::string::npos) << console;

    EXPECT_EQ(manager.GetAssemblyPath(2), "Managed/GameScripts.dll");
    EXPECT_EQ(manager.GetAssemblyIndex("GameScripts.dll"), 2);
    // An unknown name gives -1, because 0 is the valid index of the engine assembly.
    EXPECT_EQ(manager.GetAssemblyIndex("Absent.dll"), -1);
    EXPECT_EQ(manager.GetImageIndex(manager.GetImage(2)), 2);
}

TEST(MonoManagerTest, TheLoadSetHasTheEngineAlwaysIndexOneNeverAndLaterIndexesWhoseFileExists)
{
    MonoManager& manager = GetMonoManager();
    // Held as a copy, so the next call cannot change it. Later tests look up GameScripts.dll by
    // name in this same manager and need the list back.
    const std::vector<std::string> original = manager.GetAssemblyNames();
    // Index 0 is in the set though Absent.dll has no file, and index 1 is out though
    // GameScripts.dll has one. Index 2 is in because its file exists and index 3 is out because
    // its file does not, which gives true, false, true, false.
    manager.SetAssemblyNames({"Absent.dll", "GameScripts.dll", "GameScripts.dll", "Absent.dll"});
    const MonoManager::AssemblyMask mask = manager.GetAssembliesToLoad();
    manager.SetAssemblyNames(original);
    EXPECT_EQ(mask, (MonoManager::AssemblyMask{true, false, true, false}));
}

// One expected pairing. For an ID without a managed class of its own, managedName is the class of
// the ancestor that answers for it.
struct MappedClass
{
    ClassID classID;
    const char* managedName;
};

TEST(MonoManagerTest, EachClassMapsToItsOwnManagedClassOrItsNearestWrappedAncestor)
{
    const MappedClass cases[] = {
        {kClassIDObject, "Object"},
        {kClassIDTransform, "Transform"},
        {kClassIDTextAsset, "TextAsset"},
        // No managed class of their own.
        {kClassIDLight, "Behaviour"},
        {kClassIDTexture2D, "Texture"},
        {kClassIDBuildSettings, "Object"},
        {kClassIDMonoManager, "Object"},
    };
    ScriptingManager& manager = GetScriptingManager();
    for (const MappedClass& mapped : cases)
    {
        MonoClass* klass = manager.ClassIDToScriptClass(mapped.classID);
        // A null class ends the test here, since the name and namespace are read from it next.
        ASSERT_NE(klass, nullptr) << Object::ClassIDToString(mapped.classID);
        EXPECT_EQ(GetClassName(klass), mapped.managedName) << Object::ClassIDToString(mapped.classID);
        EXPECT_EQ(GetClassNamespace(klass), "OrvexEngine");
        EXPECT_NE(GetMonoManager().ClassIDToVTable(mapped.classID), nullptr);
    }
    // The table size is the first ID past the end. It must answer null instead of reading beyond
    // the table.
    EXPECT_EQ(manager.ClassIDToScriptClass(manager.GetClassIDTableSize()), nullptr);
    EXPECT_EQ(GetClassIDToScriptClassTable()[kClassIDTransform], manager.ClassIDToScriptClass(kClassIDTransform));
}

TEST(MonoManagerTest, LookupsOverAllAssembliesTakeTheLastAndOverImagesTheFirst)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* last = FindClassInLoadedAssemblies("OrvexEngine", "Shadowed");
    MonoClass* first = manager.FindClassInAnyImage("OrvexEngine", "Shadowed");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(first, nullptr);
    // Images are searched from index 0 upwards, so the engine's copy is met first.
    EXPECT_EQ(mono_class_get_image(first), manager.GetImage(0));
    // The runtime lists the newest assembly first: the last of its list with
    // the class is the engine assembly, loaded before the scripts.
    EXPECT_EQ(mono_class_get_image(last), manager.GetImage(0));
    EXPECT_EQ(FindClassInLoadedAssemblies("", "CallTarget"), ScriptClass("CallTarget"));

    // The assembly name limits the search: the same class asked for under Skipped.dll is not found
    // elsewhere instead. The core library resolves by name too, although it is not one of the
    // manager's images.
    EXPECT_EQ(manager.FindClassInAssembly("GameScripts.dll", "", "CallTarget"), ScriptClass("CallTarget"));
    EXPECT_EQ(manager.FindClassInAssembly("Skipped.dll", "", "CallTarget"), nullptr);
    EXPECT_EQ(manager.FindClassInAssembly("mscorlib", "System", "String"), FindCoreLibraryClass("System", "String"));
}

TEST(MonoManagerTest, FindMessagesNameTheMissingClassAndMethod)
{
    MonoManager& manager = GetMonoManager();
    ScriptLog log;
    // The flag silences the lookup. With true a missing class gives null and no log entry, with
    // false the same null and one message.
    EXPECT_EQ(manager.FindClass("NoSuchClass", true), nullptr);
    EXPECT_EQ(log.Entries().size(), 0U);
    EXPECT_EQ(manager.FindClass("NoSuchClass", false), nullptr);
    EXPECT_EQ(log.CountContaining("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later "
                                  "on!"),
              1);
    // GUIUtility itself exists, as the last lookup of this test shows, yet the message names class
    // and method together. The IfExists form returns the same null without logging, which is why
    // the total stays at two entries.
    EXPECT_EQ(manager.FindMethodIfExists("GUIUtility", "NoSuchMethod"), nullptr);
    EXPECT_EQ(manager.FindMethod("GUIUtility", "NoSuchMethod"), nullptr);
    EXPECT_EQ(log.CountContaining("Mono Class GUIUtility and method NoSuchMethod couldn't be found! This might lead "
                                  "to random crashes later on!"),
              1);
    EXPECT_EQ(log.Entries().size(), 2U);
    EXPECT_NE(manager.FindMethod("GUIUtility", "BeginGUI"), nullptr);
}

TEST(MonoManagerTest, TheEngineAssemblyLearnsTheProjectFolder)
{
    MonoObject* folder = CallStaticMethod(
        mono_class_get_method_from_name(GetMonoManager().FindClass("StackTraceUtility", false), "get_ProjectFolder", 0),
        nullptr);
    EXPECT_EQ(StringResult(folder), MonoTestDataFolder() + "/");
}

TEST(MonoManagerTest, CreateInstanceRunsNoConstructorAndBoundHandlesRunIt)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(manager.CreateInstance(nullptr), nullptr);
    MonoClass* probe = ScriptClass("ConstructorProbe");
    MonoObject* made = manager.CreateInstance(probe);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mono_object_get_class(made), probe);
    // The offset counts from the start of the object, so it is added to the object pointer
    // directly. The field stays 0 because the object was only allocated; running this class's
    // constructor would make it 5.
    EXPECT_EQ(*static_cast<int*>(static_cast<void*>(reinterpret_cast<char*>(made) + FindFieldOffset(probe, "set"))), 0);

    int native = 0;
    MonoClass* idList = manager.GetCommonClasses().GetClass(kScriptingIDList);
    const UInt32 handle = CreateBoundScriptingObjectHandle(&native, idList);
    ASSERT_NE(handle, 0U);
    MonoObject* bound = mono_gchandle_get_target(handle);
    // The managed field must hold the address of the native variable, not its value.
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(bound) + FindFieldOffset(idList, "m_Ptr")), &native);
    // The handle belongs to the caller and stays allocated in the runtime until it is freed.
    mono_gchandle_free(handle);
    EXPECT_EQ(CreateBoundScriptingObjectHandle(&native, nullptr), 0U);
}

TEST(MonoManagerTest, FindScriptDropsEntriesThatNoLongerResolve)
{
    ScriptingManager& manager = GetScriptingManager();
    Object* live = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    Object* doomed = Object::Produce(kClassIDTextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    manager.RegisterScript(live);
    manager.RegisterScript(doomed);
    // Destroyed while still registered. The registry is not told, so it still counts two entries
    // until a lookup walks it.
    DestroySingleObject(doomed);
    ASSERT_EQ(manager.GetScripts().size(), 2U);
    // No script of the host is bound to a class yet: nothing matches, and the
    // walk drops the dead entry.
    EXPECT_EQ(manager.FindScriptByClass(ScriptClass("CallTarget")), nullptr);
    EXPECT_EQ(manager.GetScripts().size(), 1U);
    EXPECT_EQ(manager.FindScriptByClassName("CallTarget"), nullptr);
    DestroySingleObject(live);
    // The lookup by name drops dead entries as the one by class does, which leaves the registry
    // empty for the tests that follow.
    EXPECT_EQ(manager.FindScriptByClassName("CallTarget"), nullptr);
    EXPECT_TRUE(manager.GetScripts().empty());
}
} // namespace
