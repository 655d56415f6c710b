#pragma once

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

// A texture whose pixels are produced by rendering: a description (size,
// colour and depth formats, cube, mip-map and sRGB flags, sampling settings)
// that asset files hold, plus, once created, a colour and a depth surface of
// the device. Every loaded or set-up render texture is listed process-wide so
// that all of them can be released together (device reload, replacing level
// load). Surfaces are made on first need (SetActive, GrabPixels) or by
// Create; the setters refuse while they exist. Main thread only.
class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, kClassIDRenderTexture, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // 256 x 256, colour format 0, depth format 2, wrap mode clamp, and a
    // secondary texture ID for depth rendered beside the colour.
    RenderTexture(MemLabel label, ObjectCreationMode mode);
    // Released, unlisted, the secondary ID returned.
    ~RenderTexture() override;

    // Sizes below 1 become 1; a depth colour format drops the mip flag and
    // clamps; a cube is square; a non-power-of-two size does not repeat.
    // Then (again) the last entry of the process-wide list.
    void AfterLoad(AfterLoadMode mode) override;
    int GetRuntimeMemorySize() const override;

    TextureDimension GetDimension() const override { return m_IsCubemap ? kTexDimCUBE : kTexDim2D; }
    bool ExtractImage(ImageReference&, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    // Depth formats and a secondary depth texture sample without
    // anisotropy; the secondary texture gets the same settings.
    void ApplySettings() override;
    // Render textures are made again on demand instead.
    void ReloadToGfxDevice() override {}

    // Makes (again) both surfaces; false with a logged reason, or silently
    // when render textures are not enabled. Sizes the device refuses are
    // halved, and stay halved.
    bool Create();
    // Back to described; the active texture logs and stops being active.
    void Release();
    bool IsCreated() const { return m_ColorHandle.IsValid() || m_DepthHandle.IsValid(); }
    void DiscardContents();
    // Copies a rectangle of the current target into the texture at (0, 0).
    void GrabPixels(int x, int y, int width, int height);
    // GL devices only: nothing.
    void SetFlipOffset(bool flag);
    void UpdateTexelSize();
    bool IsPowerOfTwo() const;

    // Each refuses with a logged error while the texture is created.
    void SetWidth(int width);
    int GetWidth() const { return m_Width; }
    void SetHeight(int height);
    int GetHeight() const { return m_Height; }
    // 7 stores the device's default format.
    void SetColorFormat(int format);
    int GetColorFormat() const { return m_ColorFormat; }
    void SetDepthFormat(int format);
    int GetDepthFormat() const { return m_DepthFormat; }
    void SetIsCubemap(bool cube);
    bool GetIsCubemap() const { return m_IsCubemap; }
    void SetMipMap(bool mipMap) { m_MipMap = mipMap; }
    // Kept only in the linear colour space and off the HDR default format.
    void SetSRGBReadWrite(bool sRGB);
    bool GetSRGBReadWrite() const { return m_SRGB; }
    void SetDiscardHint(bool discard) { m_DiscardHint = discard; }
    bool GetDiscardHint() const { return m_DiscardHint; }

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool GetUsesSecondaryDepth() const { return m_SecondaryDepth; }

    // Whether the capabilities report render-to-texture support.
    static bool IsEnabled();
    static RenderTexture* GetActive();
    // Binds the texture (created first when needed) or, for null, the back
    // buffer. flags bit 0 keeps the viewport; bits 1 to 3 go to the device.
    // True when the target changed.
    static bool SetActive(RenderTexture* texture, int mipLevel = -1, int flags = 0);
    static bool ActivateSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* texture, int width, int height, int mipLevel, int flags);
    // The back buffer active, then every listed texture released.
    static void ReleaseAll();
    static void SetSRGBWriteForTarget(RenderTexture* texture);
    // Binds the texture to the named global shader property (through
    // RenderTextureSeams::setGlobalTexture; nothing while it is empty).
    static void SetGlobalProperty(RenderTexture* texture, const char* name);

    static void RegisterClass();
    // The window-rectangle receiver and the release-all slot.
    static void InstallEngineSeams();
    // The shader library's render-texture slots (what grab passes take from
    // the temporary pool and copy into) and the global-texture slot.
    static void InstallShaderSeams();

protected:
    int m_Width = 256;
    int m_Height = 256;
    int m_ColorFormat = 0;
    int m_DepthFormat = 2;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    bool m_SRGB = false;

private:
    void DestroySurfaces();

    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_DepthHandle;
    ListNode<RenderTexture> m_ListNode;
    bool m_SecondaryDepth = false;
    bool m_DiscardHint = false;
};

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

// Bytes of a render texture of that description: colour (none for a depth
// format the device renders into a depth texture; six faces for a cube; a
// third more with supported mip maps) plus depth. Formats outside the tables
// count 0 bytes per pixel.
int EstimateRenderTextureSize(int width, int height, int colorFormat, int depthFormat, bool cube, bool mipMap);

// What render textures and the temporary pool read from the renderer, which
// fills the first two slots once it exists; RenderTexture::InstallShaderSeams
// fills the third. An empty slot: the window rectangle last passed to
// SetRenderManagerWindowRect, no current camera, no global property binding.
struct RenderTextureSeams
{
    Rectf (*getWindowRect)() = nullptr;
    // The current camera's pixel rectangle; false without a current camera.
    bool (*getCurrentCameraPixelRect)(Rectf& rect) = nullptr;
    // Binds texture (null: none) to the named texture property of the global
    // shader property sheet and resets that environment's texture transform.
    void (*setGlobalTexture)(const char* name, Texture* texture) = nullptr;
};
RenderTextureSeams& GetRenderTextureSeams();
// The render manager's window rectangle, through the seam.
Rectf GetRenderManagerWindowRect();
