#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <map>
#include <string>
#include <vector>

// The game's own resources: resource paths mapped to assets, and for each
// asset the assets it needs, so that a script request loads a resource with
// everything it depends on. Holds references only; the persistent manager
// owns the objects. The unused-asset collector keeps the manager but does not
// follow its references.
class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, kClassIDResourceManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Resource path -> asset. Keys compare byte-wise; equal keys keep their
    // insertion order.
    typedef std::multimap<std::string, PPtr<Object>> Container;

    // The assets one asset needs.
    struct Dependency
    {
        DECLARE_SERIALIZE(ResourceManager_Dependency)

        PPtr<Object> m_Object;
        std::vector<PPtr<Object>> m_Dependencies;
    };
    typedef std::vector<Dependency> DependencyArray;

    ResourceManager(MemLabel label, ObjectCreationMode mode);
    ~ResourceManager() override;

    bool SkipReferencesInAssetGC() const override { return true; }

    // In key order.
    const Container& GetContainer() const { return m_Container; }
    // Sorted by the InstanceID of m_Object once read.
    const DependencyArray& GetDependentAssets() const { return m_DependentAssets; }

    // Makes sure every asset reachable from instanceID through the dependency
    // array is loaded. Each asset is visited once, so cycles end; an asset
    // without a dependency entry ends its branch; one that cannot be loaded
    // is still visited.
    void PreloadDependencies(InstanceID instanceID);

    static void RegisterClass();

private:
    // Ascending by the InstanceID of m_Object (stable for equal IDs).
    void SortDependencies();
    // The first entry whose m_Object is instanceID; null when there is none.
    const Dependency* FindDependency(InstanceID instanceID) const;

    Container m_Container;
    DependencyArray m_DependentAssets;
};

// The global manager of slot 14 (the caller relies on it being loaded).
ResourceManager& GetResourceManager();

template <class TransferFunction> void ResourceManager::Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        // The container's references are visited as copies: a remapping that
        // writes back never changes the container.
        Container visited(m_Container);
        transfer.Transfer(visited, "m_Container");
    }
    else
        transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortDependencies();
}
