/*
 * Keeps two lookups between the engine and the managed world: a table from class ID to managed
 * wrapper class, and a set of script references. A rebuild sizes the table, publishes its first
 * element through a file-level pointer for direct reads, then fills each registered class from the
 * loaded assemblies. Script searches share one walk that resolves the stored instance IDs and
 * drops dead entries as it goes. The table and the published pointer have to change together.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>

namespace
{
// Borrowed from the vector of the manager that last rebuilt its table. A reallocation of that
// vector would leave it dangling, so whoever resizes the vector must set this again.
MonoClass* const* gClassIDToClass = nullptr;

const char kEditorNamespace[] = "OrvexEditor";

struct ClassSearch
{
    const char* nameSpace;
    const char* name;
    MonoClass* found;
};

void SearchAssembly(void* assembly, void* userData)
{
    ClassSearch& search = *static_cast<ClassSearch*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    if (image == nullptr)
        return;
    // Every assembly is searched: the last one with the class wins.
    if (MonoClass* klass = mono_class_from_name(image, search.nameSpace, search.name))
        search.found = klass;
}

// Rejects a managed class that only shares its name with an engine class. With no engineObject
// nothing passes, and the whole table stays null.
bool IsWrapperClass(MonoClass* klass, MonoClass* engineObject)
{
    return klass != nullptr && engineObject != nullptr &&
           (klass == engineObject || mono_class_is_subclass_of(klass, engineObject, 1));
}

// The managed class of the class ID, else of its nearest base that has one.
MonoClass* FindEngineScriptClass(ClassID classID, MonoClass* engineObject)
{
    for (ClassID current = classID; current != kClassIDNone;)
    {
        const std::string& name = Object::ClassIDToString(current);
        MonoClass* klass = FindClassInLoadedAssemblies(kEngineNamespace, name.c_str());
        // The editor namespace is tried only when the engine namespace has no class of that name.
        // An engine-namespace class that fails the wrapper test sends the search on to the base
        // class instead.
        if (klass == nullptr)
            klass = FindClassInLoadedAssemblies(kEditorNamespace, name.c_str());
        if (IsWrapperClass(klass, engineObject))
            return klass;
        if (current == kClassIDObject)
            return nullptr;
        current = Object::ClassIDToBaseClassID(current);
    }
    return nullptr;
}
} // namespace

ScriptingManager::ScriptingManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ScriptingManager::~ScriptingManager()
{
    // Withdraws the pointer only if it is this manager's own, so a table published later by
    // another manager stays reachable.
    if (!m_ClassIDToClass.empty() && gClassIDToClass == m_ClassIDToClass.data())
        gClassIDToClass = nullptr;
}

void ScriptingManager::RebuildClassIDToScriptClass()
{
    std::vector<ClassID> classIDs;
    Object::FindAllDerivedClasses(kClassIDObject, classIDs, false);
    ClassID highest = 0;
    for (ClassID classID : classIDs)
        highest = std::max(highest, classID);
    // IDs serve directly as indexes: registered IDs 1, 4 and 114 give 115 entries, and the gaps
    // stay null. The pointer is taken after this call because assign may move the storage.
    m_ClassIDToClass.assign(size_t(highest) + 1, nullptr);
    gClassIDToClass = m_ClassIDToClass.data();

    MonoClass* engineObject = FindClassInLoadedAssemblies(kEngineNamespace, "Object");
    for (ClassID classID : classIDs)
        m_ClassIDToClass[size_t(classID)] = FindEngineScriptClass(classID, engineObject);
}

void ScriptingManager::ClearClassIDTable()
{
    m_ClassIDToClass.clear();
    gClassIDToClass = nullptr;
}

MonoClass* ScriptingManager::ClassIDToScriptClass(ClassID classID) const
{
    if (classID < 0 || size_t(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[size_t(classID)];
}

void ScriptingManager::RegisterScript(Object* script)
{
    if (script != nullptr)
    {
        PPtr<MonoScript> reference;
        // Stores the instance ID, not the address, so a script that has gone is noticed on
        // look-up.
        reference.SetInstanceID(script->GetInstanceID());
        m_Scripts.insert(reference);
    }
}

template <class Matches> Object* ScriptingManager::FindScript(Matches matches)
{
    for (ScriptSet::iterator it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        Object* script = Object::IDToPointer(it->GetInstanceID());
        if (script == nullptr)
        {
            // erase returns the next entry, so the loop must not advance again. Entries behind a
            // match are not visited and may stay stale.
            it = m_Scripts.erase(it);
            continue;
        }
        if (matches(script))
            return script;
        ++it;
    }
    return nullptr;
}

Object* ScriptingManager::FindScriptByClass(MonoClass* klass)
{
    // Without a host or a class nothing matches, but the walk still drops dead entries.
    ScriptingHostInterface* host = GetScriptingHost();
    return FindScript(
        [&](Object* script)
        {
            return host != nullptr && klass != nullptr &&
                   host->GetScriptClass(script) == reinterpret_cast<ScriptingClassPtr>(klass);
        });
}

Object* ScriptingManager::FindScriptByClassName(const std::string& className)
{
    ScriptingHostInterface* host = GetScriptingHost();
    return FindScript([&](Object* script) { return host != nullptr && host->GetScriptClassName(script) == className; });
}

MonoClass* const* GetClassIDToScriptClassTable()
{
    return gClassIDToClass;
}

ScriptingManager& GetScriptingManager()
{
    return static_cast<ScriptingManager&>(GetGameManager(ManagerContext::kMonoManager));
}

ScriptingManager* GetScriptingManagerIfExists()
{
    return static_cast<ScriptingManager*>(GetGameManagerIfExists(ManagerContext::kMonoManager));
}

MonoClass* FindClassInLoadedAssemblies(const char* nameSpace, const char* name)
{
    ClassSearch search{nameSpace, name, nullptr};
    mono_assembly_foreach(&SearchAssembly, &search);
    return search.found;
}
