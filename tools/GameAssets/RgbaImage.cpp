/*
 * Stores a picture as one flat array of rows from the top, with bounds-checked reads and writes,
 * and turns it into a texture's JSON by walking the rows from the bottom.
 */
#include "tools/GameAssets/RgbaImage.h"

#include <cstddef>

RgbaImage::RgbaImage(int width, int height, Rgba colour)
    : m_Width(width), m_Height(height), m_Texels(std::size_t(width) * std::size_t(height), colour)
{
}

Rgba RgbaImage::At(int x, int y) const
{
    // A read outside the picture gives transparent black rather than an error.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return Rgba();
    return m_Texels[std::size_t(y) * std::size_t(m_Width) + std::size_t(x)];
}

void RgbaImage::Set(int x, int y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    m_Texels[std::size_t(y) * std::size_t(m_Width) + std::size_t(x)] = colour;
}

void RgbaImage::Paste(const RgbaImage& source, int x, int y)
{
    // Texels are overwritten, alpha included, with no blending: a clear source texel erases what
    // was there.
    for (int row = 0; row < source.Height(); ++row)
    {
        for (int column = 0; column < source.Width(); ++column)
            Set(x + column, y + row, source.At(column, row));
    }
}

nlohmann::json RgbaImage::TextureObject(int localID, const std::string& name, Filter filter, Wrap wrap) const
{
    nlohmann::json bytes = nlohmann::json::array();
    // Each texel adds four numbers, so room for all is made once instead of growing the array
    // repeatedly.
    bytes.get_ref<nlohmann::json::array_t&>().reserve(m_Texels.size() * 4);
    // For a picture 2 high, row 1 is written before row 0.
    for (int row = m_Height - 1; row >= 0; --row)
    {
        for (int column = 0; column < m_Width; ++column)
        {
            const Rgba texel = At(column, row);
            bytes.push_back(texel.r);
            bytes.push_back(texel.g);
            bytes.push_back(texel.b);
            bytes.push_back(texel.a);
        }
    }
    // Format 4 is RGBA32; one image, two-dimensional.
    nlohmann::json fields = {
        {"m_Name", name},
        {"m_Width", m_Width},
        {"m_Height", m_Height},
        {"m_CompleteImageSize", m_Width * m_Height * 4},
        {"m_TextureFormat", 4},
        {"m_ImageCount", 1},
        {"m_TextureDimension", 2},
        {"m_TextureSettings", {{"m_FilterMode", int(filter)}, {"m_WrapMode", int(wrap)}}},
        {"image data", std::move(bytes)},
    };
    return {{"id", localID}, {"class", "Texture2D"}, {"fields", std::move(fields)}};
}
