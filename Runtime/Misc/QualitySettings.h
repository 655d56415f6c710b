#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>
#include <vector>

// One quality level: a set of rendering trade-offs. Fields in memory order;
// the stored order differs (vSyncCount follows the two bools).
struct QualitySetting
{
    std::string name;
    int pixelLightCount = 0;
    // 0 none, 1 hard only, 2 all.
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 0;
    // 1, 2 or 4.
    int shadowCascades = 1;
    // World units.
    float shadowDistance = 0.0F;
    // Bones per vertex for skinning: 1, 2 or 4.
    int blendWeights = 1;
    // Mip levels dropped at upload.
    int textureQuality = 0;
    int anisotropicTextures = 0;
    // Multisample count: 0, 2, 4 or 8.
    int antiAliasing = 0;
    // Display refreshes per frame.
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 1.0F;
    int maximumLODLevel = 0;

    // Every field into its allowed range.
    void CheckConsistency();

    DECLARE_SERIALIZE(QualitySetting)
};

// Receives the texture values of the current quality level. The texture code
// installs it (before the settings are loaded) and compares the values with
// its globals itself: a changed anisotropic mode makes every texture re-apply
// its settings, a changed mip limit uploads every texture again.
class QualityTextureSettingsTarget
{
public:
    virtual ~QualityTextureSettingsTarget() = default;
    // 0 off, 1 per texture, 2 forced.
    virtual void SetGlobalAnisotropicMode(int mode) = 0;
    // Mip levels dropped at upload; reload asks for every texture to be
    // uploaded again when the limit changes.
    virtual void SetGlobalTextureMipLimit(int limit, bool reload) = 0;
};

// Receives the level-of-detail values; installed while the level-of-detail
// manager exists.
class QualityLODSettingsTarget
{
public:
    virtual ~QualityLODSettingsTarget() = default;
    virtual void SetLODBias(float bias) = 0;
    virtual void SetMaximumLODLevel(int level) = 0;
};

// The ordered quality levels and the index of the current one. The current
// index comes from the player preference "OrvexGraphicsQuality" when the
// settings load; ApplySettings pushes the texture and level-of-detail values
// into the code that caches them. Readers index the levels directly.
class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, kClassIDQualitySettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kDefaultQualityLevel = 3
    };

    // The six default levels; current level 3 ("Good").
    QualitySettings(MemLabel label, ObjectCreationMode mode);
    ~QualitySettings() override;

    // Current level from the preference (the loaded index as default), kept
    // in range; then ApplySettings(-1, false).
    void AfterLoad(AfterLoadMode mode) override;
    // A list without levels gets the default "Good" level; every field of
    // every level into range; the current index into range.
    void CheckConsistency() override;
    // The six default levels; current level 3.
    void Reset() override;

    // Pushes the current level's texture values and, when the level-of-detail
    // manager exists, its LOD values. expensive: also asks the screen manager
    // to recreate the surface when anti-aliasing or vSync differ from the
    // level numbered previous.
    void ApplySettings(int previous, bool expensive);

    int GetCurrentIndex() const { return m_CurrentQuality; }
    // Requires at least one level (CheckConsistency ensures one).
    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    // The current level for a change that needs no ApplySettings.
    QualitySetting& GetCurrentForWriting() { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    const std::vector<QualitySetting>& GetQualitySettings() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // The current level's shadow distance in world units.
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }

    static void RegisterClass();

    // The seams; null uninstalls. Not owned.
    static void SetTextureSettingsTarget(QualityTextureSettingsTarget* target);
    static void SetLODSettingsTarget(QualityLODSettingsTarget* target);

    // The player preference that selects the level.
    static const char* const kQualityPreferenceKey;

private:
    void ClampCurrentQuality();

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel = 0;
    int m_CurrentQuality = kDefaultQualityLevel;
};

// The manager of manager-context slot 13.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsIfExists();

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name", kDebugPropertyMask);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kDebugPropertyMask);
    transfer.Transfer(shadows, "shadows", kDebugPropertyMask);
    transfer.Transfer(shadowResolution, "shadowResolution", kDebugPropertyMask);
    transfer.Transfer(shadowProjection, "shadowProjection", kDebugPropertyMask);
    transfer.Transfer(shadowCascades, "shadowCascades", kDebugPropertyMask);
    transfer.Transfer(shadowDistance, "shadowDistance", kDebugPropertyMask);
    transfer.Transfer(blendWeights, "blendWeights", kDebugPropertyMask);
    transfer.Transfer(textureQuality, "textureQuality", kDebugPropertyMask);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kDebugPropertyMask);
    transfer.Transfer(antiAliasing, "antiAliasing", kDebugPropertyMask);
    transfer.Transfer(softParticles, "softParticles", kDebugPropertyMask);
    transfer.Transfer(softVegetation, "softVegetation", kDebugPropertyMask | kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kDebugPropertyMask);
    transfer.Transfer(lodBias, "lodBias", kDebugPropertyMask);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kDebugPropertyMask);
    transfer.Align();
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kDebugPropertyMask);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kDebugPropertyMask);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
