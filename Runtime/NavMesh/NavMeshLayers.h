#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>

// One navigation layer: its display name, the cost of crossing areas of the
// layer, and which of the two may be edited (bit 0 the name, bit 1 the cost).
struct NavMeshLayerData
{
    DECLARE_SERIALIZE(NavMeshLayerData)

    enum EditType
    {
        kNameEditable = 1,
        kCostEditable = 2,
    };

    std::string name;
    float cost = 0.0F;
    int editType = 0;
};

// The process-wide table of the 32 navigation layers, loaded once from the
// main data file. Nothing reads the layers while the game runs; the table is
// kept so that the stored form round-trips.
class NavMeshLayers : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, kClassIDNavMeshLayers, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLayerCount = 32,
        // Stored as "Built-in Layer %d"; the others as "User Layer %d" counted
        // from 0.
        kBuiltinLayerCount = 3,
    };

    // Every name empty; costs and edit types are left to Reset.
    NavMeshLayers(MemLabel label, ObjectCreationMode mode);
    ~NavMeshLayers() override;

    // Object: "Default" (1, cost editable), "Not Walkable" (1, nothing
    // editable), "Jump" (2, cost editable); the user layers keep their names
    // and get cost 1 with name and cost editable.
    void Reset() override;

    // index below kLayerCount.
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }
    void SetLayer(int index, const NavMeshLayerData& layer) { m_Layers[index] = layer; }

    static void RegisterClass();

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// The metaflags follow the entry's edit type as it is at the transfer: a
// field that may not be edited is marked not editable.
template <class TransferFunction> void NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name", (editType & kNameEditable) != 0 ? kNoTransferFlags : kNotEditableMask);
    transfer.Transfer(cost, "cost", (editType & kCostEditable) != 0 ? kNoTransferFlags : kNotEditableMask);
    transfer.Transfer(editType, "editType", kHideInEditorMask | kNotEditableMask);
}
