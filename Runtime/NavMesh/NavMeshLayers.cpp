/*
 * Supplies the default navigation layers and moves the table to and from its stored form. Reset
 * writes the defaults, while Transfer walks the entries in index order and labels each with a
 * string from LayerFieldName. Those strings are part of the stored form, so changing one changes
 * the field that is looked up.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"

#include "Runtime/Utilities/Format.h"

#include <vector>

namespace
{
Object* ProduceNavMeshLayers(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<NavMeshLayers>(label, mode, __FILE__, __LINE__);
}

// The stored field name of a layer.
const std::string& LayerFieldName(int index)
{
    // Built on the first call and then kept, so the pointer Transfer takes with c_str() stays
    // valid. Index 2 gives "Built-in Layer 2"; index 3 gives "User Layer 0", from 3 - 3.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> made;
        for (int layer = 0; layer < NavMeshLayers::kLayerCount; ++layer)
            made.push_back(layer < NavMeshLayers::kBuiltinLayerCount
                               ? Format("Built-in Layer %d", layer)
                               : Format("User Layer %d", layer - NavMeshLayers::kBuiltinLayerCount));
        return made;
    }();
    return names[size_t(index)];
}
} // namespace

NavMeshLayers::NavMeshLayers(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

NavMeshLayers::~NavMeshLayers() = default;

void NavMeshLayers::Reset()
{
    Super::Reset();
    m_Layers[0].name = "Default";
    m_Layers[0].cost = 1.0F;
    m_Layers[0].editType = NavMeshLayerData::kCostEditable;
    m_Layers[1].name = "Not Walkable";
    m_Layers[1].cost = 1.0F;
    // With neither bit set, the entry's transfer marks both name and cost not editable.
    m_Layers[1].editType = 0;
    m_Layers[2].name = "Jump";
    m_Layers[2].cost = 2.0F;
    m_Layers[2].editType = NavMeshLayerData::kCostEditable;
    for (int index = kBuiltinLayerCount; index < kLayerCount; ++index)
    {
        m_Layers[index].cost = 1.0F;
        m_Layers[index].editType = NavMeshLayerData::kNameEditable | NavMeshLayerData::kCostEditable;
    }
}

template <class TransferFunction> void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int index = 0; index < kLayerCount; ++index)
    {
        transfer.Transfer(m_Layers[index], LayerFieldName(index).c_str());
    }
}

void NavMeshLayers::RegisterClass()
{
    RegisterDerivedClass<NavMeshLayers>(&ProduceNavMeshLayers);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)
