// Decodes the input as PNG into an image capped at 1024 x 1024 pixels.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    ImageBufferDestination destination(image, 1024 * 1024);
    DecodePNGImage(data, size, destination);
    return 0;
}
