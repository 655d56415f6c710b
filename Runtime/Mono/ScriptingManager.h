#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <set>
#include <string>
#include <vector>

class MonoScript;

// Script assets are kept by reference; their class lives with the script
// component, the set only names it in type trees.
template <> inline const char* PPtr<MonoScript>::GetTypeString()
{
    return "PPtr<MonoScript>";
}

// What the engine keeps of the managed scripting world: every script asset
// of the player and the managed wrapper class of each engine class. Not an
// engine class of its own: MonoManager is the one that is made.
class ScriptingManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    typedef std::set<PPtr<MonoScript>, std::less<PPtr<MonoScript>>, STLAllocator<PPtr<MonoScript>, kMemScriptManager>>
        ScriptSet;

    ScriptingManager(MemLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Sizes the class-ID table to the highest registered class ID + 1 and maps
    // each class to the managed class of its nearest ancestor that has one.
    virtual void RebuildClassIDToScriptClass();
    // A new managed object of the class in the current domain, no constructor
    // run; null for a null class.
    virtual MonoObject* CreateInstance(MonoClass* klass) = 0;

    // The managed class of a registered class ID (null when none or beyond
    // the table).
    MonoClass* ClassIDToScriptClass(ClassID classID) const;
    int GetClassIDTableSize() const { return int(m_ClassIDToClass.size()); }

    void RegisterScript(Object* script);
    // The first script in ID order bound to the class (by class name); script
    // entries that no longer resolve are dropped on the way. Null when none.
    Object* FindScriptByClass(MonoClass* klass);
    Object* FindScriptByClassName(const std::string& className);
    const ScriptSet& GetScripts() const { return m_Scripts; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // Empties the class-ID table and updates the fast pointer.
    void ClearClassIDTable();

    ScriptSet m_Scripts;
    std::vector<MonoClass*> m_ClassIDToClass;

private:
    template <class Matches> Object* FindScript(Matches matches);
};

template <class TransferFunction> void ScriptingManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Scripts, "m_Scripts");
}

// The first element of the class-ID table, for lookups on hot paths; null
// while the table is empty.
MonoClass* const* GetClassIDToScriptClassTable();

// The scripting manager: the MonoManager of manager-context slot 5.
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerIfExists();

// Looks a class up by namespace and name in every assembly loaded in the
// root domain; when several have it, the last one loaded wins.
MonoClass* FindClassInLoadedAssemblies(const char* nameSpace, const char* name);
