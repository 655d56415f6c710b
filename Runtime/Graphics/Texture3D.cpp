/*
 * Makes a volume from Texture2D's storage, using the image count as the depth: InitTexture sets up
 * the slices, and UploadTexture later sends them as one block.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

Texture3D::Texture3D(MemLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

bool Texture3D::InitTexture(int width, int height, TextureFormat format, int flags, int depth)
{
    // A power of two shares no bit with itself minus one: 8 & 7 is 0, 6 & 5 is 4. Zero also
    // passes.
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0 || (depth & (depth - 1)) != 0)
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadTexture(bool forced)
{
    // The slice count takes part as the third side.
    const int mipCount = m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, m_ImageCount) : 1;
    GetGfxDevice().UploadTexture3D(m_TexID, m_TexData, m_CompleteImageSize, m_GLWidth, m_GLHeight, m_ImageCount,
                                   m_TextureFormat, mipCount, forced ? 1 : 0);
    ApplySettings();
    m_TextureUploaded = true;
}
