/*
 * Turns instance IDs into live objects by way of serialized files. A path gets a global file
 * index, whose slot holds the open file, its resource images and two index maps; the remapper ties
 * instance IDs to a file index and a local ID. The main thread reads objects directly, while the
 * loading thread fills a list of entries that integration later moves into the ID table. Where
 * locks nest, m_FileMutex is taken before m_IntegrationMutex, and that one before the ID table
 * lock. Repairs and wake-ups after an integration run with m_IntegrationMutex released.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"
#include "Runtime/Utilities/Word.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace
{
// The manager constructed last; a destructor clears it only while it still points to the manager
// being destroyed.
PersistentManager* gPersistentManager = nullptr;

// The built-in resources file as the engine names it; it opens with the
// option that skips the version check and hides every object it yields.
const char kBuiltinResourcesPath[] = "library/orvex default resources";

// Side files of a serialized file, by resource-image slot; only the last one
// is streamed.
const char* const kResourceImageExtensions[SerializedFile::kResourceImageSlots] = {"resG", "res", "resS"};
const int kStreamedResourceImageSlot = 2;

// IDs below this stay free for the objects of the main data file.
const InstanceID kLowestReservedHighestID = 10000;

// The longest AllowIntegrationAndWait waits before it looks at the
// threaded-object list again without being woken, in seconds.
const double kIntegrationPollInterval = 0.1;

bool IndexKeyLess(const std::pair<SInt32, SInt32>& entry, SInt32 key)
{
    return entry.first < key;
}

// Must give the order m_PathRemap is sorted by, ignoring case like the equality test after each
// search; otherwise lower_bound could miss a stored path.
bool PathLess(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first.c_str(), path.c_str()) < 0;
}
} // namespace

PersistentManager* GetPersistentManager()
{
    return gPersistentManager;
}

// Construction -------------------------------------------------------------

PersistentManager::PersistentManager(int options, int cachedBlocksPerFile)
    : m_Remapper(OrvexNew<Remapper>(kMemSerialization)), m_CachedBlocksPerFile(cachedBlocksPerFile), m_Options(options),
      m_IdentifierMapper(*this)
{
    // A manager made later takes over all three process-wide pointers, which is why the destructor
    // clears each one only if it is still its own.
    gPersistentManager = this;
    SetPersistentManagerInterface(this);
    SetLocalIdentifierMapper(&m_IdentifierMapper);

    // The type-name conversions are process-wide tables: one registration
    // serves every manager made during the run.
    static std::once_flag typeRenamesRegistered;
    std::call_once(typeRenamesRegistered, &RegisterBuiltinTypeRenames);
}

PersistentManager::~PersistentManager()
{
    {
        // Objects read by the loading thread and never integrated are in no
        // ID table and owned by nobody else.
        MutexAutoLock lock(m_IntegrationMutex);
        while (ThreadedObjectEntry* entry = m_ThreadedObjects.Front())
        {
            DeleteObjectWithLabel(entry->object);
            m_ThreadedObjects.Remove(entry);
        }
        m_BeingLoaded.clear();
    }
    {
        MutexAutoLock lock(m_FileMutex);
        for (std::size_t index = 0; index < m_Streams.size(); ++index)
            CloseSlot(int(index));
        OrvexDelete(m_Remapper, kMemSerialization);
        m_Remapper = nullptr;
        if (gPersistentManager == this)
            gPersistentManager = nullptr;
    }
    if (GetPersistentManagerInterface() == this)
        SetPersistentManagerInterface(nullptr);
    if (GetLocalIdentifierMapper() == &m_IdentifierMapper)
        SetLocalIdentifierMapper(nullptr);
}

// Keeps the three arrays equally long, since one global file index addresses all of them. Growing
// m_Streams can move its slots, so a StreamSlot reference must not be used after a call that may
// insert a path.
void PersistentManager::AddFileSlot()
{
    MutexAutoLock lock(m_FileMutex);
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Index maps -----------------------------------------------------------------

bool PersistentManager::FindInIndexMap(const IndexMap& map, SInt32 key, SInt32& value)
{
    // The pairs are sorted by key, so the first one not below the key is the only possible match.
    // On a miss value is left untouched.
    IndexMap::const_iterator found = std::lower_bound(map.begin(), map.end(), key, &IndexKeyLess);
    if (found == map.end() || found->first != key)
        return false;
    value = found->second;
    return true;
}

// Keeps the map sorted with one pair per key: a known key gets the new value, a new key goes in at
// its sorted place.
void PersistentManager::InsertIntoIndexMap(IndexMap& map, SInt32 key, SInt32 value)
{
    IndexMap::iterator found = std::lower_bound(map.begin(), map.end(), key, &IndexKeyLess);
    if (found != map.end() && found->first == key)
        found->second = value;
    else
        map.insert(found, std::make_pair(key, value));
}

// Numbers the externals from 1 in their order in the file and keeps 0 for the file itself. If file
// 3 has the externals 7 and 4, local to global becomes 0:3, 1:7, 2:4 and global to local becomes
// 3:0, 4:2, 7:1. When two externals name one file, both resolve to it and the later number is used
// for writing.
void PersistentManager::BuildIndexMaps(int fileIndex)
{
    // Inserting a reference may add slots (moving m_Streams) but never
    // touches this file, so its externals stay where they are.
    const SerializedFile::Externals& externals = m_Streams[std::size_t(fileIndex)].stream->GetExternalRefs();
    for (std::size_t external = 0; external < externals.size(); ++external)
    {
        const int globalIndex = InsertFileIdentifier(externals[external], true);
        const SInt32 localFileID = SInt32(external + 1);
        InsertIntoIndexMap(m_LocalToGlobal[std::size_t(fileIndex)], localFileID, globalIndex);
        InsertIntoIndexMap(m_GlobalToLocal[std::size_t(fileIndex)], globalIndex, localFileID);
    }
    // Entered last, so that a file listing itself as an external still maps its own index to 0.
    InsertIntoIndexMap(m_LocalToGlobal[std::size_t(fileIndex)], 0, fileIndex);
    InsertIntoIndexMap(m_GlobalToLocal[std::size_t(fileIndex)], fileIndex, 0);
}

// Paths ----------------------------------------------------------------------

void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    MutexAutoLock lock(m_FileMutex);
    std::vector<std::pair<std::string, std::string>>::iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLess);
    const bool exists = found != m_PathRemap.end() && StrICmp(found->first.c_str(), path.c_str()) == 0;
    if (target.empty())
    {
        if (exists)
            m_PathRemap.erase(found);
        return;
    }
    if (!exists)
        m_PathRemap.insert(found, std::make_pair(path, target));
}

// A registered target is returned exactly as SetPathRemap stored it; other paths go through
// PathToAbsolutePath.
std::string PersistentManager::RemapToAbsolutePath(const std::string& path)
{
    MutexAutoLock lock(m_FileMutex);
    std::vector<std::pair<std::string, std::string>>::const_iterator found =
        std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLess);
    if (found != m_PathRemap.end() && StrICmp(found->first.c_str(), path.c_str()) == 0)
        return found->second;
    return PathToAbsolutePath(path);
}

int PersistentManager::OptionsForPath(const std::string& path)
{
    return StrICmp(path.c_str(), kBuiltinResourcesPath) == 0 ? int(SerializedFile::kOptionBuiltinResources) : 0;
}

// Registers the path if it is new, but does not check that the file or the object exists, so an ID
// can be handed out before the file is there.
InstanceID PersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID)
{
    MutexAutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    fileLocalID.fileIndex = InsertPathName(path, true);
    fileLocalID.localIdentifierInFile = localID;
    return m_Remapper->FileLocalIDToInstanceID(fileLocalID);
}

std::string PersistentManager::GetPathNameOfInstanceID(InstanceID instanceID)
{
    MutexAutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    if (!m_Remapper->InstanceIDToFileLocalID(instanceID, fileLocalID))
        return std::string();
    return GetPathName(fileLocalID.fileIndex);
}

ClassID PersistentManager::GetClassIDOfLocalID(const std::string& path, SInt32 localID)
{
    MutexAutoLock lock(m_FileMutex);
    SerializedFile* file = GetSerializedFileOfPath(path);
    if (file == nullptr || !file->IsObjectAvailable(localID))
        return kClassIDNone;
    return file->GetClassIDOf(localID);
}

// Files ----------------------------------------------------------------------

bool PersistentManager::IsSlotOpen(int fileIndex) const
{
    // Accepts any index, including the -1 that InsertPathName gives for an unknown path.
    return fileIndex >= 0 && std::size_t(fileIndex) < m_Streams.size() &&
           m_Streams[std::size_t(fileIndex)].stream != nullptr;
}

// Closes the file but keeps the slot, so the global index stays valid and OpenSerializedFile can
// fill it again. The index maps are emptied because BuildIndexMaps makes them anew from the
// externals of the file opened next. The index must be in range.
void PersistentManager::CloseSlot(int fileIndex)
{
    StreamSlot& slot = m_Streams[std::size_t(fileIndex)];
    // The file goes before the images, since InitializeRead was given their pointers.
    OrvexDelete(slot.stream, kMemSerialization);
    slot.stream = nullptr;
    for (ResourceImage*& image : slot.resourceImages)
    {
        OrvexDelete(image, kMemResource);
        image = nullptr;
    }
    m_GlobalToLocal[std::size_t(fileIndex)].clear();
    m_LocalToGlobal[std::size_t(fileIndex)].clear();
}

// Opens the file on first use and returns the open one afterwards. A bad index, an index without a
// path or a missing file gives null and leaves the slot closed, so a later call tries again.
SerializedFile* PersistentManager::OpenSerializedFile(int fileIndex)
{
    MutexAutoLock lock(m_FileMutex);
    if (fileIndex < 0 || std::size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    if (IsSlotOpen(fileIndex))
        return m_Streams[std::size_t(fileIndex)].stream;

    const std::string path = GetPathName(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string absolute = RemapToAbsolutePath(path);
    if (!IsFileCreated(absolute))
        return nullptr;

    StreamSlot& slot = m_Streams[std::size_t(fileIndex)];
    slot.stream = OrvexNew<SerializedFile>(kMemSerialization);
    for (int image = 0; image < SerializedFile::kResourceImageSlots; ++image)
    {
        // Side files are optional: one that does not exist simply gets no image.
        const std::string imagePath = PathAddExtension(absolute, kResourceImageExtensions[image]);
        if (IsFileCreated(imagePath))
            slot.resourceImages[image] =
                OrvexNew<ResourceImage>(kMemResource, imagePath, image == kStreamedResourceImageSlot);
    }

    if (!slot.stream->InitializeRead(absolute, slot.resourceImages, kSerializedFileCacheBlockSize,
                                     std::size_t(m_CachedBlocksPerFile), OptionsForPath(path)))
    {
        // Frees the images made above together with the stream.
        CloseSlot(fileIndex);
        return nullptr;
    }
    BuildIndexMaps(fileIndex);
    // Fetched through m_Streams again, because BuildIndexMaps may have added slots and left the
    // slot reference dangling.
    return m_Streams[std::size_t(fileIndex)].stream;
}

SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    if (fileIndex == -1)
        return nullptr;
    return OpenSerializedFile(fileIndex);
}

SerializedFile* PersistentManager::GetSerializedFileOfPath(const std::string& path)
{
    MutexAutoLock lock(m_FileMutex);
    return GetSerializedFile(InsertPathName(path, true));
}

bool PersistentManager::IsFileOpen(const std::string& path)
{
    MutexAutoLock lock(m_FileMutex);
    // A query must not register the path: with create false an unknown one gives -1, which
    // IsSlotOpen answers with false.
    return IsSlotOpen(InsertPathName(path, false));
}

// Opens a file from memory blocks in the slot of its path, replacing what was open there. No side
// files are looked for, and a failed initialization leaves the slot closed even if a file was open
// before.
bool PersistentManager::LoadMemoryBlockStream(const std::string& path, unsigned char** blocks, std::size_t dataOffset,
                                              std::size_t length)
{
    MutexAutoLock lock(m_FileMutex);
    const int fileIndex = InsertPathName(path, true);
    if (fileIndex == -1)
        return false;
    // Replacing an open file without closing it would leak it and its images.
    if (IsSlotOpen(fileIndex))
        CloseSlot(fileIndex);

    StreamSlot& slot = m_Streams[std::size_t(fileIndex)];
    slot.stream = OrvexNew<SerializedFile>(kMemSerialization);
    const int options = OptionsForPath(path) | SerializedFile::kOptionLoadedFromFile;
    if (!slot.stream->InitializeMemoryBlocks(RemapToAbsolutePath(path), blocks, length, dataOffset, options))
    {
        CloseSlot(fileIndex);
        return false;
    }
    BuildIndexMaps(fileIndex);
    {
        MutexAutoLock streamLock(m_StreamSetMutex);
        m_LoadedStreams.insert(path);
    }
    return true;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    // The set has its own mutex, so this is answered without waiting for a load that holds
    // m_FileMutex.
    MutexAutoLock lock(m_StreamSetMutex);
    return m_LoadedStreams.count(path) != 0;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    MutexAutoLock lock(m_FileMutex);
    const int fileIndex = InsertPathName(path, false);
    if (!IsSlotOpen(fileIndex))
        return;
    CloseSlot(fileIndex);
    MutexAutoLock streamLock(m_StreamSetMutex);
    m_LoadedStreams.erase(path);
}

// Closes the files that OpenSerializedFile can open again from their path. Memory streams stay
// open, since their blocks would have to be handed in once more through LoadMemoryBlockStream.
void PersistentManager::UnloadNonDirtyStreams()
{
    MutexAutoLock lock(m_FileMutex);
    int closed = 0;
    int kept = 0;
    for (std::size_t index = 0; index < m_Streams.size(); ++index)
    {
        if (m_Streams[index].stream == nullptr)
            continue;
        if (m_Streams[index].stream->IsMemoryStream())
        {
            ++kept;
            continue;
        }
        CloseSlot(int(index));
        ++closed;
    }
    PrintConsole(
        "Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n", closed,
        kept, 0);
}

// Objects --------------------------------------------------------------------

void PersistentManager::ReadFromFile(SerializedFile& file, const FileLocalID& fileLocalID, InstanceID instanceID,
                                     Object*& object)
{
    // The identifier mapper resolves file-relative references against the top of this stack, so
    // this file must be there during the read; a nested read pushes its own file and pops it
    // again. Given a null object the file creates one, otherwise it reads into the one passed.
    m_ActiveFiles.push_back(fileLocalID.fileIndex);
    file.ReadObject(fileLocalID.localIdentifierInFile, instanceID, kCreateObjectDefault, true, nullptr, nullptr,
                    object);
    m_ActiveFiles.pop_back();
}

// Takes the object from the first place that has it: a finished threaded read, the ID table, then
// the file. m_FileMutex stays held while the repairs run, and reads they cause lock it again on
// the same thread, so it has to be recursive.
Object* PersistentManager::ReadObject(InstanceID instanceID)
{
    MutexAutoLock lock(m_FileMutex);
    if (Object* integrated = IntegrateThreadedObject(instanceID))
        return integrated;
    // A second object under a live ID would corrupt the instance-ID table.
    if (Object* live = Object::LookupInstanceID(instanceID))
        return live;

    FileLocalID fileLocalID;
    SerializedFile* file = GetSerializedFileOfObject(instanceID, fileLocalID);
    if (file == nullptr || RefuseForeignGlobalManager(*file, fileLocalID))
        return nullptr;

    Object* object = nullptr;
    ReadFromFile(*file, fileLocalID, instanceID, object);
    if (object != nullptr)
    {
        // Inside another object's repair or AfterLoad (a reference being
        // resolved) the object only joins the queue and is returned read but
        // not yet repaired; the outermost read drains.
        m_LoadRepairs.Add(*object, kAfterLoadFromDisk);
        m_LoadRepairs.Drain();
    }
    return object;
}

// Reads the stored fields into the existing object, so pointers to it stay valid, and wakes it
// directly instead of through the repair queue. Null, an ID unknown to the remapper or a file that
// cannot be opened gives false.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexAutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    if (!m_Remapper->InstanceIDToFileLocalID(object->GetInstanceID(), fileLocalID))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object->GetInstanceID());
        return false;
    }
    SerializedFile* file = GetSerializedFile(fileLocalID.fileIndex);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object->GetInstanceID());
        return false;
    }
    ReadFromFile(*file, fileLocalID, object->GetInstanceID(), object);
    object->AfterLoad(kAfterLoadFromDisk);
    return true;
}

void PersistentManager::MarkObjectDestroyedInFile(InstanceID instanceID)
{
    MutexAutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    if (SerializedFile* file = GetSerializedFileOfObject(instanceID, fileLocalID))
        file->MarkObjectDestroyed(fileLocalID.localIdentifierInFile);
}

void PersistentManager::MakeObjectUnpersistent(InstanceID instanceID, int mode)
{
    // Null when the object is not loaded; its file entry and its mapping are still dealt with
    // below.
    Object* object = Object::LookupInstanceID(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;

    MutexAutoLock lock(m_FileMutex);
    // Must come before Remove, because marking the object looks up the very mapping that Remove
    // deletes. Other modes leave the file's entry alone.
    if (mode == 1 || mode == 2)
        MarkObjectDestroyedInFile(instanceID);
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// An object the loading thread has already taken on counts as loadable at once. Otherwise the file
// must hold the local ID, its class must be one that can be produced, and it must not be a global
// manager from a foreign file. Asking may open the file.
bool PersistentManager::IsInstanceIDLoadable(InstanceID instanceID)
{
    MutexAutoLock lock(m_FileMutex);
    if (IsBeingLoadedThreaded(instanceID))
        return true;
    FileLocalID fileLocalID;
    SerializedFile* file = GetSerializedFileOfObject(instanceID, fileLocalID);
    if (file == nullptr || !file->IsObjectAvailable(fileLocalID.localIdentifierInFile))
        return false;
    // A class without a factory (abstract, or not built) cannot be produced.
    const ClassID classID = file->GetClassIDOf(fileLocalID.localIdentifierInFile);
    const Object::ClassRecord* record = Object::ClassIDToRecord(classID);
    return record != nullptr && !record->isAbstract && record->factory != nullptr &&
           !IsForeignGlobalManager(fileLocalID.fileIndex, classID);
}

void PersistentManager::ReserveLowInstanceIDs()
{
    MutexAutoLock lock(m_FileMutex);
    // Only raised, never lowered: a remapper already past 10000 keeps its value.
    if (m_Remapper->GetHighestInstanceID() < kLowestReservedHighestID)
        m_Remapper->SetHighestInstanceID(kLowestReservedHighestID);
    Object::MoveRunTimeIDCounterBelow();
}

void PersistentManager::SetGlobalManagerFile(const std::string& path)
{
    MutexAutoLock lock(m_FileMutex);
    m_GlobalManagerFileIndex = InsertPathName(path, true);
}

bool PersistentManager::IsForeignGlobalManager(int fileIndex, ClassID classID) const
{
    // While no global manager file has been set the index is -1 and nothing counts as foreign.
    return m_GlobalManagerFileIndex != -1 && fileIndex != m_GlobalManagerFileIndex &&
           IsDerivedFromClassID(classID, kClassIDGlobalGameManager);
}

bool PersistentManager::RefuseForeignGlobalManager(const SerializedFile& file, const FileLocalID& fileLocalID)
{
    const ClassID classID = file.GetClassIDOf(fileLocalID.localIdentifierInFile);
    if (!IsForeignGlobalManager(fileLocalID.fileIndex, classID))
        return false;
    // The set remembers file index and local ID, so a repeated attempt is refused here without
    // reporting it again.
    if (!m_RefusedGlobalManagers.emplace(fileLocalID.fileIndex, fileLocalID.localIdentifierInFile).second)
        return true;
    ErrorString(Format("The %s stored at local ID %d of '%s' is not loaded: global managers are read from '%s' only.",
                       Object::ClassIDToString(classID).c_str(), int(fileLocalID.localIdentifierInFile),
                       GetPathName(fileLocalID.fileIndex).c_str(), GetPathName(m_GlobalManagerFileIndex).c_str()));
    return true;
}

// Reference conversion ---------------------------------------------------------

int PersistentManager::GetActiveFileIndex() const
{
    if (m_ActiveFiles.empty())
        return -1;
    const int activeFile = m_ActiveFiles.back();
    // An index without a slot counts as no active file, so callers can use the result to index the
    // maps directly.
    return activeFile >= 0 && std::size_t(activeFile) < m_Streams.size() ? activeFile : -1;
}

SerializedFile* PersistentManager::GetSerializedFileOfObject(InstanceID instanceID, FileLocalID& fileLocalID)
{
    if (!m_Remapper->InstanceIDToFileLocalID(instanceID, fileLocalID))
        return nullptr;
    return GetSerializedFile(fileLocalID.fileIndex);
}

// Turns a reference as stored in the active file into an instance ID. File index 0 means the
// active file itself and 2 its second external. A local ID of 0, no active file, or an index the
// file does not list leaves the result at 0.
void PersistentManager::LocalIdentifierInActiveFileToInstanceID(const LocalObjectIdentifier& identifier,
                                                                InstanceID& instanceID)
{
    instanceID = 0;
    const int activeFile = GetActiveFileIndex();
    if (identifier.localIdentifierInFile == 0 || activeFile == -1)
        return;
    FileLocalID fileLocalID;
    fileLocalID.localIdentifierInFile = identifier.localIdentifierInFile;
    if (identifier.localSerializedFileIndex == 0)
        fileLocalID.fileIndex = activeFile;
    else if (!FindInIndexMap(m_LocalToGlobal[std::size_t(activeFile)], identifier.localSerializedFileIndex,
                             fileLocalID.fileIndex))
        return;
    instanceID = m_Remapper->FileLocalIDToInstanceID(fileLocalID);
}

// The reverse conversion, for writing. It can change the active file: when the target's file is
// not among the externals yet, it is appended, since the reference could not be expressed
// otherwise.
void PersistentManager::InstanceIDToLocalIdentifierInActiveFile(InstanceID instanceID,
                                                                LocalObjectIdentifier& identifier)
{
    identifier = LocalObjectIdentifier();
    const int activeFile = GetActiveFileIndex();
    FileLocalID fileLocalID;
    if (instanceID == 0 || activeFile == -1 || !m_Remapper->InstanceIDToFileLocalID(instanceID, fileLocalID))
        return;
    SInt32 localFileID = 0;
    if (!FindInIndexMap(m_GlobalToLocal[std::size_t(activeFile)], fileLocalID.fileIndex, localFileID))
    {
        SerializedFile* file = GetSerializedFile(activeFile);
        if (file == nullptr)
            return;
        file->AppendExternal(GetFileIdentifier(fileLocalID.fileIndex));
        // The new external is the last one and numbering starts at 1, so the new size is its
        // number: appended after two externals it gets 3. Both maps learn it, so the next
        // reference to that file appends nothing.
        localFileID = SInt32(file->GetExternalRefs().size());
        InsertIntoIndexMap(m_LocalToGlobal[std::size_t(activeFile)], localFileID, fileLocalID.fileIndex);
        InsertIntoIndexMap(m_GlobalToLocal[std::size_t(activeFile)], fileLocalID.fileIndex, localFileID);
    }
    identifier.localSerializedFileIndex = localFileID;
    identifier.localIdentifierInFile = fileLocalID.localIdentifierInFile;
}

LocalObjectIdentifier PersistentManager::IdentifierMapper::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    LocalObjectIdentifier identifier;
    m_Manager.InstanceIDToLocalIdentifierInActiveFile(instanceID, identifier);
    return identifier;
}

InstanceID PersistentManager::IdentifierMapper::LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier)
{
    InstanceID instanceID = 0;
    m_Manager.LocalIdentifierInActiveFileToInstanceID(identifier, instanceID);
    return instanceID;
}

// Makes a file the active one for the lifetime of the scope. The mutex is held throughout because
// the stack is shared between threads. Scopes must nest, since the end of one pops whatever is on
// top.
PersistentManager::ActiveFileScope::ActiveFileScope(PersistentManager& manager, int fileIndex) : m_Manager(manager)
{
    m_Manager.m_FileMutex.Lock();
    m_Manager.m_ActiveFiles.push_back(fileIndex);
}

PersistentManager::ActiveFileScope::~ActiveFileScope()
{
    // Popped while the mutex is still held; after the unlock another thread may push its own file.
    m_Manager.m_ActiveFiles.pop_back();
    m_Manager.m_FileMutex.Unlock();
}

// Threaded loading: shared operations ------------------------------------------

ThreadedObjectEntry* PersistentManager::AddThreadedEntry(InstanceID instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    return m_ThreadedObjects.PushBack(instanceID);
}

// AfterLoadThreaded runs before the entry is marked complete, because the main thread may take a
// completed entry at once. The release store pairs with the acquire loads in the integration, so a
// thread that sees true also sees the object's fields as read.
void PersistentManager::FinishThreadedRead(ThreadedObjectEntry& entry)
{
    if (entry.object != nullptr)
        entry.object->AfterLoadThreaded();
    entry.completed.store(true, std::memory_order_release);
}

// The object may still be partly read, as completed is not looked at. Null stands both for no
// entry and for an entry without an object.
Object* PersistentManager::FindThreadedObject(InstanceID instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    const ThreadedObjectEntry* entry = m_ThreadedObjects.Find(instanceID);
    return entry != nullptr ? entry->object : nullptr;
}

bool PersistentManager::IsBeingLoadedThreaded(InstanceID instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    // m_BeingLoaded still names objects read on request after integration has taken them off the
    // list.
    return m_ThreadedObjects.Find(instanceID) != nullptr || m_BeingLoaded.count(instanceID) != 0;
}

// Sets the IDs that need no read to 0. The list is searched before the ID table because
// integration moves objects from the first to the second: one that moves between the two searches
// is still found in the table, while the reverse order could miss it.
void PersistentManager::RemoveLoadedOrQueuedIDs(InstanceID* instanceIDs, int count)
{
    if (count <= 0)
        return;
    {
        MutexAutoLock lock(m_IntegrationMutex);
        for (int index = 0; index < count; ++index)
        {
            if (instanceIDs[index] != 0 && m_ThreadedObjects.Find(instanceIDs[index]) != nullptr)
                instanceIDs[index] = 0;
        }
    }
    Object::LockIDTable();
    Object::ClearLoadedInstanceIDs(instanceIDs, std::size_t(count));
    Object::UnlockIDTable();
}

// Threaded loading: the loading thread -------------------------------------------

ThreadedObjectEntry* PersistentManager::ReadThreadedEntry(SerializedFile& file, const FileLocalID& fileLocalID,
                                                          InstanceID instanceID, bool isPersistent,
                                                          LoadProgress* progress)
{
    // Listed before anything is read, so that a request for the same ID during the read finds this
    // entry instead of starting another read; this is what ends cycles of references. The caller
    // must already have pushed the active file.
    ThreadedObjectEntry* entry = AddThreadedEntry(instanceID);
    if (entry == nullptr)
    {
        if (progress != nullptr)
            progress->Step(1.0F);
        return nullptr;
    }

    const SInt32 localID = fileLocalID.localIdentifierInFile;
    // An unavailable or refused object leaves the entry without an object. The entry is still
    // completed below, and integration then drops it.
    if (file.IsObjectAvailable(localID) && !RefuseForeignGlobalManager(file, fileLocalID))
    {
        // Produced here rather than inside the file's read, so that the entry
        // holds the object before its fields are read.
        Object* object =
            Object::Produce(file.GetClassIDOf(localID), instanceID, kMemBaseObject, kCreateObjectFromNonMainThread);
        if (object != nullptr)
        {
            // Other threads look at the pointer through FindThreadedObject, so it is set under the
            // mutex.
            MutexAutoLock lock(m_IntegrationMutex);
            entry->object = object;
        }
        // Without an object the file's read tries the class once more and
        // reports why it cannot be produced.
        file.ReadObject(localID, instanceID, kCreateObjectFromNonMainThread, isPersistent, nullptr, nullptr, object);
    }

    if (progress != nullptr)
        progress->Step(1.0F);
    FinishThreadedRead(*entry);
    return entry;
}

// Reads a whole file, or the first count of the given local IDs, on the loading thread. Returns 0
// when it went through and 1 when the file cannot be opened or the IDs do not fit; single objects
// that cannot be read do not change the result. instanceIDs runs parallel to localIDs, with 0 for
// entries ruled out before the reading starts.
int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, std::vector<SInt32>& localIDs,
                                                  std::vector<InstanceID>& instanceIDs, int count, bool preallocate,
                                                  LoadProgress* progress)
{
    MutexAutoLock fileLock(m_FileMutex);
    const int fileIndex = InsertPathName(path, true);
    SerializedFile* file = GetSerializedFile(fileIndex);
    if (file == nullptr)
        return 1;

    // With -1 the file decides what is read, and the progress total grows here by the number
    // found. Otherwise the total is left to the caller and count is cut to the length of the list.
    if (count == -1)
    {
        localIDs.clear();
        file->ListLiveLocalIDs(localIDs);
        count = int(localIDs.size());
        if (progress != nullptr)
            progress->AddToTotal(float(count));
    }
    else
        count = std::clamp(count, 0, int(localIDs.size()));
    instanceIDs.assign(std::size_t(count), 0);

    // Preallocated IDs are computed from the local IDs. With a highest ID of 1000 and a largest
    // local ID of 5, first is 1002 and last is 1012; local ID 1 gets 1004 and local ID 5 gets
    // 1012.
    if (preallocate)
    {
        SInt32 largestLocalID = 0;
        for (int index = 0; index < count; ++index)
            largestLocalID = std::max(largestLocalID, localIDs[std::size_t(index)]);
        // Computed in 64 bits, so that a large local ID cannot wrap around before the comparison
        // with INT32_MAX.
        const std::int64_t first = std::int64_t(m_Remapper->GetHighestInstanceID()) + 2;
        const std::int64_t last = first + 2 * std::int64_t(largestLocalID);
        if (last > std::int64_t(INT32_MAX))
        {
            ErrorString(Format("The objects of '%s' cannot be read: their local IDs do not fit into the range of "
                               "instance IDs that is left.",
                               path.c_str()));
            return 1;
        }
        m_Remapper->SetPreallocatedRange(InstanceID(first), InstanceID(last), fileIndex);
        // Moves the highest ID to the end of the range, so that the next preallocated range starts
        // above this one.
        m_Remapper->SetHighestInstanceID(InstanceID(last));
        // A local ID of 0 or below would fall outside the range, onto IDs that
        // may belong to other objects: such an entry is not read.
        for (int index = 0; index < count; ++index)
        {
            const SInt32 localID = localIDs[std::size_t(index)];
            instanceIDs[std::size_t(index)] = localID > 0 ? InstanceID(first + 2 * std::int64_t(localID)) : 0;
        }
    }
    else
    {
        for (int index = 0; index < count; ++index)
        {
            FileLocalID fileLocalID;
            fileLocalID.fileIndex = fileIndex;
            fileLocalID.localIdentifierInFile = localIDs[std::size_t(index)];
            instanceIDs[std::size_t(index)] = m_Remapper->FileLocalIDToInstanceID(fileLocalID);
        }
        // Unlike the IDs of a fresh range, mapped ones may belong to objects that are already live
        // or listed; those become 0 and are skipped.
        RemoveLoadedOrQueuedIDs(instanceIDs.data(), count);
    }

    m_ActiveFiles.push_back(fileIndex);
    for (int index = 0; index < count; ++index)
    {
        const InstanceID instanceID = instanceIDs[std::size_t(index)];
        // Tested at each object's turn, because reading an earlier one may already have brought
        // this one in through ReadObjectThreaded. A skipped object still advances the progress, so
        // the figure can reach its total.
        if (instanceID == 0 || IsBeingLoadedThreaded(instanceID))
        {
            if (progress != nullptr)
                progress->Step(1.0F);
            continue;
        }
        FileLocalID fileLocalID;
        fileLocalID.fileIndex = fileIndex;
        fileLocalID.localIdentifierInFile = localIDs[std::size_t(index)];
        ReadThreadedEntry(*file, fileLocalID, instanceID, !preallocate, progress);
    }
    m_ActiveFiles.pop_back();

    {
        MutexAutoLock lock(m_IntegrationMutex);
        m_BeingLoaded.clear();
    }
    // Dropped only after the reads, during which ReadObjectThreaded uses the range to tell scene
    // objects from persistent ones.
    if (preallocate)
        m_Remapper->ClearPreallocatedRange();
    return 0;
}

// Reads single objects, which may lie in different files, in the order given. One that is skipped
// because it is 0, loaded, queued or without a file still advances the progress by one.
void PersistentManager::LoadObjectsThreaded(const InstanceID* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    MutexAutoLock fileLock(m_FileMutex);
    // A copy, since RemoveLoadedOrQueuedIDs overwrites entries and the caller's array is const.
    std::vector<InstanceID> toRead(instanceIDs, instanceIDs + count);
    RemoveLoadedOrQueuedIDs(toRead.data(), count);

    for (InstanceID instanceID : toRead)
    {
        // A repeated ID is listed once its first occurrence was read.
        FileLocalID fileLocalID;
        SerializedFile* file = nullptr;
        if (instanceID != 0 && !IsBeingLoadedThreaded(instanceID) &&
            m_Remapper->InstanceIDToFileLocalID(instanceID, fileLocalID))
            file = GetSerializedFile(fileLocalID.fileIndex);
        if (file == nullptr)
        {
            if (progress != nullptr)
                progress->Step(1.0F);
            continue;
        }
        // Pushed for each object, because neighbours in the list can come from different files.
        m_ActiveFiles.push_back(fileLocalID.fileIndex);
        ReadThreadedEntry(*file, fileLocalID, instanceID, true, progress);
        m_ActiveFiles.pop_back();
    }

    MutexAutoLock lock(m_IntegrationMutex);
    m_BeingLoaded.clear();
}

// Gets the loading thread an object it needs at once, reading it when it is neither listed nor
// live. The result may be only partly read if the request comes from within that object's own
// read.
Object* PersistentManager::ReadObjectThreaded(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    MutexAutoLock fileLock(m_FileMutex);
    {
        // Both under the integration mutex: an integration moves an object
        // from the list into the ID table while holding it, so the object is
        // found in one of the two and never read a second time.
        MutexAutoLock lock(m_IntegrationMutex);
        if (const ThreadedObjectEntry* entry = m_ThreadedObjects.Find(instanceID))
            return entry->object;
        if (Object* live = Object::LookupInstanceIDLocked(instanceID))
            return live;
    }

    FileLocalID fileLocalID;
    SerializedFile* file = GetSerializedFileOfObject(instanceID, fileLocalID);
    if (file == nullptr)
        return nullptr;

    {
        MutexAutoLock lock(m_IntegrationMutex);
        // Stays in the set until the running load ends, so that the load's loop skips this ID even
        // if the main thread has integrated the object meanwhile and taken it off the list.
        m_BeingLoaded.insert(instanceID);
    }
    // Objects of a level read with a preallocated range are scene objects.
    const bool isPersistent = !m_Remapper->IsInPreallocatedRange(instanceID);
    m_ActiveFiles.push_back(fileLocalID.fileIndex);
    // No progress is passed: if the running load lists this object as well, it counts it when its
    // turn comes and it is skipped.
    const ThreadedObjectEntry* entry = ReadThreadedEntry(*file, fileLocalID, instanceID, isPersistent, nullptr);
    m_ActiveFiles.pop_back();
    return entry != nullptr ? entry->object : nullptr;
}

// Lets the main thread integrate and blocks the loading thread until the list is empty. The caller
// must hold neither mutex, since integration needs m_IntegrationMutex and the repairs it runs may
// take m_FileMutex.
void PersistentManager::AllowIntegrationAndWait()
{
    {
        MutexAutoLock lock(m_IntegrationMutex);
        m_IntegrationAllowed.store(true);
    }
    for (;;)
    {
        // The ticket comes first, so that an integration emptying the list
        // between the look below and the wait still ends the wait.
        const WakeEvent::Ticket ticket = m_ListEmptiedEvent.GetTicket();
        m_IntegrationMutex.Lock();
        if (m_ThreadedObjects.IsEmpty())
        {
            // Withdrawn in the same hold that found the list empty; integration steps started
            // later leave newly listed objects alone until the next call allows them.
            m_IntegrationAllowed.store(false);
            m_IntegrationMutex.Unlock();
            return;
        }
        m_IntegrationMutex.Unlock();
        m_ListEmptiedEvent.WaitFor(ticket, kIntegrationPollInterval);
    }
}

// Callers hold m_IntegrationMutex and must not use the entry afterwards. The waiting loading
// thread, woken by the last removal, needs the same mutex to go on, so by then the integrated
// object is already in the ID table.
void PersistentManager::RemoveThreadedEntry(ThreadedObjectEntry* entry)
{
    m_ThreadedObjects.Remove(entry);
    if (m_ThreadedObjects.IsEmpty())
        m_ListEmptiedEvent.Notify();
}

// Threaded loading: integration on the main thread ---------------------------

void PersistentManager::IntegrateThreadedEntry(Object* object)
{
    // Entered with m_IntegrationMutex held and left with it released, on both paths.
    if (object == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    Object::LockIDTable();
    Object::InsertIntoIDTable(object);
    Object::UnlockIDTable();
    // Released before the repairs, which may read files and take m_FileMutex. The loading thread
    // holds that mutex while it waits for this one, so keeping this one would deadlock.
    m_IntegrationMutex.Unlock();
    m_LoadRepairs.Add(*object, kAfterLoadFromDiskThreaded);
    m_LoadRepairs.Drain();
}

// Integrates finished objects from the front of the list until the budget is spent, the list is
// empty or integration is no longer allowed. It only tries the mutex: when the loading thread has
// it, the step ends and a later call carries on.
void PersistentManager::IntegrateThreadedObjectsStep(float budgetSeconds)
{
    if (!m_IntegrationAllowed.load())
        return;
    if (!m_IntegrationMutex.TryLock())
        return;
    if (m_ThreadedObjects.IsEmpty())
    {
        m_IntegrationMutex.Unlock();
        return;
    }

    PlatformClock& clock = GetPlatformClock();
    const double start = clock.GetTimeSinceStartup();
    for (;;)
    {
        ThreadedObjectEntry* front = m_ThreadedObjects.Front();
        // Objects leave in list order, so an unfinished entry at the front holds back finished
        // ones behind it.
        if (!front->completed.load(std::memory_order_acquire))
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        // Copied out first, because the entry is gone after its removal.
        Object* object = front->object;
        RemoveThreadedEntry(front);
        IntegrateThreadedEntry(object);

        // The mutex was free during the repairs, so the permission and the list may have changed
        // and are looked at afresh.
        if (!m_IntegrationAllowed.load())
            return;
        if (!m_IntegrationMutex.TryLock())
            return;
        const double now = clock.GetTimeSinceStartup();
        // Time is checked after an object, so a slow one can overrun the budget. With a budget of
        // 0.005 and objects taking 0.003 seconds each, the step ends after the second, at 0.006.
        if (m_ThreadedObjects.IsEmpty() || now - start > double(budgetSeconds))
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

// Integrates one object ahead of its place in the list because the main thread needs it now. An
// entry without an object is removed and gives null, after which ReadObject goes on to the ID
// table and the file.
Object* PersistentManager::IntegrateThreadedObject(InstanceID instanceID)
{
    m_IntegrationMutex.Lock();
    ThreadedObjectEntry* entry = m_ThreadedObjects.Find(instanceID);
    if (entry == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!entry->completed.load(std::memory_order_acquire))
    {
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    RemoveThreadedEntry(entry);
    IntegrateThreadedEntry(object);
    return object;
}

// First half of integrating everything: moves the whole list into the ID table in one hold of both
// locks, so threads that take them see none or all of the batch there. Entries without an object
// are dropped. Repairs and wake-ups are left to EndIntegrateAllThreadedObjects, which must get the
// same queue.
void PersistentManager::BeginIntegrateAllThreadedObjects(AfterLoadQueue& queue)
{
    m_IntegrationMutex.Lock();
    Object::LockIDTable();
    queue.Reserve(m_ThreadedObjects.GetCount());
    while (ThreadedObjectEntry* entry = m_ThreadedObjects.Front())
    {
        Object* object = entry->object;
        RemoveThreadedEntry(entry);
        if (object == nullptr)
            continue;
        Object::InsertIntoIDTable(object);
        queue.Add(*object);
    }
    Object::UnlockIDTable();
    // The batch now belongs to the queue. The loading thread may go on
    // while it is awakened, as it does after a step's integration.
    m_IntegrationMutex.Unlock();
}

void PersistentManager::EndIntegrateAllThreadedObjects(AfterLoadQueue& queue)
{
    // The whole batch is repaired before any of it wakes. Objects that the
    // repairs or the AfterLoads read from elsewhere wait in the repair queue
    // and are repaired and woken once the batch is.
    m_LoadRepairs.Hold();
    queue.Sort();
    queue.CheckConsistencyAll();
    // Objects that the batch's repairs have read are checked here already, before the first
    // AfterLoad can use them. They wake in the Drain below.
    m_LoadRepairs.CheckPending();
    queue.AfterLoadAll(kAfterLoadFromDiskThreaded);
    // Must come before Drain, which does nothing while held. If this call runs inside another
    // drain, that outer one does the waking.
    m_LoadRepairs.Release();
    m_LoadRepairs.Drain();
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AfterLoadQueue queue;
    BeginIntegrateAllThreadedObjects(queue);
    EndIntegrateAllThreadedObjects(queue);
}

// Counts unfinished entries too, and gives only a snapshot: the loading thread may list another
// object as soon as the mutex is released.
bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    MutexAutoLock lock(m_IntegrationMutex);
    return !m_ThreadedObjects.IsEmpty();
}
