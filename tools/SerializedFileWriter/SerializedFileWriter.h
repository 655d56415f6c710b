#pragma once

// Builds version-9 serialized files as the engine reads them: big-endian
// header integers, little-endian metadata and object data, target platform 9,
// no type trees, the engine's own release string, objects in ascending
// local-ID order. Object data is written by the binary write transfer with
// file-relative references; references are converted through the mapping
// given with MapInstanceID (any other ID is written as (0, 0)).

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <map>
#include <string>
#include <vector>

class Object;

class SerializedFileWriter
{
public:
    SerializedFileWriter() = default;

    // References to instanceID are written as (fileIndex, localID) by objects
    // added afterwards; fileIndex 0 is the file itself, i + 1 its external i.
    void MapInstanceID(InstanceID instanceID, SInt32 fileIndex, SInt32 localID);

    // Serializes the object now (its binary write entry point) under its class
    // ID. A local ID given twice replaces the earlier object.
    void AddObject(SInt32 localID, Object& object);
    // Serializes any value with a Transfer routine as an object of classID.
    template <class T> void AddValue(SInt32 localID, ClassID classID, T& value);
    // Stores bytes that are already in the binary layout.
    void AddObjectData(SInt32 localID, ClassID classID, const void* data, std::size_t byteCount);

    void AddExternal(const ExternalFileReference& reference);

    // The whole file.
    std::vector<UInt8> WriteToMemory() const;
    // False (with a log line) when the file cannot be written.
    bool WriteToFile(const std::string& path) const;

private:
    // Installs the writer's mapping as the process-wide reference mapper for
    // its lifetime and puts the previous mapper back afterwards.
    class ScopedMapping : public LocalIdentifierMapper
    {
    public:
        explicit ScopedMapping(const std::map<InstanceID, LocalObjectIdentifier>& mapping);
        ~ScopedMapping() override;
        LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
        InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier&) override { return 0; }

    private:
        const std::map<InstanceID, LocalObjectIdentifier>& m_Mapping;
        LocalIdentifierMapper* m_Previous;
    };

    // Stores what write(transfer) serializes, with the writer's mapping
    // installed, as the object at localID.
    template <class WriteFunction> void AddWritten(SInt32 localID, ClassID classID, WriteFunction write);

    struct PendingObject
    {
        ClassID classID = 0;
        std::vector<UInt8> data;
    };

    std::map<SInt32, PendingObject> m_Objects;
    std::vector<ExternalFileReference> m_Externals;
    std::map<InstanceID, LocalObjectIdentifier> m_Mapping;
};

template <class T> void SerializedFileWriter::AddValue(SInt32 localID, ClassID classID, T& value)
{
    AddWritten(localID, classID, [&value](BinaryWriteTransfer& transfer) { value.Transfer(transfer); });
}

template <class WriteFunction>
void SerializedFileWriter::AddWritten(SInt32 localID, ClassID classID, WriteFunction write)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    {
        ScopedMapping mapping(m_Mapping);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(sink, kReadWriteFromSerializedFile);
        write(transfer);
        transfer.CompleteWriting();
    }
    AddObjectData(localID, classID, bytes.data(), bytes.size());
}
