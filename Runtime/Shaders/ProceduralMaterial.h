#pragma once

#include "Runtime/Serialize/ForeignPPtr.h"
#include "Runtime/Shaders/Material.h"

#include <set>
#include <string>
#include <vector>

namespace Orvex
{
inline constexpr char kSubstanceArchivePPtrName[] = "PPtr<SubstanceArchive>";
inline constexpr char kProceduralTexturePPtrName[] = "PPtr<ProceduralTexture>";
inline constexpr char kTexture2DPPtrName[] = "PPtr<Texture2D>";

typedef ForeignPPtr<kSubstanceArchivePPtrName> SubstanceArchivePPtr;
typedef ForeignPPtr<kProceduralTexturePPtrName> ProceduralTexturePPtr;
typedef ForeignPPtr<kTexture2DPPtrName> SubstanceTexturePPtr;

struct SubstanceEnumItem
{
    int value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
    bool operator==(const SubstanceEnumItem&) const = default;
};

struct SubstanceValue
{
    float scalar[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    SubstanceTexturePPtr texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
    bool operator==(const SubstanceValue&) const = default;
};

struct SubstanceInput
{
    std::string name;
    std::string group;
    int type = 0;
    SubstanceValue value;
    int internalType = 0;
    UInt32 internalIndex = 0;
    UInt32 internalIdentifier = 0;
    float minimum = 0.0F;
    float maximum = 0.0F;
    float step = 0.0F;
    UInt32 flags = 0;
    std::set<UInt32> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
    }
    bool operator==(const SubstanceInput&) const = default;
};

// A material whose textures a procedural package would generate. Nothing
// generates them here: the class keeps its data, its stored form and its copy
// rule. The class registry does not hold it, so only code constructs one.
class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, kClassIDProceduralMaterial, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The copy's flags: bits 1 and 5 cleared, bits 3 and 7 set.
    static constexpr UInt32 kCloneClearedFlags = 0xAA;
    static constexpr UInt32 kCloneSetFlags = 0x88;

    ProceduralMaterial(MemLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void AfterLoadThreaded() override {}

    // A new instance (new instance ID, Reset, AfterLoad as a copy) with
    // source's package, size, texture references and a deep copy of its
    // inputs; flags per the clone rule; rate left at its default.
    static ProceduralMaterial* Clone(const ProceduralMaterial& source);
    // Called after every reload of all textures; nothing to regenerate.
    static void ReloadAll() {}

    SubstanceArchivePPtr m_SubstancePackage;
    int m_Width = 9;
    int m_Height = 9;
    std::vector<ProceduralTexturePPtr> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    UInt32 m_Flags = 0;
    int m_AnimationUpdateRate = 42;
};

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_Flags, "m_Flags");
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
}
} // namespace Orvex
