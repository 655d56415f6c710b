#include "Runtime/BaseClasses/Object.h"

#include "Runtime/BaseClasses/InstanceIDHash.h"
#include "Runtime/BaseClasses/InstanceIDToObjectMap.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include <sparsehash/dense_hash_map>

int Object::ms_MaximumClassID = 0;
DynamicBitSet Object::ms_DerivationMatrix;

namespace
{
// The one instance-ID table; see Object::ms_IDTableView.
InstanceIDToObjectMap* gIDTable = nullptr;

// What the view shows while there is no table: one bucket, empty.
const std::pair<const InstanceID, Object*> kNoTableBuckets[1] = {{kEmptyInstanceIDKey, nullptr}};

// The table's buckets for the inline lookup: its end iterator points one past
// the last bucket.
InstanceIDTableView ViewOfIDTable(const InstanceIDToObjectMap* table)
{
    if (table == nullptr)
        return InstanceIDTableView{kNoTableBuckets, 0};
    const size_t bucketCount = table->bucket_count();
    return InstanceIDTableView{table->end().pos - bucketCount, bucketCount - 1};
}

// The table starts with this many buckets. dense_hash_map keeps its load at
// most one half and takes the smallest power of two above twice the size hint,
// so the hint is the largest entry count those buckets hold without growing.
// Every bucket is written when the table is made: a larger start would touch
// memory that start-up does not need.
const size_t kInitialIDTableBuckets = 131072;
const size_t kInitialIDTableSizeHint = kInitialIDTableBuckets / 2 - 1;
const InstanceID kRunTimeIDCounterFloor = -10000;

// The counter is decremented by 2 before each use: the first run-time ID is -12.
InstanceID gRunTimeIDCounter = -10;
bool gInsidePhysicsCallbacks = false;

// Function-local so that it exists before any static initialiser can reach it.
Mutex& IDTableMutex()
{
    static Mutex mutex;
    return mutex;
}

// The table's own settings: empty and deleted keys, and no shrinking of its
// own (ShrinkIDTableIfSparse does it).
void SetUpIDTable(InstanceIDToObjectMap& table)
{
    table.set_empty_key(kEmptyInstanceIDKey);
    table.set_deleted_key(kDeletedInstanceIDKey);
    table.min_load_factor(0.0f);
}

// The table shrinks when fewer than a fifth of its buckets are in use, by
// halving while that stays so, but never below its initial bucket count.
// dense_hash_map's own shrinking would go down to 32 buckets at the first
// insert after many objects died, and a level that makes as many again would
// pay every doubling on its way back up (a copy of the whole table and fresh
// pages each time).
void ShrinkIDTableIfSparse(InstanceIDToObjectMap& table)
{
    const size_t buckets = table.bucket_count();
    const size_t live = table.size();
    if (buckets <= kInitialIDTableBuckets || live * 5 >= buckets)
        return;
    size_t shrunkBuckets = buckets / 2;
    while (shrunkBuckets > kInitialIDTableBuckets && live * 5 < shrunkBuckets)
        shrunkBuckets /= 2;
    InstanceIDToObjectMap shrunk(shrunkBuckets / 2 - 1);
    SetUpIDTable(shrunk);
    shrunk.insert(table.begin(), table.end());
    table.swap(shrunk);
}

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Records by class ID; the name map's keys point at the records' own names.
std::map<ClassID, Object::ClassRecord> gClassRecords;
std::map<const char*, ClassID, CStringLess> gClassNameToID;
std::vector<Object::ClassIDCallbacks>* gClassCallbacks = nullptr;
DynamicBitSet gRegisteredClasses;

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}
} // namespace

// Constant-initialised: lookups made by static initialisers find nothing.
constinit InstanceIDTableView Object::ms_IDTableView = {kNoTableBuckets, 0};
constinit std::atomic<UInt32> Object::ms_DestroyedObjectCount{0};

Object::Object(MemLabel label, ObjectCreationMode /*mode*/)
    : m_InstanceID(0), m_StoredClassID(kNoStoredClassID), m_IsPersistent(0), m_ObjectFlags(0), m_MemLabel(label),
      m_ScriptHandle(0), m_CachedScriptingObject(nullptr)
{
}

