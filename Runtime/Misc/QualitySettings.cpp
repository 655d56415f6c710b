/*
 * Keeps the list of graphics quality levels valid and hands the values of the current one to the
 * code that uses them. Loading replaces the stored index with the player preference, clamps it and
 * calls ApplySettings, which writes to two process-wide targets, skipping one that is not
 * installed. The same method can also queue a screen request, which takes effect later, when the
 * screen manager applies its pending requests. CheckConsistency is what guarantees at least one
 * level, and readers that index the list rely on that.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ScreenManager.h"

#include <algorithm>

const char* const QualitySettings::kQualityPreferenceKey = "OrvexGraphicsQuality";

namespace
{
QualityTextureSettingsTarget* gTextureSettingsTarget = nullptr;
QualityLODSettingsTarget* gLODSettingsTarget = nullptr;

// 1, 2 or 4: 0 and below give 1, 3 gives 2, above 4 gives 4.
int ClampToOneTwoOrFour(int value)
{
    if (value <= 0)
        return 1;
    if (value == 3)
        return 2;
    // Only 1, 2 and values from 4 up get this far, so the upper bound is all that is left to
    // apply: 2 stays 2 and 9 becomes 4.
    return std::min(value, 4);
}

// 0, 2, 4 or 8 samples.
int ClampAntiAliasing(int value)
{
    // The thresholds round down to the nearest supported count: 3 gives 2, 7 gives 4 and 16 gives
    // 8. A count of 1 means no multisampling, so it becomes 0.
    if (value <= 1)
        return 0;
    if (value <= 3)
        return 2;
    if (value <= 7)
        return 4;
    return 8;
}

// Parameters follow the field order of QualitySetting. Many neighbours share the type int, so two
// swapped arguments still compile; check a new row against this list.
QualitySetting MakeLevel(const char* name, int pixelLights, int shadows, int shadowResolution, int projection,
                         int cascades, float distance, int blendWeights, int textureQuality, int anisotropic,
                         int antiAliasing, int vSync, bool softParticles, bool softVegetation, float lodBias,
                         int maximumLOD)
{
    QualitySetting level;
    level.name = name;
    level.pixelLightCount = pixelLights;
    level.shadows = shadows;
    level.shadowResolution = shadowResolution;
    level.shadowProjection = projection;
    level.shadowCascades = cascades;
    level.shadowDistance = distance;
    level.blendWeights = blendWeights;
    level.textureQuality = textureQuality;
    level.anisotropicTextures = anisotropic;
    level.antiAliasing = antiAliasing;
    level.vSyncCount = vSync;
    level.softParticles = softParticles;
    level.softVegetation = softVegetation;
    level.lodBias = lodBias;
    level.maximumLODLevel = maximumLOD;
    return level;
}

// Kept apart from the table because CheckConsistency also uses it as the fallback for an empty
// list.
QualitySetting MakeGoodLevel()
{
    return MakeLevel("Good", 2, 2, 1, 1, 2, 40.0F, 2, 0, 1, 0, 1, false, true, 1.0F, 0);
}

// The position in this list is the level's index, which is what the preference and the serialized
// data store. "Good" has to stay at index 3 to match kDefaultQualityLevel, and reordering the rows
// changes what a saved index selects.
std::vector<QualitySetting> MakeDefaultLevels()
{
    return {
        MakeLevel("Fastest", 0, 0, 0, 1, 1, 15.0F, 1, 1, 0, 0, 0, false, false, 0.3F, 0),
        MakeLevel("Fast", 0, 0, 0, 1, 1, 20.0F, 2, 0, 0, 0, 0, false, false, 0.4F, 0),
        MakeLevel("Simple", 1, 1, 0, 1, 1, 20.0F, 2, 0, 1, 0, 0, false, false, 0.7F, 0),
        MakeGoodLevel(),
        MakeLevel("Beautiful", 3, 2, 2, 1, 2, 70.0F, 4, 0, 2, 2, 1, true, true, 1.5F, 0),
        MakeLevel("Fantastic", 4, 2, 2, 1, 4, 150.0F, 4, 0, 2, 2, 1, true, true, 2.0F, 0),
    };
}
} // namespace

// The name and the two bools accept any value and are left alone. The default levels already lie
// inside these ranges, so they pass through unchanged.
void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoOrFour(shadowCascades);
    // Written as negated tests so that a NaN read from a file becomes 0 too.
    if (!(shadowDistance >= 0.0F))
        shadowDistance = 0.0F;
    blendWeights = ClampToOneTwoOrFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 3);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    antiAliasing = ClampAntiAliasing(antiAliasing);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Zero and negative values end up as 0 as well, so the bias is never below 0 after this.
    if (!(lodBias > 0.0F))
        lodBias = 0.0F;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

QualitySettings::QualitySettings(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_QualitySettings = MakeDefaultLevels();
}

QualitySettings::~QualitySettings() = default;

// m_StrippedMaximumLODLevel keeps its value, and nothing is pushed to the targets here; that takes
// a call to ApplySettings.
void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = MakeDefaultLevels();
    m_CurrentQuality = kDefaultQualityLevel;
}

void QualitySettings::ClampCurrentQuality()
{
    // The cast to int comes before the subtraction, so an empty list gives -1 rather than a huge
    // unsigned number. The outer max then still yields 0. With six levels, index 9 becomes 5 and
    // -2 becomes 0.
    const int last = int(m_QualitySettings.size()) - 1;
    m_CurrentQuality = std::max(std::min(m_CurrentQuality, last), 0);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Has to happen before the index is clamped: with just the fallback level in the list, the
    // default index 3 becomes 0, which is then a valid element.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeGoodLevel());
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    ClampCurrentQuality();
}

void QualitySettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The preference may have been saved when the list had a different length, so its value is
    // clamped before use.
    m_CurrentQuality = PlayerPrefsGetInt(kQualityPreferenceKey, m_CurrentQuality);
    ClampCurrentQuality();
    // With -1 there is no earlier level to compare with, and false rules out a screen request
    // during loading.
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int previous, bool expensive)
{
    // Without a level (consistency not checked yet) there is nothing to push.
    if (m_QualitySettings.empty())
        return;
    // GetCurrent indexes without a check, so the index is brought into range first.
    ClampCurrentQuality();
    const QualitySetting& current = GetCurrent();

    if (gTextureSettingsTarget != nullptr)
    {
        gTextureSettingsTarget->SetGlobalAnisotropicMode(current.anisotropicTextures);
        gTextureSettingsTarget->SetGlobalTextureMipLimit(current.textureQuality, true);
    }

    if (gLODSettingsTarget != nullptr)
    {
        gLODSettingsTarget->SetLODBias(current.lodBias);
        // The larger value wins: a level that asks for 0 while m_StrippedMaximumLODLevel is 2
        // sends 2.
        gLODSettingsTarget->SetMaximumLODLevel(std::max(current.maximumLODLevel, m_StrippedMaximumLODLevel));
    }

    // An index outside the list, such as -1, skips the comparison instead of reading past the
    // levels.
    if (expensive && previous >= 0 && size_t(previous) < m_QualitySettings.size())
    {
        const QualitySetting& before = m_QualitySettings[size_t(previous)];
        ScreenManager* screen = GetScreenManagerPtr();
        // The pointer is null before InitScreenManager and after ReleaseScreenManager; the change
        // is then not requested at all.
        if (screen != nullptr &&
            (before.antiAliasing != current.antiAliasing || before.vSyncCount != current.vSyncCount))
        {
            // Asking for the current resolution again recreates the surface
            // at the next frame.
            screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->IsFullScreen(),
                                      screen->GetCurrentResolution().refreshRate);
        }
    }
}

// Installing a target sends it nothing by itself; it gets its first values at the next
// ApplySettings. The same holds for the level-of-detail target.
void QualitySettings::SetTextureSettingsTarget(QualityTextureSettingsTarget* target)
{
    gTextureSettingsTarget = target;
}

void QualitySettings::SetLODSettingsTarget(QualityLODSettingsTarget* target)
{
    gLODSettingsTarget = target;
}

static Object* ProduceQualitySettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<QualitySettings>(label, mode, __FILE__, __LINE__);
}

void QualitySettings::RegisterClass()
{
    RegisterDerivedClass<QualitySettings>(&ProduceQualitySettings);
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings& GetQualitySettings()
{
    // The cast is unchecked and relies on this slot holding a QualitySettings object.
    return static_cast<QualitySettings&>(GetGameManager(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettingsIfExists()
{
    return static_cast<QualitySettings*>(GetGameManagerIfExists(ManagerContext::kQualitySettings));
}
