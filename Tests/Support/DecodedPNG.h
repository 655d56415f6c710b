#pragma once

// A PNG file read back with the engine's decoder, for the tests of what the
// engine writes: format 5 (A, R, G, B per pixel), bottom row first.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class DecodedPNG : public ImageDecodeDestination
{
public:
    bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override
    {
        image = Image(width, height, format);
        level = image;
        return true;
    }

    // False when the file is missing or not a PNG the decoder takes.
    bool Read(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // The colour type byte of the header chunk, which comes first.
        const size_t kColourTypeOffset = 25;
        colourType = bytes.size() > kColourTypeOffset ? int(uint8_t(bytes[kColourTypeOffset])) : -1;
        return !bytes.empty() && DecodePNGImage(bytes.data(), bytes.size(), *this);
    }

    // R, G, B of pixel (x, y), y counted from the bottom.
    std::vector<int> At(int x, int y) const
    {
        const uint8_t* pixel = image.GetRowPtr(y) + x * 4;
        return {pixel[1], pixel[2], pixel[3]};
    }

    Image image;
    // As stored: 2 RGB, 6 RGBA.
    int colourType = -1;
};
