#pragma once

// Shared by the resource, asset-bundle and clone tests: stand-in asset classes
// under the engine's class IDs of asset classes that are not built in this
// binary, and a fixture with a temporary folder and a persistent manager.

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The stored form of a named object: "m_Name" only.
struct NamedData
{
    std::string m_Name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Name, "m_Name"); }
};

// The stored form of the script mapper's shader table.
struct ShaderTableData
{
    std::vector<std::pair<PPtr<Object>, std::string>> m_ObjectToName;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

// A reference to local ID n of the same file: a serialized file's reference
// to its own object n is read into the instance ID -2n until the file is
// resolved.
inline PPtr<Object> LocalReference(SInt32 localID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(-2 * localID);
    return reference;
}

// A named asset (only "m_Name") standing in for an asset class of another
// area: Texture2D, Material, Mesh, Font. Registered before the class registry
// is initialized, so it takes the place of the pending identity-only class.
template <ClassID kClassID> class StandInAsset : public NamedObject
{
public:
    StandInAsset(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ClassID GetClassID() const override { return kClassID; }
};

// References written while it lives are converted through a fixed table
// (instance ID -> (file index, local ID)); other IDs are written as (0, 0).
class ScopedWriteMapping : public LocalIdentifierMapper
{
public:
    explicit ScopedWriteMapping(const std::map<InstanceID, LocalObjectIdentifier>& mapping);
    ~ScopedWriteMapping() override;
    LocalObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
    InstanceID LocalIdentifierToInstanceID(const LocalObjectIdentifier&) override { return 0; }

private:
    const std::map<InstanceID, LocalObjectIdentifier>& m_Mapping;
    LocalIdentifierMapper* m_Previous;
};

// The bytes a transfer writes with the given flags. Goes through the block
// writer: this binary also links test doubles named like the contiguous
// memory writer and reader, so those two are not used here.
std::vector<UInt8> WriteWithTransfer(const std::function<void(BinaryWriteTransfer&)>& write, int flags);
// An object's or a record's data as a serialized file stores it, with
// references converted through mapping.
std::vector<UInt8> ObjectFileData(Object& object, const std::map<InstanceID, LocalObjectIdentifier>& mapping);
template <class T>
std::vector<UInt8> RecordFileData(T& record, const std::map<InstanceID, LocalObjectIdentifier>& mapping)
{
    ScopedWriteMapping scope(mapping);
    return WriteWithTransfer([&record](BinaryWriteTransfer& transfer) { record.Transfer(transfer); },
                             kReadWriteFromSerializedFile);
}

// A component with references and a number, standing in for a script
// behaviour's fields. Records the modes of its AfterLoad calls.
constexpr ClassID kClassIDReferenceHolder = 215;
class ReferenceHolder : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(ReferenceHolder, Orvex::Component, kClassIDReferenceHolder, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    ReferenceHolder(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    void AfterLoad(AfterLoadMode mode) override
    {
        Super::AfterLoad(mode);
        m_AfterLoads.push_back(mode);
    }
    static void RegisterClass();

    SInt32 m_Value = 0;
    std::vector<PPtr<Object>> m_Targets;
    std::vector<AfterLoadMode> m_AfterLoads;
};

template <class TransferFunction> void ReferenceHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Targets, "m_Targets");
}

// The stored form of a resource manager, written without touching the
// class's own fields.
struct ResourceManagerData
{
    ResourceManager::Container m_Container;
    ResourceManager::DependencyArray m_DependentAssets;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    }
};

// Registers the stand-ins and boots the object model (once per process).
void InitializeAssetTestClasses();

// A fresh temporary folder and persistent manager per test. Objects the test
// loads or makes should be handed to Keep so that they are destroyed while
// the manager still exists.
class PersistentFilesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    void WriteFile(const std::string& name, const std::vector<UInt8>& bytes) const;
    // Produces an object of the class with a run-time ID and keeps it.
    Object* Make(ClassID classID);
    Object* Keep(Object* object);

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<InstanceID> m_Kept;
};
