/*
 * Turns a list of resource descriptions into a serialized file by adding one name-only object per
 * description to a SerializedFileWriter, whose result is then returned as bytes or written to a
 * path.
 */
#include "tools/SerializedFileWriter/BuiltinResourcesWriter.h"

#include "tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The stored form of a named object: its name and nothing else.
struct NamedObjectData
{
    std::string m_Name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Name, "m_Name"); }
};

SerializedFileWriter MakeWriter(const std::vector<BuiltinResourceData>& resources)
{
    SerializedFileWriter writer;
    for (const BuiltinResourceData& resource : resources)
    {
        // A loop-local value is enough because AddValue serializes it before returning. If two
        // resources share a local ID, the later one replaces the earlier.
        NamedObjectData data;
        data.m_Name = resource.name;
        writer.AddValue(resource.localID, resource.classID, data);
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
