#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/InstanceIDTableView.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class Object;

// How Object::Produce enters a new object into the instance-ID table.
enum ObjectCreationMode
{
    // A given ID is inserted under the table mutex; otherwise a run-time ID is
    // allocated under it.
    kCreateObjectDefault = 0,
    // Made by the loading thread: a given ID is stored but not inserted (the
    // main thread inserts it when it integrates the object).
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the table mutex.
    kCreateObjectDefaultNoLock = 2,
};

// The argument of AfterLoad: why the object is being woken up.
enum AfterLoadMode
{
    kAfterLoadDefault = 0,
    kAfterLoadFromDisk = 1,
    kAfterLoadThreadedFlag = 2,
    // Read by the loading thread and integrated on the main thread.
    kAfterLoadFromDiskThreaded = kAfterLoadFromDisk | kAfterLoadThreadedFlag,
    // Filled by a serialized copy, or set up by code.
    kAfterLoadInstantiateOrCode = 4,
    // The owning game object is being activated.
    kAfterLoadActivate = 8,
};

// The four hide-flag bits every object keeps.
enum HideFlags
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    // Never saved; the unused-asset collector treats such objects as roots.
    kDontSave = 4,
    kNotEditable = 8,
    kHideFlagsMask = 15,
};

typedef Object* (*ObjectFactory)(MemLabel label, ObjectCreationMode mode);
typedef void (*ClassCallbackFunction)();

// Declares the class-level identity every engine class carries: its base as
// Super, its class ID, its registry name and whether it is abstract.
#define DECLARE_OBJECT_CLASS(ClassName, SuperName, classID, isAbstract)                                                \
public:                                                                                                                \
    typedef SuperName Super;                                                                                           \
    static constexpr ClassID GetClassIDStatic()                                                                        \
    {                                                                                                                  \
        return (classID);                                                                                              \
    }                                                                                                                  \
    static const char* GetClassStringStatic()                                                                          \
    {                                                                                                                  \
        return #ClassName;                                                                                             \
    }                                                                                                                  \
    static constexpr bool IsAbstract()                                                                                 \
    {                                                                                                                  \
        return (isAbstract);                                                                                           \
    }                                                                                                                  \
    ClassID GetClassID() const override                                                                                \
    {                                                                                                                  \
        return (classID);                                                                                              \
    }

// The root of every engine object: identity (instance ID), the hide flags, the
// memory label it lives in, and its binding to a managed wrapper. Also holds the
// process-wide instance-ID table and the class registry.
class Object
{
public:
    // One registered class.
    struct ClassRecord
    {
        const ClassRecord* base = nullptr;
        ObjectFactory factory = nullptr;
        ClassID classID = kClassIDNone;
        std::string className;
        int size = 0;
        bool isAbstract = false;
    };

    // The start-up functions of one class ID; any may be null.
    struct ClassIDCallbacks
    {
        ClassCallbackFunction registerClass = nullptr;
        ClassCallbackFunction initClass = nullptr;
        ClassCallbackFunction cleanupClass = nullptr;
    };

    // The mode is only passed on; label is the label the object's memory came
    // from and is released with.
    Object(MemLabel label, ObjectCreationMode mode);
    // Erases the object from the instance-ID table (the caller holds the table
    // lock where other threads may look), unbinds the managed wrapper and sets
    // the instance ID to 0.
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual void AfterLoad(AfterLoadMode /*mode*/) {}
    // Runs on the loading thread right after the object was read there.
    virtual void AfterLoadThreaded() {}
    virtual void CheckConsistency() {}
    // Serialized fields back to their defaults.
    virtual void Reset() {}
    // Defaults that may consult other components.
    virtual void ResetFull() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    // Runs on the destination of a serialized copy before its AfterLoad.
    virtual void ClearCopiedLinks();
    virtual bool SkipReferencesInAssetGC() const { return false; }
    virtual ClassID GetClassID() const { return kClassIDObject; }
    // Keeps the low four bits.
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual bool IsScriptObject() const { return false; }
    // The transfer entry points, one per transfer kind.
    virtual void VirtualRedirectTransfer(BinaryWriteTransfer&) {}
    virtual void VirtualRedirectTransfer(BinaryReadTransfer&) {}
    virtual void VirtualRedirectTransfer(PPtrRemapTransfer&) {}
    virtual void VirtualRedirectTransfer(TypeTreeTransfer&) {}

