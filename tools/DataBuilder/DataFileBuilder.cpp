#include "tools/DataBuilder/DataFileBuilder.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/TypeTreeValue.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <map>
#include <set>
#include <utility>

namespace
{
// The external files a description may refer to: plain file names of the data
// folder, and the engine's built-in resources file.
const char kBuiltinResourcesPath[] = "library/orvex default resources";

bool IsAllowedExternalName(const std::string& name)
{
    if (name == kBuiltinResourcesPath)
        return true;
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char character : name)
    {
        if (character == '/' || character == '\\' || static_cast<unsigned char>(character) < 0x20)
            return false;
    }
    return true;
}

// While it lives, references read from object data become stand-in IDs (one
// per distinct (file index, local ID)), and writing turns them back.
class RoundTripMapper : public LocalIdentifierMapper
{
public:
    RoundTripMapper() : m_Previous(GetLocalIdentifierMapper()) { SetLocalIdentifierMapper(this); }
    ~RoundTripMapper() override { SetLocalIdentifierMapper(m_Previous); }
    RoundTripMapper(const RoundTripMapper&) = delete;
    RoundTripMapper& operator=(const RoundTripMapper&) = delete;

    LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override
    {
        std::map<InstanceID, std::pair<SInt32, SInt32>>::const_iterator found = m_ToLocal.find(instanceID);
        LocalObjectIdentifier identifier;
        if (found != m_ToLocal.end())
        {
            identifier.localSerializedFileIndex = found->second.first;
            identifier.localIdentifierInFile = found->second.second;
        }
        return identifier;
    }

    InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier& identifier) override
    {
        const std::pair<SInt32, SInt32> key(identifier.localSerializedFileIndex, identifier.localIdentifierInFile);
        std::map<std::pair<SInt32, SInt32>, InstanceID>::const_iterator found = m_ToInstanceID.find(key);
        if (found != m_ToInstanceID.end())
            return found->second;
        const InstanceID instanceID = InstanceID(2 * (m_ToInstanceID.size() + 1));
        m_ToInstanceID[key] = instanceID;
        m_ToLocal[instanceID] = key;
        return instanceID;
    }

private:
    LocalIdentifierMapper* m_Previous;
    std::map<std::pair<SInt32, SInt32>, InstanceID> m_ToInstanceID;
    std::map<InstanceID, std::pair<SInt32, SInt32>> m_ToLocal;
};

std::vector<UInt8> WriteObjectData(Object& object)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    WriteObjectToBuffer(object, bytes, kReadWriteFromSerializedFile);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads data into the object; the position the read ended at.
std::size_t ReadObjectData(Object& object, const std::vector<UInt8>& data)
{
    // A view: the reader only reads.
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    bytes.assign_external(const_cast<UInt8*>(data.data()), const_cast<UInt8*>(data.data()) + data.size());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), kReadWriteFromSerializedFile | kLoadedFromSerializedFile);
    object.VirtualRedirectTransfer(transfer);
    return transfer.EndRead();
}

class FileBuilder
{
public:
    FileBuilder(const FileDescription& description, const std::function<void()>& afterObjectDestroyed)
        : m_Description(description), m_AfterObjectDestroyed(afterObjectDestroyed)
    {
        for (const ObjectDescription& object : description.objects)
            m_LocalIDs.insert(object.localID);
    }

    std::vector<UInt8> Build()
    {
        for (const ObjectDescription& object : m_Description.objects)
            AddObject(object);
        for (const std::string& name : m_Externals)
        {
            ExternalFileReference reference;
            reference.pathName = name;
            m_Writer.AddExternal(reference);
        }
        return m_Writer.WriteToMemory();
    }

private:
    Object* Produce(const ObjectDescription& description, ClassID& classID)
    {
        const std::string where = description.where + ".class";
        classID = Object::StringToClassID(description.className);
        const Object::ClassRecord* record = Object::ClassIDToRecord(classID);
        if (classID == kClassIDNone || record == nullptr)
            throw DataError(where, "the engine has no class '" + description.className + "'.");
        if (record->isAbstract)
            throw DataError(where, "the class '" + description.className + "' is abstract.");
        if (record->factory == nullptr)
            throw DataError(where, "the class '" + description.className + "' has no code in this engine yet.");
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            throw DataError(where, "an object of the class '" + description.className + "' cannot be made.");
        object->Reset();
        return object;
    }

