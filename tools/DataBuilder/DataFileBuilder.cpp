#include "tools/DataBuilder/DataFileBuilder.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Utilities/FileUtilities.h"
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

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kEngineAssembly[] = "OrvexEngine.dll";

// The manager of the runtime's assemblies (StartDataBuilderRuntime).
MonoManager* gRuntimeManager = nullptr;

// A MonoManager described by the data takes the manager slot and clears the
// class mapping while it lives: after it, the runtime's manager goes back in.
void RestoreRuntimeManager()
{
    if (gRuntimeManager != nullptr && GetMonoManagerIfExists() != gRuntimeManager)
    {
        SetGameManager(ManagerContext::kMonoManager, gRuntimeManager);
        gRuntimeManager->RebuildClassIDToScriptClass();
    }
}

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

    // References read as identifier name the object instanceID (an object
    // made for the build), and the object is written back as identifier.
    void Bind(const LocalObjectIdentifier& identifier, InstanceID instanceID)
    {
        const std::pair<SInt32, SInt32> key(identifier.localSerializedFileIndex, identifier.localIdentifierInFile);
        m_ToInstanceID[key] = instanceID;
        m_ToLocal[instanceID] = key;
    }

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

// A script asset for the script class the description names, made for the
// build only: a behaviour bound to it has the class's fields and its managed
// class. Null when no managed runtime runs or its assemblies have no such
// class.
MonoScript* TryMakeBuildScript(const ScriptClassDescription& script)
{
    if (GetMonoManagerIfExists() == nullptr)
        return nullptr;
    MonoScript* made =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    made->SetClassNames(script.className, script.nameSpace, script.assembly);
    made->RebuildFromStoredNames();
    if (made->GetClass() != nullptr)
        return made;
    DestroySingleObject(made);
    return nullptr;
}

// The same, or a DataError naming the fault.
MonoScript* MakeBuildScript(const ObjectDescription& description)
{
    const ScriptClassDescription& script = description.script;
    const std::string where = description.where + ".script";
    if (GetMonoManagerIfExists() == nullptr)
        throw DataError(where, "script classes need the Managed folder of the data (--managed).");
    MonoScript* made = TryMakeBuildScript(script);
    if (made == nullptr)
        throw DataError(where, "the assembly '" + script.assembly + "' has no script class '" +
                                   (script.nameSpace.empty() ? "" : script.nameSpace + ".") + script.className + "'.");
    return made;
}

// While it lives, a reference that names an object of the file being built
// or of another description of the build (by the stand-in ID the mapper gave
// it) resolves to a placeholder object of the described class with that ID:
// script fields hold the managed wrapper of the object they refer to, so the
// referenced object must exist for the field to read back. A placeholder of
// a behaviour that names its script class is bound to that class, so that a
// field declared with the class reads it back. Placeholders are destroyed
// with the loader.
class PlaceholderLoader : public PersistentManagerInterface
{
public:
    // externals names the files of the references' file indices (index 1
    // first); others finds their descriptions (may be empty).
    PlaceholderLoader(const FileDescription& description, const std::vector<std::string>& externals,
                      const DescriptionLookup& others, RoundTripMapper& mapper)
        : m_Description(description), m_Externals(externals), m_Others(others), m_Mapper(mapper),
          m_Previous(GetPersistentManagerInterface())
    {
        SetPersistentManagerInterface(this);
    }
    ~PlaceholderLoader() override
    {
        SetPersistentManagerInterface(m_Previous);
        for (Object* object : m_Made)
            DestroySingleObject(object);
    }
    PlaceholderLoader(const PlaceholderLoader&) = delete;
    PlaceholderLoader& operator=(const PlaceholderLoader&) = delete;

