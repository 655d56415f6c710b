#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// One asset of a bundle: the range of the preload table that belongs to it
// and the asset itself.
struct AssetInfo
{
    DECLARE_SERIALIZE(AssetInfo)

    // First entry of the preload table loaded before the asset.
    int preloadIndex = 0;
    // Number of such entries (0: nothing to preload).
    int preloadSize = 0;
    PPtr<Object> asset;
};

// A script class the bundle's content was built against.
struct AssetBundleScriptInfo
{
    DECLARE_SERIALIZE(AssetBundleScriptInfo)

    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    UInt32 hash = 0;
};

// The index object of a downloadable collection of assets: names the assets,
// says which one is the main asset and lists what each needs loaded first.
// A new bundle is DontSave; the unused-asset collector keeps it without
// following its references, and immediate destruction refuses it.
class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, kClassIDAssetBundle, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Asset name -> entry. Keys compare byte-wise; equal keys keep their
    // insertion order.
    typedef std::multimap<std::string, AssetInfo> AssetMap;
    // Engine class records of the build: (class ID, hash).
    typedef std::vector<std::pair<int, UInt32>> ClassCompatibility;

    AssetBundle(MemLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool SkipReferencesInAssetGC() const override { return true; }

    static void RegisterClass();

    std::vector<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    ClassCompatibility m_ClassCompatibility;
};

// True for an asset bundle (which DestroyObjectImmediate refuses to destroy).
bool IsAssetBundle(const Object& object);

template <class TransferFunction> void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

template <class TransferFunction> void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(className, "className");
    transfer.Transfer(nameSpace, "nameSpace");
    transfer.Transfer(assemblyName, "assemblyName");
    transfer.Transfer(hash, "hash");
}

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    if (transfer.IsRemapPPtrTransfer())
    {
        // The container's references are visited as copies: a remapping that
        // writes back never changes the container.
        AssetMap visited(m_Container);
        transfer.Transfer(visited, "m_Container");
    }
    else
        transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
}
