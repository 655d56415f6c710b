#pragma once

// The engine's pixel converter: copies a surface of one integer pixel layout
// into a surface of another, as is or scaled (nearest or bilinear), channel by
// channel as the two layouts' bit masks say.

#include <cstdint>

// The third argument of every image conversion.
enum ImageBlitMode
{
    // No scaling: the overlap of the two sizes, from the first pixel of the
    // first row, is converted; the rest of the destination is left untouched.
    BlitCopy = 0,
    BlitNearestScale = 1,
    BlitBilinearScale = 2,
};

// A pixel layout: bits per pixel and the mask of each channel in the pixel read
// as a little-endian integer. All zero: no layout (the pixels cannot be
// converted). Floating-point layouts are described by isFloat only.
struct BlitterPixelFormat
{
    int bitsPerPixel;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    bool isFloat;
};

// Rows of pixels, rowBytes apart; the pixels are not owned.
struct BlitterSurface
{
    int width;
    int height;
    int rowBytes;
    BlitterPixelFormat format;
    void* pixels;
};

// Converts source into destination. Widening a channel repeats its high bits
// (4-bit 0xF becomes 0xFF), narrowing keeps the high bits; a colour channel the
// source lacks becomes 0, a missing alpha full. Scaled modes sample at pixel
// centres. Refused (false, destination untouched): a floating-point or empty
// layout on either side, a layout whose pixel is not 1 to 4 bytes or whose
// channels are wider than 8 bits, a surface without pixels or with no area.
bool BlitPixelSurface(const BlitterSurface& destination, const BlitterSurface& source, ImageBlitMode mode);
