#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

// The list of a shared-asset file's objects that a level needs. A shared-asset
// file stores it at local ID 1; the level preload reads the listed objects
// before the file's other objects. The unused-asset collector does not follow
// its references: the list alone keeps nothing alive.
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, kClassIDPreloadData, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(MemLabel label, ObjectCreationMode mode);
    ~PreloadData() override;

    bool SkipReferencesInAssetGC() const override { return true; }

    const std::vector<PPtr<Object>>& GetAssets() const { return m_Assets; }
    void SetAssets(const std::vector<PPtr<Object>>& assets) { m_Assets = assets; }

    static void RegisterClass();

private:
    std::vector<PPtr<Object>> m_Assets;
};

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}