    Object* ReadObject(InstanceID instanceID) override
    {
        const ObjectDescription* description = nullptr;
        const ClassID classID = ClassOf(instanceID, description);
        if (classID == kClassIDNone)
            return nullptr;
        Object* object = Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        m_Made.push_back(object);
        // A class that cannot be found leaves the placeholder unbound: the
        // described object's own build reports it.
        MonoScript* script = nullptr;
        if (classID == kClassIDMonoBehaviour && !description->script.className.empty())
            script = TryMakeBuildScript(description->script);
        if (script != nullptr)
        {
            // Made after the behaviour, so destroyed after it.
            m_Made.push_back(script);
            static_cast<MonoBehaviour*>(object)->SetScript(PPtr<MonoScript>(script));
        }
        return object;
    }
    Object* ReadObjectThreaded(InstanceID) override { return nullptr; }
    bool IsInstanceIDLoadable(InstanceID instanceID) override
    {
        const ObjectDescription* description = nullptr;
        return ClassOf(instanceID, description) != kClassIDNone;
    }
    void MakeObjectUnpersistent(InstanceID, int) override {}

private:
    // The description of the file a reference's file index names: this
    // file's for 0, another of the build's, or null when the build has none.
    const FileDescription* FileOf(SInt32 fileIndex)
    {
        if (fileIndex == 0)
            return &m_Description;
        if (fileIndex < 0 || std::size_t(fileIndex) > m_Externals.size() || !m_Others)
            return nullptr;
        return m_Others(m_Externals[std::size_t(fileIndex) - 1], m_Description.descriptionPath);
    }

    // The class of the described object the ID stands for, and its
    // description; none for objects of files the build does not describe and
    // classes that cannot be made.
    ClassID ClassOf(InstanceID instanceID, const ObjectDescription*& description)
    {
        const LocalObjectIdentifier identifier = m_Mapper.InstanceIDToLocalIdentifier(instanceID);
        if (identifier.localIdentifierInFile == 0)
            return kClassIDNone;
        const FileDescription* file = FileOf(identifier.localSerializedFileIndex);
        if (file == nullptr)
            return kClassIDNone;
        for (const ObjectDescription& object : file->objects)
        {
            if (object.localID != identifier.localIdentifierInFile)
                continue;
            const ClassID classID = Object::StringToClassID(object.className);
            const Object::ClassRecord* record = Object::ClassIDToRecord(classID);
            description = &object;
            return record != nullptr && !record->isAbstract && record->factory != nullptr ? classID : kClassIDNone;
        }
        return kClassIDNone;
    }

    const FileDescription& m_Description;
    const std::vector<std::string>& m_Externals;
    const DescriptionLookup& m_Others;
    RoundTripMapper& m_Mapper;
    PersistentManagerInterface* m_Previous;
    std::vector<Object*> m_Made;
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
    FileBuilder(const FileDescription& description, const std::function<void()>& afterObjectDestroyed,
                const DescriptionLookup& others)
        : m_Description(description), m_AfterObjectDestroyed(afterObjectDestroyed), m_Others(others)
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

    // The reference as described (where) in the terms steps carry into
    // this file (no steps: this file's own).
    LocalObjectIdentifier ResolveReference(const nlohmann::json& reference, const std::string& where,
                                           const std::vector<std::shared_ptr<const CopyStep>>& steps = {})
    {
        DescribedReference described;
        if (reference.is_null())
            return LocalObjectIdentifier();
        if (reference.is_number_integer())
        {
            described.localID = reference.get<long long>();
            if (described.localID < 0 || described.localID > 0x7fffffffLL)
                throw DataError(where,
                                "the file has no object with the local ID " + std::to_string(described.localID) + ".");
        }
        else if (reference.is_object() && reference.size() == 2 && reference.contains("file") &&
                 reference.contains("id") && reference.at("file").is_string() && reference.at("id").is_number_integer())
        {
            described.file = reference.at("file").get<std::string>();
            described.localID = reference.at("id").get<long long>();
            if (!IsAllowedExternalName(described.file))
                throw DataError(where, "the file '" + described.file + "' is not a file name of the data folder.");
            if (described.localID <= 0 || described.localID > 0x7fffffffLL)
                throw DataError(where, "expected a local ID above 0 for the object of '" + described.file + "'.");
        }
        else
        {
            throw DataError(where, "expected a reference: null, a local ID of this file, or {\"file\": name, \"id\": "
                                   "local ID}.");
        }
        described = CarryReference(described, steps);

        LocalObjectIdentifier identifier;
        if (described.localID == 0)
            return identifier;
        if (described.file.empty())
        {
            if (m_LocalIDs.count(SInt32(described.localID)) == 0)
                throw DataError(where,
                                "the file has no object with the local ID " + std::to_string(described.localID) + ".");
            identifier.localIdentifierInFile = SInt32(described.localID);
            return identifier;
        }
        SInt32 fileIndex = 0;
        for (; fileIndex < SInt32(m_Externals.size()); ++fileIndex)
        {
            if (m_Externals[std::size_t(fileIndex)] == described.file)
                break;
        }
        if (fileIndex == SInt32(m_Externals.size()))
            m_Externals.push_back(described.file);
        identifier.localSerializedFileIndex = fileIndex + 1;
        identifier.localIdentifierInFile = SInt32(described.localID);
        return identifier;
    }

