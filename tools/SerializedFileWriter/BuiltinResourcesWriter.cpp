#include "tools/SerializedFileWriter/BuiltinResourcesWriter.h"

#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>

namespace
{
// The stored form of a named object: its name and nothing else.
struct NamedObjectData
{
    std::string m_Name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Name, "m_Name"); }
};

// The record's bytes in the binary layout. Written through the block writer,
// which serves any size without a contiguous buffer.
std::vector<UInt8> ToBytes(NamedObjectData& data)
{
    BlockMemoryCacheWriter sink(kMemSerializationTemp);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, kReadWriteFromSerializedFile);
    data.Transfer(transfer);
    transfer.CompleteWriting();
    std::vector<UInt8> bytes;
    const std::size_t size = sink.GetFileLength();
    for (std::size_t position = 0; position < size; position += BlockMemoryCacheWriter::kCacheSize)
    {
        const unsigned char* block = sink.GetBlocks()[position / BlockMemoryCacheWriter::kCacheSize];
        bytes.insert(bytes.end(), block, block + std::min(size - position, BlockMemoryCacheWriter::kCacheSize));
    }
    return bytes;
}

SerializedFileWriter MakeWriter(const std::vector<BuiltinResourceData>& resources)
{
    SerializedFileWriter writer;
    for (const BuiltinResourceData& resource : resources)
    {
        NamedObjectData data;
        data.m_Name = resource.name;
        const std::vector<UInt8> bytes = ToBytes(data);
        writer.AddObjectData(resource.localID, resource.classID, bytes.data(), bytes.size());
    }
    return writer;
}
} // namespace

std::vector<UInt8> BuildBuiltinResourcesFile(const std::vector<BuiltinResourceData>& resources)
{
    return MakeWriter(resources).WriteToMemory();
}

bool WriteBuiltinResourcesFile(const std::string& path, const std::vector<BuiltinResourceData>& resources)
{
    return MakeWriter(resources).WriteToFile(path);
}
