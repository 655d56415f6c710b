#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One colour of 8-bit channels, alpha not premultiplied.
struct Rgba
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

// An RGBA32 picture drawn in code, addressed from its top-left texel (x to
// the right, y down), and written as a "Texture2D" of a data description:
// raw "image data" with the rows bottom first, as the engine uploads them
// (texture coordinate v 0 is the bottom row).
class RgbaImage
{
public:
    // A picture of width × height texels of colour.
    RgbaImage(int width, int height, Rgba colour = Rgba());

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    Rgba At(int x, int y) const;
    // Texels outside the picture are ignored.
    void Set(int x, int y, Rgba colour);
    // Copies source with its top-left texel at (x, y); texels that fall
    // outside are dropped.
    void Paste(const RgbaImage& source, int x, int y);

    // Texture sampling and wrap modes as the engine's texture settings name
    // them.
    enum Filter
    {
        kPoint = 0,
        kBilinear = 1
    };
    enum Wrap
    {
        kRepeat = 0,
        kClamp = 1
    };
    // The "Texture2D" object of a description at localID.
    nlohmann::json TextureObject(int localID, const std::string& name, Filter filter, Wrap wrap) const;

private:
    int m_Width;
    int m_Height;
    // Row after row from the top.
    std::vector<Rgba> m_Texels;
};
