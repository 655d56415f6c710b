#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/ForeignPPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

class Matrix4x4f;
class Texture2D;

// One lightmap slot. The third lightmap is not stored and stays null after
// loading.
struct LightmapData
{
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }

    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;
};

inline constexpr char kLightProbesPPtrName[] = "PPtr<LightProbes>";
// The light-probe asset: its class has no code in this engine.
typedef Orvex::ForeignPPtr<kLightProbesPPtrName> LightProbesPPtr;

// The level's lightmaps and how they are used. Renderers hold an index into
// the slot list; before a lightmapped object is drawn its lightmaps, its
// tiling/offset and the lightmap keywords are set from here. At most 254
// slots are filled by appending.
class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, kClassIDLightmapSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kMaxLightmaps = 254
    };

    LightmapSettings(MemLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // Object: rebuilds the texture table.
    void AfterLoad(AfterLoadMode mode) override;

    // Three device texture IDs per slot (0 where a reference does not
    // resolve).
    void RebuildTextureTable();
    // The slot's three IDs; zeros at or past the table's count.
    void GetLightmapTextures(int index, TextureID out[3]) const;
    int GetTextureTableCount() const { return int(m_TextureIDs.size() / 3); }
    // Appends slots up to 254 in all; the list grows by the whole list size
    // even when fewer entries are copied.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    // Keywords, textures, tiling/offset and (when asked) the lightmap
    // matrix for a renderer's lightmap index; false (LIGHTMAP_OFF) when the
    // slot has no lightmap.
    bool SetupObjectLightmap(int index, const Vector4f& tilingOffset, bool setMatrix) const;
    // The light-probe asset; its class has no code, so this is always null
    // in the player.
    Object* GetLightProbes() const;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

    // The lightmap keywords are interned and the additive-load slots filled.
    static void RegisterClass();
    static void InitializeClass();

private:
    std::vector<TextureID> m_TextureIDs;
    LightProbesPPtr m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = 1;
    int m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

// The lightmap settings in their manager slot; null when the level has none.
LightmapSettings* GetLightmapSettingsPtr();

// Passes an object's world matrix and transform-type bits to the device.
void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
// The current quality level's soft-vegetation switch; false without quality
// settings.
bool GetCurrentSoftVegetation();

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}
