#pragma once

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <string>
#include <utility>
#include <vector>

// The global manager of the managed runtime's assemblies (manager-context
// slot 5). Reading it from the main data file loads the engine assembly
// (index 0 of its names) and every game assembly from index 2 on whose file
// exists in the data folder's "Managed" folder, all into the root domain
// (index 1 is never loaded in the player), then maps engine classes to
// managed classes and fills the common classes table. Main thread only.
class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, kClassIDMonoManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The result of ReloadAssembly.
    enum ReloadResult
    {
        kReloadCompleted = 0,
        kReloadSomeFailed = 1,
        kReloadEngineAssemblyMissing = 2,
        // A level load was running or queued: nothing changed.
        kReloadRefusedWhileLoading = 3,
    };
    typedef std::vector<bool> AssemblyMask;

    // Empty; installs itself in manager-context slot 5.
    MonoManager(MemLabel label, ObjectCreationMode mode);
    // Clears both table pointers and the log preprocess callback.
    ~MonoManager() override;

    // Loads the assemblies (GetAssembliesToLoad, ReloadAssembly) whatever the
    // mode.
    void AfterLoad(AfterLoadMode mode) override;

    void RebuildClassIDToScriptClass() override;
    MonoObject* CreateInstance(MonoClass* klass) override;
    // Fills the common classes table and tells the engine assembly the
    // project folder.
    virtual void AfterAssemblyReload();

    // Bit 0 always, bit 1 never, each later bit when its file exists relative
    // to the engine's current directory.
    AssemblyMask GetAssembliesToLoad() const;
    // Refused, with an error, while a level load runs or waits in the
    // loading queue.
    ReloadResult ReloadAssembly(const AssemblyMask& mask);
    // Reads, opens and loads the masked assemblies; the images of the others
    // become null. Failures leave their image null.
    void LoadAssemblies(const AssemblyMask& mask);
    // Unmaps every class and zeroes the common classes table.
    void ResetClassTables();

    // "Managed/<name>" for an assembly index.
    std::string GetAssemblyPath(int index) const;
    int GetAssemblyIndex(const std::string& name) const;
    int GetImageIndex(MonoImage* image) const;
    MonoImage* GetImage(int index) const;
    int GetImageCount() const { return int(m_Images.size()); }
    // The last reload found a value type whose layout is not its engine
    // type's (logged as an error); start-up cannot go on.
    bool HasValueTypeLayoutMismatch() const { return m_ValueTypeLayoutMismatch; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    // A class of namespace "OrvexEngine" in the engine assembly; a miss logs
    // an error unless optional.
    MonoClass* FindClass(const char* name, bool optional);
    // The class a message's script parameter is declared as (its script
    // parameter class, "NetworkPlayer" for OnPlayerConnected): null for a
    // message without one or a class the engine assembly lacks. Looked up
    // once per message until the assemblies are reloaded.
    MonoClass* GetMessageParameterClass(int messageID);
    // That class when it is a value type the size of one int (the boxes an
    // int message hands over); null otherwise.
    MonoClass* GetMessageIntBoxClass(int messageID);
    // The method (any parameter count) of the class of namespace
    // "OrvexEngine" found in any loaded image; FindMethod logs a miss.
    MonoMethod* FindMethod(const char* className, const char* methodName);
    MonoMethod* FindMethodIfExists(const char* className, const char* methodName);
    // The first loaded image, in index order, that has the class.
    MonoClass* FindClassInAnyImage(const char* nameSpace, const char* name);
    // A name of the assembly list uses its image (null when not loaded);
    // another name is looked up among the assemblies already loaded.
    MonoClass* FindClassInAssembly(const std::string& assemblyName, const char* nameSpace, const char* name);

    const ScriptingClassTable& GetCommonClasses() const { return m_CommonClasses; }
    // The runtime type (vtable) of the class mapped to a class ID; null when
    // unmapped.
    MonoVTable* ClassIDToVTable(ClassID classID) const;

    static void RegisterClass();

private:
    void InstallLoaderHooks();

    struct MessageParameterClass
    {
        bool lookedUp = false;
        MonoClass* klass = nullptr;
        MonoClass* intBoxClass = nullptr;
    };
    // The message's entry, looked up on first use; null for an unknown ID.
    const MessageParameterClass* GetMessageParameterEntry(int messageID);

    ScriptingClassTable m_CommonClasses;
    std::vector<MonoImage*> m_Images;
    bool m_ValueTypeLayoutMismatch = false;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    // Per message ID.
    std::vector<MessageParameterClass> m_MessageParameterClasses;
};

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerIfExists();

// The first element of the per-class runtime type table; null while empty.
MonoVTable* const* GetClassIDToVTableTable();

// A new wrapper object of the class mapped to the class ID (no constructor
// run); null when the class ID is unmapped.
MonoObject* NewScriptingWrapperForClassID(ClassID classID);
// A new object of the class with its default constructor run and native in
// its m_Ptr field, held by the returned pinned GC handle; 0 when the class
// is null.
UInt32 CreateBoundScriptingObjectHandle(void* native, MonoClass* klass);

// Step 11 of the reload: the GUI state's managed ID list. Until the GUI
// exists nothing is bound; the GUI fills the slot.
typedef void (*RebindGUIIDListFunction)(MonoClass* idListClass);
void SetRebindGUIIDListFunction(RebindGUIIDListFunction function);

// Step 3 of the reload: the script behaviours release their managed
// instances. Filled by the script component.
typedef void (*ReleaseBehaviourInstancesFunction)();
void SetReleaseBehaviourInstancesFunction(ReleaseBehaviourInstancesFunction function);

// The method (any parameter count) of the class found in a loaded image under
// "OrvexEngine", "OrvexEditor" or "OrvexEditorInternal", in this order.
MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName);
