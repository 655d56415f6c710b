#pragma once

// One opened asset file: its header, object table and external references.
// Opens from disk or from memory blocks, checks header and metadata, and
// reads single objects on request through the binary transfer. It never
// writes files and takes no locks: the persistent manager owns every open
// SerializedFile and calls it under its file lock.

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/GUID.h"

#include <deque>
#include <string>
#include <vector>

class TypeTree;

// One entry of a file's object table.
struct ObjectTableEntry
{
    SInt32 localIdentifierInFile = 0;
    // Absolute within the serialized file (the data offset already added).
    SInt64 byteStart = 0;
    SInt32 byteSize = 0;
    SInt32 typeID = 0;
    SInt16 classID = 0;
    // Non-zero: the object is not available and is never read.
    SInt16 isDestroyed = 0;
};

// A file that the references of a serialized file point into; "m_FileID"
// i + 1 denotes entry i.
struct ExternalFileReference
{
    std::string assetPath;
    GUID guid;
    SInt32 type = 0;
    std::string pathName;
};

class SerializedFile
{
public:
    static constexpr int kResourceImageSlots = 3;

    // Option bits given at opening (0x100 is always added).
    enum Options
    {
        kOptionLoadedFromFile = 0x100,
        // The opener's guess that the file is big-endian; replaced by the file's.
        kOptionBigEndianGuess = 0x200,
        // Skip the engine-version check; objects read get all hide flags.
        kOptionBuiltinResources = 0x1000000,
    };

    typedef std::vector<ObjectTableEntry, STLAllocator<ObjectTableEntry, kMemSerialization>> ObjectTable;
    // A deque: references handed out stay valid while externals are appended.
    typedef std::deque<ExternalFileReference, STLAllocator<ExternalFileReference, kMemSerialization>> Externals;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file through a file cache of cacheBlockCount blocks of
    // cacheBlockSize bytes; resourceImages (3 slots, each may be null) are not
    // owned. False when header or metadata are not usable.
    bool InitializeRead(const std::string& path, ResourceImage* const* resourceImages, std::size_t cacheBlockSize,
                        std::size_t cacheBlockCount, int options, std::size_t baseOffset = 0);
    // The same over bytes in memory, as blocks of 102400 bytes (not owned).
    bool InitializeMemoryBlocks(const std::string& path, unsigned char** blocks, std::size_t length,
                                std::size_t baseOffset, int options);

    // Reads one object. With object null it is produced first (class of the
    // entry, instanceID, mode). Nothing happens for a local ID that is not in
    // the table or is marked destroyed. typeTree is never filled;
    // typeTreeChanged is set to false after a read.
    void ReadObject(SInt32 localID, InstanceID instanceID, ObjectCreationMode mode, bool isPersistent,
                    TypeTree** typeTree, bool* typeTreeChanged, Object*& object);

    // Local IDs of entries not marked destroyed whose class has a factory, in
    // table order.
    void ListLiveLocalIDs(std::vector<SInt32>& localIDs) const;
    // The last entry's local ID; 0 for an empty table.
    SInt32 GetHighestLocalID() const;
    // -1 for an ID that is not in the table.
    ClassID GetClassIDOf(SInt32 localID) const;
    bool IsObjectAvailable(SInt32 localID) const;
    // Marks the entry destroyed, or inserts a destroyed entry in local-ID
    // order; true when the entry existed.
    bool MarkObjectDestroyed(SInt32 localID);
    void AppendExternal(const ExternalFileReference& reference);

    const Externals& GetExternalRefs() const { return m_Externals; }
    const ObjectTable& GetObjectTable() const { return m_Objects; }
    CacheReaderBase* GetCacheReader() const { return m_Reader; }
    bool IsMemoryStream() const { return m_MemoryStream; }
    bool HasChanged() const { return m_Changed; }
    bool IsBigEndian() const { return m_BigEndian; }
    int GetOptions() const { return m_Options; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    std::size_t GetBaseOffset() const { return m_BaseOffset; }
    ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages[slot]; }

private:
    bool Initialize(CacheReaderBase* reader, std::size_t baseOffset, int options);
    bool ReadHeader();
    bool ReadMetadata(const unsigned char* data, std::size_t size, unsigned version, SInt64 dataOffset,
                      SInt64 objectLimit);
    bool ReadMetadataSwapped(const unsigned char* data, std::size_t size, unsigned version, SInt64 dataOffset,
                             SInt64 objectLimit);
    template <bool kSwap>
    bool ReadMetadataImpl(const unsigned char* data, std::size_t size, unsigned version, SInt64 dataOffset,
                          SInt64 objectLimit);
    // Index of the entry with localID, or -1. Stays in range whatever the
    // order of the table.
    std::ptrdiff_t FindEntry(SInt32 localID) const;

    std::size_t m_BaseOffset = 0;
    ObjectTable m_Objects;
    bool m_BigEndian = false;
    bool m_Changed = false;
    bool m_MemoryStream = false;
    int m_Options = 0;
    int m_TargetPlatform = -2;
    Externals m_Externals;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageSlots] = {nullptr, nullptr, nullptr};
};
