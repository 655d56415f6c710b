/*
 * Opens an asset file from disk or from memory blocks, checks its header, and parses its metadata
 * into an object table and a list of external files. Both opening routes build a cache reader and
 * meet in Initialize, which hands over to ReadHeader; that locates the metadata block and runs the
 * parser in the byte order the file declares. Afterwards ReadObject finds an entry by local ID and
 * drives the object's own transfer routine over that entry's byte range. The lookups are binary
 * searches, so they depend on the table being in ascending local-ID order, which
 * MarkObjectDestroyed keeps up when it inserts.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstring>

namespace
{
UInt32 ReadBigEndianUInt32(const unsigned char* bytes)
{
    // The first byte is the most significant: 00 00 1C 00 gives 0x1C00, which is 7168. Each byte
    // is widened before the shift so that the top one cannot reach a sign bit.
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// A bounded cursor over the metadata block. Integers fail when the block is
// too short for them; strings run to a zero byte or the block's end and never
// fail.
template <bool kSwap> class MetadataCursor
{
public:
    // The cursor only borrows the block, which must outlive it. The position never passes the
    // size, and the subtractions in Read and GetRemaining rely on that to avoid wrapping.
    MetadataCursor(const unsigned char* data, std::size_t size) : m_Data(data), m_Size(size) {}

    template <class T> bool Read(T& value)
    {
        // Comparing against what is left, rather than adding to the position, cannot overflow. A
        // failed read leaves both the value and the position untouched.
        if (m_Size - m_Position < sizeof(T))
            return false;
        // The bytes go through a local array because a field may start at any offset in the block,
        // where a direct typed load could be misaligned.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, m_Data + m_Position, sizeof(T));
        if constexpr (kSwap)
        {
            // Mirrors the bytes in place: 00 00 00 05 becomes 05 00 00 00, which a little-endian
            // machine reads as 5.
            for (std::size_t index = 0; index < sizeof(T) / 2; ++index)
                std::swap(bytes[index], bytes[sizeof(T) - 1 - index]);
        }
        std::memcpy(&value, bytes, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }

    void ReadString(std::string& text)
    {
        const std::size_t start = m_Position;
        while (m_Position < m_Size && m_Data[m_Position] != 0)
            ++m_Position;
        text.assign(reinterpret_cast<const char*>(m_Data + start), m_Position - start);
        // Steps over the zero byte only if one was found. At the block's end the position stays
        // equal to the size, so the next integer read fails cleanly.
        if (m_Position < m_Size)
            ++m_Position;
    }

    std::size_t GetRemaining() const { return m_Size - m_Position; }

private:
    const unsigned char* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
};

// The version check: a text with a line feed passes when the part after the
// first line feed is "1"; any other text must equal the engine's release.
bool IsCompatibleEngineVersion(const std::string& version)
{
    const std::size_t lineFeed = version.find('\n');
    // Only the part after the line feed counts here: "abc\n1" passes, while the release string
    // followed by "\n2" does not.
    if (lineFeed != std::string::npos)
        return version.compare(lineFeed + 1, std::string::npos, "1") == 0;
    return version == kOrvexReleaseString;
}
} // namespace

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    // The reader belongs to this object from Initialize onwards, even when opening failed.
    OrvexDelete(m_Reader, kMemSerialization);
}

bool SerializedFile::InitializeRead(const std::string& path, ResourceImage* const* resourceImages,
                                    std::size_t cacheBlockSize, std::size_t cacheBlockCount, int options,
                                    std::size_t baseOffset)
{
    // Only the pointers are copied, so the images must outlive this object's reads. A null array
    // clears all the slots.
    for (int slot = 0; slot < kResourceImageSlots; ++slot)
        m_ResourceImages[slot] = resourceImages != nullptr ? resourceImages[slot] : nullptr;
    CacheReaderBase* reader = OrvexNew<FileCacherRead>(kMemSerialization, path, cacheBlockSize, cacheBlockCount);
    return Initialize(reader, baseOffset, options);
}

bool SerializedFile::InitializeMemoryBlocks(const std::string&, unsigned char** blocks, std::size_t length,
                                            std::size_t baseOffset, int options)
{
    m_MemoryStream = true;
    CacheReaderBase* reader = OrvexNew<MemoryCacherReadBlocks>(kMemSerialization, blocks, length,
                                                               std::size_t(kSerializedFileMemoryBlockSize));
    return Initialize(reader, baseOffset, options);
}

bool SerializedFile::Initialize(CacheReaderBase* reader, std::size_t baseOffset, int options)
{
    // A reader from an earlier opening is released before the new one takes its place. From here
    // on callers must not delete the reader they passed in.
    OrvexDelete(m_Reader, kMemSerialization);
    m_Reader = reader;
    m_BaseOffset = baseOffset;
    m_Options = options | kOptionLoadedFromFile;
    // The guess holds only until ReadHeader reaches the file's endianness byte; a header rejected
    // before that leaves the guess in place.
    m_BigEndian = (m_Options & kOptionBigEndianGuess) != 0;
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    // The length test has to come first, since the subtraction after it would wrap for a file
    // shorter than the header. With 100 bytes, a base offset of 80 still passes and 81 fails.
    const std::size_t length = m_Reader->GetFileLength();
    // Too short for a header (also when the base offset leaves too little).
    if (length < kSerializedFileHeaderSize || m_BaseOffset > length - kSerializedFileHeaderSize)
        return false;

    unsigned char header[kSerializedFileHeaderSize] = {};
    ReadFromCacher(*m_Reader, header, m_BaseOffset, kSerializedFileHeaderSize);
    // These four fields are big-endian in every file, so they can be decoded before the file's own
    // byte order is known.
    const UInt32 metadataSize = ReadBigEndianUInt32(header + 0);
    const UInt32 fileSize = ReadBigEndianUInt32(header + 4);
    const UInt32 version = ReadBigEndianUInt32(header + 8);
    const UInt32 dataOffset = ReadBigEndianUInt32(header + 12);

    if (metadataSize == 0xFFFFFFFFu)
        return false;
    if (version == 1 || version > kCurrentSerializedFileVersion)
        return false;

    // Counts the bytes from the base offset to the end; the check above guarantees that this does
    // not wrap.
    const UInt64 available = UInt64(length) - m_BaseOffset;
    UInt8 endianness;
    std::size_t metadataPosition;
    std::size_t metadataBytes;
    SInt64 objectLimit;
    SInt64 byteStartBias;
    if (version == 9)
    {
        // In version 9 the metadata directly follows the header and entry positions count from the
        // data offset. The size sum below is done in 64 bits so that a huge metadata size cannot
        // wrap past the check.
        if (UInt64(fileSize) > available || dataOffset > fileSize)
            return false;
        // The metadata must lie inside the file.
        if (UInt64(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return false;
        endianness = header[16];
        metadataPosition = m_BaseOffset + kSerializedFileHeaderSize;
        metadataBytes = metadataSize;
        objectLimit = fileSize;
        byteStartBias = dataOffset;
    }
    else
    {
        // In the other versions the metadata block ends the file and its first byte is the
        // endianness. With a file size of 1000 and a metadata size of 200, that byte is at 800,
        // the metadata proper is the 199 bytes from 801, and objects must end by 800. A size of
        // zero would leave no room for the endianness byte.
        if (metadataSize == 0 || UInt64(fileSize) > available || metadataSize > fileSize)
            return false;
        const std::size_t blockPosition = m_BaseOffset + (fileSize - metadataSize);
        ReadFromCacher(*m_Reader, &endianness, blockPosition, 1);
        metadataPosition = blockPosition + 1;
        metadataBytes = metadataSize - 1;
        objectLimit = SInt64(fileSize) - metadataSize;
        byteStartBias = 0;
    }
    if (endianness >= 2)
        return false;
    m_BigEndian = endianness != 0;

    // Stays null when there are no metadata bytes; the parser then fails at its first integer
    // without touching the pointer.
    unsigned char* metadata = nullptr;
    if (metadataBytes > 0)
    {
        metadata = static_cast<unsigned char*>(ORVEX_MALLOC(kMemSerialization, metadataBytes));
        ReadFromCacher(*m_Reader, metadata, metadataPosition, metadataBytes);
    }
    const bool parsed = m_BigEndian ? ReadMetadataSwapped(metadata, metadataBytes, version, byteStartBias, objectLimit)
                                    : ReadMetadata(metadata, metadataBytes, version, byteStartBias, objectLimit);
    // Freed whatever the outcome, which is possible because the parser copies every value and
    // string out of the block.
    ORVEX_FREE(kMemSerialization, metadata);
    if (!parsed)
    {
        // A wrong build target or engine version also ends up here, so this message follows the
        // more specific one.
        ErrorString(Format("Failed to read file '%s' because it is corrupted.", m_Reader->GetPathName().c_str()));
        return false;
    }
    return true;
}

bool SerializedFile::ReadMetadata(const unsigned char* data, std::size_t size, unsigned version, SInt64 dataOffset,
                                  SInt64 objectLimit)
{
    return ReadMetadataImpl<false>(data, size, version, dataOffset, objectLimit);
}

bool SerializedFile::ReadMetadataSwapped(const unsigned char* data, std::size_t size, unsigned version,
                                         SInt64 dataOffset, SInt64 objectLimit)
{
    return ReadMetadataImpl<true>(data, size, version, dataOffset, objectLimit);
}

template <bool kSwap>
bool SerializedFile::ReadMetadataImpl(const unsigned char* data, std::size_t size, unsigned version, SInt64 dataOffset,
                                      SInt64 objectLimit)
{
    // Fields have no tags and are found by order alone. Each version test below must match what
    // the file holds, because one field too many or too few shifts everything after it.
    MetadataCursor<kSwap> cursor(data, size);

    std::string engineVersion;
    if (version >= 7)
        cursor.ReadString(engineVersion);

    if (version >= 8)
    {
        SInt32 targetPlatform = 0;
        if (!cursor.Read(targetPlatform))
            return false;
        // Stored before the comparison, so GetTargetPlatform also reports a target that was
        // refused. Files older than version 8 leave the member as it was.
        m_TargetPlatform = targetPlatform;
        if (targetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is "
                               "not compatible with this platform.\nPlease make sure to build asset bundles using "
                               "the build target platform that it is used by.\nFile's Build target is: %d\n",
                               targetPlatform));
            return false;
        }
    }

    SInt32 hasTypeTrees = 0;
    if (!cursor.Read(hasTypeTrees))
        return false;
    if (hasTypeTrees != 0)
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");

    SInt32 bigIDs = 0;
    if (version >= 7 && !cursor.Read(bigIDs))
        return false;

    SInt32 objectCount = 0;
    if (!cursor.Read(objectCount))
        return false;
    // The size is the ID (8 or 4 bytes), three 4-byte fields and two 2-byte fields. With 100 bytes
    // left, at most 5 narrow or 4 wide entries can fit.
    const std::size_t entrySize = bigIDs != 0 ? 24 : 20;
    // A count the metadata cannot hold is damage, not a reason to allocate.
    if (objectCount < 0 || std::size_t(objectCount) > cursor.GetRemaining() / entrySize)
        return false;
    m_Objects.clear();
    m_Objects.reserve(std::size_t(objectCount));
    for (SInt32 index = 0; index < objectCount; ++index)
    {
        ObjectTableEntry entry;
        if (bigIDs != 0)
        {
            // Only the low 32 bits of an 8-byte local ID are kept.
            UInt64 wideID = 0;
            if (!cursor.Read(wideID))
                return false;
            entry.localIdentifierInFile = SInt32(UInt32(wideID & 0xFFFFFFFFu));
        }
        else if (!cursor.Read(entry.localIdentifierInFile))
            return false;
        SInt32 byteStart = 0;
        if (!cursor.Read(byteStart) || !cursor.Read(entry.byteSize) || !cursor.Read(entry.typeID) ||
            !cursor.Read(entry.classID) || !cursor.Read(entry.isDestroyed))
            return false;
        // The bias is the header's data offset in version 9 and zero otherwise. A stored start of
        // 100 with a data offset of 4096 becomes 4196.
        entry.byteStart = SInt64(byteStart) + dataOffset;
        if (entry.byteStart < 0 || entry.byteSize < 0)
            return false;
        // Summed in 64 bits, so two large 32-bit values cannot wrap to a small end that would pass
        // the limits.
        const SInt64 end = entry.byteStart + entry.byteSize;
        if (end > INT32_MAX || end > objectLimit)
            return false;
        m_Objects.push_back(entry);
    }

    // Placed after the table because a file without objects is accepted whatever its version text
    // says.
    if (!m_Objects.empty() && hasTypeTrees == 0 && (m_Options & kOptionBuiltinResources) == 0 &&
        !IsCompatibleEngineVersion(engineVersion))
    {
        ErrorString(std::string("Invalid serialized file version. File: \"") + m_Reader->GetPathName() +
                    "\". Expected version: " + kOrvexReleaseString + ". Actual version: " + engineVersion + ".");
        return false;
    }

    SInt32 externalCount = 0;
    if (!cursor.Read(externalCount))
        return false;
    // Every external takes at least its fixed fields and one terminator byte
    // per string.
    const std::size_t minimumExternalSize = (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0) + 1;
    if (externalCount < 0 || std::size_t(externalCount) > cursor.GetRemaining() / minimumExternalSize)
        return false;
    m_Externals.clear();
    // All entries are created up front and filled in place; a failure midway leaves the remaining
    // ones at their defaults, and the opening reports false.
    m_Externals.resize(std::size_t(externalCount));
    for (ExternalFileReference& reference : m_Externals)
    {
        if (version >= 6)
            cursor.ReadString(reference.assetPath);
        if (version >= 5)
        {
            // Read word by word so that byte swapping applies to each word and not to the GUID as
            // a whole.
            for (UInt32& word : reference.guid.data)
            {
                if (!cursor.Read(word))
                    return false;
            }
            if (!cursor.Read(reference.type))
                return false;
        }
        cursor.ReadString(reference.pathName);
    }

    if (version >= 5)
    {
        // Consumed and dropped; since string reads never fail, its absence does not reject the
        // file.
        std::string trailing;
        cursor.ReadString(trailing);
    }
    return true;
}

std::ptrdiff_t SerializedFile::FindEntry(SInt32 localID) const
{
    // Signed indices let the upper bound drop to -1, which ends the loop for an empty table or an
    // ID below the first. Looking for 4 among 2, 5, 9 tries 5, then 2, and then the bounds cross.
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = std::ptrdiff_t(m_Objects.size()) - 1;
    while (low <= high)
    {
        const std::ptrdiff_t middle = low + (high - low) / 2;
        const SInt32 candidate = m_Objects[std::size_t(middle)].localIdentifierInFile;
        if (candidate == localID)
            return middle;
        if (candidate < localID)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

void SerializedFile::ReadObject(SInt32 localID, InstanceID instanceID, ObjectCreationMode mode, bool isPersistent,
                                TypeTree**, bool* typeTreeChanged, Object*& object)
{
    // A caller that passed a null object still has null after an unknown or destroyed ID, which is
    // how it can tell that nothing was read.
    const std::ptrdiff_t index = FindEntry(localID);
    if (index < 0)
        return;
    const ObjectTableEntry& entry = m_Objects[std::size_t(index)];
    if (entry.isDestroyed != 0)
        return;

    if (object == nullptr)
    {
        object = Object::Produce(entry.classID, instanceID, kMemBaseObject, mode);
        if (object == nullptr)
        {
            ErrorString("Could not produce class with ID " + std::to_string(entry.classID));
            return;
        }
    }

    int flags = m_Options | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        flags |= kSwapEndianess;
    if (mode == kCreateObjectFromNonMainThread)
        flags |= kThreadedSerialization;

    object->SetIsPersistent(isPersistent);

    // Objects of big-endian files keep the state they were produced with.
    if (!m_BigEndian)
    {
        // Entry positions are relative to the serialized file, while the reader counts from the
        // start of its own data, so the base offset is added here.
        const std::size_t start = m_BaseOffset + std::size_t(entry.byteStart);
        BinaryReadTransfer transfer;
        for (int slot = 0; slot < kResourceImageSlots; ++slot)
            transfer.SetResourceImage(slot, m_ResourceImages[slot]);
        transfer.SetupRead(*m_Reader, start, std::size_t(entry.byteSize), flags);
        object->VirtualRedirectTransfer(transfer);
        // EndRead returns the position where reading stopped, in the same coordinates as the
        // start, so the difference is the number of bytes the transfer routine consumed.
        const std::size_t bytesRead = transfer.EndRead() - start;
        // A mismatch is only reported: the object is kept with what was read. An entry of 52 bytes
        // whose routine takes 48 logs both numbers.
        if (bytesRead != std::size_t(entry.byteSize))
        {
            std::string message;
            if (entry.classID == kSerializedFileScriptBehaviourClassID)
                message = Format("A script behaviour has a different serialization layout when loading. (Read %d "
                                 "bytes but expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section of your "
                                 "serialized properties in any of your scripts?",
                                 int(bytesRead), int(entry.byteSize));
            else
                message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                                 "bytes)",
                                 Object::ClassIDToString(entry.classID).c_str(), int(bytesRead), int(entry.byteSize));
            ErrorStringObject(message, object->GetInstanceID());
        }
        if (typeTreeChanged != nullptr)
            *typeTreeChanged = false;
    }

    if (m_Options & kOptionBuiltinResources)
        object->SetHideFlags(kHideFlagsMask);
}

void SerializedFile::ListLiveLocalIDs(std::vector<SInt32>& localIDs) const
{
    localIDs.clear();
    for (const ObjectTableEntry& entry : m_Objects)
    {
        if (entry.isDestroyed != 0)
            continue;
        // Classes that are unknown or have no factory are left out, since ReadObject could not be
        // expected to produce them.
        const Object::ClassRecord* record = Object::ClassIDToRecord(entry.classID);
        if (record != nullptr && record->factory != nullptr)
            localIDs.push_back(entry.localIdentifierInFile);
    }
}

SInt32 SerializedFile::GetHighestLocalID() const
{
    // The last entry is the highest because the table ascends by local ID; destroyed entries count
    // too.
    return m_Objects.empty() ? 0 : m_Objects.back().localIdentifierInFile;
}

ClassID SerializedFile::GetClassIDOf(SInt32 localID) const
{
    const std::ptrdiff_t index = FindEntry(localID);
    // Destroyed entries still answer with their class. One that MarkObjectDestroyed inserted
    // carries the default class ID 0, not -1.
    return index < 0 ? kClassIDNone : ClassID(m_Objects[std::size_t(index)].classID);
}

bool SerializedFile::IsObjectAvailable(SInt32 localID) const
{
    const std::ptrdiff_t index = FindEntry(localID);
    return index >= 0 && m_Objects[std::size_t(index)].isDestroyed == 0;
}

bool SerializedFile::MarkObjectDestroyed(SInt32 localID)
{
    // Set before the lookup, so the file counts as changed whether the entry existed, was already
    // destroyed or gets inserted.
    m_Changed = true;
    const std::ptrdiff_t index = FindEntry(localID);
    if (index >= 0)
    {
        m_Objects[std::size_t(index)].isDestroyed = 1;
        return true;
    }
    // Insert in local-ID order (first entry with a larger ID).
    std::size_t low = 0;
    // Here the upper bound is exclusive, so the search can end one past the last entry and append.
    // Marking 6 among 2, 5, 9 ends at index 2, between 5 and 9.
    std::size_t high = m_Objects.size();
    while (low < high)
    {
        const std::size_t middle = low + (high - low) / 2;
        if (m_Objects[middle].localIdentifierInFile < localID)
            low = middle + 1;
        else
            high = middle;
    }
    // The byte range stays zero and is never used, because ReadObject returns on the destroyed
    // mark first.
    ObjectTableEntry entry;
    entry.localIdentifierInFile = localID;
    entry.isDestroyed = 1;
    m_Objects.insert(m_Objects.begin() + std::ptrdiff_t(low), entry);
    return false;
}

void SerializedFile::AppendExternal(const ExternalFileReference& reference)
{
    // Appending keeps the numbers of earlier entries: with three externals present, the new one
    // gets index 3 and is addressed by "m_FileID" 4. Duplicates are not looked for.
    m_Externals.push_back(reference);
}
