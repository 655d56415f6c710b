#pragma once

#include "Runtime/Serialize/LoadRepairQueue.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/ThreadedObjectList.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/WakeEvent.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AfterLoadQueue;
class LoadProgress;
class Object;
class ResourceImage;

// The process-wide table of serialized files and the bridge between a file's
// own numbering of objects and the engine's InstanceIDs. Every path gets a
// global file index for the manager's lifetime; the file of an index is opened
// on first use (with its resource images) and may be closed and reopened;
// every (file index, local ID) pair anybody asks about gets a positive, even
// InstanceID. Objects that are not in memory are read on demand through it:
// it installs itself as the object model's persistent manager and as the
// serializer's reference mapper.
//
// Abstract: the concrete manager supplies the path table. Exactly one exists
// at a time (GetPersistentManager).
//
// Threaded loading: the loading thread reads objects without entering them
// into the instance-ID table and keeps them in the threaded-object list; the
// main thread makes them live (integration) a few per frame within a time
// budget while the loading thread lets it (AllowIntegrationAndWait), all at
// once when a level is put in place, or one at a time when it dereferences
// an object the loading thread has already read.
//
// Locks, outermost first: the file mutex (files, index maps, remapper, active
// file stack), the integration mutex (the threaded-object list and the
// being-loaded set), the instance-ID table lock. The stream-set mutex is
// taken with the file mutex or nothing held, and nothing is taken inside it.
class PersistentManager : public PersistentManagerInterface
{
public:
    // options is stored only. cachedBlocksPerFile: blocks each file's read
    // cache keeps. Installs the manager as the global instance and as the
    // object model's and serializer's seams.
    PersistentManager(int options, int cachedBlocksPerFile);
    // Closes every file, removes the seams and clears the global instance.
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // PersistentManagerInterface: main-thread read of one object
    // (CheckConsistency and AfterLoad with mode 1 included, for it and for
    // what its repairs read); an object the loading thread has read is
    // integrated instead. Called while another object is being repaired or
    // woken, the object is returned read but its repair and AfterLoad wait
    // for the outer read's turn (see LoadRepairQueue). Null when it has no file, the file does not open,
    // or the file does not hold it.
    Object* ReadObject(InstanceID instanceID) override;
    // The read for any thread but the main one: the object the loading
    // thread has read or is reading under that ID (also while its own fields
    // are still being read, so a reference to itself finds it), else a read
    // now, kept in the threaded-object list until the main thread integrates
    // it. Null when the ID has no file, the file does not open, or the read
    // produces nothing. Takes the file mutex.
    Object* ReadObjectThreaded(InstanceID instanceID) override;
    // Also true for IDs awaiting integration or being read threaded.
    bool IsInstanceIDLoadable(InstanceID instanceID) override;
    // mode 0: forget the ID only; modes 1 and 2 also mark the object destroyed
    // in its file so that it is never read from there again.
    void MakeObjectUnpersistent(InstanceID instanceID, int mode) override;

    // The path table. InsertFileIdentifier and InsertPathName answer the
    // global index (-1 on a miss without create); a new index gets an empty
    // slot through AddFileSlot.
    virtual int InsertFileIdentifier(const ExternalFileReference& reference, bool create) = 0;
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string GetPathName(int fileIndex) = 0;
    virtual ExternalFileReference GetFileIdentifier(int fileIndex) = 0;

    // The file mutex, for callers that make several calls in a row.
    void Lock() { m_FileMutex.Lock(); }
    void Unlock() { m_FileMutex.Unlock(); }

    // Path remaps (case-insensitive). An empty target removes the entry; an
    // existing entry keeps its target.
    void SetPathRemap(const std::string& path, const std::string& target);
    // The remap target of path, else PathToAbsolutePath(path).
    std::string RemapToAbsolutePath(const std::string& path);

