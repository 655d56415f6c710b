/*
 * Clamps the stored player options, answers orientation and colour-space queries from them, and
 * registers the class with its producer and its old field names. The accessors at the end downcast
 * whatever the player-settings slot holds without checking its type, so that slot must only ever
 * hold this class.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

PlayerSettings::PlayerSettings(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest bound: 5 becomes 2 and -1 becomes 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, int(kGammaColorSpace), int(kLinearColorSpace));
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    // kAutoRotation (4) names no single orientation, so it also reaches the default case and logs
    // the error.
    switch (orientation)
    {
    case kPortrait:
        return m_AllowedAutorotateToPortrait;
    case kPortraitUpsideDown:
        return m_AllowedAutorotateToPortraitUpsideDown;
    case kLandscapeRight:
        return m_AllowedAutorotateToLandscapeRight;
    case kLandscapeLeft:
        return m_AllowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

int PlayerSettings::GetDesiredColorSpace(bool deviceAllowsColorSpace) const
{
    // Only the answer falls back to gamma; the stored choice stays unchanged.
    return deviceAllowsColorSpace ? m_ActiveColorSpace : int(kGammaColorSpace);
}

static Object* ProducePlayerSettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<PlayerSettings>(label, mode, __FILE__, __LINE__);
}

void PlayerSettings::RegisterClass()
{
    RegisterDerivedClass<PlayerSettings>(&ProducePlayerSettings);
}

void PlayerSettings::InitializeClass()
{
    // The last argument must equal the name that Transfer uses for the field.
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetGameManager(ManagerContext::kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return static_cast<PlayerSettings*>(GetGameManagerIfExists(ManagerContext::kPlayerSettings));
}