Object::~Object()
{
    ms_DestroyedObjectCount.fetch_add(1, std::memory_order_relaxed);
    if (gIDTable != nullptr && IsIDTableKey(m_InstanceID))
    {
        InstanceIDToObjectMap::iterator found = gIDTable->find(m_InstanceID);
        if (found != gIDTable->end() && found->second == this)
        {
            gIDTable->erase(found);
            ShrinkIDTableIfSparse(*gIDTable);
            ms_IDTableView = ViewOfIDTable(gIDTable);
        }
    }

    if (m_CachedScriptingObject != nullptr)
        SetCachedScriptingObject(nullptr);
    else if (m_ScriptHandle != 0)
    {
        // A weak handle left by WeakenScriptingObject would otherwise leak.
        if (ScriptingHostInterface* host = GetScriptingHost())
            host->FreeHandle(m_ScriptHandle);
        m_ScriptHandle = 0;
    }

    m_InstanceID = 0;
}

void Object::ClearCopiedLinks()
{
    m_ObjectFlags = UInt16(m_ObjectFlags & ~UInt16(kHideFlagsMask));
}

void Object::SetHideFlags(int flags)
{
    m_ObjectFlags = UInt16((m_ObjectFlags & ~UInt16(kHideFlagsMask)) | (flags & kHideFlagsMask));
}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

// Managed wrapper binding ------------------------------------------------------

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    ScriptingHostInterface* host = GetScriptingHost();
    if (wrapper != nullptr)
    {
        if (host == nullptr)
        {
            ErrorStringObject("A managed wrapper cannot be bound to an object while no scripting host is running.",
                              m_InstanceID);
            return;
        }
        if (wrapper == m_CachedScriptingObject)
            return;
        // Rebinding: a previous wrapper lets go of this object first, and a
        // weak handle left from WeakenScriptingObject is released.
        if (m_CachedScriptingObject != nullptr)
            SetCachedScriptingObject(nullptr);
        else if (m_ScriptHandle != 0)
            host->FreeHandle(m_ScriptHandle);
        m_ScriptHandle = host->NewPinnedStrongHandle(wrapper);
        m_CachedScriptingObject = wrapper;
        return;
    }

    if (m_CachedScriptingObject == nullptr)
        return;
    if (host != nullptr)
    {
        host->ClearNativeObjectPointer(m_CachedScriptingObject);
        host->FreeHandle(m_ScriptHandle);
    }
    m_ScriptHandle = 0;
    m_CachedScriptingObject = nullptr;
}

void Object::WeakenScriptingObject()
{
    ScriptingHostInterface* host = GetScriptingHost();
    // Only a strong binding is weakened; a handle that is already weak stays.
    if (m_ScriptHandle == 0 || m_CachedScriptingObject == nullptr || host == nullptr)
        return;
    ScriptingObjectPtr target = host->GetHandleTarget(m_ScriptHandle);
    ScriptingGCHandle weakHandle = host->NewWeakHandleTrackingResurrection(target);
    SetCachedScriptingObject(nullptr);
    m_ScriptHandle = weakHandle;
}

bool Object::PinScriptingObject()
{
    ScriptingHostInterface* host = GetScriptingHost();
    if (m_ScriptHandle == 0 || host == nullptr)
        return false;
    ScriptingObjectPtr target = host->GetHandleTarget(m_ScriptHandle);
    host->FreeHandle(m_ScriptHandle);
    m_ScriptHandle = 0;
    // A strong binding's handle was just freed; rebinding below makes a new one.
    m_CachedScriptingObject = nullptr;
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    return true;
}

// The instance-ID table -----------------------------------------------------

void Object::CreateIDTableIfNeeded()
{
    if (gIDTable != nullptr)
        return;
    gIDTable = OrvexNew<InstanceIDToObjectMap>(kMemSTL, kInitialIDTableSizeHint);
    SetUpIDTable(*gIDTable);
    ms_IDTableView = ViewOfIDTable(gIDTable);
}

void Object::StoreClassID(Object& object)
{
    if (object.m_StoredClassID != kNoStoredClassID)
        return;
    const ClassID classID = object.GetClassID();
    if (classID >= 0 && classID < ClassID(kNoStoredClassID))
        object.m_StoredClassID = UInt8(classID);
}

