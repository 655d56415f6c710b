/*
 * Loads the script assemblies named in m_AssemblyNames into the Mono runtime and answers lookups
 * from names, class IDs and message IDs to managed classes, vtables and methods. AfterLoad builds
 * a mask of wanted assemblies for ReloadAssembly, which drops cached managed state, opens the
 * images, rebuilds the class tables and then runs the managed setup methods. m_Images is indexed
 * like m_AssemblyNames, holds null for an assembly that was skipped or failed, and has the engine
 * assembly at index 0, without which the load is given up. The free functions at the end serve
 * callers that hold no manager.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingValueTypeLayouts.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
const char kManagedFolder[] = "Managed";
// Symbol files sit beside their assembly under this suffix.
const char kSymbolFileSuffix[] = ".mdb";

// Points into the manager's m_ClassIDToVTable and owns nothing. It must be set again or nulled
// whenever that vector is reassigned or cleared, and it carries no length.
MonoVTable* const* gClassIDToVTable = nullptr;
RebindGUIIDListFunction gRebindGUIIDList = nullptr;
ReleaseBehaviourInstancesFunction gReleaseBehaviourInstances = nullptr;

mono_bool PlatformAssemblyCallback(const char* imageName)
{
    return IsPlatformAssembly(imageName) ? 1 : 0;
}

// Loads the symbols of an assembly from the file beside it, so that its stack
// frames carry files and lines; nothing when there is no such file.
void OpenSymbolsFromMemory(MonoImage* image, const std::string& assemblyPath)
{
    std::string symbols;
    if (!ReadStringFromFile(symbols, assemblyPath + kSymbolFileSuffix) || symbols.empty())
        return;
    mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()), int(symbols.size()));
}
} // namespace

MonoManager::MonoManager(MemLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    // From here on GetMonoManager finds this object, although no assembly is loaded until
    // AfterLoad.
    SetGameManager(ManagerContext::kMonoManager, this);
}

MonoManager::~MonoManager()
{
    // Another manager may have published its own table since, so the pointer is nulled only while
    // it still refers to this one. The empty test comes first because data() of an empty vector
    // identifies nothing.
    if (!m_ClassIDToVTable.empty() && gClassIDToVTable == m_ClassIDToVTable.data())
        gClassIDToVTable = nullptr;
    ClearClassIDTable();
    SetLogPreprocessCallback(nullptr);
}

void MonoManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The mask is built from m_AssemblyNames, so the names must be in place by now. The result is
    // not passed on; failures show in the log.
    ReloadAssembly(GetAssembliesToLoad());
}

MonoManager::AssemblyMask MonoManager::GetAssembliesToLoad() const
{
    // With four names and no file for the last one the mask is {true, false, true, false}. A
    // missing script assembly is thus skipped silently, while the engine assembly is requested
    // without a file check, so its absence is reported as a load error.
    AssemblyMask mask(m_AssemblyNames.size(), false);
    for (size_t index = 0; index < mask.size(); ++index)
    {
        // The engine assembly always; index 1 never in the player.
        if (index == 0)
            mask[index] = true;
        else if (index >= 2)
            mask[index] = IsFileCreated(GetAssemblyPath(int(index)));
    }
    return mask;
}

// A refusal leaves the earlier load untouched, while a missing engine assembly leaves the class
// tables empty. kReloadSomeFailed means that the engine assembly loaded but another requested one
// did not.
MonoManager::ReloadResult MonoManager::ReloadAssembly(const AssemblyMask& mask)
{
    PrintConsole("Begin MonoManager ReloadAssembly\n");
    if (!IsScriptingRuntimeStarted())
    {
        // Engine code started without the runtime (a tool, a test): nothing
        // managed can load.
        ErrorString("The scripting runtime is not running: no script assembly was loaded.");
        ResetClassTables();
        return kReloadEngineAssemblyMissing;
    }
    // Stopping the loading thread waits for its operations: from inside a
    // level load (an object it made live, or one read while it reads) that
    // would re-enter the load or wait for itself.
    if (PreloadManager* preload = GetPreloadManagerIfExists(); preload != nullptr && preload->IsLoadingOrQueued())
    {
        ErrorString("The script assemblies cannot be reloaded while a level is loading.");
        // Returned before anything is released, so the current images and tables stay in use.
        return kReloadRefusedWhileLoading;
    }
    // No loading thread may run script code while the assemblies change; it
    // starts again with the next level load.
    StopPreloadThreadIfExists();
    const double start = GetPlatformClock().GetTimeSinceStartup();

    // LoadAssemblies makes room in m_Images before it reads a file, so even a failed first load
    // counts as an earlier call here. The error is only logged and the reload goes on.
    if (!m_Images.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Runs before the caches are cleared and the images replaced, while the classes of the
    // instances can still be looked up.
    if (gReleaseBehaviourInstances != nullptr)
        gReleaseBehaviourInstances();
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDObject, &objects, false);
    for (Object* object : objects)
    {
        // A cached wrapper is an instance of a class from the earlier load, so it must not be
        // handed out again. MonoBehaviour objects are left to the release function above.
        if (object->GetClassID() != kClassIDMonoBehaviour)
            object->SetCachedScriptingObject(nullptr);
    }

    // These caches hold classes and fields of the earlier images, so they are emptied before new
    // images come in and are filled again from those.
    m_CommonClasses.Clear();
    m_MessageParameterClasses.clear();
    ForgetScriptingNativePtrFields();
    InstallLoaderHooks();
    LoadAssemblies(mask);

    bool failed = false;
    // LoadAssemblies returns no result, so a failure is an entry that was requested but has no
    // image. With mask {true, false, true} and only image 0 loaded, index 2 is reported and index
    // 1 is not.
    for (size_t index = 0; index < mask.size(); ++index)
    {
        if (!mask[index] || GetImage(int(index)) != nullptr)
            continue;
        LogMessageString("Loading script assembly \"" + GetAssemblyPath(int(index)) + "\" failed!", 0, __FILE__,
                         __LINE__, kLogScriptAssemblyLoadError, GetInstanceID(), 0);
        failed = true;
    }

    // The wrappers were let go above, so a full collection can now free those that nothing else
    // holds.
    mono_gc_collect(mono_gc_max_generation());

    if (m_Images.empty() || m_Images[0] == nullptr)
    {
        // Script images that did load are dropped too, so that searches through m_Images find no
        // class without the engine assembly. The vector keeps its size.
        std::fill(m_Images.begin(), m_Images.end(), nullptr);
        ResetClassTables();
        return kReloadEngineAssemblyMissing;
    }

    std::string layoutError;
    // A mismatch is logged and remembered in the flag, but it neither stops the load nor changes
    // the result.
    m_ValueTypeLayoutMismatch = !CheckScriptingValueTypeLayouts(m_Images[0], layoutError);
    if (m_ValueTypeLayoutMismatch)
        ErrorString(layoutError);

    // The class tables come first because AfterAssemblyReload runs managed code, which may call
    // back into the engine and need wrappers.
    RebuildClassIDToScriptClass();
    AfterAssemblyReload();

    // No behaviour or script object is expected to exist yet. One that does is logged and the load
    // continues.
    if (Object::FindAllDerivedObjects(kClassIDMonoBehaviour, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindAllDerivedObjects(kClassIDMonoScript, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");

    // Has to follow AfterAssemblyReload, which fills m_CommonClasses.
    if (gRebindGUIIDList != nullptr)
        gRebindGUIIDList(m_CommonClasses.GetClass(kScriptingIDList));

    PrintConsole("- Completed reload, in %6.3f seconds\n", GetPlatformClock().GetTimeSinceStartup() - start);
    return failed ? kReloadSomeFailed : kReloadCompleted;
}

// Fills m_Images by index. An assembly that fails at one step keeps a null entry and the loop goes
// on, so one bad file does not hold back the others.
void MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    for (size_t index = 0; index < m_AssemblyNames.size(); ++index)
    {
        // A mask shorter than the name list counts as false for the rest.
        if (index >= mask.size() || !mask[index])
        {
            if (index < m_Images.size())
                m_Images[index] = nullptr;
            continue;
        }
        // Grows only as far as the last requested assembly: mask {true, false, true, false} gives
        // three entries, with null at index 1. GetImage answers null for index 3 as well.
        if (m_Images.size() < index + 1)
            m_Images.resize(index + 1, nullptr);
        // Nulled before the steps that can fail, so that a failure cannot leave the image of an
        // earlier load here.
        m_Images[index] = nullptr;

        const std::string relativePath = GetAssemblyPath(int(index));
        const std::string absolutePath = ToPlatformPath(PathToAbsolutePath(relativePath));
        std::string bytes;
        if (!ReadStringFromFile(bytes, absolutePath))
            continue;

        // The runtime keeps its own copy of the bytes.
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // An image opened from memory has no file name of its own, so the absolute path is passed
        // as its name. The 0 before it asks for a normal image and not a reflection-only one.
        MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), uint32_t(bytes.size()), 1, &status, 0,
                                                               absolutePath.c_str());
        if (status != MONO_IMAGE_OK || image == nullptr)
        {
            PrintConsole("Failed loading assembly %s\n", relativePath.c_str());
            continue;
        }
        PrintConsole("Loading %s into Orvex Child Domain\n", absolutePath.c_str());
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
        if (assembly == nullptr)
        {
            PrintConsole("Failed loading assembly '%s'\n", relativePath.c_str());
            continue;
        }
        // Asked of the assembly and not taken from the open above, because the runtime may answer
        // with an assembly it had already loaded.
        m_Images[index] = mono_assembly_get_image(assembly);
        OpenSymbolsFromMemory(m_Images[index], absolutePath);
    }
    // Every image but the engine's holds scripts. No code of them has run yet.
    std::vector<MonoImage*> scriptImages;
    for (size_t index = 1; index < m_Images.size(); ++index)
    {
        if (m_Images[index] != nullptr)
            scriptImages.push_back(m_Images[index]);
    }
    SetScriptImages(scriptImages);
}

void MonoManager::InstallLoaderHooks()
{
    // The runtime calls it only in its CoreCLR security mode, which stays off;
    // the three security settings keep their defaults.
    mono_security_set_core_clr_platform_callback(&PlatformAssemblyCallback);
}

void MonoManager::RebuildClassIDToScriptClass()
{
    Super::RebuildClassIDToScriptClass();
    // Kept parallel to m_ClassIDToClass. The assignment can move the storage, so the global
    // pointer is set again at once.
    m_ClassIDToVTable.assign(m_ClassIDToClass.size(), nullptr);
    gClassIDToVTable = m_ClassIDToVTable.data();
    // A vtable belongs to one domain; the root domain is preferred and the current one is used
    // when there is none.
    MonoDomain* domain = GetScriptingRootDomain() != nullptr ? GetScriptingRootDomain() : mono_domain_get();
    for (size_t index = 0; index < m_ClassIDToClass.size(); ++index)
    {
        // A class ID without a managed class keeps a null vtable, and
        // NewScriptingWrapperForClassID then returns null for it.
        if (m_ClassIDToClass[index] != nullptr)
            m_ClassIDToVTable[index] = mono_class_vtable(domain, m_ClassIDToClass[index]);
    }

    MonoClass* engineObject = FindClassInLoadedAssemblies(kEngineNamespace, "Object");
    // The runtime decides where fields lie, so both offsets are read from the loaded class and
    // must be set again after each load.
    SetScriptingWrapperLayout(FindFieldOffset(engineObject, kScriptingInstanceIDField),
                              FindFieldOffset(engineObject, kScriptingCachedPtrField));
}

// Only allocates: the fields are zero and no constructor has run. A null class gives null.
MonoObject* MonoManager::CreateInstance(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

void MonoManager::AfterAssemblyReload()
{
    LoadScriptingClassTable(*this, m_CommonClasses);
    if (MonoMethod* setProjectFolder = FindMethod("StackTraceUtility", "SetProjectFolder"))
    {
        // A reference argument goes into the array as the object itself, unlike the int in
        // CallCullAllTerrains, which goes as an address.
        void* arguments[] = {CreateScriptingStringFromStdString(GetScriptingProjectFolder())};
        CallStaticMethod(setProjectFolder, arguments);
    }
    // From here on the class library's console output reaches the console
    // through the engine.
    if (MonoMethod* setupClassLibrary = FindMethodIfExists("ClassLibrarySetup", "Run"))
        CallStaticMethod(setupClassLibrary, nullptr);
}

// Makes lookups by class ID answer null. The global pointer is nulled along with the vector, since
// its old address no longer holds entries. m_Images is left to the caller.
void MonoManager::ResetClassTables()
{
    ClearClassIDTable();
    m_ClassIDToVTable.clear();
    gClassIDToVTable = nullptr;
    m_CommonClasses.Clear();
    m_MessageParameterClasses.clear();
    ForgetScriptingNativePtrFields();
}

std::string MonoManager::GetAssemblyPath(int index) const
{
    // The index is not checked and must lie within m_AssemblyNames. A name "A.dll" gives
    // "Managed/A.dll".
    return std::string(kManagedFolder) + "/" + m_AssemblyNames[size_t(index)];
}

// Compares the whole name, case included, and returns the first match, or -1.
int MonoManager::GetAssemblyIndex(const std::string& name) const
{
    for (size_t index = 0; index < m_AssemblyNames.size(); ++index)
    {
        if (m_AssemblyNames[index] == name)
            return int(index);
    }
    return -1;
}

int MonoManager::GetImageIndex(MonoImage* image) const
{
    for (size_t index = 0; index < m_Images.size(); ++index)
    {
        // Null entries stand for assemblies that are not loaded, so without the null test a null
        // image would match one of them.
        if (image != nullptr && m_Images[index] == image)
            return int(index);
    }
    return -1;
}

MonoImage* MonoManager::GetImage(int index) const
{
    // Takes any index, so the -1 of a failed GetAssemblyIndex simply gives null.
    return index >= 0 && size_t(index) < m_Images.size() ? m_Images[size_t(index)] : nullptr;
}

// Searches only the engine assembly and the engine namespace. Pass optional when absence is
// normal; otherwise a miss is logged, and null is returned either way.
MonoClass* MonoManager::FindClass(const char* name, bool optional)
{
    MonoImage* engine = GetImage(0);
    MonoClass* klass = engine != nullptr ? mono_class_from_name(engine, kEngineNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

// Looks up a message's parameter class on first use and keeps the answer. The returned pointer
// leads into m_MessageParameterClasses, so it must not be held across a reload or a change in the
// message count.
const MonoManager::MessageParameterClass* MonoManager::GetMessageParameterEntry(int messageID)
{
    const MessageHandler& messages = GetMessageHandler();
    if (messageID < 0 || messageID >= messages.GetMessageCount())
        return nullptr;
    // A changed message count drops all answers, which are then looked up again on demand.
    if (m_MessageParameterClasses.size() != size_t(messages.GetMessageCount()))
        m_MessageParameterClasses.assign(size_t(messages.GetMessageCount()), MessageParameterClass());
    MessageParameterClass& entry = m_MessageParameterClasses[size_t(messageID)];
    if (!entry.lookedUp)
    {
        const char* name = messages.MessageIDToMessageIdentifier(messageID).scriptParameterClass;
        // Set for misses too, so a message without a class is not searched for again at each call.
        entry.lookedUp = true;
        entry.klass = name != nullptr ? FindClass(name, true) : nullptr;
        // The value size leaves out the object header. An enum stored as int has size 4 and
        // qualifies, a struct of two ints has 8 and does not, and a reference type is ruled out
        // first.
        if (entry.klass != nullptr && mono_class_is_valuetype(entry.klass) &&
            mono_class_value_size(entry.klass, nullptr) == int(sizeof(SInt32)))
            entry.intBoxClass = entry.klass;
    }
    return &entry;
}

MonoClass* MonoManager::GetMessageParameterClass(int messageID)
{
    const MessageParameterClass* entry = GetMessageParameterEntry(messageID);
    return entry != nullptr ? entry->klass : nullptr;
}

MonoClass* MonoManager::GetMessageIntBoxClass(int messageID)
{
    const MessageParameterClass* entry = GetMessageParameterEntry(messageID);
    return entry != nullptr ? entry->intBoxClass : nullptr;
}

MonoMethod* MonoManager::FindMethod(const char* className, const char* methodName)
{
    MonoMethod* method = FindMethodIfExists(className, methodName);
    if (method == nullptr)
        ErrorString(Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                           className, methodName));
    return method;
}

MonoMethod* MonoManager::FindMethodIfExists(const char* className, const char* methodName)
{
    MonoClass* klass = FindClassInAnyImage(kEngineNamespace, className);
    // The -1 accepts any number of parameters, so overloads cannot be told apart by this lookup.
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoClass* MonoManager::FindClassInAnyImage(const char* nameSpace, const char* name)
{
    // Goes in index order, so the engine assembly wins when several images have a class of the
    // same name.
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

MonoClass* MonoManager::FindClassInAssembly(const std::string& assemblyName, const char* nameSpace, const char* name)
{
    MonoImage* image = nullptr;
    const int index = GetAssemblyIndex(assemblyName);
    // A listed assembly is answered from m_Images alone: if it did not load, the result is null
    // and the runtime is not asked.
    if (index >= 0)
        image = GetImage(index);
    else if (MonoAssemblyName* parsed = TakeRuntimeResult(mono_assembly_name_new(assemblyName.c_str())))
    {
        // Only assemblies already loaded: nothing new is loaded here.
        if (MonoAssembly* assembly = mono_assembly_loaded(parsed))
            image = mono_assembly_get_image(assembly);
        // The runtime's free releases the name's members, not the name.
        mono_assembly_name_free(parsed);
        mono_free(parsed);
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

// The checked way into the vtable table: an ID below zero or past its end gives null.
MonoVTable* MonoManager::ClassIDToVTable(ClassID classID) const
{
    if (classID < 0 || size_t(classID) >= m_ClassIDToVTable.size())
        return nullptr;
    return m_ClassIDToVTable[size_t(classID)];
}

static Object* ProduceMonoManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<MonoManager>(label, mode, __FILE__, __LINE__);
}

// The loaded scripts' static "CullAllTerrains" (int mask), when they have one:
// a terrain system culls itself there before each camera culls. An exception
// is logged and the cull goes on.
static void CallCullAllTerrains(UInt32 cullingMask)
{
    if (GetMonoManagerIfExists() == nullptr)
        return;
    MonoMethod* method = GetScriptingClassTable().GetMethod(kScriptingCullAllTerrains);
    if (method == nullptr)
        return;
    // The managed parameter is an int, so the bits are carried over: a mask of 0xFFFFFFFF arrives
    // as -1. The call takes the variable's address, so it must live until the call returns.
    int mask = int(cullingMask);
    void* arguments[] = {&mask};
    CallStaticMethod(method, arguments);
}

void MonoManager::RegisterClass()
{
    RegisterDerivedClass<MonoManager>(&ProduceMonoManager);
    // Set at registration, when there may be no manager yet, which is why CallCullAllTerrains
    // checks for one.
    Camera::s_CullAllTerrains = &CallCullAllTerrains;
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

MonoManager& GetMonoManager()
{
    return static_cast<MonoManager&>(GetGameManager(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerIfExists()
{
    return static_cast<MonoManager*>(GetGameManagerIfExists(ManagerContext::kMonoManager));
}

// Null while no table is built. Callers must check class IDs against the range themselves and
// fetch the pointer again after a reload.
MonoVTable* const* GetClassIDToVTableTable()
{
    return gClassIDToVTable;
}

MonoObject* NewScriptingWrapperForClassID(ClassID classID)
{
    MonoManager* manager = GetMonoManagerIfExists();
    MonoVTable* vtable = manager != nullptr ? manager->ClassIDToVTable(classID) : nullptr;
    // Allocates straight from the prepared vtable without running a constructor, so the caller
    // still has to bind the wrapper to its native object.
    return vtable != nullptr ? mono_object_new_specific(vtable) : nullptr;
}

// Returns a handle that the caller owns and must free, or 0 when there is no class or the
// allocation fails.
UInt32 CreateBoundScriptingObjectHandle(void* native, MonoClass* klass)
{
    if (klass == nullptr)
        return 0;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return 0;
    // Runs before the native pointer is written, so that field initialisers cannot overwrite it.
    RunDefaultConstructorLogged(object);
    // The offset counts from the start of the object, header included. A class without such a
    // field gives an object that is not bound to native.
    if (MonoClassField* field = GetScriptingNativePtrField(klass))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + mono_field_get_offset(field)) = native;
    // The 1 pins the object: it stays alive and keeps its address until the handle is freed.
    return mono_gchandle_new(object, 1);
}

MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return nullptr;
    static const char* const kNamespaces[] = {"OrvexEngine", "OrvexEditor", "OrvexEditorInternal"};
    for (const char* nameSpace : kNamespaces)
    {
        // The first namespace that has the class decides. If that class lacks the method the
        // result is null, and later namespaces are not tried.
        if (MonoClass* klass = manager->FindClassInAnyImage(nameSpace, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

// Takes effect at the next reload; null turns the step off.
void SetRebindGUIIDListFunction(RebindGUIIDListFunction function)
{
    gRebindGUIIDList = function;
}

void SetReleaseBehaviourInstancesFunction(ReleaseBehaviourInstancesFunction function)
{
    gReleaseBehaviourInstances = function;
}
