/*
 * Frees loaded engine objects that nothing refers to, by marking outwards from a set of roots and
 * then deleting what stayed unmarked. GarbageCollectSharedAssets drives the run: native references
 * are traced first, then managed wrappers are weakened and collected, and objects whose wrappers
 * survived go through the same collector a second time. The phases pass their results on through
 * the mark bits of the objects, so clearing, both marking passes and the sweep must follow in that
 * order. UnloadObjects and DumpUnloadOverview read the same bits and need a finished marking to go
 * by.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

#include <map>
#include <string>

namespace
{
// The flags of the collector's reference walk; classes may test them to
// leave out references that must not keep assets alive.
const int kGarbageCollectionTransferFlags = 0x2002000;

// Files of the engine's own resources: their objects are never unloaded by
// design and are counted apart in the overview.
const char kEditorResourcesPath[] = "library/orvex editor resources";
const char kDefaultResourcesPath[] = "library/orvex default resources";

// True when at least one bit of the mask is set, so a combined mask does not test for all of its
// bits.
bool HasMark(const Object& object, UInt32 mark)
{
    return (object.GetMarkFlags() & mark) != 0;
}

// Keeps the bits already there: an object at 0x4 that is later reached and traced ends at 0x7, so
// the sweep still sees that its managed instance was lost.
void AddMark(Object& object, UInt32 mark)
{
    object.SetMarkFlags(object.GetMarkFlags() | mark);
}

// Without player settings the level is 0, which leaves all diagnostics off.
int GetDiagnosticsLevel()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->GetDebugUnloadMode() : 0;
}

int CountLiveObjects()
{
    return Object::FindAllDerivedObjectPointers(kClassIDObject, nullptr, false);
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}

// The live game object of a component; looked up, never loaded.
Object* LiveGameObjectOf(Object& object)
{
    const Orvex::Component* component = dynamic_cast<const Orvex::Component*>(&object);
    return component != nullptr ? Object::LookupInstanceID(component->GetGameObjectInstanceID()) : nullptr;
}

void PrintUnloading(const Object& object)
{
    PrintConsole("Unloading %s (%s)\n", object.GetName(), object.GetClassName().c_str());
}
} // namespace

// GarbageCollector -----------------------------------------------------------

GarbageCollector::GarbageCollector(int diagnosticsLevel) : m_DiagnosticsLevel(diagnosticsLevel)
{
}

// Runs inside the VirtualRedirectTransfer call of Process, once for a reference the transfer hands
// over. ID 0 means no reference. The reached test ends cycles: with A referring to B and B back to
// A, A is already reached when B is traced and is not pushed again.
InstanceID GarbageCollector::GenerateInstanceID(InstanceID instanceID, int /*metaFlags*/)
{
    if (instanceID == 0)
        return instanceID;
    Object* object = Object::LookupInstanceID(instanceID);
    if (object != nullptr && !HasMark(*object, kGCMarkReached))
        Mark(*object);
    return instanceID;
}

// Does not test whether the object was reached before, so callers check that first. The reached
// bit is set when the object is pushed, not when it is popped; an object referred to twice in
// between therefore sits on the stack once.
void GarbageCollector::Mark(Object& object)
{
    if (object.SkipReferencesInAssetGC())
    {
        // Sets traced without pushing the object, so nothing it refers to is kept alive on its
        // account.
        AddMark(object, kGCMarkReached | kGCMarkTraced);
        return;
    }
    AddMark(object, kGCMarkReached);
    m_WorkStack.push_back(&object);
}

