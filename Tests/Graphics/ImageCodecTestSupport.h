#pragma once

// Test files made with the libraries' own writers, and the plain library
// decode the engine's JPEG decoder is compared with.

#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Graphics/Image.h"

#include <cstdint>
#include <vector>

struct PNGDescription
{
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colourType = 0;
    bool interlaced = false;
    // Palette entries as R, G, B bytes; transparency: one alpha byte per entry.
    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
    // File gamma (gAMA chunk); 0 writes no chunk.
    double gamma = 0.0;
    // Rows top first, packed as the PNG stores them (16-bit samples big-endian).
    std::vector<std::vector<uint8_t>> rows;
};

std::vector<uint8_t> WriteTestPNG(const PNGDescription& description);

// components 1 (grey), 3 (RGB) or 4 (CMYK); pixels top row first.
std::vector<uint8_t> WriteTestJPEG(int width, int height, int components, bool progressive,
                                   const std::vector<uint8_t>& pixels);

// libjpeg's own decode through jpeg_mem_src, rows top first; false on a library
// error.
bool PlainJPEGDecode(const std::vector<uint8_t>& file, int& width, int& height, int& components,
                     std::vector<uint8_t>& pixels);

// A file of Tests/Graphics/Fuzz/Seeds/Images (the tests run in Tests/Graphics);
// empty when it cannot be read.
std::vector<uint8_t> ReadSeed(const char* name);

// Exactly sized copy of the first count bytes, so that AddressSanitizer sees any
// read past the end.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t count);

// A destination that never writes: it refuses, or answers with a level of its
// own (possibly of another size or format), and counts how often it was asked.
class FixedLevelDestination : public ImageDecodeDestination
{
public:
    FixedLevelDestination(bool accept, const ImageReference& level) : m_Accept(accept), m_Level(level) {}
    bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override;

    int asked = 0;
    int askedWidth = 0;
    int askedHeight = 0;

private:
    bool m_Accept;
    ImageReference m_Level;
};
