/*
 * Implements a texture that the device can draw into, from its stored description to the colour
 * and depth surfaces made from it. Size and formats are set while no surfaces exist; Create checks
 * them against the device, makes the surfaces and applies the sampling settings, and SetActive
 * calls it on first use. ActivateSurfaces then binds the surfaces and sets viewport and projection
 * to suit. Release gives the surfaces back but keeps the description, so the texture can be
 * created again. Loaded textures sit in one global list for ReleaseAll, and the frame statistics
 * carry the estimated bytes of the created ones.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// The nodes live inside the textures: AfterLoad links them, the destructor unlinks them, and
// ReleaseAll walks the list.
List<ListNode<RenderTexture>> gRenderTextures;
// Last rectangle handed to StoreWindowRect; used only while no getWindowRect seam is installed.
Rectf gWindowRect;

// Bytes per pixel by render-texture colour format and by depth format.
const int kColorBytes[kGraphicsCapsRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8};
const int kDepthBytes[3] = {0, 2, 4};

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32. Zero
// passes as well, so AfterLoad and Create deal with sizes below 1 before they ask.
bool IsPowerOfTwoValue(int value)
{
    return (value & (value - 1)) == 0;
}

// Formats outside the capabilities' table count as unsupported.
bool IsColorFormatSupported(int format)
{
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().supportsRenderTextureFormat[format];
}

void StoreWindowRect(const Rectf& rect)
{
    gWindowRect = rect;
}

// Grab textures: a 16-bit depth buffer, the read-write mode the colour space
// gives, neither cube nor discard hint.
constexpr int kGrabDepthFormat = 1;
constexpr int kDefaultReadWrite = 0;

// Null when there is no pool or the pool refuses the request; the caller has to expect it.
RenderTexture* GetGrabTempBuffer(int width, int height, int colorFormat)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(width, height, kGrabDepthFormat, colorFormat, false, false, kDefaultReadWrite);
}

void ReleaseGrabTempBuffer(RenderTexture* texture)
{
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}

// The environment keeps no transform of an earlier binding: no matrix
// property, the identity, UV scale (1, 1), no offset, pivot or rotation.
void SetGlobalTexture(const char* name, Texture* texture)
{
    Glimmer::PropertySheet* global = Glimmer::GetGlobalProperties();
    if (global == nullptr || name == nullptr)
        return;
    Glimmer::TexEnv* env = global->SetTexture(FastPropertyName(name), texture);
    if (env == nullptr)
        return;
    env->ResetMatrix();
    env->SetUVScaleFromTexture(1.0F, 1.0F);
}
} // namespace

RenderTextureSeams& GetRenderTextureSeams()
{
    // Built on the first call, so slots can be filled by start-up code in whatever order it runs.
    static RenderTextureSeams seams;
    return seams;
}

Rectf GetRenderManagerWindowRect()
{
    const RenderTextureSeams& seams = GetRenderTextureSeams();
    return seams.getWindowRect != nullptr ? seams.getWindowRect() : gWindowRect;
}

// A 256 by 256 texture of format 0 with depth format 1 and mipmaps: 65536 * 4 = 262144 colour
// bytes, plus a third (87381) for the mip chain, plus 65536 * 2 = 131072 for depth, 480597 in all.
int EstimateRenderTextureSize(int width, int height, int colorFormat, int depthFormat, bool cube, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int colorBytes =
        colorFormat >= 0 && colorFormat < kGraphicsCapsRenderTextureFormatCount ? kColorBytes[colorFormat] : 0;
    // Create routes these two formats to the depth surface under the same condition, so they count
    // no colour bytes. Keep the two tests alike.
    if ((colorFormat == 1 && caps.hasDepthTextures) || (colorFormat == 3 && caps.hasNativeShadowMap))
        colorBytes = 0;
    // Stored sizes can be anything: the arithmetic is wide and the answer
    // saturates instead of wrapping.
    // Past 2^32 pixels every non-empty answer saturates anyway.
    const int64_t kPixelLimit = int64_t(1) << 32;
    // The product of two ints fits in 64 bits, and the clamp leaves room for the factors that
    // follow: 8 bytes, 6 faces and the extra third stay far below the 64-bit limit.
    const int64_t pixels = std::clamp(int64_t(width) * int64_t(height), -kPixelLimit, kPixelLimit);
    int64_t size = pixels * colorBytes;
    if (cube)
        size *= 6;
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if (mipMap && caps.hasMipMappedRenderTextures)
        size += size / 3;
    const int depthBytes = depthFormat >= 0 && depthFormat < 3 ? kDepthBytes[depthFormat] : 0;
    // Depth is added after the cube and mip factors, so it is counted once, for a single full-size
    // buffer.
    return int(std::clamp<int64_t>(size + pixels * depthBytes, INT_MIN, INT_MAX));
}

RenderTexture::RenderTexture(MemLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_SecondaryTexID(CreateTextureIDIfDevice()), m_ListNode(this)
{
    m_TextureSettings.m_WrapMode = 1;
}

// The surfaces go before the secondary texture ID, since the depth surface may have been created
// on that ID. Without a device there is nothing to free it with.
RenderTexture::~RenderTexture()
{
    Release();
    m_ListNode.RemoveFromList();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FreeTextureID(m_SecondaryTexID);
}

void RenderTexture::RegisterClass()
{
    RegisterDerivedClass<RenderTexture>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<RenderTexture>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RenderTexture::InstallEngineSeams()
{
    // From here on the window rectangle reaches GetRenderManagerWindowRect even without a seam for
    // it.
    SetWindowRectReceiver(&StoreWindowRect);
    GetEngineSeams().releaseAllRenderTextures = &RenderTexture::ReleaseAll;
}

void RenderTexture::InstallShaderSeams()
{
    // Connects the shader library, which knows render textures only through these slots, to this
    // class and to the temporary buffer pool. The last assignment fills this module's own slot,
    // which SetGlobalProperty calls.
    Glimmer::GlimmerSeams& seams = Glimmer::GetGlimmerSeams();
    seams.isRenderTextureEnabled = &RenderTexture::IsEnabled;
    seams.getRenderTextureCount = [] { return GetGraphicsCaps().renderTextureCount; };
    seams.getTempBuffer = &GetGrabTempBuffer;
    seams.releaseTempBuffer = &ReleaseGrabTempBuffer;
    seams.getRenderTextureSize = [](RenderTexture* texture, int& width, int& height)
    {
        width = texture->GetWidth();
        height = texture->GetHeight();
    };
    seams.grabPixels = [](RenderTexture* texture, int x, int y, int width, int height)
    { texture->GrabPixels(x, y, width, height); };
    seams.setFlipOffset = [](RenderTexture* texture, bool flip) { texture->SetFlipOffset(flip); };
    seams.setFilterMode = [](RenderTexture* texture, int mode) { texture->SetFilterMode(mode); };
    seams.asBindableTexture = [](RenderTexture* texture) -> Glimmer::BindableTexture* { return texture; };
    GetRenderTextureSeams().setGlobalTexture = &SetGlobalTexture;
}

int RenderTexture::GetRuntimeMemorySize() const
{
    // Added in 64 bits because the estimate may already be INT_MAX, where adding the object's size
    // would overflow an int.
    const int64_t size =
        int64_t(EstimateRenderTextureSize(m_Width, m_Height, m_ColorFormat, m_DepthFormat, m_IsCubemap, m_MipMap)) +
        int64_t(sizeof(RenderTexture));
    return int(std::min<int64_t>(size, INT_MAX));
}

// Repairs a loaded or freshly described texture before it is used, then links it into the global
// list. The order matters: sizes are raised to 1 first, the cube then copies its width to its
// height, and only the final size decides the wrap mode.
void RenderTexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_Width < 1)
        m_Width = 1;
    if (m_Height < 1)
        m_Height = 1;
    const bool depth = IsDepthRTFormat(m_ColorFormat);
    if (depth)
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    // Wrap mode 0 is not kept for sizes such as 100 by 64.
    if (!IsPowerOfTwo() && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (depth)
        m_TextureSettings.m_WrapMode = 1;
    gRenderTextures.push_back(m_ListNode);
    UpdateTexelSize();
}

bool RenderTexture::IsEnabled()
{
    return GetGraphicsCaps().hasRenderToTexture;
}

bool RenderTexture::IsPowerOfTwo() const
{
    return IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
}

void RenderTexture::DestroySurfaces()
{
    // Needs a live device; Release tests for one before it comes here.
    GfxDevice& device = GetGfxDevice();
    device.DestroyRenderSurface(m_ColorHandle);
    device.DestroyRenderSurface(m_DepthHandle);
}

// Makes the surfaces, replacing existing ones. Each failed check logs its reason, except a device
// without render-to-texture, and returns false. An old pair of surfaces is already gone by then,
// so a failed call does not leave the previous ones in use.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCreated())
    {
        // The estimate reads the current size, so it must be subtracted before the shrinking loop
        // below can change that size.
        device.GetFrameStats().renderTextureBytes -= GetRuntimeMemorySize();
        DestroySurfaces();
    }
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!IsPowerOfTwo() || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    if (!device.IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        // Only power-of-two sizes are shrunk to fit; others are refused, as halving is meant to
        // keep the sides powers of two.
        if (!IsPowerOfTwo())
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        // The loop never goes below 4, so a limit under 4 could not be met by halving and is
        // refused first.
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // Both sides halve in every pass, also one already small enough.
        do
        {
            // If 8192 by 1024 is refused and 4096 by 512 accepted, one pass is enough. Halving
            // both sides keeps cubes square, and the reduced size replaces the stored one, so
            // GetWidth reports it from then on.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device.IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat));
    }
    if (!IsColorFormatSupported(m_ColorFormat))
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    if (!IsPowerOfTwo() && caps.npotSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!caps.hasRenderToCubemap || !caps.hasCubeMaps || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }

    // m_TexID is the ID that shaders sample, so it goes to the surface that holds the wanted data:
    // normally colour, but depth for formats 1 and 3 where the device can sample it. In the colour
    // case a 2D texture with a depth buffer may expose that depth through m_SecondaryTexID. An ID
    // of 0 means the surface has no texture of its own.
    TextureID colorID = m_TexID;
    TextureID depthID = 0;
    // Cleared each time, because a repeated Create may run with a description that no longer has
    // the second texture.
    m_SecondaryDepth = false;
    if ((m_ColorFormat == 1 && caps.hasDepthTextures) || (m_ColorFormat == 3 && caps.hasNativeShadowMap))
    {
        colorID = 0;
        depthID = m_TexID;
    }
    else if (!m_IsCubemap && m_DepthFormat != 0 && caps.hasDepthBesideColor)
    {
        depthID = m_SecondaryTexID;
        m_SecondaryDepth = true;
    }

    // Bits 1, 2 and 4 stand for cube, mipmaps and sRGB: an sRGB cube without mipmaps gives 1 + 4 =
    // 5. Mipmaps need the device's support and power-of-two sides as well as the texture's own
    // setting.
    UInt32 colorFlags = 0;
    if (caps.hasMipMappedRenderTextures && IsPowerOfTwo() && m_MipMap)
        colorFlags |= 2;
    if (m_IsCubemap)
        colorFlags |= 1;
    if (m_SRGB)
        colorFlags |= 4;
    m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, m_ColorFormat, colorFlags);
    m_DepthHandle =
        device.CreateRenderDepthSurface(depthID, m_Width, m_Height, m_DepthFormat, m_ColorFormat == 3 ? 8 : 0);
    if (!IsCreated())
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }

    // Balanced by the subtraction in Release or in the next Create. The setters for size, formats
    // and cube refuse changes while surfaces exist, so that both sides use the same estimate.
    device.GetFrameStats().renderTextureBytes += GetRuntimeMemorySize();
    // The hint is kept in the texture object, so each creation has to pass it on to the new
    // surfaces.
    if (m_DiscardHint)
    {
        device.SetSurfaceFlags(m_ColorHandle, 2, ~3U);
        device.SetSurfaceFlags(m_DepthHandle, 2, ~3U);
    }
    // Stored before ApplySettings, which reads it back to choose sRGB sampling.
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    // The size may have been halved above, so the texel size is computed again.
    UpdateTexelSize();
    return true;
}

void RenderTexture::ApplySettings()
{
    // Anisotropic filtering is switched off for depth data, also when the depth is only the second
    // texture, since both share one set of settings.
    if (IsDepthRTFormat(m_ColorFormat) || m_SecondaryDepth)
        m_TextureSettings.m_Aniso = 0;
    // sRGB sampling needs both the linear colour space and a texture created as sRGB.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && GetStoredColorSpace() != 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), sRGB);
    if (m_SecondaryDepth)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), sRGB);
    NotifyMipBiasChanged();
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0F, 1.0F);
    NotifyUVScaleChanged();
    // A 256-pixel side gives 1/256 = 0.00390625. With a zero side the earlier texel size stays,
    // which avoids an infinite value while width and height are being set one after the other.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0F / float(m_Width), 1.0F / float(m_Height));
}

// Destroys the surfaces and keeps the description. Without a device it does nothing, which lets
// the destructor run after the device is gone.
void RenderTexture::Release()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // An active texture is first taken out of the device's record, so that the record does not
    // point to a texture whose surfaces are destroyed.
    if (device->GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device->SetActiveRenderTexture(nullptr);
    }
    if (IsCreated())
    {
        device->GetFrameStats().renderTextureBytes -= GetRuntimeMemorySize();
        DestroySurfaces();
    }
}

void RenderTexture::DiscardContents()
{
    // A pooled texture that was lent but never drawn into arrives here without surfaces.
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DiscardContents(m_ColorHandle);
    device.DiscardContents(m_DepthHandle);
}

// Copies a rectangle of the current target into this texture, creating the surfaces if needed.
// Gives up silently when the texture has only a depth surface or creation fails.
void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!m_ColorHandle.IsValid())
    {
        if (m_DepthHandle.IsValid())
            return;
        Create();
        if (!m_ColorHandle.IsValid())
            return;
    }
    // A negative origin cuts off the part outside: x = -10 with width 100 becomes x = 0 with width
    // 90. The limit to the texture's own size follows, so it acts on the width that is left.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    // An empty rectangle would hand GL a negative size.
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorHandle, m_DepthHandle, x, y, width, height);
    device.GetFrameStats().renderTargetSwitches++;
}

void RenderTexture::SetFlipOffset(bool)
{
}

void RenderTexture::SetWidth(int width)
{
    // The surfaces were made with the old size, so a change is refused until Release. The other
    // setters of the description follow the same rule.
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // Stores the concrete format, which is what GetTempBuffer compares. Format 9 is not translated
    // here; GetTempBuffer does that before it calls.
    if (format == 7)
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetIsCubemap(bool cube)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting cubemap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_IsCubemap = cube;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing srgb mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The result depends on the active colour space and on the colour format already stored, so
    // call this after SetColorFormat. A later change of either does not update the flag.
    m_SRGB =
        sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

RenderTexture* RenderTexture::GetActive()
{
    return GetGfxDevice().GetActiveRenderTexture();
}

// Null selects the window. A texture without surfaces is created on the spot, and if that fails
// the window becomes the target instead. The result is that of ActivateSurfaces: false when the
// same surfaces were already bound.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int flags)
{
    RenderSurfaceHandle color;
    if (!IsEnabled() || texture == nullptr)
        return ActivateSurfaces(1, &color, RenderSurfaceHandle(), nullptr, 0, 0, mipLevel, flags);
    if (!texture->IsCreated())
    {
        texture->Create();
        if (!texture->IsCreated())
            return ActivateSurfaces(1, &color, RenderSurfaceHandle(), nullptr, 0, 0, mipLevel, flags);
    }
    // Handles and size are read only after Create, which may have made the texture smaller.
    color = texture->m_ColorHandle;
    return ActivateSurfaces(1, &color, texture->m_DepthHandle, texture, texture->m_Width, texture->m_Height, mipLevel,
                            flags);
}

// Binds the surfaces and brings active texture, viewport and projection into line with them. The
// colors array is also written to: without render-to-texture support its handles are emptied,
// which directs drawing to the window.
bool RenderTexture::ActivateSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* texture, int width, int height, int mipLevel, int flags)
{
    if (!IsEnabled())
    {
        for (int i = 0; i < count; ++i)
            colors[i] = RenderSurfaceHandle();
        depth = RenderSurfaceHandle();
    }
    GfxDevice& device = GetGfxDevice();
    // Read before SetRenderTargets; afterwards the comparison below would see the new surfaces on
    // both sides.
    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The caller's bits 2, 4 and 8 become the device's 1, 2 and 8, so flags 6 turn into 3. Bit 1
    // is not passed on; it keeps the current viewport, as tested below.
    UInt32 deviceFlags = 0;
    if (flags & 2)
        deviceFlags |= 1;
    if (flags & 4)
        deviceFlags |= 2;
    if (flags & 8)
        deviceFlags |= 8;
    device.SetRenderTargets(count, colors, depth, mipLevel, deviceFlags);
    const RenderSurfaceHandle color = count > 0 ? colors[0] : RenderSurfaceHandle();
    // The targets were still set above, since mip level or flags may differ, but viewport and
    // projection stay as they are. An invalid colour handle never takes this exit, so going to the
    // window sets its viewport again even if the window was already the target.
    if (color.object == previousColor.object && depth.object == previousDepth.object && color.IsValid())
        return false;
    device.SetActiveRenderTexture(texture);
    // A depth surface alone also counts as a texture target, as for a texture that is drawn for
    // its depth only.
    const bool textureTarget = color.IsValid() || depth.IsValid();
    if ((flags & 1) == 0)
    {
        if (textureTarget)
            device.SetViewport(0, 0, width, height);
        else
        {
            const Rectf rect = GetRenderManagerWindowRect();
            device.SetViewport(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
        }
    }
    // Where the device does not use OpenGL texture coordinates, rendering into a texture needs the
    // inverted projection; the window never does.
    device.SetInvertProjectionMatrix(textureTarget && !device.UsesOpenGLTextureCoords());
    return true;
}

void RenderTexture::ReleaseAll()
{
    // The window becomes the target first, otherwise Release would log an error for the texture
    // still active.
    SetActive(nullptr, -1, 0);
    for (auto it = gRenderTextures.begin(); it != gRenderTextures.end();)
    {
        RenderTexture& texture = **it;
        // The iterator moves on before the release, so the walk does not depend on the current
        // node. The textures stay in the list, and SetActive creates their surfaces again when
        // they are next used.
        ++it;
        texture.Release();
    }
}

void RenderTexture::SetSRGBWriteForTarget(RenderTexture* texture)
{
    // A null texture means the window, which gets sRGB writes whenever the colour space is linear;
    // a texture gets them only if it was set up as sRGB.
    GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && (texture == nullptr || texture->m_SRGB));
}

void RenderTexture::SetGlobalProperty(RenderTexture* texture, const char* name)
{
    const RenderTextureSeams& seams = GetRenderTextureSeams();
    // Does nothing until InstallShaderSeams has filled the slot.
    if (seams.setGlobalTexture != nullptr)
        seams.setGlobalTexture(name, texture);
}