    // Object has no fields; every class's field transfer starts with this.
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    static constexpr ClassID GetClassIDStatic() { return kClassIDObject; }
    static const char* GetClassStringStatic() { return "Object"; }
    static constexpr bool IsAbstract() { return true; }

    // The class ID the object stored when it was produced or entered the
    // instance-ID table (no virtual call); GetClassID for an object that did
    // neither, that is being destroyed, or whose class ID does not fit.
    ClassID GetStoredClassID() const
    {
        return m_StoredClassID != kNoStoredClassID ? ClassID(m_StoredClassID) : GetClassID();
    }
    // Whether the stored class ID is classID: one compare, for the common
    // case of a reference to an object of exactly its class. False also when
    // none is stored.
    bool HasStoredClassID(ClassID classID) const
    {
        return classID >= 0 && classID < ClassID(kNoStoredClassID) && m_StoredClassID == classID;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // For the persistent manager, which hands out file IDs; does not touch the
    // table.
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }
    bool IsPersistent() const { return m_IsPersistent != 0; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent ? 1 : 0; }
    MemLabel GetMemoryLabel() const { return m_MemLabel; }
    int GetHideFlags() const { return m_ObjectFlags & kHideFlagsMask; }
    // The eight mark bits of the unused-asset collector (flag bits 4-11).
    UInt32 GetMarkFlags() const { return (m_ObjectFlags >> 4) & 0xFFu; }
    void SetMarkFlags(UInt32 marks) { m_ObjectFlags = UInt16((m_ObjectFlags & ~0x0FF0u) | ((marks & 0xFFu) << 4)); }
    // The registry name of the object's class.
    const std::string& GetClassName() const;

    // Managed wrapper binding. A non-null wrapper is held by a pinned strong
    // handle; null unbinds (clears the wrapper's native pointer and frees the
    // handle).
    void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    ScriptingGCHandle GetScriptHandle() const { return m_ScriptHandle; }
    // Swaps the strong handle for a weak one so that a managed collection may
    // take the wrapper; the wrapper is no longer cached.
    void WeakenScriptingObject();
    // Makes the handle strong again when its wrapper survived; false when there
    // is no handle or the wrapper was collected (no handle is left then).
    bool PinScriptingObject();

    // The instance-ID table. Lookups on the main thread take no lock; other
    // threads use the locked forms.
    static void LockIDTable();
    static void UnlockIDTable();
    static void InsertIntoIDTable(Object* object);
    static void InsertIntoIDTableLocked(Object* object);
    // Gives the object the next run-time ID (-12, -14, ...) and inserts it.
    static void AllocateInstanceID(Object* object);
    static void AllocateInstanceIDLocked(Object* object);
    // Keeps run-time IDs clear of the file IDs handed out once the global
    // managers are loaded: the next run-time ID is at most -10002.
    static void MoveRunTimeIDCounterBelow();
    // Sets to 0 every ID that names a live object. The caller holds the lock.
    static void ClearLoadedInstanceIDs(InstanceID* instanceIDs, size_t count);
    // The table's bucket count; 0 before it is made.
    static size_t GetIDTableBucketCount();
    // Inline: every PPtr dereference comes here.
    static Object* LookupInstanceID(InstanceID instanceID);
    // Counts object destructions on every thread: when it has not changed
    // across a call, the call destroyed no object (a caller may skip looking
    // its own object up again).
    static UInt32 GetDestroyedObjectCount() { return ms_DestroyedObjectCount.load(std::memory_order_relaxed); }
    static Object* LookupInstanceIDLocked(InstanceID instanceID);
    // Loads the object from its file (positive IDs only); null otherwise.
    // Cold: the inline dereference keeps its own path free of the call.
    [[gnu::cold]] static Object* LoadFromPersistentManager(InstanceID instanceID);
    // Resolves a persistent reference: 0 gives null, else the table's entry,
    // else a load. Inline up to the load.
    static Object* IDToPointer(InstanceID instanceID);
    // IDToPointer for any thread.
    static Object* FindOrLoadObjectLocked(InstanceID instanceID);
    static bool IsInstanceIDAvailable(InstanceID instanceID);