void GarbageCollector::Process(const std::vector<Object*>& roots, bool firstPass)
{
    for (Object* root : roots)
    {
        if (m_DiagnosticsLevel > 1)
            PrintConsole("Root %s %s\n", root->GetClassName().c_str(), root->GetName());
        // Persistent game objects, which are roots only when they are DontSave, take the other
        // branch and have their references followed in the ordinary way.
        if (firstPass && IsDerivedFrom(root, kClassIDGameObject) && !root->IsPersistent())
        {
            // The scene's game objects are all roots: a Transform's parent and
            // children are roots already and need no following.
            AddMark(*root, kGCMarkReached | kGCMarkTraced);
            const Orvex::GameObject& gameObject = static_cast<const Orvex::GameObject&>(*root);
            for (const Orvex::GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
            {
                Object* component = Object::LookupInstanceID(pair.component.GetInstanceID());
                // A component may have been reached already, either as a root of its own or
                // through an earlier entry; marking it again would trace it twice.
                if (component == nullptr || HasMark(*component, kGCMarkReached))
                    continue;
                if (pair.classID == kClassIDTransform)
                    AddMark(*component, kGCMarkReached | kGCMarkTraced);
                else
                    Mark(*component);
            }
        }
        else if (!HasMark(*root, kGCMarkReached))
            Mark(*root);
    }

    PPtrRemapTransfer transfer(this, kGarbageCollectionTransferFlags, false);
    while (!m_WorkStack.empty())
    {
        Object* object = m_WorkStack.back();
        // Popped before the transfer, because the transfer pushes newly found objects onto this
        // same stack. The explicit stack also keeps long reference chains from nesting calls.
        m_WorkStack.pop_back();
        if (m_DiagnosticsLevel > 1)
            PrintConsole("Dependency %s %s\n", object->GetClassName().c_str(), object->GetName());
        m_Current = object;
        object->VirtualRedirectTransfer(transfer);
        AddMark(*object, kGCMarkReached | kGCMarkTraced);
    }
    m_Current = nullptr;
}

// The run -------------------------------------------------------------------------

void UnloadObjects(const std::vector<InstanceID>& instanceIDs, ClassID classID)
{
    const int diagnosticsLevel = GetDiagnosticsLevel();
    // The list holds IDs, so an object that went away with an earlier deletion looks up as null
    // and is skipped instead of being touched through a stale pointer.
    for (InstanceID instanceID : instanceIDs)
    {
        Object* object = Object::LookupInstanceID(instanceID);
        if (object == nullptr || !IsDerivedFrom(object, classID) || HasMark(*object, kGCMarkTraced) ||
            IsDontSave(*object))
            continue;
        if (diagnosticsLevel > 1)
            PrintUnloading(*object);
        DeleteObjectWithLabel(object);
    }
}

void DumpUnloadOverview()
{
    PersistentManager* persistentManager = GetPersistentManager();
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDObject, &objects, false);

    std::map<ClassID, int> classCounts;
    int assets = 0;
    int referencedByManaged = 0;
    int referencedByNative = 0;
    int referencedByBoth = 0;
    int sceneObjects = 0;
    int builtinResources = 0;
    int dontSave = 0;
    for (Object* object : objects)
    {
        // Built-in resources leave the loop early and so appear neither in the class counts nor in
        // the asset total.
        if (persistentManager != nullptr && object->IsPersistent())
        {
            const std::string path = persistentManager->GetPathNameOfInstanceID(object->GetInstanceID());
            if (path == kEditorResourcesPath || path == kDefaultResourcesPath)
            {
                ++builtinResources;
                continue;
            }
        }
        ++classCounts[object->GetClassID()];
        // DontSave is tested first, so a persistent DontSave object counts there and not as an
        // asset; the three totals do not overlap.
        if (IsDontSave(*object))
            ++dontSave;
        else if (object->IsPersistent())
        {
            ++assets;
            // Splits the assets without overlap: of 10 assets, 6 without a wrapper, 1 marked
            // managed-only and 3 others print as Managed 1, C++ 6, Both 3. An asset without a
            // wrapper that was reached through a managed-only object still counts as C++.
            if (object->GetCachedScriptingObject() == nullptr)
                ++referencedByNative;
            else if (HasMark(*object, kGCMarkManagedOnly))
                ++referencedByManaged;
            else
                ++referencedByBoth;
        }
        else
            ++sceneObjects;
    }

    PrintConsole("\n\nDumping class types:\n");
    for (const std::pair<const ClassID, int>& entry : classCounts)
        PrintConsole("\tClass: %s Count: %d\n", Object::ClassIDToString(entry.first).c_str(), entry.second);
    PrintConsole("\n\n --- Resources.UnloadUnusedAssets overview\n");
    PrintConsole("Assets: %d (In memory because a script or component references it)\n", assets);
    PrintConsole("\tReferenced by Managed: %d C++: %d Both: %d\n", referencedByManaged, referencedByNative,
                 referencedByBoth);
    PrintConsole("Scene Objects: %d (Does it increase? User probably called DontDestroyOnLoad) \n", sceneObjects);
    PrintConsole("Builtin resources: %d (Referenced by scene objects, they are never unloaded by design. Maximum 2-3 "
                 "mb)\n",
                 builtinResources);
    PrintConsole("Objects with HideFlags.DontSave: %d\n", dontSave);
}

