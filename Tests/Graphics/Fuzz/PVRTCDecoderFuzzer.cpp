// Byte 0 picks the format (30 to 33, or another one that must be refused),
// bytes 1 and 2 the width and height exponents (0 to 8; 9 and 10 give a size
// that is not a power of two); the rest is the level, exactly as large as the
// format's size rule asks.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const TextureFormat formats[] = {kTexFormatPVRTC_RGB2,  kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,
                                     kTexFormatPVRTC_RGBA4, kTexFormatDXT1,        kTexFormatETC_RGB4};
    const TextureFormat format = formats[data[0] % 6];
    const int widthBits = data[1] % 11, heightBits = data[2] % 11;
    const int width = widthBits < 9 ? 1 << widthBits : 3 << (widthBits - 8);
    const int height = heightBits < 9 ? 1 << heightBits : 3 << (heightBits - 8);
    std::vector<uint8_t> level(size_t(CalculateImageSize(width, height, format)));
    const size_t available = size - 3;
    for (size_t i = 0; i < level.size() && available > 0; i += available)
        std::memcpy(&level[i], data + 3, std::min(available, level.size() - i));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    DecompressNativeTextureFormat(format, width, height, level.data(), width, height, pixels.data());
    return 0;
}
