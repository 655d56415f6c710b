#pragma once

// A decode destination that reformats an Image to the decoded description,
// refusing pictures larger than a pixel cap.

#include "Runtime/Graphics/ImageDecodeDestination.h"

#include <cstdint>

class Image;

class ImageBufferDestination : public ImageDecodeDestination
{
public:
    // maxPixels 0: no cap.
    explicit ImageBufferDestination(Image& image, int64_t maxPixels = 0) : m_Image(image), m_MaxPixels(maxPixels) {}

    bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override;

private:
    Image& m_Image;
    int64_t m_MaxPixels;
};
