/*
 * Turns Texture2D storage into a cube map: the face shape is checked, the base class is asked for
 * six images, and the whole pixel block goes to the device in one call. InitTexture sets up the
 * layout UploadTexture relies on, and the upload tests size and image count again because the
 * device reads six faces.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool IsPowerOfTwoOrZero(int value)
{
    // Clearing the lowest set bit leaves 0 only for a power of two or 0: 8 & 7 is 0, but 6 & 5 is
    // 4.
    return (value & (value - 1)) == 0;
}
} // namespace

Cubemap::Cubemap(MemLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

void Cubemap::RegisterClass()
{
    RegisterDerivedClass<Cubemap>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                  { return ConstructObjectWithLabel<Cubemap>(label, mode, __FILE__, __LINE__); });
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int)
{
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool)
{
    if (!GetGraphicsCaps().hasCubeMaps)
        return;
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0)
        return;
    const bool sizeMatches = m_GLWidth == m_GLHeight && m_Width == m_GLWidth && m_Height == m_GLHeight;
    if (!sizeMatches || m_ImageCount != 6)
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
    // The device reads six faces of the GL size from the pixels.
    if (!sizeMatches || m_ImageCount < 6)
        return;
    GetGfxDevice().UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize * 6, m_CompleteImageSize, m_GLWidth,
                                     m_TextureFormat, GetGLMipCount());
    // Set before ApplySettings so that the call works with the clamped mode; a different mode
    // stored earlier is overwritten at each completed upload.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_TextureUploaded = true;
}
