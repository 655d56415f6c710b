#pragma once

#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <map>
#include <string>
#include <vector>

// The engine events a script method may receive, by their slot in a script's
// method cache. Message methods follow at kScriptMethodCount + message ID.
enum ScriptMethodIndex
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate = 1,
    kScriptMethodFixedUpdate = 2,
    kScriptMethodAwake = 3,
    // Start and Main only when they are plain methods (not coroutines).
    kScriptMethodStart = 4,
    kScriptMethodMain = 5,
    kScriptMethodRenderObject = 6,
    kScriptMethodOnEnable = 7,
    kScriptMethodOnDisable = 8,
    kScriptMethodOnDisableInternal = 9,
    // Start and Main whatever they return.
    kScriptMethodCoroutineStart = 10,
    kScriptMethodCoroutineMain = 11,
    kScriptMethodRenderImage = 12,
    kScriptMethodDrawGizmos = 13,
    kScriptMethodGUI = 14,
    kScriptMethodValidate = 15,
    kScriptMethodSerializeNetView = 16,
    kScriptMethodNetworkInstantiate = 17,
    kScriptMethodOnDestroy = 18,
    kScriptMethodAudioFilterRead = 19,
    kScriptMethodCount = 20,
};

// A script asset: names a managed class by assembly, namespace and class
// name. Bound to that class it classifies it (ScriptType), keeps every
// instance method of the class and its bases by name (most derived first)
// and the method cache: one entry per engine event and per message scripts
// receive, checked once here so that callers never check a signature again.
// Script behaviours reach the cache through their script, never by a copy of
// its arrays, so a rebuild cannot leave them a stale pointer. Main thread,
// except the rebuild of AfterLoadThreaded on the loading thread.
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, kClassIDMonoScript, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Name to method; the keys are the map's own copies, compared byte-wise.
    typedef std::map<std::string, MonoMethod*> MethodMap;

    MonoScript(MemLabel label, ObjectCreationMode mode);
    // Releases the managed instance (and cancels the delayed calls) of every
    // script behaviour that uses this script.
    ~MonoScript() override;

    // Object: TextAsset's, then RebuildFromStoredNames unless the mode has
    // the loading-thread bit (that rebuild ran in AfterLoadThreaded).
    void AfterLoad(AfterLoadMode mode) override;
    void AfterLoadThreaded() override;
    // Scripts keep nothing alive in the asset collection.
    bool SkipReferencesInAssetGC() const override { return true; }
    // TextAsset: the class name.
    std::string GetDeclaredName() const override { return m_ClassName; }

    // Binds the script to the class (null: class missing) and rebuilds the
    // type, the method map and the method cache. False unless the class
    // derives from MonoBehaviour or ScriptableObject and is not abstract.
    bool Rebuild(MonoClass* klass);
    // Rebuild with the class found from the stored names.
    bool RebuildFromStoredNames();

    // The method of that name from the method map; null while unbound.
    MonoMethod* FindMethod(const char* name) const;
    // Cache entry by ScriptMethodIndex or kScriptMethodCount + message ID;
    // null while unbound, outside the cache or when rejected.
    MonoMethod* GetCachedMethod(int index) const
    {
        return unsigned(index) < m_MethodCache.size() ? m_MethodCache[size_t(index)] : nullptr;
    }
    // The direct-call entry of a cached method; null when there is none
    // (none either when the direct-call flag was clear as the cache was
    // built). Made at the first ask on the main thread (null on other
    // threads until then).
    void* GetCompiledEntry(int index) const;
    const MethodMap& GetMethodMap() const { return m_MethodMap; }
    int GetMethodCacheSize() const { return int(m_MethodCache.size()); }

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetIsEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }

    const std::string& GetScriptClassName() const { return m_ClassName; }
    // Namespace "." class name, or the class name alone without a namespace.
    std::string GetScriptFullClassName() const;
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetClassNames(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);

    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    UInt32 GetPropertiesHash() const { return m_PropertiesHash; }

    // The method's parameters against the expected classes: count first, then
    // each declared class must accept its expected class (System.Object
    // accepts anything). A mismatch logs one script error with this script's
    // instance ID and gives false.
    bool CheckMethodSignature(MonoMethod* method, const MonoClass* const* expected, int count) const;

    static void RegisterClass();

private:
    void CollectMethods(MonoClass* klass);
    void BuildMethodCache();
    // Whether a message method's parameter fits the message; logs the reason
    // when not.
    bool CheckMessageMethod(MonoMethod* method, int messageID) const;
    void LogScriptError(const std::string& message) const;

    SInt32 m_ExecutionOrder;
    UInt32 m_PropertiesHash;
    MonoClass* m_Class;
    std::vector<MonoMethod*> m_MethodCache;
    mutable std::vector<void*> m_CompiledEntries;
    mutable std::vector<UInt8> m_EntryMade;
    MethodMap m_MethodMap;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kNotEditableMask);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kNotEditableMask);
    transfer.Transfer(m_ClassName, "m_ClassName", kNotEditableMask);
    transfer.Transfer(m_Namespace, "m_Namespace", kNotEditableMask);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kNotEditableMask);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);
}

// A script asset made at run time for a class that has none: a run-time
// instance ID, names from the class (assembly of the class's image),
// properties hash 0, entered into the scripting manager's scripts and bound
// (AfterLoad with kAfterLoadInstantiateOrCode). Null for a null class.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Networking reports every method of a bound script that carries the RPC
// attribute (the script and the method name); null until networking installs
// one.
typedef void (*RegisterRPCFunction)(MonoScript& script, const char* methodName);
void SetRegisterRPCFunction(RegisterRPCFunction function);