    // Class registry: start-up registration.
    static void RegisterClassIDCallbacks(ClassID classID, ClassCallbackFunction registerClass,
                                         ClassCallbackFunction initClass, ClassCallbackFunction cleanupClass);
    // The register function of a class ID, or null.
    static ClassCallbackFunction GetRegisterClassFunction(ClassID classID);
    // Ignored for an ID that is already registered.
    static void RegisterClass(ClassID classID, ClassID baseClassID, const char* name, int size, ObjectFactory factory,
                              bool isAbstract);
    // Object's own register function.
    static void RegisterClass() { RegisterObjectClass(); }
    static void RegisterObjectClass();
    static void InitializeClassRegistry();
    static void CallClassInitCallbacks();
    static void CleanupClassRegistry();

    // Class registry: queries.
    static const ClassRecord* ClassIDToRecord(ClassID classID);
    // 0 for a class without a base; -1 for an unregistered ID.
    static ClassID ClassIDToBaseClassID(ClassID classID);
    // Empty for an unregistered ID.
    static const std::string& ClassIDToString(ClassID classID);
    // -1 when no class has the name.
    static ClassID StringToClassID(const std::string& name);
    // Every registered class deriving from base (base included), ascending.
    static void FindAllDerivedClasses(ClassID baseClassID, std::vector<ClassID>& out, bool onlyNonAbstract);

    // Creates an object of the class; null for an unregistered or abstract
    // class. AfterLoad is left to the caller.
    static Object* Produce(ClassID classID, InstanceID instanceID, MemLabel label, ObjectCreationMode mode);
    // Count (and optionally list) every live object deriving from the class;
    // main thread, no lock.
    static int FindAllDerivedObjects(ClassID baseClassID, std::vector<InstanceID>* out, bool sorted);
    static int FindAllDerivedObjectPointers(ClassID baseClassID, std::vector<Object*>* out, bool sorted);

    static int GetMaximumClassID() { return ms_MaximumClassID; }
    static const DynamicBitSet& GetDerivationMatrix() { return ms_DerivationMatrix; }

private:
    friend void RegisterMaximumClassID(int maximum);
    friend void DeleteObjectWithLabel(Object* object);

    // m_StoredClassID's value for "none stored".
    static constexpr UInt8 kNoStoredClassID = 255;
    static_assert(kMaximumClassID < kNoStoredClassID, "every engine class ID fits the stored byte");

    // 0 names no object; -1 and -2 are the table's empty and deleted keys,
    // which are never entered (a find of either finds nothing).
    static constexpr bool IsIDTableKey(InstanceID instanceID)
    {
        return instanceID != 0 && instanceID != -1 && instanceID != -2;
    }
    static void CreateIDTableIfNeeded();
    // Stores the class ID once, from the virtual GetClassID of the complete
    // object; an object that has one keeps it (no write after it is shared).
    static void StoreClassID(Object& object);

    // A dereference reads the ID and the stored class ID: both lie in the
    // object's first 16 bytes, so in one cache line (objects are 16-byte
    // aligned).
    InstanceID m_InstanceID;
    // GetClassID of the complete object, or kNoStoredClassID.
    UInt8 m_StoredClassID;
    UInt8 m_IsPersistent;
    // Bits 0-3 hide flags, 4-11 collector marks, 12-15 unused here.
    UInt16 m_ObjectFlags;
    MemLabel m_MemLabel;
    ScriptingGCHandle m_ScriptHandle;
    ScriptingObjectPtr m_CachedScriptingObject;

