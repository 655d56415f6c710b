#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "External/glimmer/Library/BindableTexture.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

class ImageReference;

// The abstract base of every texture asset: the device texture ID, the
// sampling settings and how they reach the device, the UV scale and texel size
// shaders read, and the texture environments that show the texture (its user
// list), which it tells about mip-bias and UV-scale changes. Also the three
// process-wide quality knobs: the master texture limit (top mip levels skipped
// at upload), the anisotropic filtering mode and the anisotropy range derived
// from it. Construction may run on the loading thread; the rest is main
// thread only.
class Texture : public NamedObject, public Glimmer::BindableTexture
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, kClassIDTexture, true)

public:
    // Settings at their defaults, UV scale and texel size (1, 1), a texture ID
    // from the device's atomic counter.
    Texture(MemLabel label, ObjectCreationMode mode);
    // Returns the texture ID and unlinks every user still listed.
    ~Texture() override;

    // Filter and wrap clamped into range.
    void CheckConsistency() override;
    // m_LightmapFormat and m_ColorSpace to 0.
    void Reset() override;
    bool SkipReferencesInAssetGC() const override { return true; }

    // What the texture environments read.
    TextureID GetTextureID() const override { return m_TexID; }
    TextureDimension GetDimension() const override = 0;
    Vector2f GetUVScale() const override { return m_UVScale; }
    Vector2f GetTexelSize() const override { return m_TexelSize; }
    int GetGLWidth() const override { return GetDataWidth(); }
    int GetGLHeight() const override { return GetDataHeight(); }
    float GetMipBias() const override { return m_TextureSettings.m_MipBias; }

    // Converts image imageIndex into destination (its size and format); false
    // when the pixels are not available.
    virtual bool ExtractImage(ImageReference& destination, int imageIndex = 0) const = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasMipMap() const = 0;
    // Sends the settings to the device for the texture and tells the users
    // the mip bias.
    virtual void ApplySettings();
    // Brings the device copy back after the device lost it or the master
    // texture limit changed.
    virtual void ReloadToGfxDevice() = 0;

    // Each stores a changed value and applies the settings; an equal value
    // changes nothing.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    // Stores a changed value without applying it.
    void SetStoredColorSpaceNoApply(int colorSpace);
    int GetStoredColorSpace() const { return m_ColorSpace; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    // Direct access; a change reaches the device at the next ApplySettings.
    TextureSettings& GetSettings() { return m_TextureSettings; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    // The stored colour space when the active colour space is linear, else 0.
    bool GetActiveSRGBFlag() const;

    // Hand the mip bias / UV scale to every user.
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    static int GetMasterTextureLimit();
    // Nothing when unchanged; else stores the limit and, with reload, brings
    // every texture to the device again (unsorted object order).
    static void SetMasterTextureLimit(int limit, bool reload);
    // Every texture in instance-ID order, then the after-reload hook.
    static void ReloadAll();
    // 0 off, 1 per texture, 2 forced on: sets the anisotropy range (1, 1),
    // (1, 16) or (9, 16) and re-applies every texture's settings. Nothing
    // when unchanged.
    static void SetAnisotropicFilteringMode(int mode);
    static int GetAnisotropicFilteringMode();
    // Runs after every reload of all textures (procedural materials rebuild
    // theirs); null: nothing.
    static void SetAfterReloadAllHook(void (*hook)());
    // Every live texture (class 27 and derived), unsorted: the walk of the
    // supersampled screenshot, which shifts and restores each mip bias.
    static void CollectLiveTextures(std::vector<Texture*>& out);

    static void RegisterClass();
    // Quality settings, the device's texture reload and the start-up hooks.
    static void InstallEngineSeams();

protected:
    // A texture ID from the device's counter; 0 where no device is installed
    // (tools that only read and write assets).
    static TextureID CreateTextureIDIfDevice();
    void SetUVScale(float x, float y) { m_UVScale = Vector2f(x, y); }
    void SetTexelSize(float x, float y) { m_TexelSize = Vector2f(x, y); }
    void SetStoredColorSpaceField(int colorSpace) { m_ColorSpace = colorSpace; }

    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    // Passed to the device at upload as the texture's usage.
    int m_LightmapFormat = 0;
    // 1 for gamma content; used only while the active colour space is linear.
    int m_ColorSpace = 0;

private:
    Vector2f m_UVScale{1.0F, 1.0F};
    Vector2f m_TexelSize{1.0F, 1.0F};
};