    // The ID of (file of path, localID), allocating the path's index and the
    // ID when needed.
    InstanceID GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID);
    // Empty when the ID belongs to no file.
    std::string GetPathNameOfInstanceID(InstanceID instanceID);
    // The class recorded for localID in the file of path; -1 when the file
    // does not open or the object is absent or destroyed.
    ClassID GetClassIDOfLocalID(const std::string& path, SInt32 localID);

    // The file of an index, opened on first use; null when it cannot be
    // opened (nothing is logged here and a later request tries again). The
    // caller holds the file mutex.
    SerializedFile* OpenSerializedFile(int fileIndex);
    // OpenSerializedFile, null for index -1 (or any index without a slot).
    SerializedFile* GetSerializedFile(int fileIndex);
    SerializedFile* GetSerializedFileOfPath(const std::string& path);
    // True when path has an index (none is made) and its file is open.
    bool IsFileOpen(const std::string& path);

    // Registers a file whose bytes lie in memory blocks of 102400 bytes (not
    // owned; they must outlive the file) under path, starting at dataOffset.
    // A file already open under path is closed first. False when the path
    // cannot be entered or the data are not a usable serialized file.
    bool LoadMemoryBlockStream(const std::string& path, unsigned char** blocks, std::size_t dataOffset,
                               std::size_t length);
    // Exact, case-sensitive test against the paths registered from memory.
    bool IsStreamLoaded(const std::string& path);
    // Closes the file of path; the IDs of its objects stay valid. A file from
    // memory cannot be reopened once closed.
    void UnloadStream(const std::string& path);
    // Closes every open file that was not registered from memory and prints
    // how many were closed and kept.
    void UnloadNonDirtyStreams();

    // Reads the object's data again into the existing object; false (with an
    // error) when it has no file or its file does not open.
    bool ReloadFromDisk(Object* object) override;
    // Flags the object's entry destroyed in its (opened) file and marks the
    // file changed. Nothing happens for an ID without a file.
    void MarkObjectDestroyedInFile(InstanceID instanceID);

    // Called once after the global managers were loaded: later file objects
    // get IDs of at least 10002, run-time objects IDs below -10000.
    void ReserveLowInstanceIDs();
    // Global managers (classes derived from GlobalGameManager) are read from
    // the file of path only: one stored in any other file would replace or
    // disturb the live manager of its slot, so it is not read (its read
    // answers null, with an error naming the file) and is not loadable.
    // Until this is called a global manager is read from any file.
    void SetGlobalManagerFile(const std::string& path);

    // Loading thread. Each holds the file mutex for its whole run and
    // returns with nothing held; objects are produced without entering the
    // instance-ID table and advance progress (may be null) by one each,
    // whether read or skipped.

    // Reads objects of the file of path. count -1: every object of the file
    // that is not destroyed and whose class can be produced, in table order;
    // localIDs is replaced by their local IDs and progress's total grows by
    // their number. Otherwise the first count local IDs (at most its size).
    // instanceIDs receives one ID per local ID. With preallocate the IDs are
    // the contiguous range first + 2 * localID above the highest ID handed
    // out, no remapper entries are made, the objects are not persistent, and
    // once the call returns the IDs no longer map to the file (scene
    // objects). Without it the IDs are the remapper's and the objects are
    // persistent; IDs already live or listed are skipped. Returns 0, or 1
    // when the file cannot be opened (or its local IDs do not fit an ID
    // range) and nothing was read.
    int LoadFileCompletelyThreaded(const std::string& path, std::vector<SInt32>& localIDs,
                                   std::vector<InstanceID>& instanceIDs, int count, bool preallocate,
                                   LoadProgress* progress);
    // Reads the listed objects (persistent) that are neither live nor read
    // already; IDs without a file, or whose file does not open, are skipped.
    // An ID listed twice is read once.
    void LoadObjectsThreaded(const InstanceID* instanceIDs, int count, LoadProgress* progress);
    // Lets the main thread's integration steps run and waits until they have
    // emptied the threaded-object list; then disallows them again. The
    // integration that empties the list wakes it; without a wake-up it looks
    // again every 0.1 s.
    void AllowIntegrationAndWait();

    // Main thread.

    // Integrates completed entries from the front of the list, in list
    // order, at least one and then while less than budget seconds passed on
    // the platform clock, and only while integration is allowed. Never
    // waits: when the integration mutex is busy the step does nothing. An
    // entry whose read has not completed stops the step with an error.
    void IntegrateThreadedObjectsStep(float budgetSeconds);
    // Integrates every entry, awakening the objects in after-load order
    // (class groups, each by ascending ID). Run only once the loading thread
    // has finished its operation: completion is not checked.
    void IntegrateAllThreadedObjects();
    // The two halves of IntegrateAllThreadedObjects, for a caller that closes
    // a file in between: Begin enters every listed object into the ID table
    // and queues it, emptying the list under the integration mutex; End runs
    // CheckConsistency over the whole queue, then AfterLoad (mode 3), with no
    // lock of the manager held: an AfterLoad that reads another object takes
    // the file mutex, which must never be taken inside the integration mutex.
    void BeginIntegrateAllThreadedObjects(AfterLoadQueue& queue);
    void EndIntegrateAllThreadedObjects(AfterLoadQueue& queue);
    // Integrates the completed entry of the ID at once, ahead of the list
    // order, and returns its object; null when the ID is not listed, its
    // read produced nothing, or its read has not completed (an error).
    Object* IntegrateThreadedObject(InstanceID instanceID);
    bool HasThreadedObjectsToIntegrate();
    bool IsIntegrationAllowed() const { return m_IntegrationAllowed.load(); }
    // Tests only: the mutex that a step tries and that the loading thread
    // holds while it looks at the list in AllowIntegrationAndWait. It is
    // recursive: a main thread that holds it runs steps which no look of the
    // waiting thread cuts short.
    Mutex& GetIntegrationMutexForTests() { return m_IntegrationMutex; }

    // Both threads.

    // Appends an entry (no object, not completed) for an ID that is not
    // listed yet; null when the list cannot grow.
    ThreadedObjectEntry* AddThreadedEntry(InstanceID instanceID);
    // After a read: the object's AfterLoadThreaded, then the entry is marked
    // completed (also without an object). Writes only this entry; no lock.
    void FinishThreadedRead(ThreadedObjectEntry& entry);
    // The listed object of the ID (possibly still being read), or null.
    Object* FindThreadedObject(InstanceID instanceID);
    // True when the ID is listed or was read on demand during the current
    // load.
    bool IsBeingLoadedThreaded(InstanceID instanceID);
    // Sets to 0 every ID that is listed, then every ID that is live.
    void RemoveLoadedOrQueuedIDs(InstanceID* instanceIDs, int count);

    // Conversions for references read from or written to the active file
    // (the top of the active-file stack). No lock: they run inside a read or
    // write whose caller holds the file mutex and pushed the file. Without an
    // active file they answer 0 and (0, 0).
    void LocalIdentifierInActiveFileToInstanceID(const LocalObjectIdentifier& identifier, InstanceID& instanceID);
    void InstanceIDToLocalIdentifierInActiveFile(InstanceID instanceID, LocalObjectIdentifier& identifier);

    // Holds the file mutex and makes a file the active one for its scope, so
    // that references are converted relative to that file.
    class ActiveFileScope
    {
    public:
        ActiveFileScope(PersistentManager& manager, int fileIndex);
        ~ActiveFileScope();
        ActiveFileScope(const ActiveFileScope&) = delete;
        ActiveFileScope& operator=(const ActiveFileScope&) = delete;

    private:
        PersistentManager& m_Manager;
    };

    // The remapper; callers hold the file mutex.
    Remapper& GetRemapper() { return *m_Remapper; }
    int GetOptions() const { return m_Options; }
    int GetCachedBlocksPerFile() const { return m_CachedBlocksPerFile; }