    // Binds the behaviour to script and makes the described "m_Script"
    // reference read back as that script.
    void BindScript(Object& object, MonoScript& script, const ObjectDescription& description, RoundTripMapper& mapper)
    {
        // The last of the layers and the fields that sets it.
        std::string where = description.where + ".fields.m_Script";
        const nlohmann::json* reference = nullptr;
        const std::vector<std::shared_ptr<const CopyStep>>* steps = nullptr;
        if (description.fields.contains("m_Script"))
            reference = &description.fields.at("m_Script");
        for (auto layer = description.layers.rbegin(); reference == nullptr && layer != description.layers.rend();
             ++layer)
        {
            if (layer->fields.contains("m_Script"))
            {
                reference = &layer->fields.at("m_Script");
                steps = &layer->steps;
                where = layer->where + ".m_Script";
            }
        }
        if (reference == nullptr || reference->is_null())
            throw DataError(where, "a behaviour that names its script class needs its \"m_Script\" reference.");
        mapper.Bind(steps != nullptr ? ResolveReference(*reference, where, *steps)
                                     : ResolveReference(*reference, where),
                    script.GetInstanceID());
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        behaviour.SetScript(PPtr<MonoScript>(&script));
        if (behaviour.GetInstance() == nullptr)
            throw DataError(description.where + ".script",
                            "no script behaviour of the class '" + description.script.className + "' can be made.");
    }

    // The described geometry, through the mesh's editing operations; the
    // description was checked, so none of them refuses.
    static void BuildMesh(Mesh& mesh, const MeshDescription& geometry)
    {
        mesh.SetVertices(geometry.positions.data(), int(geometry.positions.size()));
        if (!geometry.normals.empty())
            mesh.SetNormals(geometry.normals.data(), int(geometry.normals.size()));
        mesh.SetSubMeshCount(int(geometry.subMeshes.size()));
        for (std::size_t subMesh = 0; subMesh < geometry.subMeshes.size(); ++subMesh)
        {
            const std::vector<UInt32>& triangles = geometry.subMeshes[subMesh];
            mesh.SetSubMeshTriangles(triangles.data(), int(triangles.size()), int(subMesh), false);
        }
        mesh.RecalculateBounds();
    }

