#pragma once

// Where a decoder puts its pixels: asked once for a level of the decoded size
// and format, it answers with a reference to write the rows into.

#include "Runtime/Graphics/TextureSettings.h"

class ImageReference;

class ImageDecodeDestination
{
public:
    virtual ~ImageDecodeDestination() = default;

    // Makes a level of width x height pixels of format ready and sets level to
    // it. False when the destination refuses. The decoder writes only when the
    // level has exactly that size and format.
    virtual bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) = 0;
};
