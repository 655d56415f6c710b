/*
 * Builds a copy of a procedural material by making a fresh object, running it through the normal
 * start-up calls and then copying the source's package, size, textures and inputs over the
 * defaults.
 */
#include "Runtime/Shaders/ProceduralMaterial.h"

namespace Orvex
{
ProceduralMaterial::ProceduralMaterial(MemLabel label, ObjectCreationMode mode) : Material(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralMaterial* ProceduralMaterial::Clone(const ProceduralMaterial& source)
{
    auto* clone = static_cast<ProceduralMaterial*>(
        ConstructObjectWithLabel<ProceduralMaterial>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__));
    if (clone == nullptr)
        return nullptr;
    Object::AllocateInstanceID(clone);
    clone->Reset();
    clone->AfterLoad(kAfterLoadInstantiateOrCode);
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_Textures = source.m_Textures;
    clone->m_Inputs = source.m_Inputs;
    // With source flags 0x23, clearing 0xAA leaves 0x01 and setting 0x88 gives 0x89.
    clone->m_Flags = (source.m_Flags & ~kCloneClearedFlags) | kCloneSetFlags;
    return clone;
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
} // namespace Orvex