    // The instance-ID table's buckets. The table itself lives in Object.cpp,
    // made at class-registry initialisation and freed at its clean-up; only
    // the main thread changes it, under the table mutex, and refreshes this
    // view after each change (made, grown, shrunk, freed). Lookups on the
    // main thread read it without the mutex, other threads under it. Without
    // a table it shows one empty bucket.
    static InstanceIDTableView ms_IDTableView;
    static std::atomic<UInt32> ms_DestroyedObjectCount;
    static int ms_MaximumClassID;
    // Bit (derived * maximum + base) is set when base is derived or one of its
    // ancestors.
    static DynamicBitSet ms_DerivationMatrix;
};

static_assert(sizeof(void*) != 8 || sizeof(Object) == 32, "the stored class ID takes no room of its own");

// Forced inline: left to the compiler's size heuristics the lookup stays a
// call on every dereference, and the call and its second null test cost a
// measurable part of a find.
[[gnu::always_inline]] inline Object* Object::LookupInstanceID(InstanceID instanceID)
{
    return FindInInstanceIDTable(ms_IDTableView, instanceID);
}

[[gnu::always_inline]] inline Object* Object::IDToPointer(InstanceID instanceID)
{
    if (Object* object = LookupInstanceID(instanceID))
        return object;
    // Only positive IDs name objects in files.
    if (instanceID > 0) [[unlikely]]
        return LoadFromPersistentManager(instanceID);
    return nullptr;
}

// Bounds the derivation and support matrices; every class ID must be below it.
void RegisterMaximumClassID(int maximum);

// One bit test. IDs outside the registry's range derive from nothing.
inline bool IsDerivedFromClassID(ClassID derived, ClassID base)
{
    const unsigned maximum = unsigned(Object::GetMaximumClassID());
    if (unsigned(derived) >= maximum || unsigned(base) >= maximum)
        return false;
    return Object::GetDerivationMatrix().Test(size_t(derived) * maximum + size_t(base));
}

inline bool IsDerivedFrom(const Object* object, ClassID base)
{
    return IsDerivedFromClassID(object->GetStoredClassID(), base);
}

// The object as a T when it is not null and derives from T's class, else null.
template <class T> T* DynamicCast(Object* object)
{
    return object != nullptr && IsDerivedFrom(object, T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}

// Memory for a class's factory: size and alignment of T, allocated under the
// given label and recorded under the class's source file and line.
template <class T> Object* ConstructObjectWithLabel(MemLabel label, ObjectCreationMode mode, const char* file, int line)
{
    constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
    void* memory = AllocateWithLabel(sizeof(T), alignment, label, kAllocateOptionNone, file, line);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

// The body of a class's register function: registers the base first when it
// is missing, then the class itself.
template <class T> void RegisterDerivedClass(ObjectFactory factory)
{
    typedef typename T::Super Base;
    if (Object::ClassIDToRecord(Base::GetClassIDStatic()) == nullptr)
        Base::RegisterClass();
    Object::RegisterClass(T::GetClassIDStatic(), Base::GetClassIDStatic(), T::GetClassStringStatic(), int(sizeof(T)),
                          T::IsAbstract() ? nullptr : factory, T::IsAbstract());
}

// Runs the complete destructor and releases the memory under the object's own
// label. Null does nothing. Takes no lock.
void DeleteObjectWithLabel(Object* object);
// Detaches a persistent object from its file, then deletes it under the table
// lock. Null does nothing.
void DestroySingleObject(Object* object);

// Immediate destruction refuses while this process-wide flag is set. Raised
// around code that calls scripts while engine state must stay alive: the
// physics step's callbacks (whose name it bears), the scene's script
// callbacks, camera rendering and animation events.
void SetInsidePhysicsCallbacks(bool inside);
bool IsInsidePhysicsCallbacks();

// Raises the immediate-destruction guard for a scope of callbacks and puts
// back the value it had (a guard raised by an outer scope stays raised).
class ImmediateDestructionGuard
{
public:
    ImmediateDestructionGuard() : m_Saved(IsInsidePhysicsCallbacks()) { SetInsidePhysicsCallbacks(true); }
    ~ImmediateDestructionGuard() { SetInsidePhysicsCallbacks(m_Saved); }
    ImmediateDestructionGuard(const ImmediateDestructionGuard&) = delete;
    ImmediateDestructionGuard& operator=(const ImmediateDestructionGuard&) = delete;

private:
    bool m_Saved;
};