protected:
    // Appends one empty stream slot and two empty index maps for a new index.
    void AddFileSlot();

private:
    // A sorted (key, value) vector: file index -> file index.
    typedef std::vector<std::pair<SInt32, SInt32>> IndexMap;

    struct StreamSlot
    {
        SerializedFile* stream = nullptr;
        // "resG", "res" and "resS" side files; owned with the stream.
        ResourceImage* resourceImages[SerializedFile::kResourceImageSlots] = {nullptr, nullptr, nullptr};
    };

    // The serializer's reference mapper, answering for the active file.
    class IdentifierMapper : public LocalIdentifierMapper
    {
    public:
        explicit IdentifierMapper(PersistentManager& manager) : m_Manager(manager) {}
        LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
        InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier) override;

    private:
        PersistentManager& m_Manager;
    };

    static bool FindInIndexMap(const IndexMap& map, SInt32 key, SInt32& value);
    static void InsertIntoIndexMap(IndexMap& map, SInt32 key, SInt32 value);

    // Options of a file opened from disk (0x1000000 for the built-in
    // resources file, else 0).
    static int OptionsForPath(const std::string& path);
    // Fills both index maps of a newly opened file.
    void BuildIndexMaps(int fileIndex);
    // Deletes the slot's file and images and empties its index maps.
    void CloseSlot(int fileIndex);
    bool IsSlotOpen(int fileIndex) const;
    // The top of the active-file stack; -1 when it is empty or names no slot.
    int GetActiveFileIndex() const;
    // The file that stores instanceID's object (opened on first use), with
    // the object's file-local ID; null when the ID has no file identity or the
    // file cannot be opened. The caller holds the file mutex.
    SerializedFile* GetSerializedFileOfObject(InstanceID instanceID, FileLocalID& fileLocalID);
    // True for a global manager of a file other than the global manager file
    // (SetGlobalManagerFile). The caller holds the file mutex.
    bool IsForeignGlobalManager(int fileIndex, ClassID classID) const;
    // IsForeignGlobalManager for an object of a file, with an error naming
    // the file the first time it is true for the object. The caller holds
    // the file mutex.
    bool RefuseForeignGlobalManager(const SerializedFile& file, const FileLocalID& fileLocalID);
    // Reads (or re-reads into object) the object's data with the file active;
    // the caller holds the file mutex.
    void ReadFromFile(SerializedFile& file, const FileLocalID& fileLocalID, InstanceID instanceID, Object*& object);

    // The read every loader shares: a new entry, the object produced (not
    // entered into the ID table) and stored into the entry before its fields
    // are read, progress, FinishThreadedRead. The caller holds the file mutex
    // and has made the object's file the active one. Null only when the list
    // cannot grow.
    ThreadedObjectEntry* ReadThreadedEntry(SerializedFile& file, const FileLocalID& fileLocalID, InstanceID instanceID,
                                           bool isPersistent, LoadProgress* progress);
    // Makes a removed entry's object live: enters it into the ID table,
    // releases the integration mutex (held once by the caller) and runs its
    // CheckConsistency and AfterLoad with mode 3 (queued behind the current
    // ones when called from inside a repair or AfterLoad). Without an object
    // only the mutex is released.
    void IntegrateThreadedEntry(Object* object);
    // Unlinks an entry (integration mutex held) and wakes
    // AllowIntegrationAndWait when that emptied the list.
    void RemoveThreadedEntry(ThreadedObjectEntry* entry);

    std::vector<StreamSlot> m_Streams;
    std::vector<IndexMap> m_GlobalToLocal;
    std::vector<IndexMap> m_LocalToGlobal;
    Remapper* m_Remapper;
    // (path, target), sorted case-insensitively by path.
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CachedBlocksPerFile;
    // The index of the only file global managers are read from; -1: any.
    int m_GlobalManagerFileIndex = -1;
    // (file index, local ID) of each global manager refused so far: a
    // reference to it is resolved again every time it is used, and it is
    // reported once.
    std::set<std::pair<int, SInt32>> m_RefusedGlobalManagers;
    std::deque<int> m_ActiveFiles;
    int m_Options;
    std::set<std::string> m_LoadedStreams;
    // Lock order: the file mutex before the integration mutex (a read looks
    // at the threaded list), never the other way round; no object's repair
    // or AfterLoad runs inside the integration mutex.
    Mutex m_FileMutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamSetMutex;
    IdentifierMapper m_IdentifierMapper;
    // Written under the integration mutex; the main thread's step reads it
    // before it tries that mutex.
    std::atomic<bool> m_IntegrationAllowed{false};
    ThreadedObjectList m_ThreadedObjects;
    // Notified when an integration empties m_ThreadedObjects.
    WakeEvent m_ListEmptiedEvent;
    // IDs read on demand (ReadObjectThreaded) during the current load; the
    // loaders empty it when they end.
    std::set<InstanceID> m_BeingLoaded;
    // Objects made live on the main thread that wait for their repairs and
    // AfterLoad. Main thread only.
    LoadRepairQueue m_LoadRepairs;
};

// The global instance; null before construction and after destruction.
PersistentManager* GetPersistentManager();