void Object::LockIDTable()
{
    IDTableMutex().Lock();
}

void Object::UnlockIDTable()
{
    IDTableMutex().Unlock();
}

void Object::InsertIntoIDTable(Object* object)
{
    const InstanceID instanceID = object->GetInstanceID();
    if (!IsIDTableKey(instanceID))
    {
        ErrorString(Format("An object cannot be entered into the instance-ID table under the ID %d.", instanceID));
        return;
    }
    CreateIDTableIfNeeded();
    StoreClassID(*object);
    std::pair<InstanceIDToObjectMap::iterator, bool> inserted = gIDTable->insert(std::make_pair(instanceID, object));
    ms_IDTableView = ViewOfIDTable(gIDTable);
    Assert(inserted.second || inserted.first->second == object);
}

void Object::InsertIntoIDTableLocked(Object* object)
{
    MutexAutoLock lock(IDTableMutex());
    InsertIntoIDTable(object);
}

void Object::AllocateInstanceID(Object* object)
{
    gRunTimeIDCounter -= 2;
    object->m_InstanceID = gRunTimeIDCounter;
    InsertIntoIDTable(object);
}

void Object::AllocateInstanceIDLocked(Object* object)
{
    MutexAutoLock lock(IDTableMutex());
    AllocateInstanceID(object);
}

void Object::MoveRunTimeIDCounterBelow()
{
    MutexAutoLock lock(IDTableMutex());
    if (gRunTimeIDCounter > kRunTimeIDCounterFloor)
        gRunTimeIDCounter = kRunTimeIDCounterFloor;
}

