#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

class Object;

// The managed wrapper object of an engine object, as the scripting host hands
// it out. Opaque to the object model: only the host knows its layout.
struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;

// A managed-runtime GC handle; 0 is no handle.
typedef UInt32 ScriptingGCHandle;

// A managed class as the scripting host hands it out. Opaque to the object
// model; two pointers are equal exactly when they name the same class.
struct ScriptingClass;
typedef ScriptingClass* ScriptingClassPtr;

// What a script asset (a MonoScript) knows about the class it names.
enum ScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeNotDerived = 2,
    kScriptTypeClassNotFound = 4,
    kScriptTypeClassIsAbstract = 5,
};

// What the object model needs of the scripting host to keep an object's managed
// wrapper alive or let it go. The scripting host implements it over the managed
// runtime and installs it at start-up; tests install an in-memory one.
class ScriptingHostInterface
{
public:
    virtual ~ScriptingHostInterface();

    // A strong handle that pins the wrapper in memory.
    virtual ScriptingGCHandle NewPinnedStrongHandle(ScriptingObjectPtr wrapper) = 0;
    // A weak handle whose target stays readable while the wrapper is being
    // finalised (it tracks resurrection).
    virtual ScriptingGCHandle NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper) = 0;
    virtual void FreeHandle(ScriptingGCHandle handle) = 0;
    // The handle's target; null once a weak handle's wrapper was collected.
    virtual ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) = 0;
    // Clears the wrapper's pointer to its native object, so that managed code
    // sees the object as gone.
    virtual void ClearNativeObjectPointer(ScriptingObjectPtr wrapper) = 0;

    // Script components, as the rules for adding and removing components see
    // them. `script` is a MonoScript (class 115), `behaviour` a MonoBehaviour
    // (class 114). The defaults answer as a host without any script classes.

    // The script's ScriptType (default: kScriptTypeClassNotFound).
    virtual int GetScriptType(Object* script);
    // Whether the script is an editor-only script (default: false).
    virtual bool IsEditorScript(Object* script);
    // The managed class the script is bound to, null when unbound.
    virtual ScriptingClassPtr GetScriptClass(Object* script);
    // The name of the class the script names, bound or not (default: "").
    virtual std::string GetScriptClassName(Object* script);
    // The behaviour's script (its m_Script), null when it has none.
    virtual Object* GetBehaviourScript(Object* behaviour);
    // The managed class of the behaviour's script, null when it has none.
    virtual ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour);
    // True once the behaviour's WillDestroyComponent has run.
    virtual bool IsBehaviourBeingDestroyed(Object* behaviour);
    // Binds the behaviour to the script (null unbinds) and rebuilds its
    // managed instance for the script's class.
    virtual void SetBehaviourScript(Object* behaviour, Object* script);

    // Managed class queries.
    virtual std::string GetClassName(ScriptingClassPtr klass);
    virtual std::string GetClassNamespace(ScriptingClassPtr klass);
    // The interface bit (0x20) of the class's type attributes.
    virtual bool IsInterfaceClass(ScriptingClassPtr klass);
    // A generic type definition or an instance of one.
    virtual bool IsGenericClass(ScriptingClassPtr klass);
    // True when klass is base or derives from it.
    virtual bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base);
    // The managed engine class bound to a native class, null when none.
    virtual ScriptingClassPtr ClassIDToScriptingClass(ClassID classID);
    // The component classes the class declares it requires, through the
    // engine's AttributeHelperEngine.GetRequiredComponents: the class of each
    // non-null type of the returned array, in array order. False (and out
    // left empty) when the method returns null.
    virtual bool GetRequiredComponents(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
    // The scripting manager's script for a class, or for a class name; null
    // when it has none.
    virtual Object* FindScriptByClass(ScriptingClassPtr klass);
    virtual Object* FindScriptByClassName(const std::string& className);
    // A script made at run time for a class that has none yet, entered into
    // the scripting manager's scripts and bound; null when none can be made
    // (default: null).
    virtual Object* CreateScriptForClass(ScriptingClassPtr klass);

    // The unused-asset collector's managed pass. The defaults answer as a
    // host whose managed heap holds nothing of its own.

    // A full collection of the managed heap, now (default: nothing).
    virtual void FullManagedCollection();
    // Calls GUILayoutUtility.ClearCachedLayouts when the scripting manager
    // found that method; a managed exception is logged, not passed on
    // (default: nothing).
    virtual void ClearCachedGUILayouts();
    // Gives a script behaviour (class 114) whose managed instance was
    // collected a new one of its script's class (default: nothing).
    virtual void RebuildMonoInstance(Object* behaviour);
    // Before a script behaviour is unloaded: a behaviour script gets its
    // disable callbacks; true when the behaviour may be deleted, which is
    // when it has no script or no managed instance, or its managed instance
    // is still bound to it afterwards (default: true).
    virtual bool WillUnloadBehaviour(Object* behaviour);
};

// The installed host, or null before the scripting host starts (and after it
// shut down). The caller keeps ownership.
ScriptingHostInterface* GetScriptingHost();
void SetScriptingHost(ScriptingHostInterface* host);