void GarbageCollectSharedAssets(bool includeManagedReferences)
{
    PlatformClock& clock = GetPlatformClock();
    const double start = clock.GetTimeSinceStartup();
    ScriptingHostInterface* host = GetScriptingHost();
    if (includeManagedReferences && host != nullptr)
        host->ClearCachedGUILayouts();
    const int diagnosticsLevel = GetDiagnosticsLevel();
    // Taken before anything is deleted, for the summary line: 5200 objects here and 4900 at the
    // end print as 300 unloaded.
    const int before = CountLiveObjects();

    // Roots and working lists; every mark of the previous run is cleared.
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDObject, &objects, false);
    std::vector<Object*> withWrapper;
    std::vector<Object*> gameObjects;
    std::vector<Object*> roots;
    for (Object* object : objects)
    {
        // A traced bit left from the last run would make the sweep spare an object that is no
        // longer used.
        object->SetMarkFlags(0);
        if (object->GetCachedScriptingObject() != nullptr)
            withWrapper.push_back(object);
        // Listed whether they are roots or not, because the sweep needs the unreached ones to
        // delete them together with their components. A persistent game object is a root only when
        // it is DontSave.
        if (IsDerivedFrom(object, kClassIDGameObject))
        {
            gameObjects.push_back(object);
            if (!object->IsPersistent() || IsDontSave(*object))
                roots.push_back(object);
        }
        else if (IsDerivedFrom(object, kClassIDAssetBundle) || IsDontSave(*object))
            roots.push_back(object);
    }
    const ManagerContext& context = GetManagerContext();
    // A manager may already be in the list as a DontSave object; the reached test in Process makes
    // the duplicate harmless.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (context.m_Managers[slot] != nullptr)
            roots.push_back(context.m_Managers[slot]);
    }

    GarbageCollector collector(diagnosticsLevel);
    collector.Process(roots, true);

    // Managed references: what managed code alone still holds survives a
    // full managed collection while the engine's own handles are weak.
    std::vector<Object*> weakened;
    for (Object* object : withWrapper)
    {
        // A script behaviour that native references keep alive holds on to its strong handle,
        // since the collection below could otherwise take the managed instance of an object that
        // stays.
        if (IsDerivedFrom(object, kClassIDMonoBehaviour) && HasMark(*object, kGCMarkTraced))
            continue;
        object->WeakenScriptingObject();
        weakened.push_back(object);
    }
    // A collection may move the wrappers that update passes call directly.
    if (!weakened.empty())
        InvalidateBehaviourDirectCalls();
    if (host != nullptr)
        host->FullManagedCollection();
    for (Object* object : weakened)
    {
        if (!object->PinScriptingObject())
        {
            // Only behaviours untraced by the first pass get here. The second pass may still reach
            // one, for example through an object that managed code holds, and the sweep then has
            // to replace the lost instance.
            if (IsDerivedFrom(object, kClassIDMonoBehaviour))
                AddMark(*object, kGCMarkLostManagedInstance);
            continue;
        }
        // The wrapper is pinned again in either case, but without managed references it does not
        // count as a reason to keep the object.
        if (!includeManagedReferences)
            continue;
        if (diagnosticsLevel > 1)
            PrintConsole("Mono references %s (%s)", object->GetName(), object->GetClassName().c_str());
        // Must come before Mark, which can set the traced bit at once and would then hide that
        // native references had not reached the object.
        if (diagnosticsLevel >= 1 && !HasMark(*object, kGCMarkTraced))
            AddMark(*object, kGCMarkManagedOnly);
        if (!HasMark(*object, kGCMarkReached))
            collector.Mark(*object);
    }
    // No new roots are needed: the loop above has left its objects on the collector's work stack,
    // and this call empties it.
    collector.Process(std::vector<Object*>(), false);

    // The sweep. The persistent manager's file lock is taken first: reloading
    // and closing files below take it, and it comes before the ID table in
    // the lock order.
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager != nullptr)
        persistentManager->Lock();
    Object::LockIDTable();

    // Unreached game objects go with their components, without messages.
    for (Object* object : gameObjects)
    {
        if (HasMark(*object, kGCMarkTraced))
            continue;
        const Orvex::GameObject& gameObject = static_cast<const Orvex::GameObject&>(*object);
        // Components go before the game object because the list being walked belongs to it. The
        // walk also needs that list to stay unchanged while the components are deleted.
        for (const Orvex::GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
            DeleteObjectWithLabel(Object::LookupInstanceID(pair.component.GetInstanceID()));
        DeleteObjectWithLabel(object);
    }

    std::vector<InstanceID> toUnload;
    std::vector<InstanceID> scriptsToUnload;
    std::vector<InstanceID> scriptsToRebuild;
    // Gathered again because the earlier list still holds pointers to the game objects and
    // components just deleted. From here on only IDs are noted, and deleting waits until this loop
    // is over.
    objects.clear();
    Object::FindAllDerivedObjectPointers(kClassIDObject, &objects, false);
    for (Object* object : objects)
    {
        const bool traced = HasMark(*object, kGCMarkTraced);
        if (IsDerivedFrom(object, kClassIDMonoBehaviour))
        {
            // A behaviour without a live game object stands on its own, so the loop over game
            // objects could not remove it; an untraced one is unloaded through the host instead of
            // through UnloadObjects.
            Object* gameObject = LiveGameObjectOf(*object);
            if (gameObject == nullptr && !traced)
            {
                scriptsToUnload.push_back(object->GetInstanceID());
                continue;
            }
            if (HasMark(*object, kGCMarkLostManagedInstance))
            {
                if (gameObject != nullptr && host != nullptr)
                    host->RebuildMonoInstance(object);
                scriptsToRebuild.push_back(object->GetInstanceID());
                continue;
            }
        }
        if (traced)
            continue;
        // The untraced game objects known at the start of the run are gone by now, so one that
        // turns up here is reported and left alone.
        if (IsDerivedFrom(object, kClassIDGameObject))
            ErrorStringObject("Marking game object for unloading BUG", object->GetInstanceID());
        else
            toUnload.push_back(object->GetInstanceID());
    }

    for (InstanceID instanceID : scriptsToUnload)
    {
        Object* object = Object::LookupInstanceID(instanceID);
        if (object == nullptr)
            continue;
        if (diagnosticsLevel > 1)
            PrintUnloading(*object);
        // With a host present, its answer decides: false leaves the behaviour undeleted.
        if (host == nullptr || host->WillUnloadBehaviour(object))
            DeleteObjectWithLabel(object);
    }

    // The new managed instances get their field values from the file again.
    for (InstanceID instanceID : scriptsToRebuild)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            continue;
        if (LiveGameObjectOf(*object) == nullptr)
            DeleteObjectWithLabel(object);
        else if (persistentManager != nullptr)
            persistentManager->ReloadFromDisk(object);
    }

    // The base class as filter lets every listed object through.
    UnloadObjects(toUnload, kClassIDObject);
    // Runs after the deletions and before the next run clears the marks, so it counts survivors by
    // the bits that kept them.
    if (diagnosticsLevel >= 1)
        DumpUnloadOverview();

    const int after = CountLiveObjects();
    if (persistentManager != nullptr)
        persistentManager->UnloadNonDirtyStreams();
    // Released in the reverse of the order in which the locks were taken.
    Object::UnlockIDTable();
    if (persistentManager != nullptr)
        persistentManager->Unlock();

    const double milliseconds = (clock.GetTimeSinceStartup() - start) * 1000.0;
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d. Operation took %f ms.\n",
                 before - after, after, milliseconds);
}