void Object::ClearLoadedInstanceIDs(InstanceID* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (LookupInstanceID(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

size_t Object::GetIDTableBucketCount()
{
    return gIDTable != nullptr ? gIDTable->bucket_count() : 0;
}

Object* Object::LookupInstanceIDLocked(InstanceID instanceID)
{
    MutexAutoLock lock(IDTableMutex());
    return LookupInstanceID(instanceID);
}

Object* Object::LoadFromPersistentManager(InstanceID instanceID)
{
    PersistentManagerInterface* persistentManager = GetPersistentManagerInterface();
    if (instanceID <= 0 || persistentManager == nullptr)
        return nullptr;
    return persistentManager->ReadObject(instanceID);
}

Object* Object::FindOrLoadObjectLocked(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Thread::CurrentThreadIsMainThread())
        return IDToPointer(instanceID);

    if (Object* object = LookupInstanceIDLocked(instanceID))
        return object;
    PersistentManagerInterface* persistentManager = GetPersistentManagerInterface();
    return persistentManager != nullptr ? persistentManager->ReadObjectThreaded(instanceID) : nullptr;
}

bool Object::IsInstanceIDAvailable(InstanceID instanceID)
{
    if (LookupInstanceID(instanceID) != nullptr)
        return true;
    PersistentManagerInterface* persistentManager = GetPersistentManagerInterface();
    return persistentManager != nullptr && persistentManager->IsInstanceIDLoadable(instanceID);
}

// Class registry -------------------------------------------------------------

void RegisterMaximumClassID(int maximum)
{
    Object::ms_MaximumClassID = maximum;
}

void Object::RegisterClassIDCallbacks(ClassID classID, ClassCallbackFunction registerClass,
                                      ClassCallbackFunction initClass, ClassCallbackFunction cleanupClass)
{
    if (classID < 0)
    {
        ErrorString(Format("ClassID: %d cannot be registered: class IDs are never negative.", classID));
        return;
    }
    if (gClassCallbacks == nullptr)
        gClassCallbacks = new std::vector<ClassIDCallbacks>();
    if (gClassCallbacks->size() < size_t(classID) + 1)
        gClassCallbacks->resize(size_t(classID) + 1);

    ClassIDCallbacks& entry = (*gClassCallbacks)[classID];
    if (entry.registerClass != nullptr || entry.initClass != nullptr || entry.cleanupClass != nullptr)
        FatalErrorString(Format("ClassID: %d is already registered. ClassID's have to be unique", classID));
    entry.registerClass = registerClass;
    entry.initClass = initClass;
    entry.cleanupClass = cleanupClass;
}

ClassCallbackFunction Object::GetRegisterClassFunction(ClassID classID)
{
    if (gClassCallbacks == nullptr || classID < 0 || size_t(classID) >= gClassCallbacks->size())
        return nullptr;
    return (*gClassCallbacks)[classID].registerClass;
}

void Object::RegisterClass(ClassID classID, ClassID baseClassID, const char* name, int size, ObjectFactory factory,
                           bool isAbstract)
{
    if (gClassRecords.count(classID) != 0)
        return;

    ClassRecord& record = gClassRecords[classID];
    std::map<ClassID, ClassRecord>::const_iterator base = gClassRecords.find(baseClassID);
    record.base = (base != gClassRecords.end() && baseClassID != classID) ? &base->second : nullptr;
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    gClassNameToID.insert(std::make_pair(record.className.c_str(), classID));
}

void Object::RegisterObjectClass()
{
    RegisterClass(kClassIDObject, kClassIDNone, "Object", int(sizeof(Object)), nullptr, true);
}

void Object::InitializeClassRegistry()
{
    CreateIDTableIfNeeded();
    if (gClassCallbacks == nullptr)
        return;

    // Register functions may register further callbacks: the size is re-read.
    for (size_t classID = 0; classID < gClassCallbacks->size(); ++classID)
    {
        ClassCallbackFunction registerClass = (*gClassCallbacks)[classID].registerClass;
        if (registerClass != nullptr)
            registerClass();
    }

    const int highest = gClassRecords.empty() ? -1 : gClassRecords.rbegin()->first;
    if (ms_MaximumClassID != 0 && highest + 1 > ms_MaximumClassID)
        FatalErrorString("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                         "RegisterAllClasses to the highest possible classID used in a player + 1.");
    else if (ms_MaximumClassID == 0)
        ms_MaximumClassID = highest + 1;

    const size_t maximum = size_t(ms_MaximumClassID);
    ms_DerivationMatrix.Initialize(maximum * maximum);
    gRegisteredClasses.Initialize(maximum);

    for (std::map<ClassID, ClassRecord>::const_iterator it = gClassRecords.begin(); it != gClassRecords.end(); ++it)
    {
        const size_t derived = size_t(it->first);
        if (it->first < 0 || derived >= maximum)
            continue;
        gRegisteredClasses.Set(derived);
        for (const ClassRecord* ancestor = &it->second; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (ancestor->classID >= 0 && size_t(ancestor->classID) < maximum)
                ms_DerivationMatrix.Set(derived * maximum + size_t(ancestor->classID));
        }
    }
}

void Object::CallClassInitCallbacks()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t classID = 0; classID < gClassCallbacks->size(); ++classID)
    {
        ClassCallbackFunction initClass = (*gClassCallbacks)[classID].initClass;
        if (initClass != nullptr)
            initClass();
    }
}

void Object::CleanupClassRegistry()
{
    if (gClassCallbacks != nullptr)
    {
        for (size_t classID = 0; classID < gClassCallbacks->size(); ++classID)
        {
            ClassCallbackFunction cleanupClass = (*gClassCallbacks)[classID].cleanupClass;
            if (cleanupClass != nullptr)
                cleanupClass();
        }
        delete gClassCallbacks;
        gClassCallbacks = nullptr;
    }

    MutexAutoLock lock(IDTableMutex());
    OrvexDelete(gIDTable, kMemSTL);
    gIDTable = nullptr;
    ms_IDTableView = ViewOfIDTable(nullptr);
}

const Object::ClassRecord* Object::ClassIDToRecord(ClassID classID)
{
    std::map<ClassID, ClassRecord>::const_iterator found = gClassRecords.find(classID);
    return found != gClassRecords.end() ? &found->second : nullptr;
}

ClassID Object::ClassIDToBaseClassID(ClassID classID)
{
    const ClassRecord* record = ClassIDToRecord(classID);
    if (record == nullptr)
        return kClassIDNone;
    return record->base != nullptr ? record->base->classID : kClassIDObject;
}

const std::string& Object::ClassIDToString(ClassID classID)
{
    const ClassRecord* record = ClassIDToRecord(classID);
    return record != nullptr ? record->className : EmptyString();
}

ClassID Object::StringToClassID(const std::string& name)
{
    std::map<const char*, ClassID, CStringLess>::const_iterator found = gClassNameToID.find(name.c_str());
    return found != gClassNameToID.end() ? found->second : kClassIDNone;
}

void Object::FindAllDerivedClasses(ClassID baseClassID, std::vector<ClassID>& out, bool onlyNonAbstract)
{
    for (std::map<ClassID, ClassRecord>::const_iterator it = gClassRecords.begin(); it != gClassRecords.end(); ++it)
    {
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        if (IsDerivedFromClassID(it->first, baseClassID))
            out.push_back(it->first);
    }
}

// Production and enumeration -------------------------------------------------

Object* Object::Produce(ClassID classID, InstanceID instanceID, MemLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = ClassIDToRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    // Before the object is handed to anyone: the loading thread's objects
    // are typed through it before they enter the table.
    StoreClassID(*object);

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == kCreateObjectDefault)
            InsertIntoIDTableLocked(object);
        else if (mode == kCreateObjectDefaultNoLock)
            InsertIntoIDTable(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateInstanceID(object);
    else
        AllocateInstanceIDLocked(object);
    return object;
}

namespace
{
InstanceID InstanceIDOf(InstanceID instanceID)
{
    return instanceID;
}

InstanceID InstanceIDOf(const Object* object)
{
    return object->GetInstanceID();
}

// Appends pick(entry) for every ID-table entry whose object derives from
// baseClassID to out (when given), the new part ordered by instance ID when
// sorted; answers how many objects matched.
template <class Element, class Pick>
int CollectDerivedObjects(const InstanceIDToObjectMap* table, ClassID baseClassID, std::vector<Element>* out,
                          bool sorted, Pick pick)
{
    if (table == nullptr)
        return 0;
    int count = 0;
    const size_t firstNew = out != nullptr ? out->size() : 0;
    for (InstanceIDToObjectMap::const_iterator it = table->begin(); it != table->end(); ++it)
    {
        if (!IsDerivedFrom(it->second, baseClassID))
            continue;
        ++count;
        if (out != nullptr)
            out->push_back(pick(*it));
    }
    if (out != nullptr && sorted)
        std::sort(out->begin() + firstNew, out->end(),
                  [](const Element& a, const Element& b) { return InstanceIDOf(a) < InstanceIDOf(b); });
    return count;
}
} // namespace

int Object::FindAllDerivedObjects(ClassID baseClassID, std::vector<InstanceID>* out, bool sorted)
{
    return CollectDerivedObjects(gIDTable, baseClassID, out, sorted,
                                 [](const InstanceIDToObjectMap::value_type& entry) { return entry.first; });
}

int Object::FindAllDerivedObjectPointers(ClassID baseClassID, std::vector<Object*>* out, bool sorted)
{
    return CollectDerivedObjects(gIDTable, baseClassID, out, sorted,
                                 [](const InstanceIDToObjectMap::value_type& entry) { return entry.second; });
}

// Destruction and guards -----------------------------------------------------

void DeleteObjectWithLabel(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabel label = object->GetMemoryLabel();
    // The most derived object's address is the one the factory allocated.
    void* memory = dynamic_cast<void*>(object);
    // While the destructors run, each level answers its own class, as the
    // virtual GetClassID does: a reference resolved from inside one of them
    // must not take the object for its most derived class any more.
    object->m_StoredClassID = Object::kNoStoredClassID;
    object->~Object();
    FreeWithLabel(memory, label);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (PersistentManagerInterface* persistentManager = GetPersistentManagerInterface())
            persistentManager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    }
    MutexAutoLock lock(IDTableMutex());
    DeleteObjectWithLabel(object);
}

void SetInsidePhysicsCallbacks(bool inside)
{
    gInsidePhysicsCallbacks = inside;
}

bool IsInsidePhysicsCallbacks()
{
    return gInsidePhysicsCallbacks;
}

// Persistent references in files ---------------------------------------------

void LocalObjectIdentifierToInstanceID(const LocalObjectIdentifier& identifier, InstanceID& instanceID)
{
    instanceID = SerializeLocalIdentifierToInstanceID(identifier);
}

void InstanceIDToLocalObjectIdentifier(InstanceID instanceID, LocalObjectIdentifier& identifier)
{
    identifier = SerializeInstanceIDToLocalIdentifier(instanceID);
}
