/*
 * Keeps the state shared by textures in step with the device and with the texture environments
 * that show them. A setter stores its value and calls the virtual ApplySettings, which sends the
 * settings to the device and then hands the mip bias to the listed users. The process-wide knobs
 * are file globals whose setters walk the textures: a new mip limit can reload them, while a new
 * anisotropic mode only applies their settings again.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "External/glimmer/Library/TexEnv.h"

namespace
{
int gMasterTextureLimit = 0;
int gAnisotropicFilteringMode = 1;
void (*gAfterReloadAllHook)() = nullptr;

// Gathers instance IDs, not pointers, so each texture is looked up just before its own reload; an
// ID that no longer leads to a texture casts to null and is skipped. The hook runs once, after the
// whole walk.
void ReloadTextures(bool sorted)
{
    std::vector<InstanceID> textures;
    Object::FindAllDerivedObjects(kClassIDTexture, &textures, sorted);
    for (InstanceID instanceID : textures)
    {
        // The object table first, else the persistent manager loads it.
        if (Texture* texture = dynamic_cast<Texture*>(Object::IDToPointer(instanceID)))
            texture->ReloadToGfxDevice();
    }
    if (gAfterReloadAllHook != nullptr)
        gAfterReloadAllHook();
}

// The quality level's two texture values become the texture globals.
class QualityTextureSettings : public QualityTextureSettingsTarget
{
public:
    void SetGlobalAnisotropicMode(int mode) override { Texture::SetAnisotropicFilteringMode(mode); }
    void SetGlobalTextureMipLimit(int limit, bool reload) override { Texture::SetMasterTextureLimit(limit, reload); }
};
} // namespace

TextureID Texture::CreateTextureIDIfDevice()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->CreateTextureID() : 0;
}

Texture::Texture(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_TexID(CreateTextureIDIfDevice())
{
}

Texture::~Texture()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FreeTextureID(m_TexID);
    GetTexEnvUsers().clear();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

// The sampling settings are left alone here; Texture2D::Reset resets them itself.
void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

bool Texture::GetActiveSRGBFlag() const
{
    return GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace != 0;
}

// An override that replaces this without calling it, as Texture2D's does, has to notify the users
// itself.
void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveSRGBFlag());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// The value reaches the device with the next ApplySettings or upload, since both read
// GetActiveSRGBFlag.
void Texture::SetStoredColorSpaceNoApply(int colorSpace)
{
    m_ColorSpace = colorSpace;
}

void Texture::NotifyMipBiasChanged()
{
    for (ListNode<Glimmer::TexEnv>& user : GetTexEnvUsers())
        user->SetBiasFromTexture(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (ListNode<Glimmer::TexEnv>& user : GetTexEnvUsers())
        user->SetUVScaleFromTexture(m_UVScale.x, m_UVScale.y);
}

int Texture::GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    // Without a reload the limit affects only later uploads, which read it as they run.
    if (reload)
        ReloadTextures(false);
}

void Texture::ReloadAll()
{
    ReloadTextures(true);
}

void Texture::SetAnisotropicFilteringMode(int mode)
{
    if (mode == gAnisotropicFilteringMode)
        return;
    gAnisotropicFilteringMode = mode;
    // The range is set before the walk below, so that the settings applied there use it. Values
    // other than 0 and 2 take the per-texture range.
    if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetAnisoLimits(9, 16);
    else
        TextureSettings::SetAnisoLimits(1, 16);
    std::vector<Texture*> textures;
    CollectLiveTextures(textures);
    for (Texture* texture : textures)
        texture->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return gAnisotropicFilteringMode;
}

void Texture::SetAfterReloadAllHook(void (*hook)())
{
    gAfterReloadAllHook = hook;
}

void Texture::CollectLiveTextures(std::vector<Texture*>& out)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassIDTexture, &objects, false);
    out.clear();
    out.reserve(objects.size());
    // The cast needs no check because the query returns only Texture and classes derived from it.
    for (Object* object : objects)
        out.push_back(static_cast<Texture*>(object));
}

void Texture::RegisterClass()
{
    // No factory is passed because the class is abstract.
    RegisterDerivedClass<Texture>(nullptr);
}

void Texture::InstallEngineSeams()
{
    // Static because only its address is handed over, so it has to outlive this call.
    static QualityTextureSettings qualityTarget;
    QualitySettings::SetTextureSettingsTarget(&qualityTarget);
    GetEngineSeams().reloadAllTextures = &Texture::ReloadAll;
}
