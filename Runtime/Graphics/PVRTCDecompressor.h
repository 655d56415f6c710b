#pragma once

// Software decoding of PVRTC levels (2 and 4 bits per pixel) into 32-bit
// pixels, bytes R, G, B, A, row after row in the row order of the input. The
// output matches the reference decoding of the format bit for bit.

#include "Runtime/Graphics/TextureSettings.h"

#include <cstdint>

// Decodes one level of format 30 to 33 into destination (width x height x 4
// bytes). The source holds CalculateImageSize (width, height, format) bytes.
// False, destination untouched, for every other format and for a width or
// height that is not a positive power of two. The destination size is unused.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   int destinationWidth, int destinationHeight, void* destination);
// The same; the mip level is ignored.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const void* source, int destinationWidth, int destinationHeight,
                                               void* destination);

// Formats 32 and 33 / 30 and 31; false (destination untouched) for a size that
// is not a positive power of two.
bool PVRTCDecompress4bpp(const uint8_t* source, int width, int height, uint8_t* destination);
bool PVRTCDecompress2bpp(const uint8_t* source, int width, int height, uint8_t* destination);