    void AddObject(const ObjectDescription& description)
    {
        ClassID classID = kClassIDNone;
        Object* object = Produce(description, classID);
        MonoScript* script = nullptr;
        try
        {
            if (description.mesh.present)
                BuildMesh(static_cast<Mesh&>(*object), description.mesh);
            if (description.tone.present || description.notes.present)
            {
                AudioClip& clip = static_cast<AudioClip&>(*object);
                const std::vector<UInt8> wav =
                    description.tone.present ? MakeToneWAV(description.tone) : MakeNoteSequenceWAV(description.notes);
                clip.SetAudioData(wav.data(), wav.size());
                clip.SetType(kAudioKitSoundTypeWAV);
                clip.SetStream(0);
            }
            RoundTripMapper mapper;
            std::unique_ptr<PlaceholderLoader> placeholders;
            if (!description.script.className.empty())
            {
                script = MakeBuildScript(description);
                BindScript(*object, *script, description, mapper);
                placeholders = std::make_unique<PlaceholderLoader>(m_Description, m_Externals, m_Others, mapper);
            }
            TypeTree tree;
            GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);

            const std::vector<UInt8> defaults = WriteObjectData(*object);
            std::size_t offset = 0;
            TypeTreeValue value = TypeTreeValue::Decode(tree, defaults, offset, description.where);
            if (offset != defaults.size())
                throw DataError(description.where,
                                "the type description of '" + description.className + "' does not cover its data.");
            for (const FieldLayer& layer : description.layers)
                value.Apply(layer.fields, layer.where,
                            [this, &layer](const nlohmann::json& reference, const std::string& where)
                            { return ResolveReference(reference, where, layer.steps); });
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
            if (script != nullptr)
                DestroySingleObject(script);
            throw;
        }
        Destroy(object);
        if (script != nullptr)
            DestroySingleObject(script);
    }

    void Destroy(Object* object)
    {
        DestroySingleObject(object);
        RestoreRuntimeManager();
        if (m_AfterObjectDestroyed)
            m_AfterObjectDestroyed();
    }

    const FileDescription& m_Description;
    std::function<void()> m_AfterObjectDestroyed;
    DescriptionLookup m_Others;
    std::set<SInt32> m_LocalIDs;
    std::vector<std::string> m_Externals;
    SerializedFileWriter m_Writer;
};
} // namespace

namespace
{
std::uint8_t AnswerTrue()
{
    return 1;
}

std::uint8_t AnswerFalse()
{
    return 0;
}

// The engine's internal calls, with Application.isEditor answering true and
// isPlaying false: the builder writes scenes as the editor does, outside
// play, so a script class whose static constructor makes its run-time
// objects only in play (a persistent manager) makes none while its
// behaviours are described (the builder runs no world to hold them).
void RegisterBuilderInternalCalls()
{
    RegisterAllInternalCalls();
    AddInternalCall("OrvexEngine.Application::get_isEditor", &AnswerTrue);
    AddInternalCall("OrvexEngine.Application::get_isPlaying", &AnswerFalse);
}
} // namespace

bool StartDataBuilderRuntime(const std::string& managedFolder, std::string& error)
{
    if (gRuntimeManager != nullptr)
        return true;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::absolute(managedFolder, ignored);
    if (!std::filesystem::exists(folder / kEngineAssembly, ignored))
    {
        error = folder.string() + " holds no " + kEngineAssembly + ".";
        return false;
    }
    std::vector<std::string> names = {kEngineAssembly, ""};
    std::vector<std::string> others;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".dll" && name != kEngineAssembly)
            others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    names.insert(names.end(), others.begin(), others.end());

    // Outside play, the engine's side too: a behaviour whose script lies in
    // a file this build does not load (its description names no script
    // class) is written without a "missing script" warning, which belongs to
    // a running world.
    SetWorldRunning(false);
    InstallScriptBindings();
    SetRegisterScriptBindingsFunction(&RegisterBuilderInternalCalls);
    if (!StartScriptingRuntime({folder.string()}, folder.string()))
    {
        error = "the managed runtime cannot start.";
        return false;
    }
    MonoBehaviour::InitializeClass();
    // The manager loads "Managed/<name>" from the current directory.
    SetCurrentDirectory(folder.parent_path().string());
    MonoManager* manager =
        static_cast<MonoManager*>(Object::Produce(kClassIDMonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames(names);
    manager->AfterLoad(kAfterLoadDefault);
    if (manager->GetImage(0) == nullptr)
    {
        error = std::string(kEngineAssembly) + " cannot be loaded.";
        return false;
    }
    gRuntimeManager = manager;
    return true;
}

void InitializeDataBuilderClasses()
{
    InitializePhysics();
}

void CleanupDataBuilderClasses()
{
    CleanupPhysics();
}

std::vector<UInt8> BuildSerializedFile(const FileDescription& description,
                                       const std::function<void()>& afterObjectDestroyed,
                                       const DescriptionLookup& others)
{
    return FileBuilder(description, afterObjectDestroyed, others).Build();
}