    LocalObjectIdentifier ResolveReference(const nlohmann::json& reference, const std::string& where)
    {
        LocalObjectIdentifier identifier;
        if (reference.is_null())
            return identifier;
        if (reference.is_number_integer())
        {
            const long long localID = reference.get<long long>();
            if (localID == 0)
                return identifier;
            if (localID < 0 || localID > 0x7fffffffLL || m_LocalIDs.count(SInt32(localID)) == 0)
                throw DataError(where, "the file has no object with the local ID " + std::to_string(localID) + ".");
            identifier.localIdentifierInFile = SInt32(localID);
            return identifier;
        }
        if (reference.is_object() && reference.size() == 2 && reference.contains("file") && reference.contains("id") &&
            reference.at("file").is_string() && reference.at("id").is_number_integer())
        {
            const std::string file = reference.at("file").get<std::string>();
            const long long localID = reference.at("id").get<long long>();
            if (!IsAllowedExternalName(file))
                throw DataError(where, "the file '" + file + "' is not a file name of the data folder.");
            if (localID <= 0 || localID > 0x7fffffffLL)
                throw DataError(where, "expected a local ID above 0 for the object of '" + file + "'.");
            SInt32 fileIndex = 0;
            for (; fileIndex < SInt32(m_Externals.size()); ++fileIndex)
            {
                if (m_Externals[std::size_t(fileIndex)] == file)
                    break;
            }
            if (fileIndex == SInt32(m_Externals.size()))
                m_Externals.push_back(file);
            identifier.localSerializedFileIndex = fileIndex + 1;
            identifier.localIdentifierInFile = SInt32(localID);
            return identifier;
        }
        throw DataError(where, "expected a reference: null, a local ID of this file, or {\"file\": name, \"id\": local "
                               "ID}.");
    }

    void AddObject(const ObjectDescription& description)
    {
        ClassID classID = kClassIDNone;
        Object* object = Produce(description, classID);
        try
        {
            RoundTripMapper mapper;
            TypeTree tree;
            GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);

            const std::vector<UInt8> defaults = WriteObjectData(*object);
            std::size_t offset = 0;
            TypeTreeValue value = TypeTreeValue::Decode(tree, defaults, offset, description.where);
            if (offset != defaults.size())
                throw DataError(description.where,
                                "the type description of '" + description.className + "' does not cover its data.");
            const std::string fieldsWhere = description.where + ".fields";
            value.Apply(description.fields, fieldsWhere,
                        [this](const nlohmann::json& reference, const std::string& where)
                        { return ResolveReference(reference, where); });
            std::vector<UInt8> data;
            value.Encode(data);

            // The engine must read exactly these bytes and write them back
            // unchanged.
            const std::size_t end = ReadObjectData(*object, data);
            if (end != data.size() || WriteObjectData(*object) != data)
                throw DataError(fieldsWhere, "the engine does not read the described fields of '" +
                                                 description.className + "' back as given.");
            m_Writer.AddObjectData(description.localID, classID, data.data(), data.size());
        }
        catch (...)
        {
            Destroy(object);
            throw;
        }
        Destroy(object);
    }

    void Destroy(Object* object)
    {
        DestroySingleObject(object);
        if (m_AfterObjectDestroyed)
            m_AfterObjectDestroyed();
    }

    const FileDescription& m_Description;
    std::function<void()> m_AfterObjectDestroyed;
    std::set<SInt32> m_LocalIDs;
    std::vector<std::string> m_Externals;
    SerializedFileWriter m_Writer;
};
} // namespace

std::vector<UInt8> BuildSerializedFile(const FileDescription& description,
                                       const std::function<void()>& afterObjectDestroyed)
{
    return FileBuilder(description, afterObjectDestroyed).Build();
}
