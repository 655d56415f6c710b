// Decodes the input as JPEG into an image capped at 512 x 512 pixels (larger
// pictures are refused before the library allocates for them).

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    ImageBufferDestination destination(image, 512 * 512);
    DecodeJPEGImage(data, size, destination);
    return 0;
}
