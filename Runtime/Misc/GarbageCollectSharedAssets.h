#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <vector>

class Object;

// The collector's marks, as Object::GetMarkFlags shows them (object flag
// bits 4 to 7). All eight mark bits are cleared on every object when a run
// starts; a run leaves every survivor reached and traced.
enum GarbageCollectorMark : UInt32
{
    // The object is alive.
    kGCMarkReached = 0x1,
    // Its references have been followed, or are not to be followed.
    kGCMarkTraced = 0x2,
    // A script behaviour whose managed instance was collected.
    kGCMarkLostManagedInstance = 0x4,
    // Reached only through managed references (recorded only while the
    // diagnostics are on).
    kGCMarkManagedOnly = 0x8,
};

// Marks every object reachable from a set of roots. Tracing an object runs
// its reference transfer with this collector as the functor: every
// reference names a live object to mark (objects are looked up, never
// loaded) and is handed back unchanged. Lives on the stack of one run; main
// thread only.
class GarbageCollector : public GenerateIDFunctor
{
public:
    // diagnosticsLevel above 1 prints every root and traced dependency.
    explicit GarbageCollector(int diagnosticsLevel);

    // GenerateIDFunctor: marks the live object of a reference.
    InstanceID GenerateInstanceID(InstanceID instanceID, int metaFlags) override;

    // Reaches the object. One that skips its references in the collector
    // (textures, meshes, bundles, the resource manager, the script mapper,
    // ...) is traced at once; any other waits on the work stack.
    void Mark(Object& object);
    // Marks the roots, then traces until the work stack is empty. In the first
    // pass a scene game object root is traced at once together with its
    // components (its Transform without following parent and children).
    void Process(const std::vector<Object*>& roots, bool firstPass);

private:
    std::vector<Object*, STLAllocator<Object*, kMemGarbageCollectorTemp>> m_WorkStack;
    Object* m_Current = nullptr;
    int m_DiagnosticsLevel;
};

// Frees every engine object that nothing needs any more and closes the
// serialized files that can be reopened from disk (files from memory stay).
// Roots: scene game objects, DontSave objects, asset bundles (kept, but they
// do not keep their assets), the game managers and, with
// includeManagedReferences, the objects managed code still references. Ends
// with a summary line on the console; the player settings'
// "debugUnloadMode" adds an overview (1) and lists every root, dependency
// and unloaded object (2). Main thread only; objects the loading thread has
// read but not integrated are left alone.
void GarbageCollectSharedAssets(bool includeManagedReferences);
// Deletes every listed live object that derives from classID, is not traced
// and is not DontSave.
void UnloadObjects(const std::vector<InstanceID>& instanceIDs, ClassID classID);
// The diagnostic overview of what is loaded and why, on the console.
void DumpUnloadOverview();
