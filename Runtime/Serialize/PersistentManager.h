#pragma once

#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
// Locks, outermost first: the file mutex (files, index maps, remapper, active
// file stack), the integration mutex (objects read by the loading thread),
// the instance-ID table lock. The stream-set mutex is taken with the file
// mutex or nothing held, and nothing is taken inside it.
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

    // PersistentManagerInterface: main-thread read of one object (AfterLoad
    // with mode 1 included); null when it has no file, the file does not
    // open, or the file does not hold it.
    Object* ReadObject(InstanceID instanceID) override;
    // Reading off the main thread belongs to the loading thread's code; until
    // that exists no object is read there and the answer is null.
    Object* ReadObjectThreaded(InstanceID instanceID) override;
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
    bool ReloadFromDisk(Object* object);
    // Flags the object's entry destroyed in its (opened) file and marks the
    // file changed. Nothing happens for an ID without a file.
    void MarkObjectDestroyedInFile(InstanceID instanceID);

    // Called once after the global managers were loaded: later file objects
    // get IDs of at least 10002, run-time objects IDs below -10000.
    void ReserveLowInstanceIDs();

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

    // Threaded-loading hooks. The loading thread's code keeps the objects it
    // read in a list until the main thread integrates them; without it the
    // list is always empty: nothing to integrate, nothing being loaded.
    Object* IntegrateThreadedObject(InstanceID instanceID);
    bool IsBeingLoadedThreaded(InstanceID instanceID);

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
    // Reads (or re-reads into object) the object's data with the file active;
    // the caller holds the file mutex.
    void ReadFromFile(SerializedFile& file, const FileLocalID& fileLocalID, InstanceID instanceID, Object*& object);

    std::vector<StreamSlot> m_Streams;
    std::vector<IndexMap> m_GlobalToLocal;
    std::vector<IndexMap> m_LocalToGlobal;
    Remapper* m_Remapper;
    // (path, target), sorted case-insensitively by path.
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CachedBlocksPerFile;
    std::deque<int> m_ActiveFiles;
    int m_Options;
    std::set<std::string> m_LoadedStreams;
    Mutex m_FileMutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamSetMutex;
    IdentifierMapper m_IdentifierMapper;
};

// The global instance; null before construction and after destruction.
PersistentManager* GetPersistentManager();
