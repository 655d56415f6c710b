/*
 * Collects objects as serialized bytes and lays them out as one file: header, metadata, then
 * object data. Each object is serialized when it is added, through a temporarily installed
 * reference mapper, so its references must be mapped beforehand. WriteToMemory works out the
 * placement, builds the metadata from it and copies the stored bytes in; WriteToFile saves that
 * same buffer. Neither changes the writer, so more objects can be added and the file built again.
 */
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Object data starts on 16 bytes and every object on 8, so that alignment
// inside an object (counted from position 0 of the file) matches alignment
// counted from the object's own start.
constexpr std::size_t kDataAlignment = 16;
constexpr std::size_t kObjectAlignment = 8;

// Rounds up by integer division, so alignment must not be zero: 13 on 8 gives 20 / 8 * 8 = 16,
// while 16 stays 16.
std::size_t AlignUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Copies the bytes in host order, which is little-endian only on a little-endian host.
template <class T> void AppendLittleEndian(std::vector<UInt8>& out, T value)
{
    UInt8 bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendString(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Shifting makes the result independent of host byte order: 0x01020304 is stored as 01 02 03 04.
// The caller provides room for four bytes.
void StoreBigEndian(UInt8* out, UInt32 value)
{
    out[0] = UInt8(value >> 24);
    out[1] = UInt8(value >> 16);
    out[2] = UInt8(value >> 8);
    out[3] = UInt8(value);
}
} // namespace

// The previous mapper is read before this one is installed, so the destructor can restore it. The
// mapping is held by reference and must outlive this object.
SerializedFileWriter::ScopedMapping::ScopedMapping(const std::map<InstanceID, LocalObjectIdentifier>& mapping)
    : m_Mapping(mapping), m_Previous(GetLocalIdentifierMapper())
{
    SetLocalIdentifierMapper(this);
}

SerializedFileWriter::ScopedMapping::~ScopedMapping()
{
    SetLocalIdentifierMapper(m_Previous);
}

LocalObjectIdentifier SerializedFileWriter::ScopedMapping::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    auto found = m_Mapping.find(instanceID);
    return found != m_Mapping.end() ? found->second : LocalObjectIdentifier();
}

// Mapping an ID again overwrites its target, but objects already added keep the reference bytes
// they were written with.
void SerializedFileWriter::MapInstanceID(InstanceID instanceID, SInt32 fileIndex, SInt32 localID)
{
    LocalObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileIndex;
    identifier.localIdentifierInFile = localID;
    m_Mapping[instanceID] = identifier;
}

void SerializedFileWriter::AddObject(SInt32 localID, Object& object)
{
    // Capturing the object by reference is fine because AddWritten runs the lambda before it
    // returns.
    AddWritten(localID, object.GetClassID(),
               [&object](BinaryWriteTransfer& transfer) { object.VirtualRedirectTransfer(transfer); });
}

void SerializedFileWriter::AddObjectData(SInt32 localID, ClassID classID, const void* data, std::size_t byteCount)
{
    // Creates the entry or reuses the one at this local ID; assign then drops any earlier bytes.
    // With a byteCount of 0 the object still gets a metadata entry.
    PendingObject& pending = m_Objects[localID];
    pending.classID = classID;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    pending.data.assign(bytes, bytes + byteCount);
}

void SerializedFileWriter::AddExternal(const ExternalFileReference& reference)
{
    m_Externals.push_back(reference);
}

std::vector<UInt8> SerializedFileWriter::WriteToMemory() const
{
    // Object placement relative to the data offset, in ascending local-ID
    // order (the map's order).
    std::vector<std::size_t> starts;
    // Only the gaps between objects are padded, not the end: sizes 5 and 12 give starts 0 and 8
    // and a dataSize of 20.
    std::size_t dataSize = 0;
    for (const auto& entry : m_Objects)
    {
        dataSize = AlignUp(dataSize, kObjectAlignment);
        starts.push_back(dataSize);
        dataSize += entry.second.data.size();
    }

    std::vector<UInt8> metadata;
    AppendString(metadata, kOrvexReleaseString);
    AppendLittleEndian<SInt32>(metadata, kSerializedFileTargetPlatform);
    AppendLittleEndian<SInt32>(metadata, 0); // no type trees
    AppendLittleEndian<SInt32>(metadata, 0); // 4-byte local IDs
    AppendLittleEndian<SInt32>(metadata, SInt32(m_Objects.size()));
    std::size_t index = 0;
    for (const auto& entry : m_Objects)
    {
        AppendLittleEndian<SInt32>(metadata, entry.first);
        // The start is relative to the data offset, which isn't known until the metadata is
        // complete. An absolute position would depend on the metadata's own length.
        AppendLittleEndian<SInt32>(metadata, SInt32(starts[index++]));
        AppendLittleEndian<SInt32>(metadata, SInt32(entry.second.data.size()));
        AppendLittleEndian<SInt32>(metadata, entry.second.classID); // type ID
        AppendLittleEndian<SInt16>(metadata, SInt16(entry.second.classID));
        AppendLittleEndian<SInt16>(metadata, 0); // not destroyed
    }
    AppendLittleEndian<SInt32>(metadata, SInt32(m_Externals.size()));
    for (const ExternalFileReference& reference : m_Externals)
    {
        AppendString(metadata, reference.assetPath);
        for (UInt32 word : reference.guid.data)
            AppendLittleEndian<UInt32>(metadata, word);
        AppendLittleEndian<SInt32>(metadata, reference.type);
        AppendString(metadata, reference.pathName);
    }
    AppendString(metadata, std::string()); // trailing text

    const std::size_t dataOffset = AlignUp(kSerializedFileHeaderSize + metadata.size(), kDataAlignment);
    const std::size_t fileSize = dataOffset + dataSize;
    // Zero filling supplies the padding before the data and between objects, which nothing below
    // writes.
    std::vector<UInt8> file(fileSize, 0);
    // Counts the metadata alone, without the header or the padding that follows it.
    StoreBigEndian(&file[0], UInt32(metadata.size()));
    StoreBigEndian(&file[4], UInt32(fileSize));
    StoreBigEndian(&file[8], kCurrentSerializedFileVersion);
    StoreBigEndian(&file[12], UInt32(dataOffset));
    file[16] = 0; // little-endian
    std::memcpy(&file[kSerializedFileHeaderSize], metadata.data(), metadata.size());
    index = 0;
    for (const auto& entry : m_Objects)
    {
        // An empty last object may start exactly at the end of the file, where indexing would be
        // out of range. The index still advances to stay in step with the map.
        if (!entry.second.data.empty())
            std::memcpy(&file[dataOffset + starts[index]], entry.second.data.data(), entry.second.data.size());
        ++index;
    }
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    const std::vector<UInt8> file = WriteToMemory();
    if (WriteBytesToFile(file.data(), file.size(), path))
        return true;
    ErrorString("Could not write serialized file " + path);
    return false;
}
