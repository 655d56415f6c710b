#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Graphics/Texture2D.h"

#include <cstring>

namespace
{
// Level 0 of image 0 of a texture, re-initialised to the decoded description
// when it differs.
class TextureDecodeDestination : public ImageDecodeDestination
{
public:
    explicit TextureDecodeDestination(Texture2D& texture) : m_Texture(texture) {}

    bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override
    {
        if (m_Texture.GetDataWidth() != width || m_Texture.GetDataHeight() != height ||
            m_Texture.GetTextureFormat() != format)
        {
            if (!m_Texture.InitTexture(width, height, format, m_Texture.HasMipMap() ? 1 : 0, 1))
                return false;
        }
        return m_Texture.GetImageReference(level, 0, 0);
    }

private:
    Texture2D& m_Texture;
};
} // namespace

bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    TextureDecodeDestination destination(texture);
    return DecodePNGImage(data, size, destination);
}

bool LoadJPGIntoTexture(Texture2D& texture, const void* data, size_t size)
{
    TextureDecodeDestination destination(texture);
    return DecodeJPEGImage(data, size, destination);
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size, bool, bool markNonReadable)
{
    // The PNG signature picks the decoder: the JPEG library would refuse PNG
    // bytes, but only after printing its complaint, and the PNG decoder takes
    // nothing without the signature.
    const bool decoded = HasPNGSignature(data, size) ? LoadPNGIntoTexture(texture, data, size)
                                                     : LoadJPGIntoTexture(texture, data, size);
    if (!decoded)
    {
        if (texture.InitTexture(kErrorImageSize, kErrorImageSize, kTexFormatRGB24, 0, 1))
            std::memcpy(texture.GetRawImageData(), kErrorImageRGB24, sizeof(kErrorImageRGB24));
    }
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    texture.UpdateImageData();
    return true;
}
