/*
 * Reuses the caller's Image when it already has the requested size and format, and refuses
 * non-positive or over-cap sizes before touching it.
 */
#include "Runtime/Graphics/ImageBufferDestination.h"

#include "Runtime/Graphics/Image.h"

#include <utility>

bool ImageBufferDestination::PrepareLevel(int width, int height, TextureFormat format, ImageReference& level)
{
    if (width <= 0 || height <= 0)
        return false;
    // Multiplied in 64 bits, since 50000 x 50000 would overflow an int.
    if (m_MaxPixels > 0 && int64_t(width) * int64_t(height) > m_MaxPixels)
        return false;
    if (m_Image.GetWidth() != width || m_Image.GetHeight() != height || m_Image.GetFormat() != format ||
        !m_Image.IsValid())
    {
        Image fresh(width, height, format);
        m_Image = std::move(fresh);
    }
    level = m_Image;
    return m_Image.IsValid();
}
